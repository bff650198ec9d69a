/*
 * Exercises references that hold either a constant or a pointer to a shared variable, the loading
 * of variable assets from JSON text, and the registry entries those asset types carry. The
 * reference tests work on bare objects. The loading tests build a SceneRun from a scene text and
 * an assets text, require loaded() first, and only then look variables up by name or call
 * component methods. The registry test calls ensureTypes() before its first lookup.
 */
#include <gtest/gtest.h>

#include "kit/core/variables.hpp"
#include "platform/core/registry.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;

namespace {

TEST(Reference, ReadsAndWritesItsConstantOrItsVariable) {
  Var_Integer shared;
  shared.Value = 3;
  Reference_Integer a, b, own(9);
  // Both holders point at the same variable, so a write through one has to show through the other;
  // own is left as its constructor made it, on its constant.
  a.useConstant = b.useConstant = false;
  a.variable = b.variable = &shared;
  a.constantValue = 100;  // ignored while the variable is used
  EXPECT_EQ(a.Value(), 3);
  a.setValue(5);
  EXPECT_EQ(b.Value(), 5);  // seen at once through the other holder
  EXPECT_EQ(a.constantValue, 100);
  own.setValue(5);
  // Reads back the 5 just stored over the initial 9 and writes 6. shared.Value keeps the 5 written
  // through a, so a write in constant mode never reaches the variable.
  own.setValue(own.Value() + 1);
  EXPECT_EQ(own.Value(), 6);
  EXPECT_EQ(shared.Value, 5);
}

TEST(Reference, NamingNoVariableReadsZeroAndIgnoresWrites) {
  Reference_Vector3 r({1, 2, 3});
  // Leaves the reference without a source: the stored {1, 2, 3} must neither be read as a fallback
  // nor be overwritten by setValue.
  r.useConstant = false;
  EXPECT_FALSE(r.isSet());
  EXPECT_EQ(r.Value(), tesslar::Vector3());
  r.setValue({4, 5, 6});
  EXPECT_EQ(r.constantValue, tesslar::Vector3(1, 2, 3));
}

TEST(Variables, LoadFromAnAssetsFileByTypeName) {
  // The scene is an empty array because only assets matter here. E_Ping comes from the third text
  // and is looked up at the end as a plain Asset.
  SceneRun run("[]", R"([{"name": "B", "type": "Var_Boolean", "value": true}, {"name": "F", "type": "Var_Float", "value": 1.5},
                         {"name": "I", "type": "Var_Integer", "value": -4}, {"name": "S", "type": "Var_String", "value": "hi"},
                         {"name": "V2", "type": "Var_Vector2", "value": [1, 2]}, {"name": "V3", "type": "Var_Vector3", "value": [1, 2, 3]},
                         {"name": "G", "type": "Var_GameObject"}, {"name": "T", "type": "Var_Transform", "value": null},
                         {"name": "L", "type": "Var_List"}])",
               R"([{"name": "E_Ping"}])");
  // Stops the test when loading failed, so the lookups below are not dereferenced without their
  // variables.
  ASSERT_TRUE(run.loaded()) << run.problems();
  EXPECT_TRUE(run.var<Var_Boolean>("B")->Value);
  EXPECT_EQ(run.var<Var_Float>("F")->Value, 1.5f);
  EXPECT_EQ(run.var<Var_Integer>("I")->Value, -4);
  EXPECT_EQ(run.var<Var_String>("S")->Value, "hi");
  EXPECT_EQ(run.var<Var_Vector2>("V2")->Value, tesslar::Vector2(1, 2));
  EXPECT_EQ(run.var<Var_Vector3>("V3")->Value, tesslar::Vector3(1, 2, 3));
  // G has no "value" key and T has an explicit null; both must load as an empty reference.
  EXPECT_FALSE(run.var<Var_GameObject>("G")->Value);
  EXPECT_FALSE(run.var<Var_Transform>("T")->Value);
  EXPECT_TRUE(run.var<Var_List>("L")->Value.empty());
  EXPECT_NE(run.var<tesslar::Asset>("E_Ping"), nullptr);
}

