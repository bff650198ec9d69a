/*
 * Passes a raised event to its listeners and fires delayed event lists for hooks and on-request
 * triggers. A raise goes from the asset to OnTriggerEvent on the registered listeners, which test
 * their condition and schedule a private TriggerEvent; the response list runs only in that later
 * call. Hooks and G_AddSetTriggerEvents go through scheduleAction instead, which drops a trigger
 * while a call of the same name is pending. Listeners join in OnEnable and leave in OnDisable, so
 * list order follows the order of enabling. The block at the end registers the types and their
 * callable methods by name.
 */
#include "kit/core/events.hpp"

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"

#include <algorithm>

#include "platform/core/event_trace.hpp"

namespace Tesslar::Events {

void E_GameEvent::TriggerEvent() {
  // A copy: an answer only schedules a call, but an event list run from elsewhere may re-register.
  const auto snapshot = listeners;
  // Without a current trace no answer strings are built, so a plain raise pays only for the list
  // copy.
  tesslar::EventTrace* trace = tesslar::EventTrace::current();
  std::vector<std::string> answered;
  // Walks from the newest entry back: listeners registered as A, B, C are called C, B, A. A Ref
  // whose listener was destroyed yields null and is passed over.
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
    if (G_AddEventListener* l = it->get()) {
      // The condition is read here for the trace and again inside OnTriggerEvent, so answers()
      // must stay free of side effects.
      if (trace && l->answers()) answered.push_back(l->gameObject().path() + " G_AddEventListener");
      l->OnTriggerEvent();
    }
  if (trace) trace->eventRaised(*this, std::move(answered));
}

void E_GameEvent::RegisterEvent(G_AddEventListener* listener) {
  if (!listener) return;
  // Entries of destroyed listeners go here too, so the list cannot grow without bound.
  std::erase_if(listeners, [](const auto& r) { return !r; });
  // A listener already in the list keeps its place, so registering it twice neither doubles its
  // answer nor moves it to the front of the calling order.
  if (std::find(listeners.begin(), listeners.end(), tesslar::Ref<G_AddEventListener>(listener)) == listeners.end())
    listeners.emplace_back(listener);
}

void E_GameEvent::UnRegisterEvent(G_AddEventListener* listener) {
  if (!listener) return;
  // Leaving and joining again changes the order: with A, B, C in the list, disabling and enabling
  // A gives B, C, A, and A then answers first.
  std::erase(listeners, tesslar::Ref<G_AddEventListener>(listener));
}

void G_AddEventListener::OnEnable() {
  if (targetEvent) targetEvent->RegisterEvent(this);
}

void G_AddEventListener::OnDisable() {
  if (targetEvent) targetEvent->UnRegisterEvent(this);
}

// With selectCondition left at Nothing the listener never answers. Under UseCondition, a
// responseCondition that names no variable reads false and blocks the answer too.
bool G_AddEventListener::answers() const {
  return selectCondition == conditionType::NoCondition ||
         (selectCondition == conditionType::UseCondition && responseCondition.Value());
}

// The condition counts at the moment of the raise; if it turns false during the delay, the
// scheduled call still fires.
void G_AddEventListener::OnTriggerEvent() {
  // No pending test: every raise that passes schedules one more firing.
  if (answers()) invoke("TriggerEvent", delayTime.Value(), &G_AddEventListener::TriggerEvent);
}

void G_AddEventListener::TriggerEvent() { responseEvents.invoke(); }

namespace {
// Interned once: hooks fire every frame, and interning a literal is a hash lookup.
const tesslar::Name& triggerEventsName() {
  // Scheduling and cancelling must use the same name, since the pending call is looked up by it;
  // sharing this one keeps the two in step.
  static const tesslar::Name name{"TriggerEvents"};
  return name;
}
}  // namespace

// For per-frame hooks the pending test sets the pace: with a delay of 0.1 and frames 0.02 apart,
// the first frame schedules and the following ones are dropped until that call has fired, giving
// at most about ten firings a second instead of fifty.
void HookBase::OnTriggerEvents() {
  scheduleAction(*this, triggerEventsName(), delayTime, &HookBase::TriggerEvents);
}

void HookBase::TriggerEvents() { targetEvents.invoke(); }

// Drops a firing that is still waiting; a list that has already been invoked is not undone.
void G_AddOnEnable::OnTriggerDisableListner() { cancelAction(*this, triggerEventsName()); }

}  // namespace Tesslar::Events

namespace Tesslar::GetSet {

void G_AddSetTriggerEvents::OnTriggerTargetEvents() {
  // The condition is tested on request only, so a later change to false does not stop a call
  // already waiting; OnTriggerDisableListner does.
  if (triggerCondition.Value()) scheduleAction(*this, "TriggerEvents", delayTime.Value(), &G_AddSetTriggerEvents::TriggerEvents);
}

void G_AddSetTriggerEvents::OnTriggerDisableListner() { cancelAction(*this, "TriggerEvents"); }

void G_AddSetTriggerEvents::TriggerEvents() { triggerEvents.invoke(); }

}  // namespace Tesslar::GetSet

