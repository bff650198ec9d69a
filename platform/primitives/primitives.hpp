#pragma once
// Objects made in code with a primitive mesh, its renderer and a matching collider.
#include <string_view>

#include "platform/core/engine.hpp"

namespace tesslar {

// A new active root object named after the primitive ("Cube", "Sphere", "Capsule", "Cylinder",
// "Plane", "Quad") with a MeshFilter, a MeshRenderer and the collider of its shape (a box for a
// cube, a sphere, a capsule for a capsule or a cylinder; none for a plane or a quad). An unknown
// name makes a cube.
GameObject* createPrimitive(Engine& engine, std::string_view kind);

}  // namespace tesslar
