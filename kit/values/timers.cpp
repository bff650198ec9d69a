/*
 * Runs event lists on a delay. G_AddSetTimer fires once after a ticked moment, while
 * G_AddSetTimerRepeat keeps firing until it is stopped. Both schedule their private TriggerTimer
 * under one action name, and that name is also how a stop finds what to cancel. Disabling either
 * component goes through its public stop method.
 */
#include "kit/values/timers.hpp"

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"

namespace Tesslar::GetSet {

namespace {
// Scheduling, the isInvoking test and cancelling must all use this same name, or a stop would miss
// the running timer.
constexpr const char* kAction = "TriggerTimer";
}

void G_AddSetTimer::Awake() { selectedEnums = expandMoments<TimerEvent>(selectTriggerEvent); }

void G_AddSetTimer::OnEnable() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnEnable, kAction, triggerTime,
              &G_AddSetTimer::TriggerTimer);
}

// Starts a countdown only if OnTrigger was ticked when Awake expanded the selection.
void G_AddSetTimer::OnTriggerActivateTimer() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnTrigger, kAction, triggerTime,
              &G_AddSetTimer::TriggerTimer);
}

// Does not consult the selection, so it also cancels a countdown begun by OnEnable.
void G_AddSetTimer::OnTriggerDeactivateTimer() {
  cancelAction(*this, kAction);
}

void G_AddSetTimer::TriggerTimer() { targetEvents.invoke(); }

// Shared by both ways of starting. Without the isInvoking test, a second call would schedule again
// over a live run.
void G_AddSetTimerRepeat::start() {
  // The rate is read once here; a later change of its variable needs a stop and a new start.
  if (!isInvoking(kAction)) invokeRepeating(kAction, triggerDelay, repeatRate.Value(), &G_AddSetTimerRepeat::TriggerTimer);
}

// The type is one choice, not a set of flags, so enabling and triggering cannot both start the
// timer. Since disabling stops it, enabling again begins with a fresh triggerDelay and the current
// repeatRate.
void G_AddSetTimerRepeat::OnEnable() {
  if (selectTimerType == TimerType::OnEnable) start();
}

// After a disable, a timer of this type stays stopped until the next trigger.
void G_AddSetTimerRepeat::OnTriggerStartRepeatTimer() {
  if (selectTimerType == TimerType::OnTrigger) start();
}

void G_AddSetTimerRepeat::OnTriggerStopRepeatTimer() {
  cancelAction(*this, kAction);
}

void G_AddSetTimerRepeat::TriggerTimer() { targetEvents.invoke(); }

}  // namespace Tesslar::GetSet

TESSLAR_TYPES(kit_values_timers) {
  using namespace Tesslar;
  using namespace Tesslar::GetSet;
  using T = G_AddSetTimer;
  registerEnum<T::TimerEvent>(reg, "G_AddSetTimer.TimerEvent");
  registerComponent<T>(reg, "G_AddSetTimer", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetTimer")
      .summary("Fires its list once, a countdown after a ticked moment; disabling cancels it.")
      .field("selectTriggerEvent", &T::selectTriggerEvent).flags<T::TimerEvent>().header(kTriggerHint)
      .field("triggerTime", &T::triggerTime).header("HINT: Input timer countdown time!").range(0, 1000)
      .field("targetEvents", &T::targetEvents).header("HINT: Input events when the timer ends!")
      .field("selectedEnums", &T::selectedEnums).runtime()
      .method("OnTriggerActivateTimer", &T::OnTriggerActivateTimer)
      .method("OnTriggerDeactivateTimer", &T::OnTriggerDeactivateTimer);

  using R = G_AddSetTimerRepeat;
  registerEnum<R::TimerType>(reg, "G_AddSetTimerRepeat.TimerType");
  registerComponent<R>(reg, "G_AddSetTimerRepeat", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetTimerRepeat")
      .summary("Fires its list at a fixed rate until stopped or disabled.")
      .field("selectTimerType", &R::selectTimerType).header("HINT: Select timer start event!")
      .field("triggerDelay", &R::triggerDelay).header("HINT: Input delay before the first tick!").range(0, 1000)
      .field("repeatRate", &R::repeatRate).header("HINT: Input repeat rate!").reads()
      .field("targetEvents", &R::targetEvents).header("HINT: Input events at every tick!")
      .method("OnTriggerStartRepeatTimer", &R::OnTriggerStartRepeatTimer)
      .method("OnTriggerStopRepeatTimer", &R::OnTriggerStopRepeatTimer);
}
