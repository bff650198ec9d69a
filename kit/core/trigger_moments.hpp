#pragma once
// The two ways a designer picks when a kit component acts: a set of moments (a flag mask over the
// component's moment enumeration) or a single moment. This holds the set's shared mechanics.
#include <cstdint>
#include <vector>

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

// A moment arrived: if it is ticked and the action is not already pending, schedule the action.
// Calls never queue up and a pending call is not moved.
template <class T>
void actAtMoment(T& self, const std::vector<int32_t>& selected, int32_t moment, tesslar::Name action, double delay,
                 void (T::*method)()) {
  for (int32_t entry : selected)
    if (entry == moment && !self.isInvoking(action)) self.invoke(action, delay, method);
}

}  // namespace Tesslar
