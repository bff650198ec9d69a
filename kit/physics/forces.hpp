/*
 * The two single-target classes find their body in OnEnable, check its speed against a limit and
 * schedule an event list after each accepted call; the two list classes fill rigidBodyList in
 * Start and do neither. Mode and direction start at Nothing, so a fresh component pushes nothing
 * until both are set. In all four, isEnableAddingForce starts true and gates the public push call.
 */
#pragma once
// Pushes along an axis of a scene object: one 3D body, one 2D body, every body of a list, or the
// bodies of a list in turn. Each call is one push scaled by the frame time.
#include <cstdint>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"

namespace Tesslar::Physicses {

class G_AddForceTarget final : public tesslar::Component {
 public:
  // The values are cast to integers and the helpers switch on the numbers, so a direction must
  // keep the same number in each class here: 3 has to mean Left everywhere.
  TESSLAR_MEMBER_ENUM(ForceDirectionType, Nothing = 0, Up = 1, Down = 2, Left = 3, Right = 4, Forward = 5, Backward = 6)
  TESSLAR_MEMBER_ENUM(ApplyForceMode, Nothing = 0, Force = 1, Impulse = 2, VelocityChange = 3, Acceleration = 4)
  TESSLAR_MEMBER_ENUM(ForceType, Nothing = 0, AddForce = 1, AddRelativeForce = 2, AddForceAtPosition = 3)

  tesslar::Ref<tesslar::GameObject> target;
  ForceType selectForceType = ForceType::Nothing;
  ApplyForceMode selectForceMode = ApplyForceMode::Nothing;
  ForceDirectionType selectForceDirection = ForceDirectionType::Nothing;
  Variables::Reference_Float forceSmooth;
  // Compared with the body's speed before a push; at a limit of 0 only a body at rest is pushed.
  Variables::Reference_Float maxVelocity;
  Variables::Reference_Vector3 targetPosition;
  float delayTime = 0;
  tesslar::EventList targetEvents;
  // Kept from the last OnEnable that found a body, so it may belong to an earlier target.
  tesslar::Ref<tesslar::Rigidbody> rigidBody;
  bool isEnableAddingForce = true;

  void OnEnable() override;
  void OnTriggerAddingForce();
  void OnTriggerEnableAddingForce() { isEnableAddingForce = true; }
  void OnTriggerDisableAddingForce() { isEnableAddingForce = false; }
  void OnTriggerSetVelocityToZero();

 private:
  // Schedules TriggerEvents with delayTime; called at the end of an accepted push call.
  void OnTriggerEvents();
  void TriggerEvents();
};

class G_AddForceTarget_2D final : public tesslar::Component {
 public:
  // There is no Forward or Backward, as a 2D push has no z part.
  TESSLAR_MEMBER_ENUM(ForceDirectionType, Nothing = 0, Up = 1, Down = 2, Left = 3, Right = 4)
  TESSLAR_MEMBER_ENUM(ApplyForceMode, Nothing = 0, Force = 1, Impulse = 2)
  TESSLAR_MEMBER_ENUM(ForceType, Nothing = 0, AddForce = 1, AddRelativeForce = 2, AddForceAtPosition = 3)

  tesslar::Ref<tesslar::GameObject> target;
  ForceType selectForceType = ForceType::Nothing;
  ApplyForceMode selectForceMode = ApplyForceMode::Nothing;
  ForceDirectionType selectForceDirection = ForceDirectionType::Nothing;
  Variables::Reference_Float forceSmooth;
  Variables::Reference_Float maxVelocity;
  // Only x and y reach the body, and only with AddForceAtPosition.
  Variables::Reference_Vector3 targetPosition;
  float delayTime = 0;
  tesslar::EventList targetEvents;
  tesslar::Ref<tesslar::Rigidbody2D> rigidBody;
  bool isEnableAddingForce = true;

  void OnEnable() override;
  void OnTriggerAddingForce();
  void OnTriggerEnableAddingForce() { isEnableAddingForce = true; }
  void OnTriggerDisableAddingForce() { isEnableAddingForce = false; }
  void OnTriggerSetVelocityToZero();
  // Redraws the direction among Up, Left and Down; it counts from the next push on.
  void OnTriggerChangeForceDirection();

 private:
  void OnTriggerEvents();
  void TriggerEvents();
};

class G_AddForceTargets final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(ForceDirectionType, Nothing = 0, Up = 1, Down = 2, Left = 3, Right = 4, Forward = 5, Backward = 6)
  TESSLAR_MEMBER_ENUM(ApplyForceMode, Nothing = 0, Force = 1, Impulse = 2, VelocityChange = 3, Acceleration = 4)

  std::vector<tesslar::Ref<tesslar::GameObject>> targetList;
  ForceDirectionType selectForceDirection = ForceDirectionType::Nothing;
  ApplyForceMode selectForceMode = ApplyForceMode::Nothing;
  Variables::Reference_Float forceSmooth;
  // Filled once in Start and without gaps, so it can be shorter than targetList, and later changes
  // to that list do not reach it.
  std::vector<tesslar::Ref<tesslar::Rigidbody>> rigidBodyList;
  bool isEnableAddingForce = true;

  void Start() override;
  void OnTriggerAddingForce();
  void OnTriggerEnableAddingForce() { isEnableAddingForce = true; }
  void OnTriggerDisableAddingForce() { isEnableAddingForce = false; }
};

class G_AddForceCycle final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(ForceDirectionType, Nothing = 0, Up = 1, Down = 2, Left = 3, Right = 4, Forward = 5, Backward = 6)
  TESSLAR_MEMBER_ENUM(ApplyForceMode, Nothing = 0, Force = 1, Impulse = 2, VelocityChange = 3, Acceleration = 4)

  std::vector<tesslar::Ref<tesslar::GameObject>> targetList;
  ForceDirectionType selectForceDirection = ForceDirectionType::Nothing;
  ApplyForceMode selectForceMode = ApplyForceMode::Nothing;
  Variables::Reference_Float forceSmooth;
  std::vector<tesslar::Ref<tesslar::Rigidbody>> rigidBodyList;
  // Index into rigidBodyList of the body whose turn is next; it wraps to 0 after the last one.
  int32_t counter = 0;
  bool isEnableAddingForce = true;

  void Start() override;
  void OnTriggerAddingForce();
  void OnTriggerEnableAddingForce() { isEnableAddingForce = true; }
  void OnTriggerDisableAddingForce() { isEnableAddingForce = false; }
};

}  // namespace Tesslar::Physicses
