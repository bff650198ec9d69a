/*
 * Declares components that rewrite a text on request, and a countdown that rewrites one each
 * frame. The display classes read their value through a Variables reference when
 * OnTriggerDisplayText is called, so a change to the variable shows only after the next call or
 * count. UI_AddDisplayTimer needs OnTriggerStartTimer first; from then on its Update does the
 * work.
 */
#pragma once
// Values written into text between a pre-text and a post-text, shown at once or counted to with a
// value tween; and a countdown shown with one decimal.
#include <string>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"
#include "platform/render/render_components.hpp"
#include "platform/ui/ui.hpp"

namespace Tesslar::UI {

// pre + " " + value + " " + post; both spaces stay when a side is empty.
std::string displayText(const std::string& pre, const std::string& value, const std::string& post);
// The general form of a float: shortest, at most 7 significant digits, "." as the separator.
std::string generalText(float v);

class UI_AddDisplayFloatText final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(DisplayType, Nothing = 0, Linear = 1, Counter = 2)

  tesslar::Ref<tesslar::Text> targetText;
  DisplayType selectDisplayType = DisplayType::Nothing;
  // Duration of a count; not read in Linear mode.
  Variables::Reference_Float counterUpdateTime;
  Variables::Reference_String preText;
  Variables::Reference_Float targetFloatValue;
  Variables::Reference_String postText;
  bool isEnableDisplayText = true;
  // Where the next count starts. After a finished count to 50, a new target of 80 counts up from
  // 50. A Linear display does not change it.
  float lastValue = 0;
  bool Speed_Only = false;
  bool Time_Travel = false;
  tesslar::Ref<tesslar::GameObject> Time_Travel_Hint_text;

  void OnTriggerDisplayText();
  void OnTriggerIsEnableDisplayText(bool value) { isEnableDisplayText = value; }
};

class UI_AddDisplayIntegerText final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(DisplayType, Nothing = 0, Linear = 1, Counter = 2)

  tesslar::Ref<tesslar::Text> targetText;
  DisplayType selectDisplayType = DisplayType::Nothing;
  Variables::Reference_Float counterUpdateTime;
  Variables::Reference_String preText;
  Variables::Reference_Integer targetIntegerValue;
  Variables::Reference_String postText;
  float lastValue = 0;

  void OnTriggerDisplayText();
};

// Differs from UI_AddDisplayIntegerText in its target type and in Awake, which seeds lastValue
// from the mesh.
class UI_AddDisplayIntegerTextMesh final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(DisplayType, Nothing = 0, Linear = 1, Counter = 2)

  tesslar::Ref<tesslar::TextMesh> targetText;
  DisplayType selectDisplayType = DisplayType::Nothing;
  Variables::Reference_Float counterUpdateTime;
  Variables::Reference_String preText;
  Variables::Reference_Integer targetIntegerValue;
  Variables::Reference_String postText;
  float lastValue = 0;

  void Awake() override;
  void OnTriggerDisplayText();
  // Only stores the number; OnTriggerDisplayText must follow for the mesh to change.
  void OnTriggerSetTargetIntegerValue(int32_t value) { targetIntegerValue.setValue(value); }
};

class UI_AddDisplayStringText final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::Text> targetTextReference;
  Variables::Reference_String preText;
  Variables::Reference_String targetStringValue;
  Variables::Reference_String postText;

  void OnTriggerDisplayText();
};

class UI_AddDisplayTimer final : public tesslar::Component {
 public:
  Variables::Reference_Float targetTime;
  tesslar::Ref<tesslar::Text> targetTextReference;
  // A remaining time, not an elapsed one: with targetTime 10 and currentTime 3,
  // targetCurrentEvents fires about seven seconds after the start.
  Variables::Reference_Float currentTime;
  tesslar::EventList targetCurrentEvents;
  // Must be set for targetCompleteEvents to fire, since Update schedules that list only when this
  // reference is set.
  Variables::Reference_Float delayTime;
  tesslar::EventList targetCompleteEvents;
  bool isEnableTimer = false;
  bool isClosedCurrentEvents = false;
  // Seconds left, lowered by the frame time in Update.
  float timer = 0;

  void Update() override;
  void OnTriggerStartTimer();

 private:
  void TriggerTimerCompleteEvents();
};

}  // namespace Tesslar::UI
