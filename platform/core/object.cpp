/*
 * Hands out and retires object slots, reusing a freed index under a new generation so that old ids
 * stop matching.
 */
#include "platform/core/object.hpp"

namespace tesslar {

ObjectId ObjectTable::acquire() {
  if (!free_.empty()) {
    uint32_t index = free_.back();
    free_.pop_back();
    return {index, generations_[index]};
  }
  generations_.push_back(1);
  return {static_cast<uint32_t>(generations_.size() - 1), 1};
}

void ObjectTable::release(ObjectId id) {
  if (!alive(id)) return;
  // Skip 0 so that a wrapped generation never reads as "no object".
  generations_[id.index] = generations_[id.index] == UINT32_MAX ? 1 : generations_[id.index] + 1;
  free_.push_back(id.index);
  ++releases_;
  // Every watch on this thread is cleared, not just the innermost, so outer loops notice the death
  // too.
  for (ReleaseWatch* w = watches_; w; w = w->outer) w->end = nullptr;
}

size_t ObjectTable::liveCount() { return generations_.size() - free_.size(); }

}  // namespace tesslar
