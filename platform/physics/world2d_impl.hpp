#pragma once
// The 2D world on Box2D, shared by its stages: bodies and their sync (world2d_bodies.cpp),
// contacts (world2d_contacts.cpp) and queries (world2d_queries.cpp).
//
// A collider without a rigid body above it gets a static Box2D body of its own; colliders under a
// rigid body are fixtures of that body (triggers as sensor fixtures). Box2D lacks position
// constraints and contacts between non-dynamic bodies; both are provided here.
#include <box2d/box2d.h>

#include <cmath>

#include "platform/physics/contact_delivery.hpp"
#include "platform/physics/physics2d.hpp"
#include "platform/physics/world_entries.hpp"

namespace tesslar::physics_detail {

constexpr float kTouch2D = 0.01f;

inline b2Vec2 toB2(Vector2 v) {
  return {sane(v.x), sane(v.y)};
}
inline Vector2 fromB2(b2Vec2 v) {
  return {v.x, v.y};
}

// The angle of an object in the xy plane: where its x axis points.
inline float planarAngle(const Transform& t) {
  Vector3 r = t.rotation() * Vector3::right();
  return sane(std::atan2(r.y, r.x));
}

// Every fixture whose box meets the query's box.
struct FixturesIn : b2QueryCallback {
  std::vector<b2Fixture*> found;
  bool ReportFixture(b2Fixture* f) override {
    found.push_back(f);
    return true;
  }
};

struct Collider2DFields {
  Vector2 offset;
  Vector2 size;
  float radius = 0;
  bool isTrigger = false;
  bool operator==(const Collider2DFields&) const = default;
};

struct Collider2DEntry : ColliderEntryBase<Collider2D, Collider2DFields> {
  Vector3 scale;
  Body2DEntry* body = nullptr;
  b2Body* ownBody = nullptr;  // static colliders
  b2Fixture* fixture = nullptr;
  // Pose against the body the fixture was made with.
  Vector2 relPosition;
  float relAngle = 0;
};

struct Body2DEntry : BodyEntryBase<Rigidbody2D, Vector2, float> {
  b2Body* body = nullptr;
  std::vector<Collider2DEntry*> colliders;
  RigidbodyType2D type = RigidbodyType2D::Dynamic;
  float mass = -1, gravityScale = NAN;
  int32_t constraints = -1;
  bool massDirty = true;
  b2Vec2 lastPulled{NAN, NAN};
  float lastPulledAngle = NAN;
  b2Vec2 frozenAt;  // the position a frozen axis keeps
};

struct World2DImpl : b2ContactFilter, WorldEntries<World2DImpl, Collider2DEntry, Body2DEntry> {
  // How contacts reach this world's components.
  struct Side {
    using Collision = Collision2D;
    static constexpr auto kOurs = &Collision::otherCollider;
    static constexpr ContactCalls<Collider2D, Collision> kCalls{
        {&Component::OnTriggerEnter2D, &Component::OnTriggerStay2D, &Component::OnTriggerExit2D},
        {&Component::OnCollisionEnter2D, &Component::OnCollisionStay2D, &Component::OnCollisionExit2D},
        {kHearsTriggerEnter2D, kHearsTriggerStay2D, kHearsTriggerExit2D},
        {kHearsCollisionEnter2D, kHearsCollisionStay2D, kHearsCollisionExit2D}};
    static bool inWorld(const Collider2D& c) { return c.link_.entry != nullptr; }
  };

  b2World world{b2Vec2(0, -9.81f)};
  ContactDelivery<Side> contacts;

  // ---- the world and the step (world2d.cpp) -------------------------------------------------

  explicit World2DImpl(Engine& e);
  ~World2DImpl() override;

  void applySettings(const ProjectSettings& settings);
  void step(double dt);

  static Collider2DEntry* entryOf(b2Fixture* f) {
    return reinterpret_cast<Collider2DEntry*>(f->GetUserData().pointer);
  }

  // ---- entries and placement (world2d_bodies.cpp) ------------------------------------------

  void addCollider(Collider2D& c);
  void addBody(Rigidbody2D& rb);
  static b2BodyType b2Type(RigidbodyType2D t);
  void createBody(Body2DEntry& b);
  void removeCollider(Collider2D& c);
  void removeBody(Rigidbody2D& rb);
  Rigidbody2D* findBodyFor(const Collider2D& c) const;
  void unplace(Collider2DEntry& e);
  // Inline, as the other marked so below: every sync calls them per entry (world2d_bodies.cpp).
  inline static Collider2DFields fieldsOf(const Collider2D& c);
  // The collider's centre and angle in the world.
  static void worldPose(const Collider2DEntry& e, Vector2& centre, float& angle);
  void place(Collider2DEntry& e);
  void wakeTouching(Collider2DEntry& e);
  void refilter(Collider2DEntry& c) {
    if (c.fixture) c.fixture->Refilter();
  }

  // ---- bodies ----------------------------------------------------------------------------

  void applyProperties(Body2DEntry& b);
  Vector2 maskVelocity(const Body2DEntry& b, Vector2 v) const;
  void pushVelocity(Body2DEntry& b, Vector2 v, float w);
  void pullVelocity(Body2DEntry& b);

  // ---- sync and the step's results ------------------------------------------------------

  void sync(bool full);
  inline void teleportBody(Body2DEntry& b);
  void moved(Collider2DEntry& c);

  // Before the step: velocities for the reports; frozen axes stop.
  void prepareBodies();
  // After it: the step's poses and velocities into the transforms and components.
  void pullBodies();

  // ---- contacts (world2d_contacts.cpp) ------------------------------------------------------

  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  Vector2 velocityOf(const Collider2DEntry& e) const { return e.body ? e.body->stepVelocity : Vector2{}; }
  void addTouch(Collider2DEntry* ea, Collider2DEntry* eb, b2Contact* contact);
  void gatherTouches();

  // ---- queries (world2d_queries.cpp) --------------------------------------------------------

  std::vector<Collider2D*> overlapPoint(Vector2 point, LayerMask mask);
};

}  // namespace tesslar::physics_detail
