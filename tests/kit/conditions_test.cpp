/*
 * Checks that the condition components fire their target events exactly when the chosen comparison
 * holds. A test wires targetEvents to a probe object, calls the check by its method name, runs a
 * frame and counts the probe's hits. The frame is needed because a successful check goes through a
 * delayed call even when the delay is zero. Later tests cover that delay and the lines two of the
 * components log at creation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "kit/core/variables.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Compare {
  const char* condition;
  float a, b;
  bool fires;
};

// Crosses two component types with 12 rows, giving 24 runs, so both types must agree on each row.
class FloatConditions : public ::testing::TestWithParam<std::tuple<const char*, Compare>> {};

TEST_P(FloatConditions, CompareInSinglePrecision) {
  const auto& [type, c] = GetParam();
  SceneRun run(R"([{"id": "k", "components": [{"type": ")" + std::string(type) +
                   R"(", "target_1": {"asset": "F_A"}, "selectCondition": ")" + c.condition +
                   R"(", "target_2": {"asset": "F_B"}, "targetEvents": [)" + hit("p") + "]}]}," + probeObject("p") + "]",
               R"([{"name": "F_A", "type": "Var_Float"}, {"name": "F_B", "type": "Var_Float"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // The operands are written straight into the variables after loading, because JSON has no NaN
  // and this keeps the exact bits of the value just above 1.
  run.var<Var_Float>("F_A")->Value = c.a;
  run.var<Var_Float>("F_B")->Value = c.b;
  run.call("k", type, "OnTriggerCheckFloat");
  run.frames(1);
  EXPECT_EQ(run.probe("p").hits.size(), c.fires ? 1u : 0u);
}

// The next float after 1, about 1.00000012. Rows pairing it with 1 expect the two to differ, so a
// compare with a tolerance would fail them.
const float kNextAboveOne = std::nextafter(1.0f, 2.0f);

// NaN makes all five comparisons false. That rules out shortcuts such as testing >= as "not <",
// which would fire for 1 against NaN.
INSTANTIATE_TEST_SUITE_P(
    Kit, FloatConditions,
    ::testing::Combine(::testing::Values("G_AddConditionFloat", "G_AddConditionIF"),
                       ::testing::Values(Compare{"Equals_Target_2", 1, kNextAboveOne, false},
                                         Compare{"Equals_Target_2", 2.5f, 2.5f, true},
                                         Compare{"Less_Than_Target_2", 1, kNextAboveOne, true},
                                         Compare{"Greater_Than_Target_2", kNextAboveOne, 1, true},
                                         Compare{"Greater_Than_Target_2", 1, 1, false},
                                         Compare{"Less_Or_Equals_Target_2", 1, 1, true},
                                         Compare{"Greater_Or_Equals_Target_2", 1, kNextAboveOne, false},
                                         Compare{"Equals_Target_2", kNaN, kNaN, false},
                                         Compare{"Less_Than_Target_2", kNaN, 1, false},
                                         Compare{"Greater_Than_Target_2", 1, kNaN, false},
                                         Compare{"Less_Or_Equals_Target_2", kNaN, 1, false},
                                         Compare{"Greater_Or_Equals_Target_2", 1, kNaN, false})));

// The integer component spells its choices differently, LessThan_Target_2 rather than
// Less_Than_Target_2, so rows cannot be copied between the two tables unchanged.
struct IntCompare {
  const char* condition;
  int a, b;
  bool fires;
};
class IntegerConditions : public ::testing::TestWithParam<IntCompare> {};

TEST_P(IntegerConditions, CompareSigned) {
  const IntCompare& c = GetParam();
  SceneRun run(R"([{"id": "k", "components": [{"type": "G_AddConditionInteger", "target_1": )" + tesslar::formatInt(c.a) +
                   R"(, "selectCondition": ")" + c.condition + R"(", "target_2": )" + tesslar::formatInt(c.b) +
                   R"(, "targetEvents": [)" + hit("p") + "]}]}," + probeObject("p") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("k", "G_AddConditionInteger", "OnTriggerCheckInteger");
  run.frames(1);
  EXPECT_EQ(run.probe("p").hits.size(), c.fires ? 1u : 0u);
}

// The rows with -1 and 0 show that the compare is signed: read as unsigned, -1 would be 4294967295
// and their outcomes would flip.
INSTANTIATE_TEST_SUITE_P(Kit, IntegerConditions,
                         ::testing::Values(IntCompare{"LessThan_Target_2", -1, 0, true},
                                           IntCompare{"GreaterThan_Target_2", -1, 0, false},
                                           IntCompare{"Equals_Target_2", 7, 7, true},
                                           IntCompare{"LessOrEquals_Target_2", 0, -1, false},
                                           IntCompare{"GreaterOrEquals_Target_2", 0, -1, true}));

TEST(BooleanCondition, FiresWhenBothAreEqual) {
  // Two false values fire as well: the condition is equality, not a logical and.
  for (auto [a, b, fires] : {std::tuple{false, false, true}, std::tuple{true, true, true}, std::tuple{true, false, false}}) {
    SceneRun run(R"([{"id": "k", "components": [{"type": "G_AddConditionBoolean", "target_1": )" +
                     std::string(a ? "true" : "false") + R"(, "target_2": )" + (b ? "true" : "false") +
                     R"(, "targetEvents": [)" + hit("p") + "]}]}," + probeObject("p") + "]");
    ASSERT_TRUE(run.loaded()) << run.problems();
    run.call("k", "G_AddConditionBoolean", "OnTriggerCheckBoolean");
    run.frames(1);
    EXPECT_EQ(run.probe("p").hits.size(), fires ? 1u : 0u) << a << " " << b;
  }
}

TEST(Conditions, EverySuccessfulCheckFiresAfterTheDelayWhateverHappensMeanwhile) {
  SceneRun run(R"([{"id": "k", "components": [{"type": "G_AddConditionInteger", "target_1": {"asset": "I_A"},
                     "selectCondition": "Equals_Target_2", "target_2": 3, "delayTime": 0.5,
                     "targetEvents": [)" + hit("p") + R"(]}]},
                   {"id": "now", "components": [{"type": "G_AddConditionBoolean", "targetEvents": [)" + hit("q") + "]}]}," +
                   probeObject("p") + "," + probeObject("q") + "]",
               R"([{"name": "I_A", "type": "Var_Integer", "value": 3}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Checks at 0.1, 0.2 and 0.3 with a delay of 0.5 must fire at 0.6, 0.7 and 0.8. A later check
  // neither cancels nor restarts one that is still waiting.
  for (double t : {0.1, 0.2, 0.3}) {
    run.until(t);
    run.call("k", "G_AddConditionInteger", "OnTriggerCheckInteger");
  }
  run.var<Var_Integer>("I_A")->Value = 4;  // not read again when the firing comes due
  // A delay of 0 still goes through the delayed call, in the frame's delayed-call phase.
  run.call("now", "G_AddConditionBoolean", "OnTriggerCheckBoolean");
  // Nothing may arrive inside the call itself; until the frame runs, the firing is pending under
  // the name TriggerEvents.
  EXPECT_TRUE(run.probe("q").hits.empty());
  EXPECT_TRUE(run.component("now", "G_AddConditionBoolean")->isInvoking("TriggerEvents"));
  run.until(1.0);
  EXPECT_TRUE(firedAt(run.probe("p").hits, {0.6, 0.7, 0.8}));
  EXPECT_EQ(run.probe("q").hits.size(), 1u);
}

struct SelectedCase {
  const char* condition;
  std::vector<int32_t> bits;
};
class SelectedLog : public ::testing::TestWithParam<SelectedCase> {};

// The stored choice is read as a bit set at creation, so the lines name bit numbers.
TEST_P(SelectedLog, LogsTheBitsOfTheStoredChoiceAtCreation) {
  // Read as binary, the expected bits are {} for 0, {0} for 1, {1} for 2, {0, 1} for 3 and {2} for
  // 4. Less_Or_Equals_Target_2 therefore logs two lines although it is a single choice.
  const SelectedCase& c = GetParam();
  SceneRun run(R"([{"id": "k", "components": [{"type": "G_AddConditionFloat", "selectCondition": ")" +
               std::string(c.condition) + R"("}]}, {"id": "i", "components": [{"type": "G_AddConditionIF", "selectCondition": ")" +
               c.condition + R"("}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  std::vector<std::string> expected;
  nlohmann::ordered_json dumped = nlohmann::ordered_json::array();
  for (int32_t bit : c.bits) {
    expected.push_back("Selected: " + tesslar::formatInt(bit));
    dumped.push_back(bit);
  }
  // Both components log at creation, so the list of lines appears twice in a row. For the empty
  // set no line at all may be logged.
  std::vector<std::string> twice = expected;
  twice.insert(twice.end(), expected.begin(), expected.end());
  EXPECT_EQ(run.infoLines(), twice);
  EXPECT_EQ(run.field("k", "G_AddConditionFloat", "selectedEnum"), dumped);
}

INSTANTIATE_TEST_SUITE_P(Kit, SelectedLog,
                         ::testing::Values(SelectedCase{"Less_Than_Target_2", {}},
                                           SelectedCase{"Greater_Than_Target_2", {0}},
                                           SelectedCase{"Equals_Target_2", {1}},
                                           SelectedCase{"Less_Or_Equals_Target_2", {0, 1}},
                                           SelectedCase{"Greater_Or_Equals_Target_2", {2}}));

}  // namespace
