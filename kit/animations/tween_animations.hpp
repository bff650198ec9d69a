/*
 * Declares three tween components with their settings and the methods that start and stop them.
 * Each has a public play and stop around a private TriggerMove, and each OnDisable is just the
 * stop, so the rules in the stop methods also decide what disabling does. The selected event
 * starts as Nothing, which means a freshly added component plays nothing until one is chosen.
 */
#pragma once
// Move, rotate and scale animations: each plays one tween of the per-call library on a target.
#include <cstdint>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/game_object.hpp"
#include "platform/tween/ease.hpp"
#include "platform/tween/tweens.hpp"

namespace Tesslar::Animations {

using tesslar::TweenEaseType;

// Moves the target between two positions, each taken from a typed value or from an object. The two
// input enums are separate types with the same values, so start and end can be set independently.
class G_AddAnimationMoveLinear final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(eventType, Nothing = 0, OnEnable = 1, OnTrigger = 2)
  TESSLAR_MEMBER_ENUM(spaceType, Nothing = 0, MoveLocal = 1, MoveGlobal = 2)
  TESSLAR_MEMBER_ENUM(StartInputType, Nothing = 0, InputValue = 1, InputObject = 2)
  TESSLAR_MEMBER_ENUM(EndInputType, Nothing = 0, InputValue = 1, InputObject = 2)

  eventType selectTriggerEvent = eventType::Nothing;
  TweenEaseType selectAnimType = TweenEaseType::None;
  spaceType selectMoveSpace = spaceType::Nothing;
  tesslar::Ref<tesslar::GameObject> target;
  StartInputType selectStartInputType = StartInputType::Nothing;
  tesslar::Ref<tesslar::GameObject> startPositionObject;
  EndInputType selectEndInputType = EndInputType::Nothing;
  tesslar::Ref<tesslar::GameObject> endPositionObject;
  Variables::Reference_Vector3 startPosition;
  Variables::Reference_Vector3 endPosition;
  // 0 means endless passes; 1 is a single pass.
  int32_t loopCount = 1;
  float animTransitionTime = 1;
  float animDelayTime = 0;

  void OnEnable() override;
  void OnDisable() override { OnTriggerStopAnimation(); }
  void OnTriggerPlayAnimation();
  // Cancels every tween on the target, whoever started it.
  void OnTriggerStopAnimation();

 private:
  void OnTriggerGetCurrentPosition();
  void TriggerMove();
};

// Has no OnEnable, so its only start is the trigger call.
class G_AddAnimationRotate final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(eventType, Nothing = 0, OnTrigger = 1)

  TweenEaseType selectAnimType = TweenEaseType::None;
  eventType selectTriggerEvent = eventType::Nothing;
  tesslar::Ref<tesslar::GameObject> target;
  Variables::Reference_Vector3 targetRotation;
  int32_t loopCount = 1;
  float animTransitionTime = 1;
  float animDelayTime = 0;
  tesslar::TweenId tweenID = 0;  // the newest tween started

  void OnDisable() override { OnTriggerStopAnimation(); }
  void OnTriggerPlayAnimation();
  // Cancels only the newest tween this component started.
  void OnTriggerStopAnimation();

 private:
  void TriggerMove();
};

// Unlike the rotation it can also start on enabling, so re-enabling plays the scale again when
// that event is selected.
class G_AddAnimationScale final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(eventType, Nothing = 0, OnEnable = 1, OnTrigger = 2)

  eventType selectTriggerEvent = eventType::Nothing;
  TweenEaseType selectAnimType = TweenEaseType::None;
  tesslar::Ref<tesslar::GameObject> target;
  Variables::Reference_Vector3 targetScale;
  int32_t loopCount = 1;
  float animTransitionTime = 1;
  float animDelayTime = 0;
  tesslar::TweenId tweenID = 0;

  void OnEnable() override;
  void OnDisable() override { OnTriggerStopAnimation(); }
  void OnTriggerPlayAnimation();
  void OnTriggerStopAnimation();

 private:
  void TriggerMove();
};

}  // namespace Tesslar::Animations
