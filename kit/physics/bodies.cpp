/*
 * Writes to the physics body of another object, on request or once at creation. The velocity
 * components look their target's body up on enable, G_AddRigidbody does so on awake, and their
 * triggers then work on that remembered body, doing nothing if there is none. The 3D and 2D
 * velocity components differ in the body type and share the helpers below, which take their
 * enumerations as plain integers. The last component only freezes a 2D body's rotation.
 */
#include "kit/physics/bodies.hpp"

#include "kit/core/kit_types.hpp"
#include "platform/core/engine.hpp"

namespace Tesslar::Physicses {

using namespace tesslar;

namespace {
// Maps a direction's ordinal to a unit vector: 1 up, 2 down, 3 left, 4 right, 5 and 6 along z. The
// callers cast their own ForceDirectionType to get here, so reordering either enumeration would
// silently change directions. An unknown ordinal gives the zero vector, hence a velocity of zero.
Vector3 unitOf(int32_t direction) {
  switch (direction) {
    case 1: return {0, 1, 0};
    case 2: return {0, -1, 0};
    case 3: return {-1, 0, 0};
    case 4: return {1, 0, 0};
    case 5: return {0, 0, 1};
    case 6: return {0, 0, -1};
    default: return {};
  }
}

// The velocity in world terms; Local turns it by the carrier's rotation, not the target's.
Vector3 velocityOf(const Component& self, int32_t space, int32_t direction, float speed) {
  // Direction 4 at speed 3 gives (3, 0, 0); in local space, with the carrier turned 180 degrees
  // about y, it becomes (-3, 0, 0). A negative speed reverses the direction. A space other than 1
  // is treated as world, so callers must sort out Nothing beforehand.
  const Vector3 v = unitOf(direction) * speed;
  return space == 1 ? self.transform().rotation() * v : v;
}
}  // namespace

// The body is looked up only here. If target is changed later, velocities still go to the old body
// until the component is enabled again.
void G_AddVelocityTarget::OnEnable() { rigidbody = target ? target->getComponent<Rigidbody>() : nullptr; }

void G_AddVelocityTarget::OnTriggerAddingVelocity() {
  // target and rigidbody are tested separately, since either can be gone by the time a trigger
  // arrives.
  if (!isEnableAddingVelocity || !target || !rigidbody) return;
  // Nothing has to be refused here: passed on, it would give a zero velocity for the direction or
  // world axes for the space.
  if (selectDirection == ForceDirectionType::Nothing || selectSimulationSpace == SimulationSpace::Nothing) return;
  // Replaces the whole velocity, so repeated calls do not add up. A body falling at 5 that is sent
  // right at 3 ends with (3, 0, 0) and loses its fall until gravity builds it up again.
  rigidbody->setVelocity(velocityOf(*this, static_cast<int32_t>(selectSimulationSpace),
                                    static_cast<int32_t>(selectDirection), velocitySmooth.Value()));
}

// Stopping ignores isEnableAddingVelocity, so a body can be halted even while adding velocity is
// switched off.
void G_AddVelocityTarget::OnTriggerSetVelocityToZero() {
  if (rigidbody) rigidbody->setVelocity({});
}

// As in 3D, but it looks for a Rigidbody2D; a target that carries only a 3D body leaves this null,
// and the triggers do nothing.
void G_AddVelocityTarget_2D::OnEnable() { rigidbody = target ? target->getComponent<Rigidbody2D>() : nullptr; }

void G_AddVelocityTarget_2D::OnTriggerAddingVelocity() {
  if (!isEnableAddingVelocity || !target || !rigidbody) return;
  if (selectDirection == ForceDirectionType::Nothing || selectSimulationSpace == SimulationSpace::Nothing) return;
  // The velocity is worked out in three dimensions and cut to x and y at the end. In local space,
  // a carrier turned 60 degrees about y therefore sends a body to the right at only 2 when the
  // speed is 4.
  rigidbody->setVelocity(velocityOf(*this, static_cast<int32_t>(selectSimulationSpace),
                                    static_cast<int32_t>(selectDirection), velocitySmooth.Value())
                             .xy());
}

void G_AddVelocityTarget_2D::OnTriggerSetVelocityToZero() {
  if (rigidbody) rigidbody->setVelocity({});
}

// Runs once in the component's life, so unlike the velocity components, enabling again does not
// look the body up anew.
void G_AddRigidbody::Awake() { targetRigidbody = target ? target->getComponent<Rigidbody>() : nullptr; }

// The five setters get their body through here. target is only a gate: once it is gone they stop,
// but pointing it at another object still returns the body found on awake.
Rigidbody* G_AddRigidbody::body() const { return target ? targetRigidbody.get() : nullptr; }

void G_AddRigidbody::OnTriggerSetTargetMass() {
  // The value is copied at the moment of the call. A later change to the shared variable reaches
  // the body only when this is triggered again; drag and angular drag work the same way.
  if (Rigidbody* b = body()) b->mass = massValue.Value();
}
void G_AddRigidbody::OnTriggerSetTargetDrag() {
  if (Rigidbody* b = body()) b->drag = dragValue.Value();
}
void G_AddRigidbody::OnTriggerSetTargetAngularDrag() {
  if (Rigidbody* b = body()) b->angularDrag = angularDragValue.Value();
}
// The value comes from the caller here, not from a reference field as for mass and drag.
void G_AddRigidbody::OnTriggerSetTargetGravity(bool value) {
  if (Rigidbody* b = body()) b->useGravity = value;
}
void G_AddRigidbody::OnTriggerSetTargetIsKinematic(bool value) {
  Rigidbody* b = body();
  if (!b) return;
  b->isKinematic = value;
  // Logged after the write, so the line appears only when a body was really changed. The first
  // literal is made a std::string because two C strings cannot be joined with +, and the brackets
  // keep the choice from being applied to the joined text.
  engine().log().info(this, std::string("OnTriggerSetTargetIsKinematic: ") + (value ? "True" : "False"));
}

}  // namespace Tesslar::Physicses

