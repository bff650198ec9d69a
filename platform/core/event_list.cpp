#include "platform/core/event_list.hpp"

#include "platform/core/event_trace.hpp"

namespace tesslar {

void EventList::invoke() const {
  if (EventTrace* trace = EventTrace::current()) trace->listFired(*this);
  // By index, with the count taken first: a call may add to this very list. Method thunks read
  // their argument before running the method, so a reallocation during the call is harmless.
  const size_t callCount = calls_.size();
  for (size_t i = 0; i < callCount && i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    Reflected* target = c.asset ? static_cast<Reflected*>(c.asset) : static_cast<Reflected*>(c.target.get());
    if (!target || !c.method) continue;
    c.method->invoke(*target, c.arg);
  }
  const size_t listenerCount = listeners_.size();
  for (size_t i = 0; i < listenerCount && i < listeners_.size(); ++i) {
    auto keep = listeners_[i];
    (*keep)();
  }
}

}  // namespace tesslar
