/*
 * Runs variable-setting actions inside small scenes written as JSON and checks what reaches their
 * targets. A test builds a scene, stops if it did not load, calls a trigger method by name and
 * then advances the engine's time, because the writes land later than the call. The order of call,
 * source change and time step is therefore part of what is tested. Expected values are read back
 * from the shared variables or from a component's own field.
 */
#include <gtest/gtest.h>

#include "kit/core/variables.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;

namespace {

// I_Out, F_Out and V3_Out are given no value, and the tests rely on them starting at zero. S_Out
// starts as "old" so that an untouched string can be told from a written one.
const char* kVars = R"([{"name": "I_Src", "type": "Var_Integer", "value": 3}, {"name": "I_Out", "type": "Var_Integer"},
                        {"name": "F_Out", "type": "Var_Float"}, {"name": "S_Out", "type": "Var_String", "value": "old"},
                        {"name": "S_Src", "type": "Var_String", "value": "new"},
                        {"name": "V3_Out", "type": "Var_Vector3"}, {"name": "V3_Src", "type": "Var_Vector3"}])";

TEST(Setters, ReadTheirSourceWhenTheActionRuns) {
  SceneRun run(R"([{"id": "i", "components": [{"type": "G_AddSetInteger", "selectTriggerEvent": ["OnTrigger"],
                     "targetVariable": {"asset": "I_Out"}, "newValue": {"asset": "I_Src"}}]},
                   {"id": "v", "components": [{"type": "G_AddSetVector3", "selectTriggerEvent": ["OnTrigger"],
                     "targetVariable": {"asset": "V3_Out"}, "newValue": {"asset": "V3_Src"}, "triggerTime": 0.3}]}])",
               kVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("i", "G_AddSetInteger", "OnTriggerSetInteger");
  run.call("v", "G_AddSetVector3", "OnTriggerSetValue");
  run.until(0.05);
  // The sources change after both calls but before either write. I_Src held 3 at the call, so
  // finding 7 in I_Out shows that the value is read when the delayed action runs.
  run.var<Var_Integer>("I_Src")->Value = 7;
  run.var<Var_Vector3>("V3_Src")->Value = {1, 2, 3};
  run.until(0.25);
  EXPECT_EQ(run.var<Var_Integer>("I_Out")->Value, 7);
  // The triggerTime of 0.3 counts from the call at time 0: at 0.25 nothing is written yet, at 0.35
  // it is.
  EXPECT_EQ(run.var<Var_Vector3>("V3_Out")->Value, tesslar::Vector3(0, 0, 0));
  run.until(0.35);
  EXPECT_EQ(run.var<Var_Vector3>("V3_Out")->Value, tesslar::Vector3(1, 2, 3));
}

TEST(Setters, SetFloatActsOnEveryTriggerThroughTheDelayedCallEvenWithNoDelay) {
  SceneRun run(R"([{"id": "f", "components": [{"type": "G_AddSetFloat", "selectTriggerEvent": "Nothing",
                     "targetVariable": {"asset": "F_Out"}, "newValue": 2.5}]}])",
               kVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("f", "G_AddSetFloat", "OnTriggerSetValue");
  // Right after the call the value is still 0 and the write is only pending, although no delay is
  // set. One frame then delivers 2.5.
  EXPECT_EQ(run.var<Var_Float>("F_Out")->Value, 0.0f);
  EXPECT_TRUE(run.component("f", "G_AddSetFloat")->isInvoking("TriggerSetValue"));
  run.frames(1);
  EXPECT_EQ(run.var<Var_Float>("F_Out")->Value, 2.5f);
}

TEST(Setters, SetStringWritesThroughTheTargetReference) {
  SceneRun run(R"([{"id": "own", "components": [{"type": "G_AddSetString", "selectTriggerEvent": ["OnTrigger"],
                     "targetVariable": {"useConstant": true, "constantValue": "", "variable": {"asset": "S_Out"}},
                     "newValue": {"asset": "S_Src"}}]},
                   {"id": "shared", "components": [{"type": "G_AddSetString", "selectTriggerEvent": ["OnTrigger"],
                     "targetVariable": {"asset": "S_Out"}, "newValue": "typed"}]}])",
               kVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("own", "G_AddSetString", "OnTriggerSetString");
  run.until(0.5);
  // With useConstant true the write goes into the component's own constantValue, and S_Out stays
  // "old" even though the reference also names it.
  EXPECT_EQ(run.field("own", "G_AddSetString", "targetVariable")["constantValue"], "new");
  EXPECT_EQ(run.var<Var_String>("S_Out")->Value, "old");
  run.call("shared", "G_AddSetString", "OnTriggerSetString");
  run.until(1.0);
  EXPECT_EQ(run.var<Var_String>("S_Out")->Value, "typed");
}

// The integer setter has no targetVariable at all, while the string setter has a reference that
// selects a variable but holds null. Half a second leaves time for the delayed actions to run
// before I_Out is checked.
TEST(Setters, EmptyTargetDoesNothing) {
  SceneRun run(R"([{"id": "i", "components": [{"type": "G_AddSetInteger", "selectTriggerEvent": -1, "newValue": 5}]},
                   {"id": "s", "components": [{"type": "G_AddSetString", "selectTriggerEvent": -1,
                     "targetVariable": {"useConstant": false, "constantValue": "", "variable": null}}]}])",
               kVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("i", "G_AddSetInteger", "OnTriggerSetInteger");
  run.call("s", "G_AddSetString", "OnTriggerSetString");
  run.until(0.5);
  EXPECT_EQ(run.var<Var_Integer>("I_Out")->Value, 0);
}

}  // namespace
