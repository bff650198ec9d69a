#include "kit/values/setters.hpp"

#include "kit/core/trigger_moments.hpp"

namespace Tesslar::GetSet {

namespace {
constexpr const char* kAction = "TriggerSetValue";
template <class E>
constexpr int32_t ord(E e) {
  return static_cast<int32_t>(e);
}
}  // namespace

// ---- G_AddSetBoolean (no disable moment: its bit 2 is OnTrigger)

void G_AddSetBoolean::Awake() { selectedEnums = selectedEnumsOf(selectTriggerEvent, kMomentCount); }
void G_AddSetBoolean::OnEnable() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnEnable), kAction, delayTime, &G_AddSetBoolean::TriggerSetValue);
}
void G_AddSetBoolean::OnTriggerSetBoolean() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnTrigger), kAction, delayTime, &G_AddSetBoolean::TriggerSetValue);
}
void G_AddSetBoolean::TriggerSetValue() {
  if (targetVariable) targetVariable->Value = newValue.Value();
}

// ---- G_AddSetInteger

void G_AddSetInteger::Awake() { selectedEnums = selectedEnumsOf(selectTriggerEvent, kMomentCount); }
void G_AddSetInteger::OnEnable() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnEnable), kAction, delayTime, &G_AddSetInteger::TriggerSetValue);
}
void G_AddSetInteger::OnDisable() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnDisable), kAction, delayTime, &G_AddSetInteger::TriggerSetValue);
}
void G_AddSetInteger::OnTriggerSetInteger() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnTrigger), kAction, delayTime, &G_AddSetInteger::TriggerSetValue);
}
void G_AddSetInteger::TriggerSetValue() {
  if (targetVariable) targetVariable->Value = newValue.Value();
}

// ---- G_AddSetString (the target is a reference: its constant or its variable receives the text)

void G_AddSetString::Awake() { selectedEnums = selectedEnumsOf(selectTriggerEvent, kMomentCount); }
void G_AddSetString::OnEnable() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnEnable), kAction, triggerTime, &G_AddSetString::TriggerSetValue);
}
void G_AddSetString::OnDisable() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnDisable), kAction, triggerTime, &G_AddSetString::TriggerSetValue);
}
void G_AddSetString::OnTriggerSetString() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnTrigger), kAction, triggerTime, &G_AddSetString::TriggerSetValue);
}
void G_AddSetString::TriggerSetValue() {
  if (targetVariable.isSet()) targetVariable.setValue(newValue.Value());
}

// ---- G_AddSetVector3

void G_AddSetVector3::Awake() { selectedEnums = selectedEnumsOf(selectTriggerEvent, kMomentCount); }
void G_AddSetVector3::OnEnable() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnEnable), kAction, triggerTime, &G_AddSetVector3::TriggerSetValue);
}
void G_AddSetVector3::OnDisable() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnDisable), kAction, triggerTime, &G_AddSetVector3::TriggerSetValue);
}
void G_AddSetVector3::OnTriggerSetValue() {
  actAtMoment(*this, selectedEnums, ord(TimerEvent::OnTrigger), kAction, triggerTime, &G_AddSetVector3::TriggerSetValue);
}
void G_AddSetVector3::TriggerSetValue() {
  if (targetVariable) targetVariable->Value = newValue.Value();
}

// ---- G_AddSetFloat

void G_AddSetFloat::OnTriggerSetValue() {
  if (!isInvoking(kAction)) invoke(kAction, triggerTime, &G_AddSetFloat::TriggerSetValue);
}
void G_AddSetFloat::TriggerSetValue() {
  if (targetVariable) targetVariable->Value = newValue.Value();
}

}  // namespace Tesslar::GetSet
