#pragma once
// The Bullet objects behind the 3D layer, for engine components that need more than the
// component API (wheel colliders add a btActionInterface to the world, which Bullet runs inside
// each step). Components of the kit and the game use physics.hpp only.
#include "platform/physics/physics.hpp"

class btDiscreteDynamicsWorld;
class btRigidBody;

namespace tesslar {

// The installed world's Bullet world (installing the world if needed).
btDiscreteDynamicsWorld& bulletWorld(Engine& engine);
// The body's Bullet body, built now if it is new; nullptr while the component is not enabled.
// Its frame is the object's pose moved by centerOfMass. Do not remove it from the world or change
// its shape or flags: the layer rebuilds it from the component's fields.
btRigidBody* bulletBody(Rigidbody& body);

}  // namespace tesslar
