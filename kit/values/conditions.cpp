/*
 * Compares two referenced values when triggered and, if the comparison holds, schedules an event
 * list to fire after a delay. A check with either operand unset does nothing. The operands are
 * read at the trigger and the outcome is settled there: changing them during the delay does not
 * stop the events. Floats and integers share one comparison chosen by number, while booleans are
 * only tested for equality. The registration blocks at the end expose the components, one of them
 * under two names.
 */
#include "kit/values/conditions.hpp"

#include "kit/core/kit_types.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/text.hpp"

namespace Tesslar::Conditions {

namespace {
// Members 0 to 4 in the order less, greater, equal, less-or-equal, greater-or-equal; any other
// value never holds. IEEE comparisons: a NaN operand fails every one.
template <class T>
bool compare(int32_t condition, T a, T b) {
  // For equal operands such as 5 and 5, members 2, 3 and 4 hold while 0 and 1 do not. Equality on
  // floats has no tolerance, so 1.0 and 1.000001 differ; integers are compared as integers,
  // without conversion. The case numbers must stay in step with both ConditionType enums, whose
  // values are cast to int32_t by the callers.
  switch (condition) {
    case 0: return a < b;
    case 1: return a > b;
    case 2: return a == b;
    case 3: return a <= b;
    case 4: return a >= b;
    default: return false;
  }
}
}  // namespace

void G_AddConditionFloat::Awake() {
  // Emptied first so that the list holds the result of this pass only.
  selectedEnum.clear();
  const auto bits = static_cast<uint32_t>(selectCondition);
  // Collects the positions of the set bits, not the choice itself: Less_Or_Equals_Target_2 is 3,
  // binary 11, and gives 0 and 1, while Less_Than_Target_2 is 0 and gives an empty list. The check
  // below uses selectCondition directly and does not consult this list.
  for (int32_t n = 0; n <= 6; ++n)
    if (bits & (1u << n)) {
      selectedEnum.push_back(n);
      engine().log().info(this, "Selected: " + tesslar::formatInt(n));
    }
}

void G_AddConditionFloat::OnTriggerCheckFloat() {
  if (!target_1.isSet() || !target_2.isSet()) return;
  const float a = target_1.Value();
  const float b = target_2.Value();
  if (compare(static_cast<int32_t>(selectCondition), a, b))
    this->invoke("TriggerEvents", delayTime.Value(), &G_AddConditionFloat::TriggerEvents);
}

void G_AddConditionFloat::TriggerEvents() {
  targetEvents.invoke();
}


// Follows the same steps as the float check, with its own enum cast to the shared numbering.
void G_AddConditionInteger::OnTriggerCheckInteger() {
  if (!target_1.isSet() || !target_2.isSet()) return;
  const int32_t a = target_1.Value();
  const int32_t b = target_2.Value();
  if (compare(static_cast<int32_t>(selectCondition), a, b))
    invoke("TriggerEvents", delayTime.Value(), &G_AddConditionInteger::TriggerEvents);
}

void G_AddConditionInteger::TriggerEvents() { targetEvents.invoke(); }

// Equality is the only test, so two false values fire the events just as two true ones do.
void G_AddConditionBoolean::OnTriggerCheckBoolean() {
  if (!target_1.isSet() || !target_2.isSet()) return;
  if (target_1.Value() == target_2.Value())
    invoke("TriggerEvents", delayTime.Value(), &G_AddConditionBoolean::TriggerEvents);
}

void G_AddConditionBoolean::TriggerEvents() { targetEvents.invoke(); }

}  // namespace Tesslar::Conditions

namespace Tesslar::Conditions {
namespace {
// Registers one class under the name given in type, which also forms the enum name and the menu
// path. Since two names share a single C++ enum type, selectCondition states which registered enum
// it belongs to: "G_AddConditionIF" uses "G_AddConditionIF.ConditionType".
template <class C>
void floatCondition(tesslar::Registry& reg, const std::string& type, const char* summary) {
  registerEnum<typename C::ConditionType>(reg, type + ".ConditionType");
  registerComponent<C>(reg, type, "Tesslar::Conditions", "_Tesslar/Conditions/" + type)
      .summary(summary)
      .field("target_1", &C::target_1).header("HINT: Input target 1 value!").reads()
      .field("selectCondition", &C::selectCondition).enumeration(type + ".ConditionType").header("HINT: Select condition!")
      .field("target_2", &C::target_2).header("HINT: Input target 2 value!").reads()
      .field("delayTime", &C::delayTime).header(kDelayHint)
      .field("targetEvents", &C::targetEvents).header("HINT: Input events when, condition = True!")
      .field("selectedEnum", &C::selectedEnum).runtime()
      .method("OnTriggerCheckFloat", &C::OnTriggerCheckFloat);
}
}  // namespace
}  // namespace Tesslar::Conditions

TESSLAR_TYPES(kit_values_conditions) {
  using namespace Tesslar;
  using namespace Tesslar::Conditions;
  floatCondition<G_AddConditionFloat>(reg, "G_AddConditionFloat",
                                      "Compares two floats on request; fires its list after a delay when it holds.");
  // G_AddConditionIF is an alias, not a class of its own, so any change to G_AddConditionFloat's
  // behaviour applies to both names.
  floatCondition<G_AddConditionIF>(reg, "G_AddConditionIF", "G_AddConditionFloat under a second name.");

  using CI = G_AddConditionInteger;
  registerEnum<CI::ConditionType>(reg, "G_AddConditionInteger.ConditionType");
  registerComponent<CI>(reg, "G_AddConditionInteger", "Tesslar::Conditions", "_Tesslar/Conditions/G_AddConditionInteger")
      .summary("Compares two integers on request; fires its list after a delay when it holds.")
      .field("target_1", &CI::target_1).header("HINT: Input target 1 value!").reads()
      .field("selectCondition", &CI::selectCondition).header("HINT: Select condition!")
      .field("target_2", &CI::target_2).header("HINT: Input target 2 value!").reads()
      .field("delayTime", &CI::delayTime).header(kDelayHint)
      .field("targetEvents", &CI::targetEvents).header("HINT: Input events when, condition = True!")
      .method("OnTriggerCheckInteger", &CI::OnTriggerCheckInteger);

  using CB = G_AddConditionBoolean;
  // No enum is registered here because this component has no condition to choose.
  registerComponent<CB>(reg, "G_AddConditionBoolean", "Tesslar::Conditions", "_Tesslar/Conditions/G_AddConditionBoolean")
      .summary("Fires its list after a delay when two booleans are equal.")
      .field("target_1", &CB::target_1).header("HINT: Input target 1 value!").reads()
      .field("target_2", &CB::target_2).header("HINT: Input target 2 value!").reads()
      .field("delayTime", &CB::delayTime).header(kDelayHint)
      .field("targetEvents", &CB::targetEvents).header("HINT: Input events when, target 1 = target 2!")
      .method("OnTriggerCheckBoolean", &CB::OnTriggerCheckBoolean);

  // This class is declared outside Tesslar::Conditions, unlike the others registered in this
  // block.
  registerComponent<G_AddConditionString>(reg, "G_AddConditionString", "", "").summary("Placeholder; no fields, no behaviour.");
}
