/*
 * Builds a ready-made scene object from a kind string. The string is first settled to one of the
 * known names, which then decides the object's name, its mesh and its collider alike.
 */
#include "platform/primitives/primitives.hpp"

#include "platform/io/add_component.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render_components.hpp"

namespace tesslar {

GameObject* createPrimitive(Engine& engine, std::string_view kind) {
  static const char* const names[] = {"Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"};
  // Also the fallback: matching is exact, so "sphere" in lower case ends up as a Cube.
  std::string name = "Cube";
  for (const char* n : names)
    if (kind == n) name = n;
  GameObject* o = engine.createObject(name);
  addRegisteredComponent<MeshFilter>(*o)->mesh = MeshData{name, {}, {}};
  addRegisteredComponent<MeshRenderer>(*o);
  if (name == "Cube") {
    addRegisteredComponent<BoxCollider>(*o);
  } else if (name == "Sphere") {
    addRegisteredComponent<SphereCollider>(*o);
  } else if (name == "Capsule" || name == "Cylinder") {
    addRegisteredComponent<CapsuleCollider>(*o);
  }
  return o;
}

}  // namespace tesslar
