/*
 * Writes shared values at chosen moments. Four of the five components expand their ticked
 * selection once in Awake; then OnEnable, the public trigger method and, where there is one,
 * OnDisable each offer their own moment to actAtMoment, with the delay and the private method that
 * does the write. G_AddSetFloat keeps no expanded selection and schedules a write on every
 * trigger. The write reads newValue when it runs, not when it is scheduled. The block at the end
 * registers the fields and public trigger methods under fixed names.
 */
#include "kit/values/setters.hpp"

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"

namespace Tesslar::GetSet {

namespace {
// Name that goes with each scheduled write. All five setters share it, and each call also passes
// its own component.
constexpr const char* kAction = "TriggerSetValue";
}  // namespace

// ---- G_AddSetBoolean (no disable moment: its bit 2 is OnTrigger)

void G_AddSetBoolean::Awake() { selectedEnums = expandMoments<TimerEvent>(selectTriggerEvent); }
// Needs selectedEnums from Awake. A selectTriggerEvent changed after that is not seen here, since
// nothing expands it again.
void G_AddSetBoolean::OnEnable() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnEnable, kAction, delayTime, &G_AddSetBoolean::TriggerSetValue);
}
// Entry point for events. It still goes through the ticked moments, so with OnTrigger unticked a
// call writes nothing.
void G_AddSetBoolean::OnTriggerSetBoolean() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnTrigger, kAction, delayTime, &G_AddSetBoolean::TriggerSetValue);
}
// Runs once the delay is over and does nothing without a target. If newValue follows a variable
// that is false at the trigger and true when the delay ends, true is written.
void G_AddSetBoolean::TriggerSetValue() {
  if (targetVariable) targetVariable->Value = newValue.Value();
}

// ---- G_AddSetInteger

void G_AddSetInteger::Awake() { selectedEnums = expandMoments<TimerEvent>(selectTriggerEvent); }
void G_AddSetInteger::OnEnable() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnEnable, kAction, delayTime, &G_AddSetInteger::TriggerSetValue);
}
// The disable moment uses the same delayTime as the others; the write is handed to actAtMoment,
// not made here directly.
void G_AddSetInteger::OnDisable() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnDisable, kAction, delayTime, &G_AddSetInteger::TriggerSetValue);
}
void G_AddSetInteger::OnTriggerSetInteger() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnTrigger, kAction, delayTime, &G_AddSetInteger::TriggerSetValue);
}
// Replaces the old value and adds nothing to it: a target holding 10 with a newValue of 3 ends at
// 3.
void G_AddSetInteger::TriggerSetValue() {
  if (targetVariable) targetVariable->Value = newValue.Value();
}

// ---- G_AddSetString (the target is a reference: its constant or its variable receives the text)

void G_AddSetString::Awake() { selectedEnums = expandMoments<TimerEvent>(selectTriggerEvent); }
void G_AddSetString::OnEnable() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnEnable, kAction, triggerTime, &G_AddSetString::TriggerSetValue);
}
void G_AddSetString::OnDisable() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnDisable, kAction, triggerTime, &G_AddSetString::TriggerSetValue);
}
// Subject to the same selection made in Awake as the enable and disable moments.
void G_AddSetString::OnTriggerSetString() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnTrigger, kAction, triggerTime, &G_AddSetString::TriggerSetValue);
}
// There is no pointer to test here. The reference itself tells whether it has somewhere to write;
// one set to use a variable but naming none drops the text.
void G_AddSetString::TriggerSetValue() {
  if (targetVariable.isSet()) targetVariable.setValue(newValue.Value());
}

// ---- G_AddSetVector3

void G_AddSetVector3::Awake() { selectedEnums = expandMoments<TimerEvent>(selectTriggerEvent); }
void G_AddSetVector3::OnEnable() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnEnable, kAction, triggerTime, &G_AddSetVector3::TriggerSetValue);
}
void G_AddSetVector3::OnDisable() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnDisable, kAction, triggerTime, &G_AddSetVector3::TriggerSetValue);
}
void G_AddSetVector3::OnTriggerSetValue() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnTrigger, kAction, triggerTime, &G_AddSetVector3::TriggerSetValue);
}
// Copies the whole vector, so a single axis cannot be left as it was.
void G_AddSetVector3::TriggerSetValue() {
  if (targetVariable) targetVariable->Value = newValue.Value();
}

// ---- G_AddSetFloat

void G_AddSetFloat::OnTriggerSetValue() {
  // Goes straight to scheduleAction with no look at selectTriggerEvent, so even Nothing lets the
  // write through.
  scheduleAction(*this, kAction, triggerTime, &G_AddSetFloat::TriggerSetValue);
}
// The target is tested here and not at the trigger, so a target assigned during the delay still
// receives the value.
void G_AddSetFloat::TriggerSetValue() {
  if (targetVariable) targetVariable->Value = newValue.Value();
}

}  // namespace Tesslar::GetSet