namespace Tesslar::Events {
namespace {

// One template serves all the hooks because delayTime, targetEvents and OnTriggerEvents come from
// HookBase; the hooks differ in which engine callback calls OnTriggerEvents.
template <class H>
void hook(tesslar::Registry& reg, const char* type, const char* summary) {
  auto b = registerComponent<H>(reg, type, "Tesslar::Events", std::string("_Tesslar/Envets/") + type);
  b.summary(summary)
      .field("delayTime", &H::delayTime)
      .header("HINT: Input trigger events delay time!")
      .range(0, 60)
      .field("targetEvents", &H::targetEvents)
      .header("HINT: Input trigger events!")
      .method("OnTriggerEvents", &H::OnTriggerEvents);
  // Only G_AddOnEnable declares this method, so the branch must be discarded at compile time; a
  // plain if would fail to compile for the other hooks.
  if constexpr (std::is_same_v<H, G_AddOnEnable>) b.method("OnTriggerDisableListner", &H::OnTriggerDisableListner);
}

}  // namespace
}  // namespace Tesslar::Events

TESSLAR_TYPES(kit_core_events) {
  using namespace Tesslar;
  using namespace Tesslar::Events;
  registerAsset<E_GameEvent>(reg, "E_GameEvent", "Tesslar::Events", "Tesslar/Events/Create New GameEvent",
                             "E_NewGameEvent")
      .summary("A broadcast channel: raising it makes every enabled listener answer, the latest first.")
      .method("TriggerEvent", &E_GameEvent::TriggerEvent)
      .method("RegisterEvent", &E_GameEvent::RegisterEvent)
      .method("UnRegisterEvent", &E_GameEvent::UnRegisterEvent);

  registerEnum<G_AddEventListener::conditionType>(reg, "G_AddEventListener.conditionType");
  registerComponent<G_AddEventListener>(reg, "G_AddEventListener", "Tesslar::Events",
                                        "_Tesslar/Envets/G_AddEventListener")
      .summary("Answers an event asset by firing its own list, optionally on a condition and after a delay.")
      .field("targetEvent", &G_AddEventListener::targetEvent)
      .header("HINT: Input target event to listen!")
      .field("selectCondition", &G_AddEventListener::selectCondition)
      .header("HINT: Select response condition type!")
      .field("responseCondition", &G_AddEventListener::responseCondition)
      .header("HINT: Response when, condition = True!")
      .field("delayTime", &G_AddEventListener::delayTime)
      .header("HINT: Input response events delay time!")
      .field("responseEvents", &G_AddEventListener::responseEvents)
      .header("HINT: Input response events!")
      .method("OnTriggerEvent", &G_AddEventListener::OnTriggerEvent);

  hook<G_AddOnAwake>(reg, "G_AddOnAwake", "Fires its list after a delay when created.");
  hook<G_AddOnDisable>(reg, "G_AddOnDisable", "Fires its list after a delay each time it is disabled.");
  hook<G_AddOnEnable>(reg, "G_AddOnEnable", "Fires its list after a delay each time it is enabled.");
  hook<G_AddOnFixedUpdate>(reg, "G_AddOnFixedUpdate", "Fires its list at most once per delay, on physics steps.");
  hook<G_AddOnLateUpdate>(reg, "G_AddOnLateUpdate", "Fires its list at most once per delay, after frames.");
  hook<G_AddOnStart>(reg, "G_AddOnStart", "Fires its list after a delay on its first frame.");
  hook<G_AddOnUpdate>(reg, "G_AddOnUpdate", "Fires its list at most once per delay, every frame.");

  using GetSet::G_AddSetTriggerEvents;
  // TriggerEvents is private and not registered, so a caller working by name enters through
  // OnTriggerTargetEvents and cannot bypass the condition or the delay.
  registerComponent<G_AddSetTriggerEvents>(reg, "G_AddSetTriggerEvents", "Tesslar::GetSet",
                                           "_Tesslar/GetSet/G_AddSetTriggerEvents")
      .summary("Fires its list after a delay on request, while its condition holds.")
      .field("delayTime", &G_AddSetTriggerEvents::delayTime)
      .header("HINT: Input trigger events delay time!")
      .field("triggerCondition", &G_AddSetTriggerEvents::triggerCondition)
      .header("HINT: Events trigger when, condition = True!")
      .field("triggerEvents", &G_AddSetTriggerEvents::triggerEvents)
      .header("HINT: Input trigger events!")
      .method("OnTriggerTargetEvents", &G_AddSetTriggerEvents::OnTriggerTargetEvents)
      .method("OnTriggerDisableListner", &G_AddSetTriggerEvents::OnTriggerDisableListner);
}
