/*
 * Runs small JSON scenes through simulated time and compares the moments at which events fire with
 * worked-out times. Components in a scene send their events to probe objects, which record hits by
 * time or marks by label; a test raises an event, switches an object or calls a method by name,
 * advances the clock, then reads the probe. Times given to until count from the start of the
 * scene, so a raise at 1.0 with a 0.5 delay is due at 1.5. The order of steps matters, because a
 * condition or enabled state is changed deliberately just before or just after a raise.
 */
#include <gtest/gtest.h>

#include "kit/core/events.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using Tesslar::Events::E_GameEvent;
using Tesslar::Events::G_AddEventListener;
using Tesslar::Variables::Var_Boolean;

namespace {

// Builds one scene object with a listener on E_Ping. The extra text is spliced in right after the
// delay, so it has to begin with a comma, and response is raw JSON for the event list.
std::string listener(const std::string& id, const std::string& condition, double delay, const std::string& response,
                     const std::string& extra = "") {
  return R"({"id": ")" + id + R"(", "components": [{"type": "G_AddEventListener", "targetEvent": {"asset": "E_Ping"},
             "selectCondition": ")" + condition + R"(", "delayTime": )" + tesslar::formatDouble(delay) + extra +
         R"(, "responseEvents": [)" + response + "]}]}";
}

const char* kPingEvents = R"([{"name": "E_Ping"}])";
const char* kGate = R"([{"name": "B_Gate", "type": "Var_Boolean", "value": false}])";

TEST(EventListener, LastRegisteredAnswersFirstAndEnablingTwiceRegistersOnce) {
  SceneRun run("[" + listener("a", "NoCondition", 0.2, mark("p", "A")) + "," +
                   listener("b", "NoCondition", 0.2, mark("p", "B")) + "," + probeObject("p") + "]",
               "[]", kPingEvents);
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* ping = run.var<E_GameEvent>("E_Ping");
  ping->TriggerEvent();  // registered A, B: B answers first
  run.until(0.5);
  auto* a = run.get<G_AddEventListener>("a");
  a->setEnabled(true);  // already enabled: nothing changes
  a->setEnabled(false);
  a->setEnabled(true);  // A registers again, now after B
  // Enabling has already registered A, so this direct call must leave the count at two and A's
  // place unchanged.
  ping->RegisterEvent(a);
  EXPECT_EQ(ping->listenerCount(), 2u);
  ping->TriggerEvent();
  run.until(1.0);
  // The first raise gives B then A; after A's re-registration the second gives A then B. Both
  // listeners share one delay, so the marks show the answering order alone.
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"B", "A", "A", "B"}));
}

TEST(EventListener, ConditionIsReadAtTheRaiseOnly) {
  SceneRun run("[" + listener("l", "UseCondition", 0.5, hit("p"), R"(, "responseCondition": {"asset": "B_Gate"})") +
                   "," + probeObject("p") + "]",
               kGate, kPingEvents);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.var<E_GameEvent>("E_Ping")->TriggerEvent();
  run.until(0.1);
  run.var<Var_Boolean>("B_Gate")->Value = true;  // too late for the first raise
  run.until(1.0);
  EXPECT_TRUE(run.probe("p").hits.empty());
  run.var<E_GameEvent>("E_Ping")->TriggerEvent();
  run.until(2.0);
  // The gate was open for the raise at 1.0, and the 0.5 delay puts the hit at 1.5.
  EXPECT_TRUE(firedAt(run.probe("p").hits, {1.5}));
}

TEST(EventListener, EveryPassingRaiseSchedulesOneMoreFiring) {
  SceneRun run("[" + listener("l", "NoCondition", 0.5, hit("p")) + "," + listener("never", "Nothing", 0, hit("q")) +
                   "," + probeObject("p") + "," + probeObject("q") + "]",
               "[]", kPingEvents);
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* ping = run.var<E_GameEvent>("E_Ping");
  run.until(0.1);
  ping->TriggerEvent();
  run.until(0.2);
  ping->TriggerEvent();
  // A firing scheduled before disabling still happens; a disabled listener does not answer.
  run.get<G_AddEventListener>("l")->setEnabled(false);
  ping->TriggerEvent();
  run.until(1.0);
  // The raises at 0.1 and 0.2 each land 0.5 later, so the second neither replaces nor postpones
  // the first. An answer to the third raise, made after disabling, would show up as an extra hit
  // at 0.7.
  EXPECT_TRUE(firedAt(run.probe("p").hits, {0.6, 0.7}));
  EXPECT_TRUE(run.probe("q").hits.empty());
}

// One hook type with its expected timing, either as exact times or as a count and spacing. The
// delay becomes the component's delayTime, and runFor is the scene time at which the run ends, not
// a span added to earlier waiting.
struct HookCase {
  const char* type;
  double delay;
  double runFor;
  std::vector<double> due;  // or, when empty: `count` firings spaced `gap` apart (plus a frame or two)
  size_t count = 0;
  double gap = 0;
};

class Hooks : public ::testing::TestWithParam<HookCase> {};

