#pragma once
// UI animations: moves, turns and scales of UI rects through the per-call library, and frame-driven
// fades of an image or a text.
#include <cstdint>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"
#include "platform/tween/ease.hpp"
#include "platform/tween/tweens.hpp"
#include "platform/ui/ui.hpp"

namespace Tesslar::Animations {

using tesslar::TweenEaseType;

class UI_AddAnimationMoveLinear final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(eventType, Nothing = 0, OnEnable = 1, OnTrigger = 2)
  // This component's own curve order, not the one the other animations store.
  using animType = tesslar::AnimType;

  eventType selectTriggerEvent = eventType::Nothing;
  animType selectAnimType = animType::Nothing;
  tesslar::Ref<tesslar::GameObject> target;
  float animDelayTime = 0;
  Variables::Reference_Vector3 startPosition;
  Variables::Reference_Vector3 endPosition;
  float animTransitionTime = 1;

  void OnEnable() override;
  void OnTriggerPlayAnim();
  void OnTriggerStopAnimation();

 private:
  bool targetActive() const;
  void TriggerMove();
};

class UI_AddAnimationRotate final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(eventType, Nothing = 0, OnTrigger = 1)

  TweenEaseType selectAnimType = TweenEaseType::None;
  eventType selectTriggerEvent = eventType::Nothing;
  tesslar::Ref<tesslar::GameObject> target;
  Variables::Reference_Float targetRotation;
  int32_t loopCount = 1;
  float animTransitionTime = 1;
  float animDelayTime = 0;

  void OnDisable() override { OnTriggerStopAnimation(); }
  void OnTriggerPlayAnimation();
  // Cancels the tweens of the component's own object, which is the rotated one when it sits on it.
  void OnTriggerStopAnimation();

 private:
  void TriggerMove();
};

class UI_AddAnimationScale final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(eventType, Nothing = 0, OnEnable = 1, OnTrigger = 2)

  TweenEaseType selectAnimType = TweenEaseType::None;
  eventType selectTriggerEvent = eventType::Nothing;
  tesslar::Ref<tesslar::GameObject> target;
  Variables::Reference_Vector3 startLocalScale;
  Variables::Reference_Float targetScale;
  int32_t loopCount = 1;
  float animTransitionTime = 1;
  float animDelayTime = 0;
  bool isPlayingAnim = false;
  tesslar::Ref<tesslar::RectTransform> rectTransform;
  tesslar::TweenId tween_ID = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { OnTriggerStopAnimation(); }
  // Ignored until a stop, once a triggered start has run (even one that started nothing).
  void OnTriggerPlayAnimation();
  void OnTriggerStopAnimation();

 private:
  void TriggerScale();
};

class UI_AddAnimationFadingImage final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(FadingType, Nothing = 0, FadeOut = 1, FadeIn = 2)

  FadingType selectFadingType = FadingType::Nothing;
  tesslar::Ref<tesslar::Image> targetImage;
  Variables::Reference_Float time;
  float delayTime = 0;
  tesslar::EventList targetEvents;
  float alpha = 0;
  float ActiveTime = 0;
  bool isEnableTimer = false;
  tesslar::Color tempColor;

  void Start() override;
  void Update() override;
  // Starts the fade, or starts it again from its beginning.
  void OnTriggerFadingImage();

 private:
  void TriggerEvents();
};

class UI_AddAnimationFadingText final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(FadingType, Nothing = 0, FadeOut = 1, FadeIn = 2)

  FadingType selectFadingType = FadingType::Nothing;
  tesslar::Ref<tesslar::Text> targetText;
  Variables::Reference_String textMessage;
  Variables::Reference_Float time;
  tesslar::EventList targetEvents;
  float alpha = 0;
  float ActiveTime = 0;
  bool isEnableTimer = false;
  tesslar::Color tempColor;

  void Start() override;
  void Update() override;
  void OnTriggerFadingText();
};

}  // namespace Tesslar::Animations