// Runs once, on creation, so a target assigned later is not frozen. The class is outside the kit's
// namespaces, which is why the tesslar names are written in full. The assignment replaces the
// entire constraint mask, so any position axis frozen before becomes free.
void G_AddFreezeRotation_2D::Awake() {
  if (!target) return;
  if (auto* body = target->getComponent<tesslar::Rigidbody2D>())
    body->constraints = static_cast<int32_t>(tesslar::RigidbodyConstraints2D::FreezeRotation);
}

TESSLAR_TYPES(kit_physics_bodies) {
  using namespace Tesslar;
  using namespace Tesslar::Physicses;
  using V = G_AddVelocityTarget;
  registerEnum<V::SimulationSpace>(reg, "G_AddVelocityTarget.SimulationSpace");
  registerEnum<V::ForceDirectionType>(reg, "G_AddVelocityTarget.ForceDirectionType");
  registerComponent<V>(reg, "G_AddVelocityTarget", "Tesslar::Physicses", "_Tesslar/Physics/G_AddVelocityTarget")
      .summary("Replaces a 3D body's velocity with a fixed speed along an axis, in world or its own axes.")
      .field("target", &V::target).header("HINT: Input target object!")
      .field("selectSimulationSpace", &V::selectSimulationSpace).header("HINT: Select simulation space!")
      .field("selectDirection", &V::selectDirection).header("HINT: Select velocity direction!")
      .field("velocitySmooth", &V::velocitySmooth).header("HINT: Input velocity values!").reads()
      .field("rigidbody", &V::rigidbody).runtime()
      .field("isEnableAddingVelocity", &V::isEnableAddingVelocity).runtime()
      .method("OnTriggerAddingVelocity", &V::OnTriggerAddingVelocity)
      .method("OnTriggerSetVelocityToZero", &V::OnTriggerSetVelocityToZero)
      .method("OnTriggerEnableAddingVelocity", &V::OnTriggerEnableAddingVelocity)
      .method("OnTriggerDisableAddingVelocity", &V::OnTriggerDisableAddingVelocity);

  using W = G_AddVelocityTarget_2D;
  // The 2D component has enumerations of its own, so they are registered separately, even though
  // both sets are cast to the same ordinals for velocityOf.
  registerEnum<W::SimulationSpace>(reg, "G_AddVelocityTarget_2D.SimulationSpace");
  registerEnum<W::ForceDirectionType>(reg, "G_AddVelocityTarget_2D.ForceDirectionType");
  registerComponent<W>(reg, "G_AddVelocityTarget_2D", "Tesslar::Physicses", "_Tesslar/Physics/G_AddVelocityTarget_2D")
      .summary("Replaces a 2D body's velocity with a fixed speed along an axis, in world or its own axes.")
      .field("target", &W::target).header("HINT: Input target object!")
      .field("selectSimulationSpace", &W::selectSimulationSpace).header("HINT: Select simulation space!")
      .field("selectDirection", &W::selectDirection).header("HINT: Select velocity direction!")
      .field("velocitySmooth", &W::velocitySmooth).header("HINT: Input velocity values!").reads()
      .field("rigidbody", &W::rigidbody).runtime()
      .field("isEnableAddingVelocity", &W::isEnableAddingVelocity).runtime()
      .method("OnTriggerAddingVelocity", &W::OnTriggerAddingVelocity)
      .method("OnTriggerSetVelocityToZero", &W::OnTriggerSetVelocityToZero)
      .method("OnTriggerEnableAddingVelocity", &W::OnTriggerEnableAddingVelocity)
      .method("OnTriggerDisableAddingVelocity", &W::OnTriggerDisableAddingVelocity);

  using R = G_AddRigidbody;
  registerComponent<R>(reg, "G_AddRigidbody", "Tesslar::Physicses", "_Tesslar/Physics/G_AddRigidbody")
      .summary("Sets a 3D body's mass, drag, angular drag, gravity and kinematic flag on request.")
      .field("target", &R::target).header("HINT: Input target object!")
      .field("massValue", &R::massValue).header("HINT: Input target mass value!").reads()
      .field("dragValue", &R::dragValue).header("HINT: Input target drag value!").reads()
      .field("angularDragValue", &R::angularDragValue).header("HINT: Input target angular drag value!").reads()
      .field("targetRigidbody", &R::targetRigidbody).runtime()
      .method("OnTriggerSetTargetMass", &R::OnTriggerSetTargetMass)
      .method("OnTriggerSetTargetDrag", &R::OnTriggerSetTargetDrag)
      .method("OnTriggerSetTargetAngularDrag", &R::OnTriggerSetTargetAngularDrag)
      .method("OnTriggerSetTargetGravity", &R::OnTriggerSetTargetGravity)
      .method("OnTriggerSetTargetIsKinematic", &R::OnTriggerSetTargetIsKinematic);

  // Has no methods to register, as its whole work happens in Awake.
  registerComponent<G_AddFreezeRotation_2D>(reg, "G_AddFreezeRotation_2D", "", "")
      .summary("Leaves exactly the rotation of its target's 2D body frozen, when created.")
      .field("target", &G_AddFreezeRotation_2D::target).header("HINT: Input target object!");
}
