/*
 * Records what event lists and event assets did on this thread, as entries naming a source and its
 * targets. A fired list knows nothing of its owner, so its source is found through a map from list
 * address to component field, rebuilt from the scene on a miss. Both kinds of report end in
 * record(), which stamps the frame and time, updates the per-source summary and trims the log.
 */
#include "platform/core/event_trace.hpp"

#include "platform/core/engine.hpp"

namespace tesslar {

namespace {
thread_local EventTrace* gCurrent = nullptr;
}

std::string describeCall(const EventList::Call& c) {
  std::string method = c.method ? c.method->name : "?";
  if (c.asset) return "asset " + c.asset->name() + "." + method;
  Object* t = c.target.get();
  if (auto* comp = dynamic_cast<Component*>(t))
    return comp->gameObject().path() + " " + (comp->typeInfo() ? comp->typeInfo()->name : std::string("?")) + "." +
           method;
  if (auto* go = dynamic_cast<GameObject*>(t)) return go->path() + "." + method;
  return "(gone)." + method;
}

// Traces nest by remembering the one they replace, so they must be destroyed in reverse order on
// the thread that made them.
EventTrace::EventTrace(Engine& engine) : engine_(engine), previous_(gCurrent) { gCurrent = this; }

EventTrace::~EventTrace() { gCurrent = previous_; }

EventTrace* EventTrace::current() { return gCurrent; }

void EventTrace::rescan() {
  owners_.clear();
  for (GameObject* o : engine_.sceneObjects())
    for (auto& c : o->components()) {
      // Only reflected components can be searched; the key is the address of the list inside the
      // component.
      const TypeInfo* t = c->typeInfo();
      if (!t) continue;
      for (const FieldInfo* f : t->allFields())
        if (f->kind == FieldKind::EventList)
          owners_[static_cast<const EventList*>(f->access(*c))] = {Ref<Component>(c.get()), f->name};
    }
  rescannedAt_ = engine_.time().frameCount;
}

bool EventTrace::findOwner(const EventList& list, Owner& out) {
  auto it = owners_.find(&list);
  // A list at a reused address belongs to whoever holds it now: a dead owner means look again.
  if (it == owners_.end() || !it->second.component) {
    // Once a frame at most: lists that no component holds (the game's own) would rescan each time.
    if (rescannedAt_ == engine_.time().frameCount && it == owners_.end()) return false;
    rescan();
    it = owners_.find(&list);
    if (it == owners_.end() || !it->second.component) return false;
  }
  out = it->second;
  return true;
}

void EventTrace::listFired(const EventList& list) {
  // Lists holding nothing but code listeners are not logged.
  if (list.calls().empty()) return;
  Owner owner;
  if (!findOwner(list, owner)) return;
  Component& c = *owner.component;
  Entry e;
  e.source = c.gameObject().path() + " " + (c.typeInfo() ? c.typeInfo()->name : std::string("?")) + "." + owner.field;
  for (const auto& call : list.calls()) e.targets.push_back(describeCall(call));
  record(std::move(e));
}

void EventTrace::eventRaised(const Asset& event, std::vector<std::string> answeredBy) {
  Entry e;
  e.isEvent = true;
  e.source = event.name();
  e.targets = std::move(answeredBy);
  record(std::move(e));
}

void EventTrace::record(Entry e) {
  e.frame = engine_.time().frameCount;
  e.time = engine_.time().time;
  // The summary outlives trimming, so count includes firings whose entries were dropped. It must
  // be filled before e is moved from.
  Last& l = last_[e.source];
  l.frame = e.frame;
  l.time = e.time;
  ++l.count;
  l.targets = e.targets;
  entries_.push_back(std::move(e));
  // Dropped a quarter at a time, so a full log does not shift on every firing.
  if (entries_.size() > limit_)
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<long>(entries_.size() - limit_ * 3 / 4));
}

}  // namespace tesslar
