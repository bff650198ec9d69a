/*
 * Declares components that act on the body of a separate target object, not on their own. Each
 * velocity component and the settings component keep a reference to the body they found, so
 * triggers need no new search. Adding velocity depends on a gate that starts open, and the
 * velocity choices start at Nothing, which makes that trigger do nothing until both are set.
 */
#pragma once
// Direct body settings: a fixed-speed velocity along an axis, mass, drag, gravity, kinematic, and
// a 2D body kept from turning.
#include <cstdint>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/game_object.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"

namespace Tesslar::Physicses {

class G_AddVelocityTarget final : public tesslar::Component {
 public:
  // The shared helpers in the source file compare these as plain numbers: Local must stay 1, and
  // the directions below must keep their values 1 to 6.
  TESSLAR_MEMBER_ENUM(SimulationSpace, Nothing = 0, Local = 1, World = 2)
  TESSLAR_MEMBER_ENUM(ForceDirectionType, Nothing = 0, Up = 1, Down = 2, Left = 3, Right = 4, Forward = 5, Backward = 6)

  tesslar::Ref<tesslar::GameObject> target;
  SimulationSpace selectSimulationSpace = SimulationSpace::Nothing;
  ForceDirectionType selectDirection = ForceDirectionType::Nothing;
  // The speed multiplies the unit direction, so a negative value reverses it: Up with -2 gives (0,
  // -2, 0).
  Variables::Reference_Float velocitySmooth;
  // Filled from the target in OnEnable and null if there is no such body. The triggers use this,
  // not a fresh lookup.
  tesslar::Ref<tesslar::Rigidbody> rigidbody;
  bool isEnableAddingVelocity = true;

  void OnEnable() override;
  // Gated by isEnableAddingVelocity, as the force components gate their pushes.
  void OnTriggerAddingVelocity();
  void OnTriggerSetVelocityToZero();
  void OnTriggerEnableAddingVelocity() { isEnableAddingVelocity = true; }
  void OnTriggerDisableAddingVelocity() { isEnableAddingVelocity = false; }
};

class G_AddVelocityTarget_2D final : public tesslar::Component {
 public:
  // Has to use the same numbers as the 3D enums, since both go through the same helpers.
  TESSLAR_MEMBER_ENUM(SimulationSpace, Nothing = 0, Local = 1, World = 2)
  TESSLAR_MEMBER_ENUM(ForceDirectionType, Nothing = 0, Up = 1, Down = 2, Left = 3, Right = 4)

  tesslar::Ref<tesslar::GameObject> target;
  SimulationSpace selectSimulationSpace = SimulationSpace::Nothing;
  ForceDirectionType selectDirection = ForceDirectionType::Nothing;
  Variables::Reference_Float velocitySmooth;
  tesslar::Ref<tesslar::Rigidbody2D> rigidbody;
  bool isEnableAddingVelocity = true;

  void OnEnable() override;
  void OnTriggerAddingVelocity();
  void OnTriggerSetVelocityToZero();
  void OnTriggerEnableAddingVelocity() { isEnableAddingVelocity = true; }
  void OnTriggerDisableAddingVelocity() { isEnableAddingVelocity = false; }
};

class G_AddRigidbody final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::GameObject> target;
  Variables::Reference_Float massValue;
  Variables::Reference_Float dragValue;
  Variables::Reference_Float angularDragValue;
  // Filled once in Awake. Read it through body(), which also checks that the target is still
  // there.
  tesslar::Ref<tesslar::Rigidbody> targetRigidbody;

  void Awake() override;
  void OnTriggerSetTargetMass();
  void OnTriggerSetTargetDrag();
  void OnTriggerSetTargetAngularDrag();
  void OnTriggerSetTargetGravity(bool value);
  void OnTriggerSetTargetIsKinematic(bool value);

 private:
  tesslar::Rigidbody* body() const;
};

}  // namespace Tesslar::Physicses

// Outside the kit's namespaces, with no menu entry.
class G_AddFreezeRotation_2D final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::GameObject> target;
  void Awake() override;
};
