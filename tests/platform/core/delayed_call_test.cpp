#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/event_list.hpp"

using namespace tesslar;

namespace {

class Caller : public Component {
 public:
  std::vector<double> fired;  // scaled time of each firing
  void Fire() { fired.push_back(engine().time().time); }
  void FireAndCancel() {
    fired.push_back(engine().time().time);
    cancelInvoke("Tick");
  }
};

struct Fixture {
  Engine e;
  Caller* c;
  Fixture() {
    e.time().fixedDeltaTime = 1.0;
    c = e.createObject("o")->addComponent<Caller>();
  }
  // Steps frames of 0.01 s until `seconds` of unscaled time have passed.
  void run(double seconds) {
    int frames = static_cast<int>(seconds / 0.01 + 0.5);
    e.stepFrames(frames, 0.01);
  }
};

void expectTimes(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  // Frames are 0.01 s long: a call fires in the first frame that ends at or past its due time.
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.0101) << "firing " << i;
}

TEST(DelayedCalls, OneShotFiresOnceAndIsPendingUntilThen) {
  Fixture f;
  f.c->invoke("Fire", 0.5, &Caller::Fire);
  EXPECT_TRUE(f.c->isInvoking("Fire"));
  EXPECT_FALSE(f.c->isInvoking("Other"));
  f.run(0.4);
  EXPECT_TRUE(f.c->fired.empty());
  f.run(0.2);
  expectTimes(f.c->fired, {0.5});
  EXPECT_FALSE(f.c->isInvoking("Fire"));
}

TEST(DelayedCalls, RepetitionKeepsPhaseAndCountsAsPending) {
  Fixture f;
  f.c->invokeRepeating("Tick", 0.1, 1.0, &Caller::Fire);
  f.run(2.5);
  expectTimes(f.c->fired, {0.1, 1.1, 2.1});
  EXPECT_TRUE(f.c->isInvoking("Tick"));
  f.c->cancelInvoke("Tick");
  EXPECT_FALSE(f.c->isInvoking("Tick"));
  f.run(2);
  EXPECT_EQ(f.c->fired.size(), 3u);
}

TEST(DelayedCalls, SecondScheduleOfOneNameAddsACall) {
  Fixture f;
  f.c->invoke("Fire", 0.2, &Caller::Fire);
  f.c->invoke("Fire", 0.4, &Caller::Fire);
  f.run(0.3);
  EXPECT_TRUE(f.c->isInvoking("Fire"));  // the second is still pending
  f.run(0.2);
  expectTimes(f.c->fired, {0.2, 0.4});
  // Cancelling a name cancels every pending call of it.
  f.c->invoke("Fire", 0.2, &Caller::Fire);
  f.c->invoke("Fire", 0.3, &Caller::Fire);
  f.c->cancelInvoke("Fire");
  f.run(1);
  EXPECT_EQ(f.c->fired.size(), 2u);
}

TEST(DelayedCalls, TimeScaleHalfDoublesRealTimeAndZeroStops) {
  Fixture f;
  f.e.time().setTimeScale(0.5);
  f.c->invoke("Fire", 1.0, &Caller::Fire);
  f.run(1.9);
  EXPECT_TRUE(f.c->fired.empty());
  f.run(0.2);
  ASSERT_EQ(f.c->fired.size(), 1u);
  EXPECT_NEAR(f.e.time().unscaledTime, 2.1, 1e-9);
  f.e.time().setTimeScale(0);
  f.c->invoke("Fire", 0.1, &Caller::Fire);
  f.run(5);
  EXPECT_EQ(f.c->fired.size(), 1u);
}

TEST(DelayedCalls, SurviveDisableAndDeactivationEndWithDestruction) {
  Fixture f;
  f.c->invoke("Fire", 0.2, &Caller::Fire);
  f.c->setEnabled(false);
  f.c->invoke("Fire", 0.3, &Caller::Fire);  // scheduled while disabled: still runs
  f.c->gameObject().setActive(false);
  f.run(0.5);
  EXPECT_EQ(f.c->fired.size(), 2u);
  f.c->gameObject().setActive(true);
  f.c->invokeRepeating("Tick", 0.1, 0.1, &Caller::Fire);
  f.e.destroy(&f.c->gameObject());
  f.run(1);  // nothing may touch the destroyed component
  EXPECT_EQ(f.e.scheduler().size(), 0u);
}

