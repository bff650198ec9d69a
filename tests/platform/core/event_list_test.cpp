// Event lists whose calls change the world under them: targets destroyed, disabled or the list
// itself edited or destroyed while it fires.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/event_list.hpp"

using namespace tesslar;

namespace {

// Serves both as the owner of the list under test and as a plain target. The list lives inside the
// component, so destroying the holder's object takes the list with it.
struct Holder : Component {
  EventList list;
};

// Four targets; each call logs its target's name and then runs that target's action, if any.
struct Fixture {
  Engine e;
  std::vector<std::string> log;
  std::vector<Component*> targets;
  std::vector<std::function<void()>> actions;
  // The lambda captures this, and the calls are given the address of act, so a Fixture has to stay
  // where it was built.
  MethodInfo act{"Act", ArgKind::None, [this](Reflected& self, const CallArg&) {
                   auto& c = static_cast<Component&>(self);
                   // Logged before the action runs, so a target that destroys itself still appears
                   // in the log.
                   log.push_back(c.name());
                   for (size_t i = 0; i < targets.size(); ++i)
                     if (targets[i] == &c && actions[i]) actions[i]();
                 }};
  Holder* holder = e.createObject("holder")->addComponent<Holder>();
  EventList& list = holder->list;

  Fixture() {
    for (const char* n : {"a", "b", "c", "d"}) {
      targets.push_back(e.createObject(n)->addComponent<Holder>());
      // An empty function tests as false, so a target without an action only logs its name.
      actions.emplace_back();
      list.addCall({Ref<Object>(targets.back()), nullptr, &act, {}});
    }
    list.addListener([this] { log.push_back("listener"); });
  }
  std::vector<std::string> fire() {
    // Cleared first, so the returned log covers exactly one firing.
    log.clear();
    list.invoke();
    return log;
  }
};

using Log = std::vector<std::string>;

TEST(EventListFiring, CallsThatChangeTheWorldUnderTheList) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> setUp;  // gives b its action
    // The expected logs of two firings in a row; an empty second one means the list is not fired
    // again.
    Log first, second;
  };
  const std::vector<Case> cases = {
      {"b destroys itself", [](Fixture& f) { f.actions[1] = [&f] { f.e.destroy(&f.targets[1]->gameObject()); }; },
       {"a", "b", "c", "d", "listener"}, {"a", "c", "d", "listener"}},
      {"b destroys the next target",
       [](Fixture& f) {
         // b runs again in the second firing, when c is already gone; the Ref then tests false and
         // nothing is destroyed twice.
         f.actions[1] = [&f, next = Ref<Component>(f.targets[2])] {
           if (next) f.e.destroy(&next->gameObject());
         };
       },
       {"a", "b", "d", "listener"}, {"a", "b", "d", "listener"}},
      {"b destroys an unrelated object", [](Fixture& f) {
         f.actions[1] = [&f] { f.e.destroy(f.e.createObject("other")); };
       },
       {"a", "b", "c", "d", "listener"}, {"a", "b", "c", "d", "listener"}},
      {"b disables the next target, which is still called",
       [](Fixture& f) {
         f.actions[1] = [&f] {
           f.targets[2]->setEnabled(false);
           f.targets[3]->gameObject().setActive(false);
         };
       },
       {"a", "b", "c", "d", "listener"}, {"a", "b", "c", "d", "listener"}},
      {"b adds a call, which waits for the next firing",
       [](Fixture& f) {
         f.actions[1] = [&f] {
           f.actions[1] = nullptr;
           // The new call targets a and lands behind d. The second firing therefore logs a extra
           // "a" before "listener", as listeners run after the calls even when a call was added
           // later.
           f.list.addCall({Ref<Object>(f.targets[0]), nullptr, &f.act, {}});
         };
       },
       {"a", "b", "c", "d", "listener"}, {"a", "b", "c", "d", "a", "listener"}},
      {"b drops the calls after it", [](Fixture& f) { f.actions[1] = [&f] { f.list.calls().resize(2); }; },
       {"a", "b", "listener"}, {"a", "b", "listener"}},
      {"b swaps the list for another",
       [](Fixture& f) {
         f.actions[1] = [&f] {
           EventList other;
           other.addCall({Ref<Object>(f.targets[3]), nullptr, &f.act, {}});
           // Assigning a new list ends the running firing, its listener included. The replacement
           // has one call and no listener, so the second firing logs only "d".
           f.list = other;
         };
       },
       {"a", "b"}, {"d"}},
      {"b destroys the list's owner",
       [](Fixture& f) { f.actions[1] = [&f] { f.e.destroy(&f.holder->gameObject()); }; }, {"a", "b"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, so objects destroyed in one case are present again in the next.
    Fixture f;
    c.setUp(f);
    EXPECT_EQ(f.fire(), c.first);
    // Once the owner is destroyed, the fixture's reference to the list no longer refers to
    // anything, so that case must not fire again.
    if (!c.second.empty()) {
      EXPECT_EQ(f.fire(), c.second);
    }
  }
}

TEST(EventListFiring, ANestedFiringOfTheSameListAndADeathInside) {
  Fixture f;
  int depth = 0;
  Ref<Component> c(f.targets[2]);
  f.actions[1] = [&] {
    if (++depth == 1) f.list.invoke();  // a, b (which kills c), d, listener; then the outer goes on
    else if (c) f.e.destroy(&c->gameObject());
  };
  // The first two entries belong to the outer firing, the next four to the nested one and the last
  // two to the rest of the outer one. c is missing from both because it died before either reached
  // it.
  EXPECT_EQ(f.fire(), (Log{"a", "b", "a", "b", "d", "listener", "d", "listener"}));
  // The next increment gives 6, so b no longer starts a nested firing, and with c gone it does
  // nothing more.
  depth = 5;
  EXPECT_EQ(f.fire(), (Log{"a", "b", "d", "listener"}));
}

TEST(EventListFiring, CopiesFireTheirOwnCallsAndRemappedTargets) {
  Fixture f;
  EventList copy = f.list;
  // The copied listener would write to the same log, so it is removed to leave only the copy's
  // calls there.
  copy.removeAllListeners();
  f.list.invoke();  // prepared; the copy must not reuse what the original made ready
  copy.calls()[0].target = Ref<Object>(f.targets[3]);
  f.log.clear();
  copy.invoke();
  EXPECT_EQ(f.log, (Log{"d", "b", "c", "d"}));
  EventList moved = std::move(copy);
  f.log.clear();
  moved.invoke();
  copy.invoke();
  // Both lists were invoked, yet there are only four entries: the calls went to moved, and the
  // list they were moved from fires nothing.
  EXPECT_EQ(f.log, (Log{"d", "b", "c", "d"}));
}

}  // namespace
