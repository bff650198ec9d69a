#pragma once
// Event assets and their listeners, lifecycle hooks, and the conditional event trigger.
#include "platform/core/enum_table.hpp"
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::Events {

class G_AddEventListener;

// A broadcast channel of the project. Listeners join while enabled.
class E_GameEvent final : public tesslar::Asset {
 public:
  // The most recently registered listener answers first.
  void TriggerEvent();
  void RegisterEvent(G_AddEventListener* listener);
  void UnRegisterEvent(G_AddEventListener* listener);
  size_t listenerCount() const { return listeners.size(); }

 private:
  std::vector<tesslar::Ref<G_AddEventListener>> listeners;
};

class G_AddEventListener final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(conditionType, Nothing = 0, NoCondition = 1, UseCondition = 2)

  E_GameEvent* targetEvent = nullptr;
  conditionType selectCondition = conditionType::Nothing;
  Variables::Reference_Boolean responseCondition;
  Variables::Reference_Float delayTime;
  tesslar::EventList responseEvents;

  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEvent();
  // Whether a raise now would schedule an answer.
  bool answers() const;

 private:
  void TriggerEvent();
};

// The seven lifecycle hooks share their fields and their paced firing.
class HookBase : public tesslar::Component {
 public:
  float delayTime = 0.1f;
  tesslar::EventList targetEvents;

  // Schedules the firing unless one is pending.
  void OnTriggerEvents();

 protected:
  void TriggerEvents();
};

class G_AddOnAwake final : public HookBase {
 public:
  void Awake() override { OnTriggerEvents(); }
};
class G_AddOnStart final : public HookBase {
 public:
  void Start() override { OnTriggerEvents(); }
};
class G_AddOnEnable final : public HookBase {
 public:
  void OnEnable() override { OnTriggerEvents(); }
  void OnTriggerDisableListner();
};
class G_AddOnDisable final : public HookBase {
 public:
  void OnDisable() override { OnTriggerEvents(); }
};
class G_AddOnUpdate final : public HookBase {
 public:
  void Update() override { OnTriggerEvents(); }
};
class G_AddOnLateUpdate final : public HookBase {
 public:
  void LateUpdate() override { OnTriggerEvents(); }
};
class G_AddOnFixedUpdate final : public HookBase {
 public:
  void FixedUpdate() override { OnTriggerEvents(); }
};

}  // namespace Tesslar::Events

namespace Tesslar::GetSet {

class G_AddSetTriggerEvents final : public tesslar::Component {
 public:
  Variables::Reference_Float delayTime;
  Variables::Reference_Boolean triggerCondition;
  tesslar::EventList triggerEvents;

  void OnTriggerTargetEvents();
  void OnTriggerDisableListner();

 private:
  void TriggerEvents();
};

}  // namespace Tesslar::GetSet
