/*
 * Checks when a set-shaped setter acts by replaying timed steps against small scenes and comparing
 * the times of its writes. The bit mask in selectTriggerEvent picks the moments: one test checks
 * its expansion alone, the table-driven one its effect over two seconds, and the last one the list
 * a component holds after creation. Both output variables are cleared after each frame, so a
 * non-default value means a fresh write. The scenes set no delay, and the expected times count on
 * a default of 0.1 s.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kit/core/trigger_moments.hpp"
#include "kit/core/variables.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;

namespace {

// Bit n stands for ordinal n: 0b1010 has bits 1 and 3 set, so it gives {1, 3}.
TEST(SelectedEnums, ExpandsTickedOrdinalsBelowTheMemberCount) {
  using V = std::vector<int32_t>;
  EXPECT_EQ(Tesslar::selectedEnumsOf(0, 4), V{});
  EXPECT_EQ(Tesslar::selectedEnumsOf(0b1010, 4), (V{1, 3}));
  EXPECT_EQ(Tesslar::selectedEnumsOf(-1, 4), (V{0, 1, 2, 3}));  // every member ticked sets every bit
  EXPECT_EQ(Tesslar::selectedEnumsOf(0b11000, 3), V{});         // past the members: ignored
}

// What happens to a set-shaped setter, at which time.
struct Step {
  double t;
  const char* what;  // "enable", "disable" or "trigger"
};

struct MomentCase {
  const char* name;
  const char* type;     // the setter
  const char* trigger;  // its entry point
  // Pasted into the JSON unquoted, so it must be a complete value: an array of names or a number.
  const char* mask;     // selectTriggerEvent as written in the scene
  std::vector<Step> steps;
  std::vector<double> writes;  // when the action ran
};

class SetShape : public ::testing::TestWithParam<MomentCase> {};

// A moment that comes while a write is pending adds no second one: enabled at 0 and triggered at
// 0.05, the setter writes once, at 0.1.
TEST_P(SetShape, ActsOncePerTickedMomentUnlessPending) {
  const MomentCase& c = GetParam();
  const std::string type = c.type;
  const bool isBool = type == "G_AddSetBoolean";
  // newValue must differ from the cleared value, or a write could not be seen.
  const std::string target = isBool ? R"({"asset": "B_Out"}, "newValue": true)" : R"({"asset": "I_Out"}, "newValue": 1)";
  SceneRun run(R"([{"id": "s", "components": [{"type": ")" + type + R"(", "selectTriggerEvent": )" + c.mask +
                   R"(, "targetVariable": )" + target + "}]}]",
               R"([{"name": "B_Out", "type": "Var_Boolean"}, {"name": "I_Out", "type": "Var_Integer"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* b = run.var<Var_Boolean>("B_Out");
  auto* i = run.var<Var_Integer>("I_Out");
  tesslar::Component* setter = run.component("s", type);
  std::vector<double> writes;
  size_t next = 0;
  // The loop has to outlast the last step plus the delay; the latest expected write is at 1.6.
  while (run.engine().time().unscaledTime < 2.0) {
    // Each step lands between frames, as the runner applies input.
    while (next < c.steps.size() && c.steps[next].t <= run.engine().time().unscaledTime + 1e-9) {
      const std::string what = c.steps[next++].what;
      if (what == "trigger") run.call("s", type, c.trigger);
      else setter->setEnabled(what == "enable");
    }
    run.frames(1);
    if (b->Value || i->Value) writes.push_back(run.now());
    b->Value = false;
    i->Value = 0;
  }
  EXPECT_TRUE(firedAt(writes, c.writes));
}

// In OnlyOnEnable the start gives 0.1 and enabling at 0.5 gives 0.6; disabling at 0.52 does not
// cancel that write, and enabling at 0.54 adds none. A trigger also works on a disabled setter:
// AllBits triggers at 1.5, after the disable at 1.0, and writes at 1.6. The mask 48 sets bits 4
// and 5, past the integer setter's last ordinal, 3.
INSTANTIATE_TEST_SUITE_P(
    Kit, SetShape,
    ::testing::Values(
        MomentCase{"OnlyOnEnable", "G_AddSetInteger", "OnTriggerSetInteger", R"(["OnEnable"])",
                   {{0.3, "disable"}, {0.5, "enable"}, {0.52, "disable"}, {0.54, "enable"}, {0.8, "trigger"}},
                   {0.1, 0.6}},
        MomentCase{"EnableAndTriggerWithinTheDelay", "G_AddSetInteger", "OnTriggerSetInteger",
                   R"(["OnEnable", "OnTrigger"])", {{0.05, "trigger"}}, {0.1}},
        MomentCase{"TwoTriggersWithinTheDelay", "G_AddSetInteger", "OnTriggerSetInteger", R"(["OnTrigger"])",
                   {{0.5, "trigger"}, {0.55, "trigger"}, {1.0, "trigger"}}, {0.6, 1.1}},
        MomentCase{"OnlyOnDisable", "G_AddSetInteger", "OnTriggerSetInteger", R"(["OnDisable"])",
                   {{0.5, "disable"}, {1.0, "enable"}}, {0.6}},
        MomentCase{"EnableThenDisableWithinTheDelay", "G_AddSetInteger", "OnTriggerSetInteger",
                   R"(["OnEnable", "OnDisable"])", {{0.05, "disable"}}, {0.1}},
        MomentCase{"AllBits", "G_AddSetInteger", "OnTriggerSetInteger", "-1",
                   {{0.5, "trigger"}, {1.0, "disable"}, {1.5, "trigger"}}, {0.1, 0.6, 1.1, 1.6}},
        MomentCase{"MaskZero", "G_AddSetInteger", "OnTriggerSetInteger", "0",
                   {{0.5, "trigger"}, {1.0, "disable"}, {1.2, "enable"}}, {}},
        MomentCase{"OnlyNothing", "G_AddSetInteger", "OnTriggerSetInteger", R"(["Nothing"])",
                   {{0.5, "trigger"}, {1.0, "disable"}}, {}},
        MomentCase{"BitsPastTheMembers", "G_AddSetInteger", "OnTriggerSetInteger", "48",
                   {{0.5, "trigger"}, {1.0, "disable"}}, {}},
        // G_AddSetBoolean has no disable moment: its bit 2 is OnTrigger.
        MomentCase{"BooleanBitTwoIsOnTrigger", "G_AddSetBoolean", "OnTriggerSetBoolean", "4",
                   {{0.5, "disable"}, {0.7, "enable"}, {1.0, "trigger"}}, {1.1}},
        MomentCase{"BooleanAllBits", "G_AddSetBoolean", "OnTriggerSetBoolean", "-1",
                   {{0.5, "disable"}, {1.0, "trigger"}}, {0.1, 1.1}}),
    [](const auto& p) { return std::string(p.param.name); });

// OnEnable and OnTrigger are bits 1 and 3, so the mask reads back as the number 2 + 8 = 10. The
// timer setter has three members, so -1 expands to three ordinals.
TEST(SetShape, SelectedEnumsAreComputedOnceAtCreationAndDumped) {
  SceneRun run(R"([{"id": "s", "components": [{"type": "G_AddSetInteger", "selectTriggerEvent": ["OnEnable", "OnTrigger"]}]},
                   {"id": "all", "components": [{"type": "G_AddSetTimer", "selectTriggerEvent": -1}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  EXPECT_EQ(run.field("s", "G_AddSetInteger", "selectedEnums"), nlohmann::ordered_json::parse("[1, 3]"));
  EXPECT_EQ(run.field("s", "G_AddSetInteger", "selectTriggerEvent"), 10);
  EXPECT_EQ(run.field("all", "G_AddSetTimer", "selectedEnums"), nlohmann::ordered_json::parse("[0, 1, 2]"));
}

}  // namespace
