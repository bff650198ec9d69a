#include "kit/values/timers.hpp"

#include "kit/core/trigger_moments.hpp"

namespace Tesslar::GetSet {

namespace {
constexpr const char* kAction = "TriggerTimer";
}

void G_AddSetTimer::Awake() { selectedEnums = selectedEnumsOf(selectTriggerEvent, kMomentCount); }

void G_AddSetTimer::OnEnable() {
  actAtMoment(*this, selectedEnums, static_cast<int32_t>(TimerEvent::OnEnable), kAction, triggerTime,
              &G_AddSetTimer::TriggerTimer);
}

void G_AddSetTimer::OnTriggerActivateTimer() {
  actAtMoment(*this, selectedEnums, static_cast<int32_t>(TimerEvent::OnTrigger), kAction, triggerTime,
              &G_AddSetTimer::TriggerTimer);
}

void G_AddSetTimer::OnTriggerDeactivateTimer() {
  if (isInvoking(kAction)) cancelInvoke(kAction);
}

void G_AddSetTimer::TriggerTimer() { targetEvents.invoke(); }

void G_AddSetTimerRepeat::start() {
  // The rate is read once here; a later change of its variable needs a stop and a new start.
  if (!isInvoking(kAction)) invokeRepeating(kAction, triggerDelay, repeatRate.Value(), &G_AddSetTimerRepeat::TriggerTimer);
}

void G_AddSetTimerRepeat::OnEnable() {
  if (selectTimerType == TimerType::OnEnable) start();
}

void G_AddSetTimerRepeat::OnTriggerStartRepeatTimer() {
  if (selectTimerType == TimerType::OnTrigger) start();
}

void G_AddSetTimerRepeat::OnTriggerStopRepeatTimer() {
  if (isInvoking(kAction)) cancelInvoke(kAction);
}

void G_AddSetTimerRepeat::TriggerTimer() { targetEvents.invoke(); }

}  // namespace Tesslar::GetSet
