/*
 * Declares components whose public fields are settings, filled from outside, and whose OnTrigger
 * methods start the work. Each selector enum has Nothing as 0 and each selector starts there, so
 * modes must be chosen before they take effect. Setters and getters keep their worker private,
 * because it is meant to run through the scheduler after delayTime. Movers hold extra fields that
 * carry state from one frame to the next.
 */
#pragma once
// Setting and reading positions, rotations and scales, and four per-frame movers.
#include <cstdint>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::GetSet {

using tesslar::GameObject;
using tesslar::Ref;

// Moves one object per trigger. The space selector governs the write alone; a source object is
// read in world space.
class G_AddSetPosition final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnTrigger = 1)
  TESSLAR_MEMBER_ENUM(SetPositionType, Nothing = 0, WorldPosition = 1, LocalPosition = 2)
  TESSLAR_MEMBER_ENUM(PositionInputType, Nothing = 0, UseValue = 1, UseTarget = 2)

  TimerEvent selectTriggerEvent = TimerEvent::Nothing;
  // Handed to the scheduler unchanged; the registration gives it a range of 0 to 1000.
  float delayTime = 0.1f;
  Ref<GameObject> target;
  SetPositionType selectSetPositionType = SetPositionType::Nothing;
  PositionInputType selectPositionInputType = PositionInputType::Nothing;
  // Used with UseValue only, as targetObject is with UseTarget only; offset applies to both.
  Variables::Reference_Vector3 newValue;
  Ref<GameObject> targetObject;
  Variables::Reference_Vector3 offset;

  void OnTriggerSetPosition();

 private:
  void TriggerSetValue();
};

// A variant for flat scenes: it has no offset, and its value has no z of its own.
class G_AddSetPosition2D final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnTrigger = 1)
  TESSLAR_MEMBER_ENUM(SetPositionType, Nothing = 0, WorldPosition = 1, LocalPosition = 2)
  TESSLAR_MEMBER_ENUM(PositionInputType, Nothing = 0, UseValue = 1, UseTarget = 2)

  TimerEvent selectTriggerEvent = TimerEvent::Nothing;
  float delayTime = 0.1f;
  Ref<GameObject> target;
  SetPositionType selectSetPositionType = SetPositionType::Nothing;
  PositionInputType selectPositionInputType = PositionInputType::Nothing;
  // The worker adds the missing z as 0.
  Variables::Reference_Vector2 newValue;
  Ref<GameObject> targetObject;

  void OnTriggerSetPosition();

 private:
  void TriggerSetValue();
};

// Sets Euler angles, either from a value or copied from another object.
class G_AddSetRotation final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TriggerEvent, Nothing = 0, OnTrigger = 1)
  TESSLAR_MEMBER_ENUM(SetRotationType, Nothing = 0, WorldRotation = 1, LocalRotation = 2)
  TESSLAR_MEMBER_ENUM(RotationInputType, Nothing = 0, UseValue = 1, UseTarget = 2)

  TriggerEvent selectTriggerEvent = TriggerEvent::Nothing;
  float delayTime = 0.1f;
  Ref<GameObject> target;
  // Decides both which angles are read from a source and which are written to the target.
  SetRotationType selectSetRotationType = SetRotationType::Nothing;
  RotationInputType selectRotationInputType = RotationInputType::Nothing;
  Variables::Reference_Vector3 newValue;
  Ref<GameObject> targetObject;

  void OnTriggerSetRotation();

 private:
  void TriggerSetValue();
};

// Has no space or input selector, since it sets the local scale from a value and nothing else.
class G_AddSetScale final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnTrigger = 1)

  TimerEvent selectTriggerEvent = TimerEvent::Nothing;
  float delayTime = 0.1f;
  Ref<GameObject> target;
  Variables::Reference_Vector3 newValue;

  void OnTriggerSetScale();

 private:
  void TriggerSetValue();
};

// The reverse of the position setter: reads an object and stores the result in a variable.
class G_AddGetPosition final : public tesslar::Component {
 public:
  // In PositionInputType the number 1 means UseTag here but UseValue in the setters, so the
  // numbers can't be carried from one class to the other.
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnTrigger = 1)
  TESSLAR_MEMBER_ENUM(SetPositionType, Nothing = 0, WorldPosition = 1, LocalPosition = 2)
  TESSLAR_MEMBER_ENUM(PositionInputType, Nothing = 0, UseTag = 1, UseTarget = 2)

  TimerEvent selectTriggerEvent = TimerEvent::Nothing;
  SetPositionType selectGetPositionType = SetPositionType::Nothing;
  float delayTime = 0.1f;
  // A plain pointer that this class neither creates nor deletes. While it is null the getter does
  // nothing.
  Variables::Var_Vector3* targetVariable = nullptr;
  PositionInputType selectPositionInputType = PositionInputType::Nothing;
  Variables::Reference_String targetTag;
  Ref<GameObject> targetObject;

  void OnTriggerGetPosition();

 private:
  void TriggerGetValue();
};

