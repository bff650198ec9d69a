#include "platform/core/event_list.hpp"

#include "platform/core/event_trace.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/prefs.hpp"

namespace tesslar {

namespace {
thread_local bool inStoreTransaction = false;  // transactions do not nest; the outermost list holds it
}  // namespace

void EventList::invoke() const {
  if (EventTrace* trace = EventTrace::current()) trace->listFired(*this);
  Engine* storeOwner = nullptr;
  if (!inStoreTransaction)
    for (const Call& c : calls_)
      if (c.method && c.method->usesStore && !c.asset)
        if (auto* comp = dynamic_cast<Component*>(c.target.get())) {
          storeOwner = &comp->engine();
          break;
        }
  if (!storeOwner) {
    invokeCalls();
    return;
  }
  // A store that cannot start the transaction (locked past its timeout) has reported it; the
  // calls still run, each on its own.
  bool ran = false;
  inStoreTransaction = true;
  try {
    storeOwner->prefs().transaction([&] {
      ran = true;
      invokeCalls();
      return true;
    });
  } catch (...) {
    inStoreTransaction = false;
    throw;
  }
  inStoreTransaction = false;
  if (!ran) invokeCalls();
}

void EventList::invokeCalls() const {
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
