#include "platform/core/scheduler.hpp"

#include <cmath>
#include <limits>

#include <algorithm>

namespace tesslar {

void Scheduler::push(Entry e) {
  heap_.push_back(e);
  std::push_heap(heap_.begin(), heap_.end(), later);
}

Scheduler::Entry Scheduler::pop() {
  std::pop_heap(heap_.begin(), heap_.end(), later);
  Entry e = heap_.back();
  heap_.pop_back();
  return e;
}

void Scheduler::schedule(Component& target, Name name, double now, double delay, double rate, bool repeating,
                         Component::Method method) {
  auto& pending = target.pendingFor(name.id());
  ++pending.count;
  if (repeating && rate > 0 && rate < kMinRepeatRate) rate = kMinRepeatRate;
  push({now + std::max(0.0, delay), nextSeq_++, rate, &target, target.instanceId(), name.id(), pending.epoch,
        repeating, method});
}

bool Scheduler::stale(const Entry& e) const {
  if (!ObjectTable::alive(e.targetId)) return true;
  for (const auto& p : e.target->pending_)
    if (p.name == e.name) return p.epoch != e.epoch;
  return true;
}

void Scheduler::run(double now) {
  const uint64_t passStart = nextSeq_;
  // Frame times are sums of binary fractions: a call due at 0.1 s must not wait for the frame
  // after the one that ends at 0.1 s because six 1/60 s steps add up to 0.09999….
  const double dueBy = now + 1e-9;
  while (!heap_.empty() && heap_.front().due <= dueBy) {
    Entry e = pop();
    if (stale(e)) continue;
    if (e.seq >= passStart) {
      deferred_.push_back(e);
      continue;
    }
    Component* target = e.target;
    if (e.repeating) {
      // Queue the next repetition before the call, so that the call may cancel it.
      Entry next = e;
      if (e.rate > 0) {
        next.due = e.due + e.rate;
        // Far behind (a frame longer than many repetitions, or a due time so large that adding the
        // rate no longer moves it): the owed repetitions stop at a bound and the phase moves on to
        // its first point after now, computed rather than counted out.
        const bool stuck = !(next.due > e.due);
        next.burst = next.due <= dueBy ? e.burst + 1 : 0;
        if (stuck || next.burst >= kMaxCatchUp) {
          next.due = e.due + std::ceil((dueBy - e.due) / e.rate) * e.rate;
          if (!(next.due > dueBy)) next.due = std::nextafter(dueBy, std::numeric_limits<double>::infinity());
          next.burst = 0;
        }
      } else {
        next.due = now;
        next.seq = nextSeq_++;
      }
      push(next);
    } else {
      auto& pending = target->pendingFor(e.name);
      if (pending.count > 0) --pending.count;
    }
    (target->*e.method)();
  }
  for (const Entry& e : deferred_) push(e);
  deferred_.clear();
}

std::vector<PendingCall> Scheduler::pendingFor(const Component& target) const {
  std::vector<Entry> mine;
  for (const Entry& e : heap_)
    if (e.target == &target && !stale(e)) mine.push_back(e);
  std::sort(mine.begin(), mine.end(), [](const Entry& a, const Entry& b) { return later(b, a); });
  std::vector<PendingCall> out;
  for (const Entry& e : mine) {
    out.push_back({Ref<Component>(e.target), Name::fromId(e.name), e.due, e.rate, e.repeating});
  }
  return out;
}

}  // namespace tesslar