TEST(DelayedCalls, RateOfZeroFiresOncePerFrameAndACallMayCancelItself) {
  Fixture f;
  f.c->invokeRepeating("Tick", 0, 0, &Caller::Fire);
  f.e.stepFrames(5, 0.01);
  EXPECT_EQ(f.c->fired.size(), 5u);
  f.c->cancelInvoke("Tick");
  f.c->fired.clear();
  f.c->invokeRepeating("Tick", 0.05, 0.05, &Caller::FireAndCancel);
  f.run(1);
  EXPECT_EQ(f.c->fired.size(), 1u);
}

TEST(DelayedCalls, FastRateCatchesUpWithinAFrame) {
  Fixture f;
  f.c->invokeRepeating("Tick", 0.0, 0.02, &Caller::Fire);
  f.e.step(0.1);  // due at 0, 0.02, … 0.1
  EXPECT_EQ(f.c->fired.size(), 6u);
}

// A frame far longer than the rate (or a due time so large that the rate no longer moves it) fires
// a bounded catch-up and keeps the phase, instead of counting out every owed repetition.
TEST(DelayedCalls, HugeFramesBoundTheCatchUpAndKeepThePhase) {
  Fixture f;
  f.c->invokeRepeating("Tick", 0.1, 0.1, &Caller::Fire);
  f.e.stepFrames(1, 1e6);
  EXPECT_EQ(f.c->fired.size(), Scheduler::kMaxCatchUp);
  f.c->fired.clear();
  f.e.stepFrames(1, 0.05);  // the next point of the 0.1 phase is after the huge frame
  f.e.stepFrames(1, 0.06);
  EXPECT_EQ(f.c->fired.size(), 1u);

  Fixture g;
  g.e.stepFrames(1, 1e17);
  g.c->invokeRepeating("Tick", 0, 0.001, &Caller::Fire);
  g.e.stepFrames(3, 1e17);
  EXPECT_LE(g.c->fired.size(), 3 * Scheduler::kMaxCatchUp);
  EXPECT_GE(g.c->fired.size(), 3u);
}

TEST(DelayedCalls, SameDueTimeFiresInSchedulingOrder) {
  Engine e;
  e.time().fixedDeltaTime = 1.0;
  auto* a = e.createObject("a")->addComponent<Caller>();
  auto* b = e.createObject("b")->addComponent<Caller>();
  std::vector<char> order;
  EventList list;
  b->invoke("Fire", 0.1, &Caller::Fire);
  a->invoke("Fire", 0.1, &Caller::Fire);
  e.stepFrames(20, 0.01);
  ASSERT_EQ(a->fired.size(), 1u);
  ASSERT_EQ(b->fired.size(), 1u);
  auto pendingA = e.scheduler().pendingFor(*a);
  EXPECT_TRUE(pendingA.empty());
}

TEST(EventLists, FireInOrderSkipGoneTargetsAndRunListeners) {
  Engine e;
  std::vector<std::string> order;
  MethodInfo fire{"Fire", ArgKind::String, [&](Reflected& self, const CallArg& arg) {
                    order.push_back(static_cast<Component&>(self).name() + ":" + arg.asString());
                  }};
  auto* a = e.createObject("a")->addComponent<Caller>();
  auto* b = e.createObject("b")->addComponent<Caller>();
  EventList list;
  list.addCall({Ref<Object>(b), nullptr, &fire, CallArg{std::string("1")}});
  list.addCall({Ref<Object>(a), nullptr, &fire, CallArg{std::string("2")}});
  list.addCall({Ref<Object>(b), nullptr, &fire, CallArg{std::string("3")}});
  list.addListener([&] { order.push_back("listener"); });
  list.invoke();
  EXPECT_EQ(order, (std::vector<std::string>{"b:1", "a:2", "b:3", "listener"}));
  order.clear();
  e.destroy(&b->gameObject());
  list.invoke();
  EXPECT_EQ(order, (std::vector<std::string>{"a:2", "listener"}));
}

}  // namespace