// The quoted names are independent of the C++ ones: renaming a member leaves its registered name
// unchanged until the string is edited too.
TESSLAR_TYPES(kit_values_setters) {
  using namespace Tesslar;
  using namespace Tesslar::GetSet;
  registerEnum<G_AddSetBoolean::TimerEvent>(reg, "G_AddSetBoolean.TimerEvent");
  // selectTriggerEvent is a plain int32_t, so flags ties it to the enum whose moments it holds.
  // selectedEnums is marked runtime because Awake derives it.
  registerComponent<G_AddSetBoolean>(reg, "G_AddSetBoolean", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetBoolean")
      .summary("Writes a Var_Boolean at the ticked moments, after a delay.")
      .field("selectTriggerEvent", &G_AddSetBoolean::selectTriggerEvent).flags<G_AddSetBoolean::TimerEvent>()
      .header(kTriggerHint)
      .field("delayTime", &G_AddSetBoolean::delayTime).header(kDelayHint).range(0, 1000)
      .field("targetVariable", &G_AddSetBoolean::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetBoolean::newValue).header("HINT: Input new value!").reads()
      .field("selectedEnums", &G_AddSetBoolean::selectedEnums).runtime()
      .method("OnTriggerSetBoolean", &G_AddSetBoolean::OnTriggerSetBoolean);

  registerEnum<G_AddSetInteger::TimerEvent>(reg, "G_AddSetInteger.TimerEvent");
  registerComponent<G_AddSetInteger>(reg, "G_AddSetInteger", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetInteger")
      .summary("Writes a Var_Integer at the ticked moments, after a delay.")
      .field("selectTriggerEvent", &G_AddSetInteger::selectTriggerEvent).flags<G_AddSetInteger::TimerEvent>()
      .header(kTriggerHint)
      .field("delayTime", &G_AddSetInteger::delayTime).header(kDelayHint).range(0, 1000)
      .field("targetVariable", &G_AddSetInteger::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetInteger::newValue).header("HINT: Input new value!").reads()
      .field("selectedEnums", &G_AddSetInteger::selectedEnums).runtime()
      .method("OnTriggerSetInteger", &G_AddSetInteger::OnTriggerSetInteger);

  registerEnum<G_AddSetFloat::TriggerEvent>(reg, "G_AddSetFloat.TriggerEvent");
  // selectTriggerEvent has the enum's own type and holds one choice, hence no flags here and no
  // selectedEnums field.
  registerComponent<G_AddSetFloat>(reg, "G_AddSetFloat", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetFloat")
      .summary("Writes a Var_Float on every trigger, after a delay.")
      .field("selectTriggerEvent", &G_AddSetFloat::selectTriggerEvent).header(kTriggerHint)
      .field("targetVariable", &G_AddSetFloat::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetFloat::newValue).header("HINT: Input new value!").reads()
      .field("triggerTime", &G_AddSetFloat::triggerTime).header(kDelayHint).range(0, 1000)
      .method("OnTriggerSetValue", &G_AddSetFloat::OnTriggerSetValue);

  registerEnum<G_AddSetString::TimerEvent>(reg, "G_AddSetString.TimerEvent");
  // Both targetVariable and newValue are string references; only the writes and reads marks tell
  // their directions apart.
  registerComponent<G_AddSetString>(reg, "G_AddSetString", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetString")
      .summary("Writes a string reference at the ticked moments, after a delay.")
      .field("selectTriggerEvent", &G_AddSetString::selectTriggerEvent).flags<G_AddSetString::TimerEvent>()
      .header(kTriggerHint)
      .field("targetVariable", &G_AddSetString::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetString::newValue).header("HINT: Input new value!").reads()
      .field("triggerTime", &G_AddSetString::triggerTime).header(kDelayHint).range(0, 1000)
      .field("selectedEnums", &G_AddSetString::selectedEnums).runtime()
      .method("OnTriggerSetString", &G_AddSetString::OnTriggerSetString);

  registerEnum<G_AddSetVector3::TimerEvent>(reg, "G_AddSetVector3.TimerEvent");
  // The trigger is registered as OnTriggerSetValue, while the boolean, integer and string setters
  // put their type in the method name.
  registerComponent<G_AddSetVector3>(reg, "G_AddSetVector3", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetVector3")
      .summary("Writes a Var_Vector3 at the ticked moments, after a delay.")
      .field("selectTriggerEvent", &G_AddSetVector3::selectTriggerEvent).flags<G_AddSetVector3::TimerEvent>()
      .header(kTriggerHint)
      .field("targetVariable", &G_AddSetVector3::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetVector3::newValue).header("HINT: Input new value!").reads()
      .field("triggerTime", &G_AddSetVector3::triggerTime).header(kDelayHint).range(0, 1000)
      .field("selectedEnums", &G_AddSetVector3::selectedEnums).runtime()
      .method("OnTriggerSetValue", &G_AddSetVector3::OnTriggerSetValue);
}
