#pragma once
// 2D physics on Box2D, in the xy plane: rigid bodies, box and circle colliders, contacts and the
// point query. Same rules as the 3D layer (docs/physics.md).
#include "platform/core/enum_table.hpp"
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

namespace tesslar {

class Rigidbody2D;
class Collider2D;

namespace physics_detail {
struct Body2DEntry;
struct Collider2DEntry;
struct World2DImpl;
}  // namespace physics_detail

TESSLAR_ENUM(RigidbodyType2D, Dynamic = 0, Kinematic = 1, Static = 2)
enum class ForceMode2D { Force, Impulse };

// Member i is bit i, as in the 3D constraints.
TESSLAR_ENUM(RigidbodyConstraints2D, FreezePositionX = 1, FreezePositionY = 2, FreezeRotation = 4)
constexpr int32_t operator|(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
  return static_cast<int32_t>(a) | static_cast<int32_t>(b);
}
constexpr bool hasFlag(int32_t mask, RigidbodyConstraints2D c) { return (mask & static_cast<int32_t>(c)) != 0; }

struct ContactPoint2D {
  Vector2 point;
  Vector2 normal;  // from the other collider toward this one
  float separation = 0;
};

struct Collision2D {
  Ref<GameObject> gameObject;  // the other rigid body's object, or the other collider's
  Ref<Rigidbody2D> rigidbody;  // the other's rigid body, if any
  Ref<Collider2D> collider;    // the other collider
  Ref<Collider2D> otherCollider;  // ours (the name follows the familiar engine API)
  std::vector<ContactPoint2D> contacts;
  Vector2 relativeVelocity;  // the other's velocity minus ours, before the step
  Transform* transform() const;
};

class Rigidbody2D final : public Component {
 public:
  RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
  float mass = 1;
  float gravityScale = 1;
  int32_t constraints = 0;   // RigidbodyConstraints2D flags
  Vector2 velocity;          // run-time
  float angularVelocity = 0; // run-time, degrees per second

  void setVelocity(Vector2 v);
  void setAngularVelocity(float degreesPerSecond);
  // Force acts during the next physics step, Impulse at once. Both wake the body.
  void addForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
  void addRelativeForce(Vector2 localForce, ForceMode2D mode = ForceMode2D::Force);
  void addForceAtPosition(Vector2 force, Vector2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  void addTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
  void wakeUp();
  void sleep();
  bool isSleeping() const;
  bool isKinematic() const { return bodyType == RigidbodyType2D::Kinematic; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct physics_detail::World2DImpl;
  physics_detail::Link<physics_detail::Body2DEntry> link_;
};

class Collider2D : public Component {
 public:
  enum class Shape { None, Box, Circle };

  Vector2 offset;
  bool isTrigger = false;

  Rigidbody2D* attachedRigidbody() const;
  // Whether the world point lies in the collider (false until the collider is built).
  bool overlapPoint(Vector2 point) const;

  void OnEnable() override;
  void OnDisable() override;

  virtual Shape shape() const { return Shape::None; }

 private:
  friend struct physics_detail::World2DImpl;
  physics_detail::Link<physics_detail::Collider2DEntry> link_;
};

class BoxCollider2D final : public Collider2D {
 public:
  Vector2 size{1, 1};
  Shape shape() const override { return Shape::Box; }
};

class CircleCollider2D final : public Collider2D {
 public:
  float radius = 0.5f;
  Shape shape() const override { return Shape::Circle; }
};

struct Physics2D {
  // The collider at a world point: of several, the one nearest the camera (lowest z), then the
  // first enabled. nullptr when there is none.
  static Collider2D* overlapPoint(Engine& engine, Vector2 point, LayerMask mask = kDefaultRaycastLayers);
  // Every collider at the point, in the order above.
  static std::vector<Collider2D*> overlapPointAll(Engine& engine, Vector2 point, LayerMask mask = kDefaultRaycastLayers);
  static Vector2 gravity(Engine& engine);
  static void setGravity(Engine& engine, Vector2 g);
};

class PhysicsWorld2D final : public EngineSystem {
 public:
  explicit PhysicsWorld2D(Engine& engine);
  ~PhysicsWorld2D() override;
  PhysicsWorld2D(const PhysicsWorld2D&) = delete;
  PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

  void prePhysicsStep() override;
  void physicsStep(double dt) override;
  void sceneLoaded(Scene& scene) override;

  physics_detail::World2DImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<physics_detail::World2DImpl> impl_;
};

PhysicsWorld2D& installPhysics2D(Engine& engine);
PhysicsWorld2D* findPhysics2D(const Engine& engine);

}  // namespace tesslar
