#pragma once
// Timers: fire an event list once after a countdown, or repeatedly at a fixed rate.
#include "platform/core/enum_table.hpp"
#include <cstdint>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::GetSet {

class G_AddSetTimer final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnEnable = 1, OnTrigger = 2)

  int32_t selectTriggerEvent = 0;
  float triggerTime = 0.1f;
  tesslar::EventList targetEvents;
  std::vector<int32_t> selectedEnums;

  void Awake() override;
  void OnEnable() override;
  // Disabling cancels a running countdown, whatever is ticked.
  void OnDisable() override { OnTriggerDeactivateTimer(); }
  void OnTriggerActivateTimer();
  void OnTriggerDeactivateTimer();

 private:
  void TriggerTimer();
};

class G_AddSetTimerRepeat final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerType, Nothing = 0, OnEnable = 1, OnTrigger = 2)

  TimerType selectTimerType = TimerType::Nothing;
  float triggerDelay = 0.1f;
  Variables::Reference_Float repeatRate;
  tesslar::EventList targetEvents;

  void OnEnable() override;
  void OnDisable() override { OnTriggerStopRepeatTimer(); }
  // A start while running is ignored, so the phase of the ticks never shifts.
  void OnTriggerStartRepeatTimer();
  void OnTriggerStopRepeatTimer();

 private:
  void start();
  void TriggerTimer();
};

}  // namespace Tesslar::GetSet
