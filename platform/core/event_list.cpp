#include "platform/core/event_list.hpp"

#include "platform/core/event_trace.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/prefs.hpp"

namespace tesslar {

namespace {
thread_local bool inStoreTransaction = false;  // transactions do not nest; the outermost list holds it

void callThroughInvoke(Reflected& target, const CallArg& arg, const MethodInfo& method) { method.invoke(target, arg); }

// Registered for the running firing of a list: an object's death or a change to the list stops
// the prepared loop at its next call, and the rest runs with every check.
class Firing : public ReleaseWatch {
 public:
  Firing(const EventList* list, const void* stop) {
    end = stop;
    owner = list;
    ObjectTable::watch(*this);
  }
  ~Firing() { ObjectTable::unwatch(*this); }
  Firing(const Firing&) = delete;
  Firing& operator=(const Firing&) = delete;
};
}  // namespace

EventList& EventList::operator=(const EventList& o) {
  if (this == &o) return *this;
  changed();
  calls_ = o.calls_;
  listeners_ = o.listeners_;
  return *this;
}

EventList& EventList::operator=(EventList&& o) noexcept {
  if (this == &o) return *this;
  changed();
  o.changed();
  calls_ = std::move(o.calls_);
  listeners_ = std::move(o.listeners_);
  return *this;
}

EventList::~EventList() {
  for (ReleaseWatch* w = ObjectTable::watches(); w; w = w->outer)
    if (w->owner == this) {
      w->end = nullptr;
      w->ownerGone = true;
    }
}

void EventList::changed() {
  preparedAt_ = fastAt_ = kStale;
  for (ReleaseWatch* w = ObjectTable::watches(); w; w = w->outer)
    if (w->owner == this) w->end = nullptr;
}

bool EventList::prepare() const {
  // A firing of this list further out still walks prepared_: leave it be and check every call.
  for (ReleaseWatch* w = ObjectTable::watches(); w; w = w->outer)
    if (w->owner == this) return false;
  prepared_.clear();
  usesStore_ = false;
  for (size_t i = 0; i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (c.method && c.method->usesStore && !c.asset) usesStore_ = true;
    Reflected* target = c.asset ? static_cast<Reflected*>(c.asset) : static_cast<Reflected*>(c.target.get());
    if (!target || !c.method) continue;
    prepared_.push_back({c.method->direct ? c.method->direct : &callThroughInvoke, target, &c.arg, c.method, i});
  }
  preparedCount_ = calls_.size();
  preparedAt_ = ObjectTable::releases();
  fastAt_ = usesStore_ ? kStale : preparedAt_;
  return true;
}

Engine* EventList::storeOwner() const {
  for (const Call& c : calls_)
    if (c.method && c.method->usesStore && !c.asset)
      if (auto* comp = dynamic_cast<Component*>(c.target.get())) return &comp->engine();
  return nullptr;
}

void EventList::invoke() const {
  if (EventTrace* trace = EventTrace::current()) trace->listFired(*this);
  if (fastAt_ != ObjectTable::releases()) {
    invokeSlow();
    return;
  }
  // Prepared, and nothing has died since: one indirect call each, until a death or a change to
  // this list stops the loop.
  const Prepared* p = prepared_.data();
  Firing firing(this, p + prepared_.size());
  for (; std::less<const void*>()(p, firing.end); ++p) p->fn(*p->target, *p->arg, *p->method);
  if (!firing.end) {
    if (firing.ownerGone) return;
    // Stopped after the call at p - 1: prepared_ itself is only rebuilt once no firing walks it.
    if (p != prepared_.data() && !invokeChecked((p - 1)->index + 1, preparedCount_, firing)) return;
  }
  if (!listeners_.empty()) invokeListeners(firing);
}

void EventList::invokeSlow() const {
  const bool prepared = preparedAt_ == ObjectTable::releases() || prepare();
  Engine* owner = nullptr;
  if ((usesStore_ || !prepared) && !inStoreTransaction) owner = storeOwner();
  if (!owner) {
    invokeCalls(prepared);
    return;
  }
  // A store that cannot start the transaction (locked past its timeout) has reported it, in one
  // line that says its calls were skipped: run outside it, their reads and writes could overwrite
  // what another writer commits meanwhile.
  inStoreTransaction = true;
  try {
    owner->prefs().transaction([&] {
      invokeCalls(prepared && preparedAt_ == ObjectTable::releases());
      return true;
    });
  } catch (...) {
    inStoreTransaction = false;
    throw;
  }
  inStoreTransaction = false;
}

void EventList::invokeCalls(bool prepared) const {
  // The count is taken first: calls added by a call wait for the next firing.
  const size_t callCount = calls_.size();
  const Prepared* p = prepared ? prepared_.data() : nullptr;
  Firing firing(this, p ? p + prepared_.size() : nullptr);
  if (!prepared) {
    if (!invokeChecked(0, callCount, firing)) return;
  } else {
    for (; std::less<const void*>()(p, firing.end); ++p) p->fn(*p->target, *p->arg, *p->method);
    if (firing.ownerGone) return;
    if (!firing.end && p != prepared_.data() && !invokeChecked((p - 1)->index + 1, callCount, firing)) return;
  }
  invokeListeners(firing);
}

bool EventList::invokeChecked(size_t from, size_t count, const ReleaseWatch& firing) const {
  // By index, and the list re-read each time: a call may change this very list. Method thunks
  // read their argument before running the method, so a reallocation during the call is harmless.
  for (size_t i = from; i < count && i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    Reflected* target = c.asset ? static_cast<Reflected*>(c.asset) : static_cast<Reflected*>(c.target.get());
    if (!target || !c.method) continue;
    if (c.method->direct) c.method->direct(*target, c.arg, *c.method);
    else c.method->invoke(*target, c.arg);
    if (firing.ownerGone) return false;
  }
  return true;
}

bool EventList::invokeListeners(const ReleaseWatch& firing) const {
  const size_t listenerCount = listeners_.size();
  for (size_t i = 0; i < listenerCount && i < listeners_.size(); ++i) {
    auto keep = listeners_[i];
    (*keep)();
    if (firing.ownerGone) return false;
  }
  return true;
}

}  // namespace tesslar
