#pragma once
// The 3D world on Bullet, shared by its stages: bodies and their sync (world3d_bodies.cpp),
// contacts (world3d_contacts.cpp) and queries (world3d_queries.cpp).
//
// Placement: a collider without a rigid body above it is a static collision object of its own;
// a trigger is always an object of its own (it moves with its transform); a solid collider under
// a rigid body is a child shape of that body's compound shape. Bullet only decides which pairs
// touch; what a pair reports, and to whom, is decided here.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/physics/contact_delivery.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/world_entries.hpp"

namespace tesslar::physics_detail {

// Closer than this counts as touching (a resting contact sits slightly inside).
constexpr float kContactOffset = 0.01f;
// A cast that meets a collider within this distance of its start counts as starting in it.
constexpr float kStartSkin = 1e-4f;
constexpr float kPoseEpsilon = 1e-5f;

inline btVector3 toBt(Vector3 v) {
  return {v.x, v.y, v.z};
}
inline Vector3 fromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline btQuaternion toBt(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quaternion fromBt(const btQuaternion& q) {
  return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()),
          static_cast<float>(q.w())};
}
inline Vector3 sane(Vector3 v, float limit = 1e7f) {
  return {sane(v.x, limit), sane(v.y, limit), sane(v.z, limit)};
}
inline btTransform makePose(Vector3 p, Quaternion q) {
  p = sane(p);
  if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) ||
      q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 1e-12f)
    q = Quaternion::identity();
  return btTransform(toBt(q.normalized()), toBt(p));
}

inline bool nearlyEqual(const btTransform& a, const btTransform& b) {
  btVector3 d = a.getOrigin() - b.getOrigin();
  if (d.length2() > kPoseEpsilon * kPoseEpsilon) return false;
  btQuaternion qa = a.getRotation(), qb = b.getRotation();
  return std::fabs(std::fabs(qa.dot(qb)) - 1) < kPoseEpsilon;
}

enum ObjectTag : int { kTagCollider = 1, kTagBody = 2 };

// What a collider's Bullet shape is made from, scale applied.
struct ShapeForm {
  Collider::Shape kind = Collider::Shape::None;
  Vector3 dims;  // box: half extents; sphere: (r); capsule: (r, distance between cap centres, axis)
  bool operator==(const ShapeForm&) const = default;
};

// The designer values a shape was last built from.
struct ColliderFields {
  Vector3 center;
  Vector3 size;
  float radius = 0, height = 0;
  int32_t direction = 0;
  bool isTrigger = false;
  bool operator==(const ColliderFields&) const = default;
};

struct ColliderEntry : ColliderEntryBase<Collider, ColliderFields> {
  ShapeForm form;
  Vector3 scale;  // the lossy scale the form was made at
  bool trigger = false;
  std::unique_ptr<btCollisionShape> shape;
  BodyEntry* body = nullptr;                  // the rigid body it moves with
  int childIndex = -1;                        // solid under a body: index in its compound
  std::unique_ptr<btCollisionObject> object;  // static solid or trigger
  Quaternion posedRotation{NAN, 0, 0, 0};     // the rotation the object's basis was made from
  bool picked = false;                        // a candidate of the sync under way
};

struct BodyEntry : BodyEntryBase<Rigidbody, Vector3, Vector3> {
  bool dirty = true;  // structure (shape, kind) must be rebuilt
  bool inWorld = false;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  bool usesCompound = true;              // false: one collider at the body's frame, its shape used directly
  std::vector<ColliderEntry*> solids;    // by child index
  std::vector<ColliderEntry*> triggers;  // triggers that move with it
  // Values last applied.
  float mass = -1, drag = -1, angularDrag = -1;
  double dampingStep = -1;
  bool useGravity = false, kinematic = false;
  Vector3 com;
  int32_t constraints = -1;
  Vector3 gravity;
  float rawMass = NAN;   // the component's mass and the world's gravity the values were applied from
  Vector3 worldGravity{NAN, 0, 0};
  btTransform lastPulled;
  int layer = 0;
  // Asleep, and its last pull changed nothing: Bullet neither moves a sleeping body nor gives it
  // a velocity, and whatever would (a push, a teleport, a neighbour) wakes it first.
  bool settled = false;
};

