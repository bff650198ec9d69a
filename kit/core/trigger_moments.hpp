#pragma once
// When a kit component acts: at the moments a designer ticks (a flag set over the component's
// moment enumeration) or at one chosen moment, its action runs after a delay, with at most one
// call pending. Every kit component schedules its delayed action through these.
#include <cstdint>
#include <vector>

#include "platform/core/enum_table.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar {

// The ticked ordinals of a moment mask, ascending; bits at or past memberCount are ignored.
inline std::vector<int32_t> selectedEnumsOf(int32_t mask, int memberCount) {
  std::vector<int32_t> out;
  const uint32_t bits = static_cast<uint32_t>(mask);
  for (int i = 0; i < memberCount && i < 32; ++i)
    if (bits & (1u << i)) out.push_back(i);
  return out;
}

// Expanded once at creation into the component's run-time `selectedEnums`.
template <tesslar::TableEnum Moment>
std::vector<int32_t> expandMoments(int32_t mask) {
  return selectedEnumsOf(mask, tesslar::enumCount<Moment>());
}

// Schedules the action unless a call of it is pending: triggers never queue up and a pending call
// is not moved. Returns whether it scheduled.
template <class T>
bool scheduleAction(T& self, tesslar::Name action, double delay, void (T::*method)()) {
  if (self.isInvoking(action)) return false;
  self.invoke(action, delay, method);
  return true;
}

// A moment arrived: if it is ticked, schedule the action.
template <class T, class Moment>
void actAtMoment(T& self, const std::vector<int32_t>& selected, Moment moment, tesslar::Name action, double delay,
                 void (T::*method)()) {
  for (int32_t entry : selected)
    if (entry == static_cast<int32_t>(moment)) {
      scheduleAction(self, action, delay, method);
      return;
    }
}

// Cancels the pending action, if any.
template <class T>
void cancelAction(T& self, tesslar::Name action) {
  if (self.isInvoking(action)) self.cancelInvoke(action);
}

}  // namespace Tesslar
