#include "platform/core/event_list.hpp"

namespace tesslar {

void EventList::invoke() const {
  // By index and count taken first: a call may add listeners or calls to this very list.
  const size_t callCount = calls_.size();
  for (size_t i = 0; i < callCount && i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (!c.method) continue;
    Reflected* target = c.asset ? static_cast<Reflected*>(c.asset) : static_cast<Reflected*>(c.target.get());
    if (!target) continue;
    c.method->invoke(*target, c.arg);
  }
  const size_t listenerCount = listeners_.size();
  for (size_t i = 0; i < listenerCount && i < listeners_.size(); ++i) listeners_[i]();
}

}  // namespace tesslar