TEST(Variables, RegisterTheirCreationEntriesAndDefaultNames) {
  ensureTypes();
  struct Row {
    const char* type;
    const char* entry;
    const char* defaultName;
  };
  // Entries and default names are matched character for character, so a changed spelling or prefix
  // in a registration fails its row.
  for (const Row& r : {Row{"Var_Boolean", "Tesslar/Variables/Create New Boolean", "B_New Boolean"},
                       Row{"Var_Float", "Tesslar/Variables/Create New Float", "F_New Float"},
                       Row{"Var_Integer", "Tesslar/Variables/Create New Integer", "I_New Integer"},
                       Row{"Var_String", "Tesslar/Variables/Create New String", "S_New String"},
                       Row{"Var_Vector2", "Tesslar/Variables/Create New Vector2", "V2_New Vector2"},
                       Row{"Var_Vector3", "Tesslar/Variables/Create New Vector3", "V3_New Vector3"},
                       Row{"Var_GameObject", "Tesslar/Variables/Create New GameObject", "New GameObject"},
                       Row{"Var_Transform", "Tesslar/Variables/Create New Transfrom", "T_New Transfrom"},
                       Row{"Var_List", "Tesslar/Variables/Create New List", "L_New List"},
                       Row{"E_GameEvent", "Tesslar/Events/Create New GameEvent", "E_NewGameEvent"}}) {
    const tesslar::TypeInfo* t = tesslar::Registry::global().findType(r.type);
    ASSERT_NE(t, nullptr) << r.type;
    EXPECT_TRUE(t->isAsset);
    EXPECT_EQ(t->createMenu, r.entry);
    EXPECT_EQ(t->defaultAssetName, r.defaultName);
    // The event type shares the menu and name checks, but a "Value" field and the variables
    // namespace are required only of the Var_ types.
    if (std::string(r.type) != "E_GameEvent") {
      ASSERT_NE(t->field("Value"), nullptr);
      EXPECT_EQ(t->nameSpace, "Tesslar::Variables");
    }
  }
}

// A scene fault, not a crash: the loader warns, the components skip or read zero.
TEST(Variables, ReferenceToNoVariableWarnsAtLoadAndIsHarmlessAtRunTime) {
  // Spliced in three times, as the counter's amount, the random result's destination and the
  // condition's first operand, which accounts for the three warnings expected below.
  const std::string none = R"({"useConstant": false, "constantValue": 0, "variable": null})";
  SceneRun run(R"([{"id": "c", "components": [{"type": "G_AddSetCounterInteger", "selectCounterType": "Increment",
                     "selectUseVariable": "UseReference", "targetVariable": {"asset": "I_Out"}, "targetValue": )" +
                   none + R"(, "targetEvents": [)" + hit("p") + R"(]}]},
                   {"id": "r", "components": [{"type": "G_AddSetRandomInteger", "maxValue": 4, "targetInteger": )" +
                   none + R"(, "targetEvents": [)" + hit("p") + R"(]}]},
                   {"id": "k", "components": [{"type": "G_AddConditionInteger", "target_1": )" + none +
                   R"(, "target_2": 1, "targetEvents": [)" + hit("p") + "]}]}," + probeObject("p") + "]",
               R"([{"name": "I_Out", "type": "Var_Integer", "value": 3}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  EXPECT_EQ(run.session().diagnostics().warningCount(), 3u) << run.problems();
  EXPECT_NE(run.problems().find("names none"), std::string::npos);
  run.call("c", "G_AddSetCounterInteger", "OnTriggerSetCounter");
  run.call("r", "G_AddSetRandomInteger", "OnTriggerSetRandomInteger");
  run.call("k", "G_AddConditionInteger", "OnTriggerCheckInteger");
  // Lets the session run on after the three direct calls, so an event that arrives late would also
  // be seen.
  run.until(0.5);
  EXPECT_EQ(run.var<Var_Integer>("I_Out")->Value, 3);
  // Each of the three components lists a hit on p among its targetEvents, so one empty list shows
  // that none of them fired.
  EXPECT_TRUE(run.probe("p").hits.empty());
}

}  // namespace
