#pragma once
// Named delayed calls: due in scaled time, fired in due order, then scheduling order.
#include <cstdint>
#include <vector>

#include "platform/core/game_object.hpp"

namespace tesslar {

struct PendingCall {
  Ref<Component> target;
  Name name;
  double due = 0;
  double rate = 0;
  bool repeating = false;
};

class Scheduler {
 public:
  // Repetitions faster than this are slowed to it, so no rate can flood a frame.
  static constexpr double kMinRepeatRate = 0.001;
  // Most repetitions of one call fired in one frame's catch-up; the rest are skipped.
  static constexpr uint32_t kMaxCatchUp = 100;

  void schedule(Component& target, Name name, double now, double delay, double rate, bool repeating,
                Component::Method method);
  // Fires every call due at `now`. A call scheduled while firing waits for the next frame, so a
  // repeat rate of 0 or less fires once a frame; a positive rate keeps its phase and catches up.
  void run(double now);
  size_t size() const { return heap_.size(); }
  // Live pending calls of one component, soonest first (for the inspector and tests).
  std::vector<PendingCall> pendingFor(const Component& target) const;
  void clear() { heap_.clear(); }

 private:
  struct Entry {
    double due;
    uint64_t seq;
    double rate;
    Component* target;
    ObjectId targetId;
    uint32_t name;
    uint32_t epoch;
    bool repeating;
    Component::Method method;
    uint32_t burst = 0;  // repetitions fired in the current frame's catch-up
  };
  static bool later(const Entry& a, const Entry& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }
  bool stale(const Entry& e) const;
  void push(Entry e);
  Entry pop();

  std::vector<Entry> heap_;
  std::vector<Entry> deferred_;
  uint64_t nextSeq_ = 1;
};

}  // namespace tesslar
