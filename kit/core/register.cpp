/*
 * Fills a registry with the kit's shared variables, event asset, listener, lifecycle hooks and
 * conditional trigger in one explicit call. Two local templates hold the parts that repeat, one
 * for assets with a single Value and one for hooks, while the remaining types are described in
 * full. Each description binds text names to member pointers, so renaming a C++ member breaks the
 * build here, but the text name changes only if edited by hand.
 */
#include "kit/core/register.hpp"

#include "kit/core/events.hpp"
#include "kit/core/variables.hpp"
#include "platform/io/reflect.hpp"

namespace Tesslar {

namespace {

using namespace Variables;
using namespace Events;
using tesslar::registerAsset;
using tesslar::registerComponent;
using tesslar::registerEnum;

// V must have a public member called Value; its type may differ from asset to asset, since the
// member pointer carries it into the registration.
template <class V>
void variable(tesslar::Registry& reg, const char* type, const char* entry, const char* defaultName) {
  // The entry text completes the creation path: "Float" gives "Tesslar/Variables/Create New
  // Float", while the type name and default name are passed on separately.
  registerAsset<V>(reg, type, "Tesslar::Variables", std::string("Tesslar/Variables/Create New ") + entry, defaultName)
      .field("Value", &V::Value)
      .header("HINT: The shared value!");
}

// H must derive from HookBase, or at least offer the same three public members. The protected
// TriggerEvents is left out, so a call by name still goes through the delay and the pending test.
template <class H>
void hook(tesslar::Registry& reg, const char* type, const char* summary) {
  auto b = registerComponent<H>(reg, type, "Tesslar::Events", std::string("_Tesslar/Envets/") + type);
  // The registered range for the delay is 0 to 60, and a new hook starts at 0.1 from its member
  // initialiser.
  b.summary(summary)
      .field("delayTime", &H::delayTime)
      .header("HINT: Input trigger events delay time!")
      .range(0, 60)
      .field("targetEvents", &H::targetEvents)
      .header("HINT: Input trigger events!")
      .method("OnTriggerEvents", &H::OnTriggerEvents);
  // The compile-time test keeps the method name from being looked up in hooks that do not declare
  // it.
  if constexpr (std::is_same_v<H, G_AddOnEnable>) b.method("OnTriggerDisableListner", &H::OnTriggerDisableListner);
}

}  // namespace

void registerKitCoreTypes(tesslar::Registry& reg) {
  variable<Var_Boolean>(reg, "Var_Boolean", "Boolean", "B_New Boolean");
  variable<Var_Float>(reg, "Var_Float", "Float", "F_New Float");
  variable<Var_Integer>(reg, "Var_Integer", "Integer", "I_New Integer");
  variable<Var_String>(reg, "Var_String", "String", "S_New String");
  variable<Var_Vector2>(reg, "Var_Vector2", "Vector2", "V2_New Vector2");
  variable<Var_Vector3>(reg, "Var_Vector3", "Vector3", "V3_New Vector3");
  // This type, Var_Transform and Var_List have no Reference alias in variables.hpp, unlike the six
  // value types above.
  variable<Var_GameObject>(reg, "Var_GameObject", "GameObject", "New GameObject");
  variable<Var_Transform>(reg, "Var_Transform", "Transfrom", "T_New Transfrom");
  variable<Var_List>(reg, "Var_List", "List", "L_New List");

  // RegisterEvent and UnRegisterEvent ignore a null listener, and registering one that is already
  // listed changes nothing, so repeated calls by name leave a single entry.
  registerAsset<E_GameEvent>(reg, "E_GameEvent", "Tesslar::Events", "Tesslar/Events/Create New GameEvent",
                             "E_NewGameEvent")
      .summary("A broadcast channel: raising it makes every enabled listener answer, the latest first.")
      .method("TriggerEvent", &E_GameEvent::TriggerEvent)
      .method("RegisterEvent", &E_GameEvent::RegisterEvent)
      .method("UnRegisterEvent", &E_GameEvent::UnRegisterEvent);

  // These pairs are written by hand and must match the numbers in the declaration of
  // conditionType; a member added there does not appear here by itself.
  registerEnum<G_AddEventListener::conditionType>(reg, "G_AddEventListener.conditionType",
                                                  {{"Nothing", 0}, {"NoCondition", 1}, {"UseCondition", 2}});
  // Registering OnTriggerEvent lets one listener be triggered directly, without raising its event
  // asset; its own condition and delay still apply.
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

  // A firing from any of these hooks comes through the same OnTriggerEvents, so the summaries
  // differ by callback: one-off moments give one delayed firing, while the three update hooks are
  // thinned out by the pending test.
  hook<G_AddOnAwake>(reg, "G_AddOnAwake", "Fires its list after a delay when created.");
  hook<G_AddOnDisable>(reg, "G_AddOnDisable", "Fires its list after a delay each time it is disabled.");
  hook<G_AddOnEnable>(reg, "G_AddOnEnable", "Fires its list after a delay each time it is enabled.");
  hook<G_AddOnFixedUpdate>(reg, "G_AddOnFixedUpdate", "Fires its list at most once per delay, on physics steps.");
  hook<G_AddOnLateUpdate>(reg, "G_AddOnLateUpdate", "Fires its list at most once per delay, after frames.");
  hook<G_AddOnStart>(reg, "G_AddOnStart", "Fires its list after a delay on its first frame.");
  hook<G_AddOnUpdate>(reg, "G_AddOnUpdate", "Fires its list at most once per delay, every frame.");

  using GetSet::G_AddSetTriggerEvents;
  // Both fields read through References, so the delay and condition are fetched from a shared
  // variable, if one is used, at each request.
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

}  // namespace Tesslar