// Built like G_AddGetPosition, but stores Euler angles.
class G_AddGetRotation final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnTrigger = 1)
  TESSLAR_MEMBER_ENUM(SetPositionType, Nothing = 0, WorldRotation = 1, LocalRotation = 2)
  TESSLAR_MEMBER_ENUM(PositionInputType, Nothing = 0, UseTag = 1, UseTarget = 2)

  TimerEvent selectTriggerEvent = TimerEvent::Nothing;
  SetPositionType selectGetRotationType = SetPositionType::Nothing;
  float delayTime = 0.1f;
  // Receives all three angles at once and is left alone when no source is found.
  Variables::Var_Vector3* targetVariable = nullptr;
  PositionInputType selectPositionInputType = PositionInputType::Nothing;
  Variables::Reference_String targetTag;
  Ref<GameObject> targetObject;

  void OnTriggerGetRotation();

 private:
  void TriggerGetValue();
};

// Hands out positions from a list, one per call, at the moment set by selectEventType.
class G_AddGetPositionFromList final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(CreateEventType, Nothing = 0, OnEnable = 1, OnAwake = 2, OnStart = 3, OnTrigger = 4)
  TESSLAR_MEMBER_ENUM(PositionIndex, Nothing = 0, LinearPosition = 1, RandomPosition = 2)

  CreateEventType selectEventType = CreateEventType::Nothing;
  PositionIndex selectPositionType = PositionIndex::Nothing;
  // An output, in spite of its type: the picker sets it and does not read it.
  Variables::Reference_Vector3 newPosition;
  std::vector<Ref<GameObject>> targetPositionList;
  // Index of the next entry in linear mode. It ends at the list's size and does not wrap; nothing
  // in the class sets it back to 0.
  int32_t indexCounter = 0;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnTriggerGetNewPosition();

 private:
  void TriggerSetNewPosition();
};

// Keeps target turned toward another object, which is found on enable.
class G_AddSetLookAtTarget final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(targetType, Nothing = 0, UseTag = 1, UseObject = 2)

  Ref<GameObject> target;
  targetType selectTargetType = targetType::Nothing;
  Ref<GameObject> targetObject;
  Variables::Reference_String targetTag;
  // Filled by OnEnable from the object or the tag, and read each frame by Update.
  Ref<tesslar::Transform> targetToLookAt;

  void OnEnable() override;
  void Update() override;
};

// Eases toward goal angles that may change while it runs, since they are read anew each frame.
class G_AddSetLerpAngle final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TriggerEvent, Nothing = 0, OnUpdate = 1)
  TESSLAR_MEMBER_ENUM(VariableType, Nothing = 0, SingleVariable = 1, SeperateVariable = 2)

  TriggerEvent selectTriggerEvent = TriggerEvent::Nothing;
  // A rate, not a duration: higher is faster, and 0 holds the angles still.
  float transitionTime = 0;
  Ref<GameObject> target;
  VariableType selectInputVariable = VariableType::Nothing;
  Variables::Reference_Vector3 targetAngle;
  Variables::Reference_Float targetAngleX;
  Variables::Reference_Float targetAngleY;
  Variables::Reference_Float targetAngleZ;
  // The running angles, which can go past 360 or below 0, as the easing does not wrap them.
  tesslar::Vector3 currentAngle;

  // Starting from the present pose avoids a jump back to angles kept from an earlier enable.
  void OnEnable() override { OnTriggerLerpAngle(); }
  void Update() override;
  // Takes the target's current world angles as the start again.
  void OnTriggerLerpAngle();
};

// Shortest-arc step of `current` toward `target` by the fraction t (clamped); not wrapped.
float lerpAngleUnwrapped(float current, float target, float t);

// Rocks its target about one axis without storing any state.
class G_AddSetRotationRepeat final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(RotatoinDirection, Nothing = 0, DirectionX = 1, DirectionY = 2, DirectionZ = 3)

  Ref<GameObject> target;
  // The largest step per frame, in degrees; the cosine scales it between plus and minus this
  // amount.
  Variables::Reference_Float rotationSmooth;
  RotatoinDirection selectRotatoinDirection = RotatoinDirection::Nothing;

  void Update() override;
};

// Moves a layer at a share of the camera's pace and shifts it by whole tiles.
class G_AddSetParallax_2D final : public tesslar::Component {
 public:
  Ref<GameObject> target;
  Ref<GameObject> mainCam;
  Variables::Reference_Float parallaxEffect;
  // The layer's resting x. It is more than a starting value: each tiling jump moves it by two
  // lengths.
  float startPosition = 0;
  float targetLength = 0;

  void Awake() override;
  void Update() override;

 private:
  // Guards Update and sets reported_, so that a broken setup is logged once.
  bool ready();
  bool hasSprite_ = false;
  bool reported_ = false;
};

}  // namespace Tesslar::GetSet

// Kept for scenes that name it; it does nothing.
class G_AddGetPositionTarget final : public tesslar::Component {};
