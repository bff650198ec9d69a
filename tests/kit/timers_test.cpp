/*
 * Checks when one-shot and repeating timers fire. Each scene pairs timer objects with probes that
 * record the time of every hit, and the tests start, stop, disable and enable timers at set
 * moments before comparing the recorded times. Expected times are the start plus the delay, so
 * moving a call in a test also moves the hits.
 */
#include <gtest/gtest.h>

#include "kit/core/variables.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;

namespace {

// moments is raw JSON and needs its own brackets and quotes, whereas repeat() quotes its type
// itself.
std::string timer(const std::string& id, const std::string& moments, double time, const std::string& probe) {
  return R"({"id": ")" + id + R"(", "components": [{"type": "G_AddSetTimer", "selectTriggerEvent": )" + moments +
         R"(, "triggerTime": )" + tesslar::formatDouble(time) + R"(, "targetEvents": [)" + hit(probe) + "]}]}";
}

// The first hit comes 0.1 after the start and later ones follow at F_Rate, a variable that a test
// can change while the timer runs.
std::string repeat(const std::string& id, const std::string& type, const std::string& probe) {
  return R"({"id": ")" + id + R"(", "components": [{"type": "G_AddSetTimerRepeat", "selectTimerType": ")" + type +
         R"(", "triggerDelay": 0.1, "repeatRate": {"asset": "F_Rate"}, "targetEvents": [)" + hit(probe) + "]}]}";
}

const char* kRate = R"([{"name": "F_Rate", "type": "Var_Float", "value": 1}])";

TEST(Timer, FiresOnceFromTheFirstStartAndDisablingCancels) {
  SceneRun run("[" + timer("t", R"(["OnTrigger"])", 1.0, "p") + "," + timer("e", R"(["OnEnable"])", 1.0, "q") + "," +
               timer("d", R"(["OnTrigger"])", 1.0, "r") + "," + probeObject("p") + "," + probeObject("q") + "," +
               probeObject("r") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("d", "G_AddSetTimer", "OnTriggerDeactivateTimer");  // nothing pending: nothing happens
  run.until(0.1);
  run.call("t", "G_AddSetTimer", "OnTriggerActivateTimer");
  run.call("d", "G_AddSetTimer", "OnTriggerActivateTimer");
  run.until(0.5);
  // The timer started at 0.1 and is due at 1.1. Had this second call restarted it, the hit would
  // come at 1.5.
  run.call("t", "G_AddSetTimer", "OnTriggerActivateTimer");  // running: dropped
  // "e" was enabled at 0 and would fire at 1.0. Disabling it at 0.5 drops that, and enabling it at
  // 2.0 starts a full new second, hence 3.0.
  run.object("e")->setActive(false);
  run.call("d", "G_AddSetTimer", "OnTriggerDeactivateTimer");
  run.until(2.0);
  run.object("e")->setActive(true);
  run.until(4.0);
  EXPECT_TRUE(firedAt(run.probe("p").hits, {1.1}));
  EXPECT_TRUE(firedAt(run.probe("q").hits, {3.0}));
  EXPECT_TRUE(run.probe("r").hits.empty());
}

TEST(TimerRepeat, KeepsItsPhaseUntilStoppedAndReadsTheRateOnceAtTheStart) {
  SceneRun run("[" + repeat("t", "OnTrigger", "p") + "," + probeObject("p") + "]", kRate);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(0.5);
  // Started at 0.5, the timer hits at 0.6 and then at 1.6 and 2.6 with the rate of 1 it read here.
  // With 0.25 a hit would already follow at 0.85.
  run.call("t", "G_AddSetTimerRepeat", "OnTriggerStartRepeatTimer");
  run.var<Var_Float>("F_Rate")->Value = 0.25f;  // read at the start only
  run.until(1.0);
  run.call("t", "G_AddSetTimerRepeat", "OnTriggerStartRepeatTimer");  // running: ignored
  run.until(2.7);
  // Stopping at 2.7 prevents the hit due at 3.6.
  run.call("t", "G_AddSetTimerRepeat", "OnTriggerStopRepeatTimer");
  run.until(4.0);
  EXPECT_TRUE(firedAt(run.probe("p").hits, {0.6, 1.6, 2.6}));
}

TEST(TimerRepeat, StartsOnlyAtItsChosenMomentAndRestartsAfterADisable) {
  SceneRun run("[" + repeat("e", "OnEnable", "p") + "," + repeat("t", "OnTrigger", "q") + "," + probeObject("p") + "," +
                   probeObject("q") + "]",
               kRate);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("e", "G_AddSetTimerRepeat", "OnTriggerStartRepeatTimer");  // chosen OnEnable: ignored
  run.until(1.5);
  // "e" has hit at 0.1 and 1.1. Enabled again at 2.0, it waits its 0.1 delay anew and hits at 2.1
  // and 3.1, not in its old phase.
  run.object("e")->setActive(false);
  run.object("t")->setActive(false);
  run.object("t")->setActive(true);  // chosen OnTrigger: enabling starts nothing
  run.until(2.0);
  run.object("e")->setActive(true);
  run.until(3.5);
  EXPECT_TRUE(firedAt(run.probe("p").hits, {0.1, 1.1, 2.1, 3.1}));
  EXPECT_TRUE(run.probe("q").hits.empty());
}

TEST(Timers, FollowTheTimeScale) {
  SceneRun run("[" + timer("t", R"(["OnEnable"])", 1.0, "p") + "," + repeat("r", "OnEnable", "q") + "," +
                   probeObject("p") + "," + probeObject("q") + "]",
               kRate);
  ASSERT_TRUE(run.loaded()) << run.problems();
  // At half speed a scaled second takes two real ones: the timer's 1.0 becomes 2.0, and the
  // repeats at 0.1 and 1.1 become 0.2 and 2.2. The next repeat, at 4.2, lies past the end.
  run.engine().time().setTimeScale(0.5);
  run.until(3.0);
  EXPECT_TRUE(firedAt(run.probe("p").unscaledHits, {2.0}));
  EXPECT_TRUE(firedAt(run.probe("q").unscaledHits, {0.2, 2.2}));
}

}  // namespace