struct WorldImpl;

// Bullet's world, walking only what can move: its stock passes visit every collision object each
// step, static ones included. Bodies are the only objects Bullet moves, and a static object is
// active only in the step after it was moved, so the same passes over those give the same world.
struct Dynamics final : btDiscreteDynamicsWorld {
  WorldImpl& owner;
  std::vector<btCollisionObject*> movers;  // bodies, in the world's array order
  Dynamics(WorldImpl& w, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
           btCollisionConfiguration* c);
  void updateAabbs() override;
  void saveKinematicState(btScalar timeStep) override;
  // A static object added with the bounds a later updateSingleAabb would give it: one insert into
  // the broadphase and one search for its pairs, where adding and then setting the box does two
  // of each.
  void addStatic(btCollisionObject& o);
  // The bodies in the world's array order, as the stock passes meet them.
  void gatherMovers();
};

struct WorldImpl : btOverlapFilterCallback, WorldEntries<WorldImpl, ColliderEntry, BodyEntry> {
  // How contacts reach this world's components.
  struct Side {
    using Collision = tesslar::Collision;
    static constexpr auto kOurs = &Collision::thisCollider;
    static constexpr ContactCalls<Collider, Collision> kCalls{
        {&Component::OnTriggerEnter, &Component::OnTriggerStay, &Component::OnTriggerExit},
        {&Component::OnCollisionEnter, &Component::OnCollisionStay, &Component::OnCollisionExit},
        {kHearsTriggerEnter, kHearsTriggerStay, kHearsTriggerExit},
        {kHearsCollisionEnter, kHearsCollisionStay, kHearsCollisionExit}};
    static bool inWorld(const Collider& c) { return c.link_.entry != nullptr; }
  };

