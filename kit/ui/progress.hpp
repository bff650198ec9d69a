/*
 * Declares components that drive a filled image or a button. The progress classes share one shape:
 * an isEnableTimer flag, an Update override for the per-frame work, and a triggerEvents list with
 * a delayTime beside a private TriggerEvents. Their inputs are held mostly as Variables
 * references, while plain floats hold progress kept on the component itself. The button classes
 * declare no Update, so they work from OnEnable or from calls to their OnTrigger methods.
 */
#pragma once
// Filled UI images as progress bars (toward a ratio of two values, over a time, or eased toward a
// ratio), and buttons: a two-state on-off button and an interactable switch.
#include <cstdint>

#include "kit/core/variables.hpp"
#include "kit/input/main_camera.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace Tesslar::UI {

using Inputs::Camera;

class UI_AddProgressOnTrigger final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(LookingType, Nothing = 0, LookAtCamera = 1)

  tesslar::Ref<tesslar::Image> progressImage;
  float updateSmooth = 1;
  Variables::Reference_Integer maxProgressValue;
  Variables::Reference_Integer minProgressValue;
  Variables::Reference_Integer curentProgressValue;
  LookingType selectLookAt = LookingType::Nothing;
  Variables::Reference_Float delayTime;
  tesslar::EventList triggerEvents;
  // Starts false. OnTriggerEnableProgressbar copies its argument here, so the same method both
  // starts and stops the bar.
  bool isEnableTimer = false;
  tesslar::Ref<Camera> mainCamera;
  float currentProgress = 0;

  void OnEnable() override;
  // Drops the eased position, so progress from one enabled period does not carry into the next;
  // the referenced integers are left as they are.
  void OnDisable() override { currentProgress = 0; }
  void Update() override;
  void OnTriggerEnableProgressbar(bool isActive) { isEnableTimer = isActive; }
  // Writes through the reference without clamping to the minimum or maximum, and leaves
  // currentProgress alone.
  void OnTriggerSetCurrentProgressValue(int32_t value) { curentProgressValue.setValue(value); }
  void OnTriggerSetCurrentProgressValueIncrement(int32_t value);
  void OnTriggerSetMinProgressValue(int32_t value) { minProgressValue.setValue(value); }
  void OnTriggerSetMaxProgressValue(int32_t value) { maxProgressValue.setValue(value); }

 private:
  void TriggerEvents();
};

class UI_AddProgressbarTimer final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(LookingType, Nothing = 0, LookAtCamera = 1)

  tesslar::Ref<tesslar::Image> progressImage;
  Variables::Reference_Float progressTime;
  LookingType selectLookAt = LookingType::Nothing;
  Variables::Reference_Float delayTime;
  tesslar::EventList triggerEvents;
  float ActiveTime = 0;
  bool isEnableTimer = false;
  tesslar::Ref<Camera> mainCamera;

  void OnEnable() override;
  void Update() override;
  // Takes no flag, unlike OnTriggerEnableProgressbar in the two sibling classes.
  void OnTriggerEnableProgressbarTimer();

 private:
  void TriggerEvents();
};

class UI_AddProgressbarValue final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(LookingType, Nothing = 0, LookAtCamera = 1)

  tesslar::Ref<tesslar::Image> progressImage;
  Variables::Reference_Float progressSmooth;
  // Floats here, where UI_AddProgressOnTrigger holds integers. This class declares no setters for
  // them, so callers change the values through the references.
  Variables::Reference_Float maxProgressValue;
  Variables::Reference_Float minProgressValue;
  Variables::Reference_Float curentProgressValue;
  LookingType selectLookAt = LookingType::Nothing;
  Variables::Reference_Float delayTime;
  tesslar::EventList triggerEvents;
  bool isEnableTimer = false;
  tesslar::Ref<Camera> mainCamera;

  void OnEnable() override;
  void Update() override;
  void OnTriggerEnableProgressbar(bool isActive) { isEnableTimer = isActive; }

 private:
  void TriggerEvents();
};

class UI_AddOnOffButton final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::Button> targetButton;
  // Raw pointers, null until assigned; the class declares no destructor that would free the
  // sprites.
  tesslar::Sprite* onIcon = nullptr;
  tesslar::Sprite* offIcon = nullptr;
  Variables::Reference_Boolean buttonState;
  Variables::Reference_String DB_Key;
  float delayTime = 0;
  tesslar::EventList targetEvents;
  bool isButtonOff = false;
  int32_t buttonMode = 0;

  void OnEnable() override;
  void OnTriggerSwitchButtonMode();

 private:
  void OnTriggerSwitchValues();
  void TriggerEvents();
};

// Neither method takes an argument, so an event can be wired to one or the other without passing a
// value.
class UI_AddButtonActiveInactive final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::Button> targetButton;

  void OnTriggerActivateButton();
  void OnTriggerInactivateButton();
};

}  // namespace Tesslar::UI
