#pragma once
// 3D physics on Bullet: rigid bodies, colliders, contacts and queries.
//
// Components hold the designer's values; the world (an EngineSystem) reads them at each physics
// step, so plain field writes take effect at the next step. Contacts are found by comparing each
// step's touching collider pairs with the previous step's (docs/physics.md has the rules).
#include "platform/core/enum_table.hpp"
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/engine.hpp"

namespace tesslar {

class Rigidbody;
class Collider;
class PhysicsWorld;

namespace physics_detail {
struct BodyEntry;
struct ColliderEntry;
struct WorldImpl;
// Engine bookkeeping inside a component: a copy of the component starts without it.
template <class T>
struct Link {
  T* entry = nullptr;
  uint64_t serial = 0;  // the order in which the world first saw it
  Link() = default;
  Link(const Link&) {}
  Link& operator=(const Link&) { return *this; }
};
// Moves on with every write of a collider's designer value, so a step compares the colliders only
// after one: an idle collider costs nothing.
inline uint64_t colliderWrites = 1;
}  // namespace physics_detail

// A collider's designer value: reads as the value, and a write is heard by the world.
template <class T>
class Watched {
 public:
  Watched() = default;
  Watched(const T& v) : value_(v) {}  // NOLINT: reads and writes as the plain value
  Watched(const Watched&) = default;
  Watched& operator=(const Watched& o) { return *this = o.value_; }
  Watched& operator=(const T& v) {
    value_ = v;
    ++physics_detail::colliderWrites;
    return *this;
  }
  operator const T&() const { return value_; }  // NOLINT
  const T& get() const { return value_; }

 private:
  T value_{};
};

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Constraint flags. Member i is bit i, so a mask written as member names and the integer mask
// agree (FreezePositionX = 1 … FreezeRotationZ = 32).
TESSLAR_ENUM(RigidbodyConstraints, FreezePositionX = 1, FreezePositionY = 2, FreezePositionZ = 4, FreezeRotationX = 8, FreezeRotationY = 16, FreezeRotationZ = 32)
inline constexpr int32_t kFreezePosition = 0b000111;
inline constexpr int32_t kFreezeRotation = 0b111000;
constexpr int32_t operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<int32_t>(a) | static_cast<int32_t>(b);
}
constexpr int32_t operator|(int32_t a, RigidbodyConstraints b) { return a | static_cast<int32_t>(b); }
constexpr bool hasFlag(int32_t mask, RigidbodyConstraints c) { return (mask & static_cast<int32_t>(c)) != 0; }

// One point of a contact; the normal points from the other collider toward this one.
struct ContactPoint {
  Vector3 point;
  Vector3 normal;
  float separation = 0;  // negative while penetrating
};

// What a behaviour learns about a collision. "Other" is the other party.
struct Collision {
  Ref<GameObject> gameObject;  // the other rigid body's object, or the other collider's when it has none
  Ref<Rigidbody> rigidbody;    // the other rigid body (empty for a static collider)
  Ref<Collider> collider;      // the other collider
  Ref<Collider> thisCollider;  // ours
  std::vector<ContactPoint> contacts;
  Vector3 relativeVelocity;  // the other's velocity minus ours, before the step resolved the contact
  Transform* transform() const;
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;  // the collider's rigid body, if any
  GameObject* gameObject() const;  // the collider's object
  Transform* transform() const;    // the collider's transform
};

class Rigidbody final : public Component {
 public:
  float mass = 1;
  float drag = 0;            // each step the velocity is multiplied by 1 / (1 + drag × step)
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  Vector3 centerOfMass;      // local, from the object's origin
  int32_t constraints = 0;   // RigidbodyConstraints flags (world axes)
  Vector3 velocity;          // run-time; writing it sets the velocity at the next step
  Vector3 angularVelocity;   // run-time, radians per second

  void setVelocity(Vector3 v);
  void setAngularVelocity(Vector3 w);
  // Force and Acceleration act during the next physics step (never lost); Impulse and
  // VelocityChange change the velocity at once. All wake the body.
  void addForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(Vector3 localForce, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(Vector3 localTorque, ForceMode mode = ForceMode::Force);
  void wakeUp();
  void sleep();
  bool isSleeping() const;
  Vector3 worldCenterOfMass() const;
  Vector3 getPointVelocity(Vector3 worldPoint) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct physics_detail::WorldImpl;
  void applyLinear(Vector3 worldForce, ForceMode mode);
  void applyAngular(Vector3 worldTorque, ForceMode mode);
  physics_detail::Link<physics_detail::BodyEntry> link_;
};

class Collider : public Component {
 public:
  enum class Shape { None, Box, Sphere, Capsule };

  Watched<Vector3> center;
  Watched<bool> isTrigger = false;

  // The rigid body this collider moves with: the nearest one on its object or above it.
  Rigidbody* attachedRigidbody() const;
  // World-space bounding box (empty bounds at the object's position until the collider is built).
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;

  virtual Shape shape() const { return Shape::None; }

 private:
  friend struct physics_detail::WorldImpl;
  physics_detail::Link<physics_detail::ColliderEntry> link_;
};

class BoxCollider final : public Collider {
 public:
  Watched<Vector3> size = Vector3{1, 1, 1};
  Shape shape() const override { return Shape::Box; }
};

class SphereCollider final : public Collider {
 public:
  Watched<float> radius = 0.5f;
  Shape shape() const override { return Shape::Sphere; }
};

class CapsuleCollider final : public Collider {
 public:
  Watched<float> radius = 0.5f;
  Watched<float> height = 2.0f;    // end to end, caps included
  Watched<int32_t> direction = 1;  // the long axis: 0 x, 1 y, 2 z
  Shape shape() const override { return Shape::Capsule; }
};

// Queries. They see current transforms (changed transforms are pushed first) and hit triggers.
// A ray or sphere cast that starts inside or touching a collider does not report that collider.
struct Physics {
  static bool raycast(Engine& engine, const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit);
  static bool raycast(Engine& engine, const Ray& ray, float maxDistance = kInfinity,
                      LayerMask mask = kDefaultRaycastLayers);
  static bool sphereCast(Engine& engine, const Ray& ray, float radius, float maxDistance, LayerMask mask,
                         RaycastHit& hit);
  // Colliders touching or inside the sphere, in the order the colliders were first enabled.
  static std::vector<Collider*> overlapSphere(Engine& engine, Vector3 center, float radius,
                                              LayerMask mask = kAllLayers);
  static Vector3 gravity(Engine& engine);
  static void setGravity(Engine& engine, Vector3 g);
  // The layer collision matrix; project.json's settings.layerCollisionMatrix fills it.
  static void ignoreLayerCollision(Engine& engine, int layerA, int layerB, bool ignore = true);
  static bool getIgnoreLayerCollision(Engine& engine, int layerA, int layerB);
};

// The world as an engine system. installPhysics adds it once (call at start-up: adding a system
// from inside another system's phase is not safe); components add it on first use otherwise.
class PhysicsWorld final : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void prePhysicsStep() override;
  void physicsStep(double dt) override;
  void sceneLoaded(Scene& scene) override;

  physics_detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

PhysicsWorld& installPhysics(Engine& engine);
// The installed world, or nullptr.
PhysicsWorld* findPhysics(const Engine& engine);

}  // namespace tesslar