  // Bullet's default pools hold 4,096 manifolds and algorithms, cleared at every world made: a
  // fifth of a one-frame run. Past a small pool it falls back to the heap, with the same results.
  static btDefaultCollisionConstructionInfo smallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }
  btDefaultCollisionConfiguration config{smallPools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  Dynamics world{*this, &dispatcher, &broadphase, &solver, &config};

  std::vector<btCollisionObject*> wakeForOneStep;  // static objects that moved
  std::vector<btCollisionObject*> activeScratch;
  bool pendingWork = true;                         // placements, rebuilds or removals wait for the next sync
  Vector3 gravity{0, -9.81f, 0};
  ContactDelivery<Side> contacts;
  double lastStep = 0.02;

  // ---- the world and the step (world3d.cpp) -------------------------------------------------

  explicit WorldImpl(Engine& e);
  ~WorldImpl() override;

  void applySettings(const ProjectSettings& settings);
  void setLayersMeet(int a, int b, bool meet);
  void step(double dt);

  ColliderEntry* colliderAt(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kTagCollider) return static_cast<ColliderEntry*>(o->getUserPointer());
    if (o->getUserIndex() == kTagBody) {
      auto* b = static_cast<BodyEntry*>(o->getUserPointer());
      if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->solids.size()) return b->solids[childIndex];
      if (b->solids.size() == 1) return b->solids[0];
    }
    return nullptr;
  }

  // ---- entries and placement (world3d_bodies.cpp) ------------------------------------------

  void addCollider(Collider& c);
  void addBody(Rigidbody& rb);
  void removeCollider(Collider& c);
  void removeBody(Rigidbody& rb);
  Rigidbody* findBodyFor(const Collider& c) const;
  void forget(btCollisionObject* o);
  void unplace(ColliderEntry& e);
  // Inline, as the others marked so below: every sync calls them per entry (world3d_bodies.cpp).
  inline static ColliderFields fieldsOf(const Collider& c);
  static ShapeForm formOf(Collider::Shape kind, const ColliderFields& raw, Vector3 scale);
  static std::unique_ptr<btCollisionShape> makeShape(const ShapeForm& s);
  // The collider's own frame in the world: its object's pose moved by the scaled centre.
  static btTransform colliderPose(const ColliderEntry& e) {
    const Transform& t = *e.transform;
    return makePose(t.transformPoint(e.fields.center), t.rotation());
  }
  static btTransform bodyFrame(const BodyEntry& b) {
    const Transform& t = *b.transform;
    return makePose(t.transformPoint(b.com), t.rotation());
  }
  void place(ColliderEntry& e);
  // The collider's own object to its transform's pose (the basis remade only for a new rotation).
  static void poseObject(ColliderEntry& e);
  void wakeOneStep(btCollisionObject& o);
  void reAdd(btCollisionObject& o);
  void refilter(ColliderEntry& c) {
    if (c.object) reAdd(*c.object);
  }
  void refilterAll();

  // ---- bodies ----------------------------------------------------------------------------

  void rebuildBody(BodyEntry& b);
  Vector3 maskLinear(const BodyEntry& b, Vector3 v) const;
  Vector3 maskAngular(const BodyEntry& b, Vector3 w) const;
  void pushVelocity(BodyEntry& b, Vector3 v, Vector3 w);
  void pullVelocity(BodyEntry& b);
  void applyProperties(BodyEntry& b);
  float dampingFor(float drag) const;

  // ---- sync: designer values and transforms into Bullet, the step's results back --------

  // Step: before FixedUpdate, designer values and transforms. Light: after FixedUpdate, what it
  // may have moved or set (transforms, velocities). Query: placement and transforms.
  enum class SyncMode { Step, Light, Query };

  void sync(bool full) { sync(full ? SyncMode::Step : SyncMode::Query); }
  void sync(SyncMode mode);
  void compact();
  // What moved: each watched transform queues its node when it (or one above it) changes, so a
  // sync visits the moved and the new, never the idle.
  struct Node final : TransformWatcher {
    WorldImpl* world = nullptr;
    Transform* transform = nullptr;
    std::vector<ColliderEntry*> colliders;
    int bodies = 0;
    bool queued = false;
    void transformChanged(Transform&) override {
      if (queued) return;
      queued = true;
      world->movedNodes.push_back(this);
    }
  };
  std::unordered_map<const Transform*, std::unique_ptr<Node>> nodes;
  std::vector<Node*> movedNodes;
  std::vector<std::unique_ptr<Node>> retiredNodes;  // emptied while queued
  std::vector<ColliderEntry*> toPlace;
  std::vector<ColliderEntry*> candidates;
  uint64_t seenColliderWrites = 0, seenLayerChanges = 0;
  Node& watchNode(Transform& t);
  void unwatch(const Transform& t, ColliderEntry* c);
  void needsPlacing(ColliderEntry& c) {
    c.needsPlacement = true;
    toPlace.push_back(&c);
  }
  void syncMoved(bool full);
  // `compare`: the designer values and layer may have been written since the last step.
  void syncEntry(ColliderEntry& c, bool full, bool compare);
  inline void syncVelocity(BodyEntry& b);
  void syncVelocities();
  // Each body's velocity before the step, for collision reports; `sync` first pushes velocities
  // written since (the light sync, in the same pass).
  void keepStepVelocities(bool sync);
  void moved(ColliderEntry& c);
  inline void teleportBody(BodyEntry& b);
  // The body after a query-time sync, or nullptr if it is not in the world.
  BodyEntry* built(Rigidbody& rb);
  // The step's poses and velocities into the transforms and components.
  void pullBodies();

  // ---- contacts (world3d_contacts.cpp) ------------------------------------------------------

  // Which pairs Bullet may consider: at least one rigid body; two solids need a dynamic one.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  // This step's touching pairs; their points and velocities only when `heard`.
  void gatherTouches(bool heard);

  // ---- queries (world3d_queries.cpp) --------------------------------------------------------

  bool inMask(const ColliderEntry* c, LayerMask mask) const {
    return c && c->collider && !c->removed && ((mask >> (c->collider->gameObject().layer() & 31)) & 1u);
  }
  bool raycast(const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit);
  bool sphereCast(const Ray& ray, float radius, float maxDistance, LayerMask mask, RaycastHit& hit);
  std::vector<Collider*> overlapSphere(Vector3 center, float radius, LayerMask mask);
};

}  // namespace tesslar::physics_detail
