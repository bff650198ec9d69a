/*
 * Declares two components with one pattern: public methods schedule a request, private ones carry
 * it out later, and a mode flag that starts as false decides at that later moment whether anything
 * happens.
 */
#pragma once
// Sound players: a sound object plays while it is active, so playing is activating it and
// stopping is deactivating it. Every request schedules its own delayed call; none are merged.
#include <cstdint>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::Audio {

class G_AddAudioTarget final : public tesslar::Component {
 public:
  // PlayOnTrigger is 3 here but 1 in G_AddAudioCycle, so the numbers can't be carried from one to
  // the other.
  TESSLAR_MEMBER_ENUM(PlayEventType, Nothing = 0, PlayOnEnable = 1, PlayOnDisable = 2, PlayOnTrigger = 3)
  TESSLAR_MEMBER_ENUM(StopEventType, Nothing = 0, StopAuto = 1, StopOnTrigger = 2)

  Variables::Reference_Boolean isEnableAudioPlayMode{false};
  PlayEventType selectPlayEvent = PlayEventType::Nothing;
  tesslar::Ref<tesslar::GameObject> target;
  float playDelayTime = 0.1f;
  StopEventType selectStopEvent = StopEventType::Nothing;
  // Counted from the play request under StopAuto, and from the stop request under StopOnTrigger.
  float audioLifeTime = 0.1f;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerPlayAudio();
  void OnTriggerStopAudio();
  void OnTriggerEnableAudioPlayMode() { isEnableAudioPlayMode.setValue(true); }
  void OnTriggerDisableAudioPlayMode() { isEnableAudioPlayMode.setValue(false); }

 private:
  void request();
  void TriggerPlayAudio();
  void TriggerStopAudio();
};

class G_AddAudioCycle final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(PlayEventType, Nothing = 0, PlayOnTrigger = 1)
  TESSLAR_MEMBER_ENUM(StopEventType, Nothing = 0, StopAuto = 1, StopOnTrigger = 2)

  Variables::Reference_Boolean isEnableAudioPlayMode{false};
  PlayEventType selectPlayEvent = PlayEventType::Nothing;
  // Unset entries are allowed; playing steps past them.
  std::vector<tesslar::Ref<tesslar::GameObject>> targetList;
  float playDelayTime = 0.1f;
  StopEventType selectStopEvent = StopEventType::Nothing;
  // Under StopAuto this counts from the enabling of the component, not from each play.
  float audioLifeTime = 0.1f;
  // Index of the entry to try next. A value outside the list is set back to 0 at the next play.
  int32_t counter = 0;

  void Awake() override;
  void OnEnable() override;
  void OnTriggerPlayAudio();
  void OnTriggerStopAudio();
  void OnTriggerEnableAudioPlayMode() { isEnableAudioPlayMode.setValue(true); }
  void OnTriggerDisableAudioPlayMode() { isEnableAudioPlayMode.setValue(false); }

 private:
  void TriggerPlayAudio();
  void TriggerStopAudio();
};

}  // namespace Tesslar::Audio