TEST_P(Hooks, FireAtTheirMomentPacedByTheDelay) {
  const HookCase& c = GetParam();
  SceneRun run(R"([{"id": "h", "components": [{"type": ")" + std::string(c.type) + R"(", "delayTime": )" +
               tesslar::formatDouble(c.delay) + R"(, "targetEvents": [)" + hit("p") + "]}]}," + probeObject("p") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // This hook needs a deactivation to fire: switching the object off at 0.5 with a delay of 0.1
  // gives the 0.6 in its case.
  if (std::string(c.type) == "G_AddOnDisable") {
    run.until(0.5);
    run.object("h")->setActive(false);
  }
  run.until(c.runFor);
  const auto& hits = run.probe("p").hits;
  if (!c.due.empty()) {
    EXPECT_TRUE(firedAt(hits, c.due));
    return;
  }
  // With a delay of 0.5 the firings fall just after 0.5, 1.0 and 1.5, and the accumulated lag
  // pushes a fourth past the end at 2.0. With no delay, 60 firings in one second means one per
  // frame.
  ASSERT_EQ(hits.size(), c.count);
  // The next firing is scheduled on the first frame after the last one ran (the same frame for
  // LateUpdate, which comes after the delayed calls).
  for (size_t i = 1; i < hits.size(); ++i) {
    EXPECT_GE(hits[i] - hits[i - 1], c.gap - 1e-6);
    EXPECT_LE(hits[i] - hits[i - 1], c.gap + 2 * kFrame + 1e-6);
  }
}

// Per-frame hooks find the firing pending until it has run, then schedule the next one.
INSTANTIATE_TEST_SUITE_P(
    Kit, Hooks,
    ::testing::Values(HookCase{"G_AddOnAwake", 0.1, 1.0, {0.1}}, HookCase{"G_AddOnEnable", 0.1, 1.0, {0.1}},
                      HookCase{"G_AddOnStart", 0.1, 1.0, {0.1 + kFrame}},
                      HookCase{"G_AddOnDisable", 0.1, 1.0, {0.6}},
                      HookCase{"G_AddOnUpdate", 0.5, 2.0, {}, 3, 0.5}, HookCase{"G_AddOnLateUpdate", 0.5, 2.0, {}, 3, 0.5},
                      HookCase{"G_AddOnFixedUpdate", 0.5, 2.0, {}, 3, 0.5}, HookCase{"G_AddOnUpdate", 0, 1.0, {}, 60, 0}),
    [](const auto& p) { return std::string(p.param.type) + "_" + tesslar::formatInt(p.index); });

TEST(OnEnableHook, DisableListenerWithinTheDelayCancelsAndReEnablingFiresAgain) {
  // The scene leaves delayTime out, so the times below rest on the component's default: enabled
  // again at 0.5 and firing at 0.6 means 0.1 seconds. The cancelling call at 0.05 therefore comes
  // before the first firing is due.
  SceneRun run(R"([{"id": "h", "components": [{"type": "G_AddOnEnable", "targetEvents": [)" + hit("p") + "]}]}," +
               probeObject("p") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(0.05);
  run.call("h", "G_AddOnEnable", "OnTriggerDisableListner");
  run.until(0.5);
  EXPECT_TRUE(run.probe("p").hits.empty());
  run.object("h")->setActive(false);
  run.object("h")->setActive(true);
  run.until(1.0);
  EXPECT_TRUE(firedAt(run.probe("p").hits, {0.6}));
}

TEST(SetTriggerEvents, HonoursRequestsOnlyWhileItsConditionHoldsAndNeverQueues) {
  SceneRun run(R"([{"id": "fresh", "components": [{"type": "G_AddSetTriggerEvents", "triggerEvents": [)" + hit("p") +
                   R"(]}]},
                   {"id": "t", "components": [{"type": "G_AddSetTriggerEvents", "delayTime": 0.3,
                     "triggerCondition": {"asset": "B_Gate"}, "triggerEvents": [)" + hit("q") + "]}]}," +
                   probeObject("p") + "," + probeObject("q") + "]",
               kGate);
  ASSERT_TRUE(run.loaded()) << run.problems();
  // The first object has no triggerCondition and its request must produce nothing; the second is
  // refused because B_Gate is still false at this moment. Opening the gate on the next step must
  // not revive that request.
  run.call("fresh", "G_AddSetTriggerEvents", "OnTriggerTargetEvents");
  run.call("t", "G_AddSetTriggerEvents", "OnTriggerTargetEvents");
  run.var<Var_Boolean>("B_Gate")->Value = true;
  run.until(0.1);
  run.call("t", "G_AddSetTriggerEvents", "OnTriggerTargetEvents");
  run.call("t", "G_AddSetTriggerEvents", "OnTriggerTargetEvents");  // pending: dropped
  run.until(1.0);
  run.call("t", "G_AddSetTriggerEvents", "OnTriggerTargetEvents");
  run.until(1.1);
  run.call("t", "G_AddSetTriggerEvents", "OnTriggerDisableListner");
  run.until(2.0);
  EXPECT_TRUE(run.probe("p").hits.empty());
  // The request accepted at 0.1 fires after its 0.3 delay. The one made at 1.0 would be due at
  // 1.3, but the call at 1.1 cancels it.
  EXPECT_TRUE(firedAt(run.probe("q").hits, {0.4}));
}

}  // namespace
