/*
 * Exercises the components that compute values: counters, a boolean switch, a random integer, a
 * timed lerp and a percentage. Each scene sends its result to a variable asset or a field of the
 * component; the test calls the entry point by name and reads the result back, at once or after
 * advancing time. Events go to probe objects. Counters fire theirs during the call, while the
 * switch and the random draw wait for a delay, so those tests have to run the clock before they
 * look.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "kit/core/variables.hpp"
#include "kit/values/counters.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;

namespace {

struct CounterCase {
  const char* name;
  const char* type;
  const char* counterType;
  const char* useVariable;
  // Held as doubles for both kinds of counter. A double holds each 32-bit integer exactly, so the
  // limits survive the round trip.
  double start, step;
  double first, second;  // the variable after the first and the second call
  // The total over both calls, not per call.
  size_t events;
};

class Counters : public ::testing::TestWithParam<CounterCase> {};

// No frame runs between the calls and the checks, so both the write and the events have to happen
// inside the call.
TEST_P(Counters, StepTheVariableOrTheirOwnCount) {
  const CounterCase& c = GetParam();
  const bool isInt = std::string(c.type) == "G_AddSetCounterInteger";
  const std::string var = isInt ? "Var_Integer" : "Var_Float";
  // An integer counter gets its numbers without a decimal part, a float counter as a double.
  const std::string num = isInt ? tesslar::formatInt(static_cast<int64_t>(c.start)) : tesslar::formatDouble(c.start);
  const std::string step = isInt ? tesslar::formatInt(static_cast<int64_t>(c.step)) : tesslar::formatDouble(c.step);
  SceneRun run(R"([{"id": "c", "components": [{"type": ")" + std::string(c.type) + R"(", "selectCounterType": ")" +
                   c.counterType + R"(", "selectUseVariable": ")" + c.useVariable +
                   R"(", "targetVariable": {"asset": "X"}, "targetValue": )" + step + R"(, "targetEvents": [)" +
                   hit("p") + "]}]}," + probeObject("p") + "]",
               R"([{"name": "X", "type": ")" + var + R"(", "value": )" + num + "}]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Reads through the type the variable was declared with and widens to double. The float cases
  // use halves, which are exact in binary, so plain equality is enough.
  auto value = [&]() -> double {
    if (isInt) return run.var<Var_Integer>("X")->Value;
    return run.var<Var_Float>("X")->Value;
  };
  run.call("c", c.type, "OnTriggerSetCounter");
  EXPECT_EQ(value(), c.first);
  run.call("c", c.type, "OnTriggerSetCounter");
  EXPECT_EQ(value(), c.second);
  EXPECT_EQ(run.probe("p").hits.size(), c.events);
}

// With a start of 10 and a step of 2, a local count goes 0, 2, 4 and a referenced one 10, 12, 14.
// An integer overflow wraps round, so INT_MAX + 1 becomes INT_MIN and the next step goes on from
// there. Leaving either choice at Nothing changes no value and fires no event.
INSTANTIATE_TEST_SUITE_P(
    Kit, Counters,
    ::testing::Values(
        // The local count never reads the variable: the first step overwrites it.
        CounterCase{"LocalIncrement", "G_AddSetCounterInteger", "Increment", "UseLocal", 10, 2, 2, 4, 2},
        CounterCase{"ReferenceIncrement", "G_AddSetCounterInteger", "Increment", "UseReference", 10, 2, 12, 14, 2},
        CounterCase{"LocalDecrement", "G_AddSetCounterInteger", "Decrement", "UseLocal", 10, 2, -2, -4, 2},
        CounterCase{"ReferenceDecrement", "G_AddSetCounterInteger", "Decrement", "UseReference", 10, 2, 8, 6, 2},
        CounterCase{"WrapsOnOverflow", "G_AddSetCounterInteger", "Increment", "UseReference", INT_MAX, 1, INT_MIN,
                    INT_MIN + 1, 2},
        CounterCase{"NoDirection", "G_AddSetCounterInteger", "Nothing", "UseReference", 10, 2, 10, 10, 0},
        CounterCase{"NoVariableChoice", "G_AddSetCounterInteger", "Increment", "Nothing", 10, 2, 10, 10, 0},
        CounterCase{"FloatLocal", "G_AddSetCounterFloat", "Increment", "UseLocal", 10, 0.5, 0.5, 1, 2},
        CounterCase{"FloatReference", "G_AddSetCounterFloat", "Decrement", "UseReference", 10, 0.5, 9.5, 9, 2}),
    [](const auto& p) { return std::string(p.param.name); });

// The starting state fires its own list after the delay, which gives the first "+". Switching off
// then leaves "-" pending, the group call fires at once and so overtakes it, and switching back on
// queues another "+". The order is therefore "group-", "-", "+", and a new state does not cancel
// the events of the one before.
TEST(SwitchBoolean, StartsAtItsInitialValueAndFiresTheListOfEachNewState) {
  SceneRun run(R"([{"id": "s", "components": [{"type": "G_AddSetSwitchBoolean", "selectTriggerEvent": "OnTrigger",
                     "selectVariableType": "UseReference", "targetVariable": {"asset": "B_On"}, "initialValue": true,
                     "delayTime": 0.2, "targetPositiveEvents": [)" + mark("p", "+") + R"(],
                     "targetNegativeEvents": [)" + mark("p", "-") + R"(],
                     "targetPositiveGroupEvents": [)" + mark("p", "group+") + R"(],
                     "targetNegativeGroupEvents": [)" + mark("p", "group-") + R"(]}]},
                   {"id": "idle", "components": [{"type": "G_AddSetSwitchBoolean", "selectVariableType": "UseLocal",
                     "targetVariable": {"asset": "B_Idle"}, "initialValue": true}]},)" +
                   probeObject("p") + "]",
               R"([{"name": "B_On", "type": "Var_Boolean"}, {"name": "B_Idle", "type": "Var_Boolean", "value": true}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* on = run.var<Var_Boolean>("B_On");
  EXPECT_TRUE(on->Value);
  // Waits past the 0.2 s delay, so the starting event is out before the switching begins.
  run.until(0.3);
  EXPECT_EQ(run.probe("p").marks, std::vector<std::string>{"+"});
  run.call("s", "G_AddSetSwitchBoolean", "OnTriggerSwitchValue");
  EXPECT_FALSE(on->Value);
  run.call("s", "G_AddSetSwitchBoolean", "OnTriggerGroupOffEvents");  // at once, state unchanged
  run.call("s", "G_AddSetSwitchBoolean", "OnTriggerSwitchValue");     // within the delay: both fire
  EXPECT_TRUE(on->Value);
  run.until(1.0);
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"+", "group-", "-", "+"}));
  // A switch that cannot act stays at the inverse of its initial value.
  EXPECT_FALSE(run.var<Var_Boolean>("B_Idle")->Value);
  EXPECT_EQ(run.field("idle", "G_AddSetSwitchBoolean", "isActive"), false);
}

// With a constant in place of a variable asset, isActive is the only place the state is held. It
// starts false, which queues "-", and the switch made before any frame has run queues "+" behind
// it.
TEST(SwitchBoolean, LocalStateLivesInIsActive) {
  SceneRun run(R"([{"id": "s", "components": [{"type": "G_AddSetSwitchBoolean", "selectTriggerEvent": "OnTrigger",
                     "selectVariableType": "UseLocal", "targetVariable": false,
                     "targetPositiveEvents": [)" + mark("p", "+") + R"(], "targetNegativeEvents": [)" + mark("p", "-") +
                   "]}]}," + probeObject("p") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  EXPECT_EQ(run.field("s", "G_AddSetSwitchBoolean", "isActive"), false);
  run.call("s", "G_AddSetSwitchBoolean", "OnTriggerSwitchValue");
  EXPECT_EQ(run.field("s", "G_AddSetSwitchBoolean", "isActive"), true);
  run.until(0.2);
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"-", "+"}));
}

struct RandomCase {
  int32_t min, max;
  std::set<int32_t> values;  // what the draws may and do produce
};

class RandomInteger : public ::testing::TestWithParam<RandomCase> {};

// An empty range (max not above min) draws min, so a misconfigured range stays predictable.
TEST_P(RandomInteger, DrawsWithinMinInclusiveMaxExclusive) {
  const RandomCase& c = GetParam();
  // The variable starts at -100, outside every tested range, so a draw that wrote nothing would
  // show up in the set.
  SceneRun run(R"([{"id": "r", "components": [{"type": "G_AddSetRandomInteger", "minValue": )" + tesslar::formatInt(c.min) +
                   R"(, "maxValue": )" + tesslar::formatInt(c.max) +
                   R"(, "targetInteger": {"asset": "I_Roll"}, "delayTime": 0.5, "targetEvents": [)" + hit("p") + "]}]}," +
                   probeObject("p") + "]",
               R"([{"name": "I_Roll", "type": "Var_Integer", "value": -100}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  std::set<int32_t> seen;
  // 300 draws make it practically certain that each of at most three values turns up. No frame
  // runs in the loop, so the firing started by the first draw stays pending throughout.
  for (int i = 0; i < 300; ++i) {
    run.call("r", "G_AddSetRandomInteger", "OnTriggerSetRandomInteger");
    seen.insert(run.var<Var_Integer>("I_Roll")->Value);
  }
  // Comparing whole sets checks both ways: no value outside the range and none missing from it.
  EXPECT_EQ(seen, c.values);
  run.until(1.0);
  EXPECT_EQ(run.probe("p").hits.size(), 1u);  // draws while the firing is pending add none
}

// {1, 4} can give 1, 2 and 3 but not 4. With {5, 5} and {5, 2} no value lies in the range, and
// both give 5.
INSTANTIATE_TEST_SUITE_P(Kit, RandomInteger,
                         ::testing::Values(RandomCase{1, 4, {1, 2, 3}}, RandomCase{-2, 0, {-2, -1}},
                                           RandomCase{5, 5, {5}}, RandomCase{5, 2, {5}}));

// All three lerps are triggered before the first frame. That frame writes the start value and
// moves nothing, so the later times carry one extra frame: halfway, about 5 of 10, at 1 s plus a
// frame, and the end with its single event at 2 s plus a frame.
TEST(MathLerpFloat, ReachesTheEndAfterTwoSecondsAndFiresOnce) {
  SceneRun run(R"([{"id": "l", "components": [{"type": "G_AddSetMathLerpFloat", "selectTriggerEvent": "OnTrigger",
                     "targetVariable": {"asset": "F_Out"}, "currentValue": 0, "targetValue": 10, "lerpTime": 5,
                     "targetEvents": [)" + hit("p") + R"(]}]},
                   {"id": "stuck", "components": [{"type": "G_AddSetMathLerpFloat", "selectTriggerEvent": "OnTrigger",
                     "targetVariable": {"asset": "F_Stuck"}, "currentValue": 1e8, "targetValue": 1, "lerpTime": 5,
                     "targetEvents": [)" + hit("q") + R"(]}]},
                   {"id": "off", "components": [{"type": "G_AddSetMathLerpFloat", "targetVariable": {"asset": "F_Off"},
                     "currentValue": 3, "targetValue": 4}]},)" +
                   probeObject("p") + "," + probeObject("q") + "]",
               R"([{"name": "F_Out", "type": "Var_Float", "value": -1}, {"name": "F_Stuck", "type": "Var_Float"},
                   {"name": "F_Off", "type": "Var_Float"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("l", "G_AddSetMathLerpFloat", "OnTriggerLerpValue");
  run.call("stuck", "G_AddSetMathLerpFloat", "OnTriggerLerpValue");
  run.call("off", "G_AddSetMathLerpFloat", "OnTriggerLerpValue");
  auto* out = run.var<Var_Float>("F_Out");
  run.frames(1);
  EXPECT_EQ(out->Value, 0.0f);  // the first frame writes the start value itself
  run.until(1.0 + kFrame);
  EXPECT_NEAR(out->Value, 5.0f, 0.1f);
  // Just short of the end: the value must still be below 10 and the event not yet fired.
  run.until(1.95);
  EXPECT_LT(out->Value, 10.0f);
  EXPECT_TRUE(run.probe("p").hits.empty());
  run.until(2.1);
  EXPECT_EQ(out->Value, 10.0f);
  run.until(3.0);
  EXPECT_TRUE(firedAt(run.probe("p").hits, {2.0 + kFrame}));
  EXPECT_EQ(run.field("l", "G_AddSetMathLerpFloat", "isEnableLerp"), false);
  // 1e8 + (1 - 1e8) rounds to 0, never to the end value: the run keeps going.
  EXPECT_EQ(run.var<Var_Float>("F_Stuck")->Value, 0.0f);
  EXPECT_EQ(run.field("stuck", "G_AddSetMathLerpFloat", "isEnableLerp"), true);
  EXPECT_TRUE(run.probe("q").hits.empty());
  EXPECT_EQ(run.var<Var_Float>("F_Off")->Value, 0.0f);  // no OnTrigger choice: the trigger is ignored
}

// 30 ÷ 60 ÷ 2 is 0.25, shown as 25 percent. Dividing 60 by 2 first would give 100.
TEST(NumberToPercent, DividesLeftToRight) {
  SceneRun run(R"([{"id": "n", "components": [{"type": "G_AddSetNumberToPercent", "currentValue": 30, "maximumValue": 60,
                     "devidedValue": 2, "calculatedValue": {"asset": "F_Pct"}}]}])",
               R"([{"name": "F_Pct", "type": "Var_Float"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("n", "G_AddSetNumberToPercent", "OnTriggerCalculatePercentage");
  EXPECT_EQ(run.var<Var_Float>("F_Pct")->Value, 25.0f);
}

}  // namespace
