/*
 * Compares the global type registry with expectations written out by hand. The component table
 * drives one pass over type names, namespaces, menu paths and field hints; the other two tests pin
 * delay defaults with their ranges, and enumeration members with the kind of the moment fields.
 * The tests call ensureTypes before they touch the registry, because they share one global
 * instance and may run alone or in any order. They read metadata and create no scene or component,
 * so a failure here points at a registration and not at run-time behaviour.
 */
#include <gtest/gtest.h>

#include "platform/core/registry.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using tesslar::Registry;

namespace {

// One expected registration. An empty nameSpace or menu is itself an expectation: the registered
// text must be empty too, and the comparison is not skipped.
struct Entry {
  const char* type;
  const char* nameSpace;
  const char* menu;
};

// The strings are compared whole, so spelling, case and path segments must equal the registered
// text exactly. Namespace and menu are independent: G_AddDBString expects a namespace with an
// empty menu.
const Entry kComponents[] = {
    {"G_AddEventListener", "Tesslar::Events", "_Tesslar/Envets/G_AddEventListener"},
    {"G_AddOnAwake", "Tesslar::Events", "_Tesslar/Envets/G_AddOnAwake"},
    {"G_AddOnDisable", "Tesslar::Events", "_Tesslar/Envets/G_AddOnDisable"},
    {"G_AddOnEnable", "Tesslar::Events", "_Tesslar/Envets/G_AddOnEnable"},
    {"G_AddOnFixedUpdate", "Tesslar::Events", "_Tesslar/Envets/G_AddOnFixedUpdate"},
    {"G_AddOnLateUpdate", "Tesslar::Events", "_Tesslar/Envets/G_AddOnLateUpdate"},
    {"G_AddOnStart", "Tesslar::Events", "_Tesslar/Envets/G_AddOnStart"},
    {"G_AddOnUpdate", "Tesslar::Events", "_Tesslar/Envets/G_AddOnUpdate"},
    {"G_AddSetTriggerEvents", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetTriggerEvents"},
    {"G_AddSetBoolean", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetBoolean"},
    {"G_AddSetInteger", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetInteger"},
    {"G_AddSetFloat", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetFloat"},
    {"G_AddSetString", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetString"},
    {"G_AddSetVector3", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetVector3"},
    {"G_AddSetCounterInteger", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetCounterInteger"},
    {"G_AddSetCounterFloat", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetCounterFloat"},
    {"G_AddSetSwitchBoolean", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetSwitchBoolean"},
    {"G_AddSetRandomInteger", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetRandomInteger"},
    {"G_AddSetMathLerpFloat", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetMathLerpFloat"},
    {"G_AddSetNumberToPercent", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetNumberToPercent"},
    {"G_AddSetPointToPercentage", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetPointToPercentage"},
    {"G_AddSetAngle", "", ""},
    {"G_AddSetMathLerpInteger", "", ""},
    {"G_AddSetTransfrom", "", ""},
    {"G_AddConditionBoolean", "Tesslar::Conditions", "_Tesslar/Conditions/G_AddConditionBoolean"},
    {"G_AddConditionFloat", "Tesslar::Conditions", "_Tesslar/Conditions/G_AddConditionFloat"},
    {"G_AddConditionIF", "Tesslar::Conditions", "_Tesslar/Conditions/G_AddConditionIF"},
    {"G_AddConditionInteger", "Tesslar::Conditions", "_Tesslar/Conditions/G_AddConditionInteger"},
    {"G_AddConditionString", "", ""},
    {"G_AddSetTimer", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetTimer"},
    {"G_AddSetTimerRepeat", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetTimerRepeat"},
    {"G_AddDBInteger", "Tesslar::DB", "_Tesslar/DB/G_AddDBInteger"},
    {"G_AddDBFloat", "Tesslar::DB", "_Tesslar/DB/G_AddDBFloat"},
    {"G_AddDBString", "Tesslar::DB", ""},
    {"G_AddDBDeleteValue", "Tesslar::DB", "_Tesslar/DB/G_AddDBDeleteValue"},
    {"G_AddGetRealTime", "", ""},
    {"G_AddGetSystemTime", "", ""},
};

TEST(KitRegistry, EveryComponentHasItsNamespaceMenuAndHintedDesignerFields) {
  ensureTypes();
  for (const Entry& e : kComponents) {
    const tesslar::TypeInfo* t = Registry::global().findType(e.type);
    // ASSERT leaves the test at the first unregistered type, because the lines below dereference
    // t. The EXPECT checks let the loop go on, so one run can report several wrong entries.
    ASSERT_NE(t, nullptr) << e.type;
    EXPECT_TRUE(t->createComponent) << e.type;
    EXPECT_EQ(t->nameSpace, e.nameSpace) << e.type;
    EXPECT_EQ(t->menu, e.menu) << e.type;
    for (const tesslar::FieldInfo* f : t->allFields()) {
      // Fields marked runtime are exempt from the hint rule; the others must carry one.
      if (!f->runtime) {
        // rfind with start position 0 can match at index 0 alone, so this is a prefix test. A
        // header without the prefix gives npos, which differs from 0.
        EXPECT_EQ(f->header.rfind("HINT: ", 0), 0u) << e.type << "." << f->name;
      }
    }
  }
}

// The default texts are read after fillDefaults has run on the registry, so keep that call ahead
// of the loop.
TEST(KitRegistry, DelaysCarryTheirDefaultsAndRanges) {
  ensureTypes();
  Registry::global().fillDefaults();
  struct Row {
    const char* type;
    const char* field;
    const char* defaultJson;
    float max;  // 0: no range
  };
  for (const Row& r : {Row{"G_AddOnEnable", "delayTime", "0.1", 60}, Row{"G_AddOnUpdate", "delayTime", "0.1", 60},
                       Row{"G_AddSetBoolean", "delayTime", "0.1", 1000}, Row{"G_AddSetString", "triggerTime", "0.1", 1000},
                       Row{"G_AddSetFloat", "triggerTime", "0.0", 1000}, Row{"G_AddSetTimer", "triggerTime", "0.1", 1000},
                       Row{"G_AddSetTimerRepeat", "triggerDelay", "0.1", 1000},
                       Row{"G_AddSetRandomInteger", "delayTime", "0.0", 0},
                       Row{"G_AddEventListener", "delayTime",
                           R"({"useConstant":true,"constantValue":0.0,"variable":null})", 0}}) {
    const tesslar::FieldInfo* f = Registry::global().findType(r.type)->field(r.field);
    ASSERT_NE(f, nullptr) << r.type << "." << r.field;
    // Both sides are parsed, so the comparison is by JSON value: spacing and key order in the
    // G_AddEventListener object do not matter.
    EXPECT_EQ(nlohmann::json::parse(f->defaultJson), nlohmann::json::parse(r.defaultJson)) << r.type << "." << r.field;
    // The maximum doubles as the switch: 60 demands a range from 0 to 60, while 0 demands that no
    // range is registered.
    EXPECT_EQ(f->hasRange, r.max != 0) << r.type;
    if (f->hasRange) {
      EXPECT_EQ(f->rangeMin, 0.0f);
      EXPECT_EQ(f->rangeMax, r.max) << r.type;
    }
  }
}

TEST(KitRegistry, EnumerationsKeepTheirMembersAndMomentSetsAreFlags) {
  ensureTypes();
  using M = std::vector<std::pair<std::string, int32_t>>;
  const Registry& reg = Registry::global();
  // Members are compared in order, name and number together. The same name can have different
  // numbers per owner: OnTrigger is 2 in G_AddSetBoolean but 3 in G_AddSetInteger, so the lookup
  // name includes the owning type.
  EXPECT_EQ(reg.findEnum("G_AddSetBoolean.TimerEvent")->members, (M{{"Nothing", 0}, {"OnEnable", 1}, {"OnTrigger", 2}}));
  EXPECT_EQ(reg.findEnum("G_AddSetInteger.TimerEvent")->members,
            (M{{"Nothing", 0}, {"OnEnable", 1}, {"OnDisable", 2}, {"OnTrigger", 3}}));
  // UseReference is 1 and UseLocal 2 here, while G_AddSetCounterFloat below has them the other way
  // round. Sharing one enumeration between the two would change what stored numbers mean.
  EXPECT_EQ(reg.findEnum("G_AddSetSwitchBoolean.VariableType")->members,
            (M{{"Nothing", 0}, {"UseReference", 1}, {"UseLocal", 2}}));
  EXPECT_EQ(reg.findEnum("G_AddSetCounterFloat.VariableType")->members,
            (M{{"Nothing", 0}, {"UseLocal", 1}, {"UseReference", 2}}));
  EXPECT_EQ(reg.findEnum("G_AddDBDeleteValue.deleteType")->members,
            (M{{"Nothing", 0}, {"DeleteKey", 1}, {"DeketeAll", 2}}));
  for (const char* type : {"G_AddSetBoolean", "G_AddSetInteger", "G_AddSetString", "G_AddSetVector3", "G_AddSetTimer"})
    EXPECT_EQ(reg.findType(type)->field("selectTriggerEvent")->kind, tesslar::FieldKind::Flags) << type;
  // G_AddSetFloat is the exception: its moment is a single choice, not a combinable set.
  EXPECT_EQ(reg.findType("G_AddSetFloat")->field("selectTriggerEvent")->kind, tesslar::FieldKind::Enum);
}

}  // namespace
