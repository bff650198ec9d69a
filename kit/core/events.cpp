#include "kit/core/events.hpp"

#include <algorithm>

namespace Tesslar::Events {

void E_GameEvent::TriggerEvent() {
  // A copy: an answer only schedules a call, but an event list run from elsewhere may re-register.
  const auto snapshot = listeners;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    if (G_AddEventListener* l = it->get()) l->OnTriggerEvent();
}

void E_GameEvent::RegisterEvent(G_AddEventListener* listener) {
  if (!listener) return;
  // Entries of destroyed listeners go here too, so the list cannot grow without bound.
  std::erase_if(listeners, [](const auto& r) { return !r; });
  if (std::find(listeners.begin(), listeners.end(), tesslar::Ref<G_AddEventListener>(listener)) == listeners.end())
    listeners.emplace_back(listener);
}

void E_GameEvent::UnRegisterEvent(G_AddEventListener* listener) {
  if (!listener) return;
  std::erase(listeners, tesslar::Ref<G_AddEventListener>(listener));
}

void G_AddEventListener::OnEnable() {
  if (targetEvent) targetEvent->RegisterEvent(this);
}

void G_AddEventListener::OnDisable() {
  if (targetEvent) targetEvent->UnRegisterEvent(this);
}

void G_AddEventListener::OnTriggerEvent() {
  const bool answer = selectCondition == conditionType::NoCondition ||
                      (selectCondition == conditionType::UseCondition && responseCondition.Value());
  // No pending test: every raise that passes schedules one more firing.
  if (answer) invoke("TriggerEvent", delayTime.Value(), &G_AddEventListener::TriggerEvent);
}

void G_AddEventListener::TriggerEvent() { responseEvents.invoke(); }

void HookBase::OnTriggerEvents() {
  if (!isInvoking("TriggerEvents")) invoke("TriggerEvents", delayTime, &HookBase::TriggerEvents);
}

void HookBase::TriggerEvents() { targetEvents.invoke(); }

void G_AddOnEnable::OnTriggerDisableListner() {
  if (isInvoking("TriggerEvents")) cancelInvoke("TriggerEvents");
}

}  // namespace Tesslar::Events

namespace Tesslar::GetSet {

void G_AddSetTriggerEvents::OnTriggerTargetEvents() {
  if (triggerCondition.Value() && !isInvoking("TriggerEvents"))
    invoke("TriggerEvents", delayTime.Value(), &G_AddSetTriggerEvents::TriggerEvents);
}

void G_AddSetTriggerEvents::OnTriggerDisableListner() {
  if (isInvoking("TriggerEvents")) cancelInvoke("TriggerEvents");
}

void G_AddSetTriggerEvents::TriggerEvents() { triggerEvents.invoke(); }

}  // namespace Tesslar::GetSet
