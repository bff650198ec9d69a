/*
 * Describes the physics components to the type registry, so that data files can name them and
 * their fields can be loaded, dumped and documented by one shared mechanism. Each registration
 * binds a file name and a menu path to a C++ type, then chains its fields as member pointers; the
 * registry, not the component, does the reading and writing. Fields may be plain values or Watched
 * ones, and the trait defined here makes both look alike in a file. The abstract collider types
 * are entered too, but with no way to create them. Adding a field to a component has no effect on
 * files until it is listed here.
 */
#include "platform/physics/register.hpp"

#include "platform/io/reflect.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"

namespace tesslar {

// A watched designer value loads, dumps and describes itself as its plain value.
template <class T>
struct FieldTraits<Watched<T>> {
  // Taking the kind from T makes a Watched<float> appear as an ordinary float to code that asks
  // for the field's kind.
  static constexpr FieldKind kind = FieldTraits<T>::kind;
  static void load(Watched<T>& v, const json::Node& n, LoadContext& c, const FieldInfo& i) {
    // Loading goes through a copy that starts from the current value. The loader for T can then
    // work on a plain T&, and the result reaches the field in one assignment through Watched's own
    // operator.
    T plain = v;
    FieldTraits<T>::load(plain, n, c, i);
    v = plain;
  }
  static OrderedJson dump(const Watched<T>& v, DumpContext& c, const FieldInfo& i) {
    return FieldTraits<T>::dump(v.get(), c, i);
  }
};

namespace {

// A base type that references may name ({"ref": "id", "component": "Collider"}) but files cannot add.
template <class T>
void registerBase(Registry& reg, const char* name, const char* summary) {
  // The type is registered in the usual way and its factory is then cleared, so the name resolves
  // while nothing can be built from it.
  registerComponent<T>(reg, name, "", "").summary(summary).info().createComponent = nullptr;
}

}  // namespace

void registerPhysicsTypes(Registry& reg) {
  registerEnum<RigidbodyConstraints>(reg, "RigidbodyConstraints");
  registerComponent<Rigidbody>(reg, "Rigidbody", "", "Component/Physics/Rigidbody")
      .summary("A body moved by the 3D physics; colliders on its object and below move with it.")
      .field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("centerOfMass", &Rigidbody::centerOfMass)
      .field("constraints", &Rigidbody::constraints).flags<RigidbodyConstraints>()
      .field("velocity", &Rigidbody::velocity).runtime()
      .field("angularVelocity", &Rigidbody::angularVelocity).runtime();

  // The concrete shapes below name this type in base<>(), which ties them to a reference that asks
  // for a Collider of whichever shape.
  registerBase<Collider>(reg, "Collider", "Any 3D collider.");
  registerComponent<BoxCollider>(reg, "BoxCollider", "", "Component/Physics/Box Collider")
      .base<Collider>()
      .summary("A box collider; static unless a rigid body is on its object or above it.")
      .field("center", &BoxCollider::center)
      .field("size", &BoxCollider::size)
      .field("isTrigger", &BoxCollider::isTrigger);
  registerComponent<SphereCollider>(reg, "SphereCollider", "", "Component/Physics/Sphere Collider")
      .base<Collider>()
      .summary("A sphere collider.")
      .field("center", &SphereCollider::center)
      .field("radius", &SphereCollider::radius)
      .field("isTrigger", &SphereCollider::isTrigger);
  registerComponent<CapsuleCollider>(reg, "CapsuleCollider", "", "Component/Physics/Capsule Collider")
      .base<Collider>()
      .summary("A capsule collider; height is end to end, direction 0 x, 1 y, 2 z.")
      .field("center", &CapsuleCollider::center)
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction).range(0, 2)
      .field("isTrigger", &CapsuleCollider::isTrigger);

  registerEnum<RigidbodyType2D>(reg, "RigidbodyType2D");
  registerEnum<RigidbodyConstraints2D>(reg, "RigidbodyConstraints2D");
  // The constraints field is a plain integer, so flags<> supplies the enumeration that names its
  // bits: FreezePositionX with FreezeRotation is 1 | 4 = 5. The two velocities are marked runtime
  // because the simulation overwrites them after a step.
  registerComponent<Rigidbody2D>(reg, "Rigidbody2D", "", "Component/Physics 2D/Rigidbody 2D")
      .summary("A body moved by the 2D physics in the xy plane.")
      .field("bodyType", &Rigidbody2D::bodyType)
      .field("mass", &Rigidbody2D::mass)
      .field("gravityScale", &Rigidbody2D::gravityScale)
      .field("constraints", &Rigidbody2D::constraints).flags<RigidbodyConstraints2D>()
      .field("velocity", &Rigidbody2D::velocity).runtime()
      .field("angularVelocity", &Rigidbody2D::angularVelocity).runtime();

  registerBase<Collider2D>(reg, "Collider2D", "Any 2D collider.");
  registerComponent<BoxCollider2D>(reg, "BoxCollider2D", "", "Component/Physics 2D/Box Collider 2D")
      .base<Collider2D>()
      .summary("A 2D box collider.")
      .field("offset", &BoxCollider2D::offset)
      .field("size", &BoxCollider2D::size)
      .field("isTrigger", &BoxCollider2D::isTrigger);
  registerComponent<CircleCollider2D>(reg, "CircleCollider2D", "", "Component/Physics 2D/Circle Collider 2D")
      .base<Collider2D>()
      .summary("A 2D circle collider.")
      .field("offset", &CircleCollider2D::offset)
      .field("radius", &CircleCollider2D::radius)
      .field("isTrigger", &CircleCollider2D::isTrigger);
}

}  // namespace tesslar

// The macro supplies reg. The block stands outside the namespace, hence the qualified call.
TESSLAR_TYPES(platform_physics) { tesslar::registerPhysicsTypes(reg); }
