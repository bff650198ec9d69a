// The 3D world on Bullet.
//
// Placement: a collider without a rigid body above it is a static collision object of its own;
// a trigger is always an object of its own (it moves with its transform); a solid collider under
// a rigid body is a child shape of that body's compound shape. Bullet only decides which pairs
// touch; what a pair reports, and to whom, is decided here.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/io/project.hpp"
#include "platform/physics/bullet_access.hpp"
#include "platform/physics/contact_tracker.hpp"
#include "platform/physics/physics.hpp"

namespace tesslar {

namespace physics_detail {

// Closer than this counts as touching (a resting contact sits slightly inside).
constexpr float kContactOffset = 0.01f;
// A cast that meets a collider within this distance of its start counts as starting in it.
constexpr float kStartSkin = 1e-4f;
constexpr float kPoseEpsilon = 1e-5f;

inline btVector3 toBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 fromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline btQuaternion toBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion fromBt(const btQuaternion& q) {
  return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()), static_cast<float>(q.w())};
}
// Nothing a file or a behaviour writes may hand Bullet a non-finite or absurd number.
inline float sane(float v, float limit = 1e7f) { return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f; }
inline Vector3 sane(Vector3 v, float limit = 1e7f) { return {sane(v.x, limit), sane(v.y, limit), sane(v.z, limit)}; }
inline btTransform makePose(Vector3 p, Quaternion q) {
  p = sane(p);
  if (!(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) ||
      q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w < 1e-12f)
    q = Quaternion::identity();
  return btTransform(toBt(q.normalized()), toBt(p));
}

bool nearlyEqual(const btTransform& a, const btTransform& b) {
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

struct BodyEntry;

struct ColliderEntry {
  Ref<Collider> ref;
  Collider* collider = nullptr;
  uint64_t serial = 0;
  const Transform* transform = nullptr;
  uint64_t seenVersion = UINT64_MAX;
  bool removed = false;
  bool needsPlacement = true;
  ColliderFields fields;
  ShapeForm form;
  bool trigger = false;
  std::unique_ptr<btCollisionShape> shape;
  BodyEntry* body = nullptr;  // the rigid body it moves with
  int childIndex = -1;        // solid under a body: index in its compound
  std::unique_ptr<btCollisionObject> object;  // static solid or trigger
  int layer = 0;
};

struct BodyEntry {
  Ref<Rigidbody> ref;
  Rigidbody* rb = nullptr;
  uint64_t serial = 0;
  const Transform* transform = nullptr;
  uint64_t seenVersion = UINT64_MAX;
  bool removed = false;
  bool dirty = true;  // structure (shape, kind) must be rebuilt
  bool inWorld = false;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  bool usesCompound = true;  // false: one collider at the body's frame, its shape used directly
  std::vector<ColliderEntry*> solids;    // by child index
  std::vector<ColliderEntry*> triggers;  // triggers that move with it
  // Values last applied.
  float mass = -1, drag = -1, angularDrag = -1;
  double dampingStep = -1;
  bool useGravity = false, kinematic = false;
  Vector3 com;
  int32_t constraints = -1;
  Vector3 gravity;
  Vector3 lastVelocity, lastAngular;
  Vector3 stepVelocity;  // before the step, for collision reports
  btTransform lastPulled;
  int layer = 0;
};

struct ContactPayload {
  std::vector<ContactPoint> points;  // normals point toward side a
  Vector3 velocityA, velocityB;
  void merge(const ContactPayload& o) { points.insert(points.end(), o.points.begin(), o.points.end()); }
};

using Tracker = ContactTracker<Collider, ContactPayload>;

}  // namespace physics_detail

using namespace physics_detail;

struct physics_detail::WorldImpl : btOverlapFilterCallback {
  Engine& engine;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  std::vector<std::unique_ptr<ColliderEntry>> colliders;  // by serial
  std::vector<std::unique_ptr<BodyEntry>> bodies;         // by serial
  std::vector<btCollisionObject*> wakeForOneStep;         // static objects that moved
  uint64_t nextSerial = 1;
  bool pendingRemovals = false;
  bool pendingWork = true;  // placements, rebuilds or removals wait for the next sync
  uint64_t syncedChanges = 0;
  bool settingsRead = false;
  Vector3 gravity{0, -9.81f, 0};
  uint32_t layerMatrix[32];
  Tracker tracker;
  std::vector<Tracker::Touch> touches;
  double lastStep = 0.02;

  explicit WorldImpl(Engine& e) : engine(e) {
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), 0xffffffffu);
    world.getPairCache()->setOverlapFilterCallback(this);
    world.setForceUpdateAllAabbs(false);
    world.setGravity(toBt(gravity));
    readSettings();
  }

  ~WorldImpl() override {
    // Bullet objects first, while the world still knows them.
    for (auto& c : colliders)
      if (c->object) world.removeCollisionObject(c->object.get());
    for (auto& b : bodies)
      if (b->inWorld) world.removeRigidBody(b->body.get());
  }

  void readSettings() {
    if (settingsRead) return;
    const Project* project = engine.service<Project>();
    if (!project) return;
    settingsRead = true;
    gravity = project->settings.gravity;
    for (size_t i = 0; i < 32 && i < project->settings.layerCollisionMatrix.size(); ++i)
      layerMatrix[i] = project->settings.layerCollisionMatrix[i];
    for (auto& b : bodies) b->gravity = Vector3{NAN, 0, 0};  // reapply
    refilterAll();
  }

  bool layersMeet(int a, int b) const { return (layerMatrix[a & 31] >> (b & 31)) & 1u; }

  // ---- what an object in Bullet stands for -------------------------------------------------

  struct ObjectInfo {
    BodyEntry* body = nullptr;  // own body, or the body a trigger moves with
    bool isBody = false;
    bool trigger = false;
    bool dynamic = false;
    int layer = 0;
  };

  static ObjectInfo infoOf(const btCollisionObject* o) {
    ObjectInfo info;
    if (o->getUserIndex() == kTagBody) {
      auto* b = static_cast<BodyEntry*>(o->getUserPointer());
      info.body = b;
      info.isBody = true;
      info.dynamic = !b->kinematic;
      info.layer = b->layer;
    } else if (o->getUserIndex() == kTagCollider) {
      auto* c = static_cast<ColliderEntry*>(o->getUserPointer());
      info.body = c->body;
      info.trigger = c->trigger;
      info.layer = c->layer;
    }
    return info;
  }

  // Which pairs Bullet may consider: at least one rigid body; two solids need a dynamic one.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!o0 || !o1) return false;
    ObjectInfo a = infoOf(o0), b = infoOf(o1);
    if (!a.body && !b.body) return false;
    if (a.body && a.body == b.body) return false;
    if ((a.isBody && a.body->solids.empty()) || (b.isBody && b.body->solids.empty())) return false;
    if (!layersMeet(a.layer, b.layer)) return false;
    if (!a.trigger && !b.trigger) return (a.isBody && a.dynamic) || (b.isBody && b.dynamic);
    return true;
  }

  ColliderEntry* colliderAt(const btCollisionObject* o, int childIndex) const {
    if (o->getUserIndex() == kTagCollider) return static_cast<ColliderEntry*>(o->getUserPointer());
    if (o->getUserIndex() == kTagBody) {
      auto* b = static_cast<BodyEntry*>(o->getUserPointer());
      if (childIndex >= 0 && static_cast<size_t>(childIndex) < b->solids.size()) return b->solids[childIndex];
      if (b->solids.size() == 1) return b->solids[0];
    }
    return nullptr;
  }

  // ---- entries ---------------------------------------------------------------------------

  template <class E>
  static void insertBySerial(std::vector<std::unique_ptr<E>>& v, std::unique_ptr<E> e) {
    auto it = std::lower_bound(v.begin(), v.end(), e->serial,
                               [](const std::unique_ptr<E>& x, uint64_t s) { return x->serial < s; });
    v.insert(it, std::move(e));
  }

  void addCollider(Collider& c) {
    if (c.link_.entry) return;
    auto e = std::make_unique<ColliderEntry>();
    if (c.link_.serial == 0) c.link_.serial = nextSerial++;
    e->serial = c.link_.serial;
    e->ref = &c;
    e->collider = &c;
    e->transform = &c.transform();
    c.link_.entry = e.get();
    insertBySerial(colliders, std::move(e));
    pendingWork = true;
  }

  void addBody(Rigidbody& rb) {
    if (rb.link_.entry) return;
    auto e = std::make_unique<BodyEntry>();
    if (rb.link_.serial == 0) rb.link_.serial = nextSerial++;
    e->serial = rb.link_.serial;
    e->ref = &rb;
    e->rb = &rb;
    e->transform = &rb.transform();
    e->lastVelocity = rb.velocity;
    e->lastAngular = rb.angularVelocity;
    rb.link_.entry = e.get();
    insertBySerial(bodies, std::move(e));
    pendingWork = true;
    // Colliders on its object and below may now belong to it.
    markSubtreeForPlacement(rb.transform());
  }

  void markSubtreeForPlacement(const Transform& root) {
    std::vector<const Transform*> stack{&root};
    while (!stack.empty()) {
      const Transform* t = stack.back();
      stack.pop_back();
      for (auto& comp : t->gameObject().components())
        if (auto* col = dynamic_cast<Collider*>(comp.get()); col && col->link_.entry) col->link_.entry->needsPlacement = true;
      for (const Transform* ch : t->children()) stack.push_back(ch);
    }
  }

  void removeCollider(Collider& c) {
    ColliderEntry* e = c.link_.entry;
    if (!e) return;
    c.link_.entry = nullptr;
    unplace(*e);
    e->removed = true;
    e->collider = nullptr;
    pendingRemovals = true;
    pendingWork = true;
    // The other party hears the end of every contact now, while this collider still exists (after
    // the callback that caused it, when a contact callback took it out).
    tracker.remove(
        e->serial,
        [this](ContactKind kind, bool trigger, Collider& self, Collider& other, const ContactPayload& p, bool selfIsA) {
          if (delivering > 0) deferred.push_back({kind, trigger, Ref<Collider>(&self), Ref<Collider>(&other), selfIsA});
          else deliverSide(kind, trigger, self, other, p, selfIsA);
        },
        [](Collider& x) { return x.link_.entry != nullptr; });
  }

  void removeBody(Rigidbody& rb) {
    BodyEntry* e = rb.link_.entry;
    if (!e) return;
    rb.link_.entry = nullptr;
    if (e->inWorld) world.removeRigidBody(e->body.get());
    e->inWorld = false;
    e->removed = true;
    e->rb = nullptr;
    for (ColliderEntry* c : e->solids)
      if (c) {
        c->needsPlacement = true;
        c->body = nullptr;
        c->childIndex = -1;
      }
    for (ColliderEntry* c : e->triggers) c->needsPlacement = true;
    e->solids.clear();
    pendingRemovals = true;
    pendingWork = true;
  }

  // ---- placement -------------------------------------------------------------------------

  Rigidbody* findBodyFor(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
      for (auto& comp : t->gameObject().components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->link_.entry && !rb->link_.entry->removed)
          return rb;
    return nullptr;
  }

  void forget(btCollisionObject* o) {
    wakeForOneStep.erase(std::remove(wakeForOneStep.begin(), wakeForOneStep.end(), o), wakeForOneStep.end());
  }

  void unplace(ColliderEntry& e) {
    if (e.object) {
      world.removeCollisionObject(e.object.get());
      forget(e.object.get());
      e.object.reset();
    }
    if (e.body) {
      auto& s = e.body->solids;
      if (std::find(s.begin(), s.end(), &e) != s.end()) {
        s.erase(std::find(s.begin(), s.end(), &e));
        e.body->dirty = true;
      }
      auto& t = e.body->triggers;
      if (std::find(t.begin(), t.end(), &e) != t.end()) t.erase(std::find(t.begin(), t.end(), &e));
    }
    e.body = nullptr;
    e.childIndex = -1;
  }

  static ColliderFields fieldsOf(const Collider& c) {
    ColliderFields f;
    f.center = c.center;
    f.isTrigger = c.isTrigger;
    switch (c.shape()) {
      case Collider::Shape::Box:
        f.size = static_cast<const BoxCollider&>(c).size;
        break;
      case Collider::Shape::Sphere:
        f.radius = static_cast<const SphereCollider&>(c).radius;
        break;
      case Collider::Shape::Capsule: {
        const auto& k = static_cast<const CapsuleCollider&>(c);
        f.radius = k.radius;
        f.height = k.height;
        f.direction = k.direction;
        break;
      }
      case Collider::Shape::None:
        break;
    }
    return f;
  }

  static ShapeForm formOf(Collider::Shape kind, const ColliderFields& raw, Vector3 scale) {
    ShapeForm s;
    s.kind = kind;
    scale = sane(scale, 1e5f);
    Vector3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    constexpr float kMin = 1e-4f;
    ColliderFields f = raw;
    f.size = sane(f.size, 1e5f);
    f.radius = sane(f.radius, 1e5f);
    f.height = sane(f.height, 1e5f);
    switch (kind) {
      case Collider::Shape::Box:
        s.dims = {std::max(kMin, std::fabs(f.size.x) * a.x * 0.5f), std::max(kMin, std::fabs(f.size.y) * a.y * 0.5f),
                  std::max(kMin, std::fabs(f.size.z) * a.z * 0.5f)};
        break;
      case Collider::Shape::Sphere:
        s.dims = {std::max(kMin, std::fabs(f.radius) * std::max({a.x, a.y, a.z})), 0, 0};
        break;
      case Collider::Shape::Capsule: {
        int axis = std::clamp(f.direction, 0, 2);
        float along = a[axis];
        float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
        float r = std::max(kMin, std::fabs(f.radius) * across);
        float h = std::max(0.0f, std::fabs(f.height) * along - 2 * r);
        s.dims = {r, h, static_cast<float>(axis)};
        break;
      }
      case Collider::Shape::None:
        break;
    }
    return s;
  }

  static std::unique_ptr<btCollisionShape> makeShape(const ShapeForm& s) {
    switch (s.kind) {
      case Collider::Shape::Box: {
        auto box = std::make_unique<btBoxShape>(toBt(s.dims));
        float smallest = std::min({s.dims.x, s.dims.y, s.dims.z});
        box->setMargin(std::min(0.04f, smallest * 0.5f));
        return box;
      }
      case Collider::Shape::Sphere:
        return std::make_unique<btSphereShape>(s.dims.x);
      case Collider::Shape::Capsule:
        if (s.dims.z == 0) return std::make_unique<btCapsuleShapeX>(s.dims.x, s.dims.y);
        if (s.dims.z == 2) return std::make_unique<btCapsuleShapeZ>(s.dims.x, s.dims.y);
        return std::make_unique<btCapsuleShape>(s.dims.x, s.dims.y);
      case Collider::Shape::None:
        break;
    }
    return std::make_unique<btEmptyShape>();
  }

  // The collider's own frame in the world: its object's pose moved by the scaled centre.
  static btTransform colliderPose(const ColliderEntry& e) {
    const Transform& t = *e.transform;
    return makePose(t.transformPoint(e.fields.center), t.rotation());
  }

  static btTransform bodyFrame(const BodyEntry& b) {
    const Transform& t = *b.transform;
    return makePose(t.transformPoint(b.com), t.rotation());
  }

  void place(ColliderEntry& e) {
    unplace(e);
    e.needsPlacement = false;
    Collider& c = *e.collider;
    e.fields = fieldsOf(c);
    e.trigger = e.fields.isTrigger;
    e.form = formOf(c.shape(), e.fields, e.transform->lossyScale());
    e.shape = makeShape(e.form);
    e.layer = c.gameObject().layer();
    Rigidbody* rb = findBodyFor(c);
    BodyEntry* body = rb ? rb->link_.entry : nullptr;
    if (body && !e.trigger) {
      e.body = body;
      body->solids.push_back(&e);
      body->dirty = true;
      e.seenVersion = e.transform->version();
      return;
    }
    e.body = body;
    if (body) body->triggers.push_back(&e);
    e.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *e.object;
    o.setCollisionShape(e.shape.get());
    o.setUserPointer(&e);
    o.setUserIndex(kTagCollider);
    o.setFriction(0.6f);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setWorldTransform(colliderPose(e));
    e.seenVersion = e.transform->version();
    world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    o.setActivationState(ISLAND_SLEEPING);
    wakeOneStep(o);
    world.updateSingleAabb(&o);
  }

  // Objects that Bullet does not move (static colliders, triggers, kinematic bodies) sleep, and
  // wake for the one step after they were moved: two objects that both stand still need no new
  // look, and the pair keeps the contact it had.
  void wakeOneStep(btCollisionObject& o) {
    if (o.getActivationState() != ACTIVE_TAG) {
      o.forceActivationState(ACTIVE_TAG);
      wakeForOneStep.push_back(&o);
    }
  }

  void reAdd(btCollisionObject& o) {
    world.removeCollisionObject(&o);
    world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    wakeOneStep(o);
    world.updateSingleAabb(&o);
  }

  void refilterAll() {
    for (auto& c : colliders)
      if (c->object) reAdd(*c->object);
    for (auto& b : bodies) b->dirty = true;
    pendingWork = true;
  }

  // ---- bodies ----------------------------------------------------------------------------

  void rebuildBody(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    if (b.inWorld) world.removeRigidBody(b.body.get());
    b.inWorld = false;
    b.dirty = false;
    b.com = rb.centerOfMass;
    b.kinematic = rb.isKinematic;
    b.layer = rb.gameObject().layer();
    btTransform frame = bodyFrame(b);
    btTransform inverse = frame.inverse();
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i) {
      ColliderEntry& c = *b.solids[i];
      c.childIndex = static_cast<int>(i);
      compound->addChildShape(inverse * colliderPose(c), c.shape.get());
    }
    // A lone collider at the body's frame needs no compound around it.
    b.usesCompound = !(b.solids.size() == 1 && nearlyEqual(compound->getChildTransform(0), btTransform::getIdentity()));
    btCollisionShape* shape = b.usesCompound ? static_cast<btCollisionShape*>(compound.get()) : b.solids[0]->shape.get();
    if (!b.body) {
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape);
      b.body = std::make_unique<btRigidBody>(info);
      b.body->setUserPointer(&b);
      b.body->setUserIndex(kTagBody);
      b.body->setFriction(0.6f);
      b.body->setSleepingThresholds(0.1f, 0.1f);
    } else {
      b.body->setCollisionShape(shape);
    }
    b.compound = std::move(compound);  // the old compound goes after the body stopped using it
    btRigidBody& body = *b.body;
    body.setWorldTransform(frame);
    body.setInterpolationWorldTransform(frame);
    b.lastPulled = frame;
    b.seenVersion = b.transform->version();
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    b.mass = -1;  // mass, damping, gravity and constraints are applied below
    b.constraints = -1;
    b.gravity = Vector3{NAN, 0, 0};
    b.drag = -1;
    applyProperties(b);
    world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    if (b.kinematic) {
      body.forceActivationState(ISLAND_SLEEPING);
      wakeOneStep(body);
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
      body.forceActivationState(ACTIVE_TAG);
      body.setDeactivationTime(0);
      pushVelocity(b, rb.velocity, rb.angularVelocity);
    }
    for (ColliderEntry* t : b.triggers)
      if (t->object) reAdd(*t->object);
    world.updateSingleAabb(&body);
  }

  Vector3 maskLinear(const BodyEntry& b, Vector3 v) const {
    int32_t c = b.rb->constraints;
    if (c & 1) v.x = 0;
    if (c & 2) v.y = 0;
    if (c & 4) v.z = 0;
    return v;
  }
  Vector3 maskAngular(const BodyEntry& b, Vector3 w) const {
    int32_t c = b.rb->constraints;
    if (c & 8) w.x = 0;
    if (c & 16) w.y = 0;
    if (c & 32) w.z = 0;
    return w;
  }

  void pushVelocity(BodyEntry& b, Vector3 v, Vector3 w) {
    v = maskLinear(b, sane(v, 1e5f));
    w = maskAngular(b, sane(w, 1e5f));
    b.body->setLinearVelocity(toBt(v));
    b.body->setAngularVelocity(toBt(w));
    b.lastVelocity = b.rb->velocity = v;
    b.lastAngular = b.rb->angularVelocity = w;
  }

  void pullVelocity(BodyEntry& b) {
    Vector3 v = fromBt(b.body->getLinearVelocity()), w = fromBt(b.body->getAngularVelocity());
    if (b.rb->constraints != 0) {
      // Frozen axes stay exactly still (the solver's coupling leaves crumbs).
      Vector3 mv = maskLinear(b, v), mw = maskAngular(b, w);
      if (!(mv == v) || !(mw == w)) {
        v = mv;
        w = mw;
        b.body->setLinearVelocity(toBt(v));
        b.body->setAngularVelocity(toBt(w));
      }
    }
    b.lastVelocity = b.rb->velocity = v;
    b.lastAngular = b.rb->angularVelocity = w;
  }

  void applyProperties(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    float mass = std::isfinite(rb.mass) ? std::clamp(rb.mass, 1e-7f, 1e9f) : 1.0f;
    if (mass != b.mass || rb.constraints != b.constraints) {
      b.mass = mass;
      b.constraints = rb.constraints;
      if (b.kinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
      } else {
        btVector3 inertia(mass / 6, mass / 6, mass / 6);
        if (!b.usesCompound)
          b.solids[0]->shape->calculateLocalInertia(mass, inertia);
        else if (!b.solids.empty())
          b.compound->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
      }
      int32_t c = rb.constraints;
      body.setLinearFactor(btVector3(c & 1 ? 0 : 1, c & 2 ? 0 : 1, c & 4 ? 0 : 1));
      body.setAngularFactor(btVector3(c & 8 ? 0 : 1, c & 16 ? 0 : 1, c & 32 ? 0 : 1));
      body.updateInertiaTensor();
      // Kinematic bodies are flagged static by a zero mass; keep the kinematic flag decisive.
      if (b.kinematic) body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      else body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
      if (!b.kinematic) pushVelocity(b, rb.velocity, rb.angularVelocity);
    }
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || lastStep != b.dampingStep) {
      b.drag = rb.drag;
      b.angularDrag = rb.angularDrag;
      b.dampingStep = lastStep;
      body.setDamping(dampingFor(rb.drag), dampingFor(rb.angularDrag));
    }
    Vector3 g = rb.useGravity && !b.kinematic ? sane(gravity, 1e5f) : Vector3{};
    if (!(g == b.gravity)) {
      b.gravity = g;
      body.setGravity(toBt(g));
    }
    b.useGravity = rb.useGravity;
  }

  // Bullet scales velocity by (1 - d)^dt per step; this gives 1 / (1 + drag·dt).
  float dampingFor(float drag) const {
    if (!(drag > 0)) return 0;
    drag = std::min(drag, 1e6f);
    double dt = lastStep;
    double f = std::pow(1.0 + drag * dt, -1.0 / dt);
    return static_cast<float>(std::clamp(1.0 - f, 0.0, 1.0));
  }

  // ---- sync: designer values and transforms into Bullet -----------------------------------

  void compact() {
    if (!pendingRemovals) return;
    pendingRemovals = false;
    colliders.erase(std::remove_if(colliders.begin(), colliders.end(), [](auto& c) { return c->removed; }),
                    colliders.end());
    for (auto& b : bodies)
      if (b->removed && b->body) forget(b->body.get());
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [](auto& b) { return b->removed; }), bodies.end());
  }

  // Queries may skip the scan of every transform when the engine can tell that none changed.
  template <class T>
  static uint64_t transformChangeCount() {
    if constexpr (requires { T::changeCount(); }) return T::changeCount();
    else return 0;  // unknown: always scan
  }

  // Every watched transform with the version last synced, densely: a query's check for moved
  // objects reads one transform each.
  struct Watch {
    const Transform* transform;
    uint64_t seen;
  };
  std::vector<Watch> watch;
  bool watchValid = false;

  bool anyMoved() const {
    for (const Watch& w : watch)
      if (w.transform->version() != w.seen) return true;
    return false;
  }

  void rebuildWatch() {
    watch.clear();
    for (auto& c : colliders)
      if (!c->removed) watch.push_back({c->transform, c->seenVersion});
    for (auto& b : bodies)
      if (!b->removed) watch.push_back({b->transform, b->seenVersion});
    watchValid = true;
  }

  // Step: before FixedUpdate, designer values and transforms. Light: after FixedUpdate, what it
  // may have moved or set (transforms, velocities). Query: placement and transforms.
  enum class SyncMode { Step, Light, Query };

  void sync(bool full) { sync(full ? SyncMode::Step : SyncMode::Query); }

  void sync(SyncMode mode) {
    const bool full = mode == SyncMode::Step;
    if (full) readSettings();
    if (!full && !pendingWork) {
      const uint64_t changes = transformChangeCount<Transform>();
      bool unmoved = (changes != 0 && changes == syncedChanges) || (watchValid && !anyMoved());
      if (unmoved) {
        if (mode == SyncMode::Light) syncVelocities();
        return;
      }
    }
    pendingWork = false;
    for (auto& cp : colliders) {
      ColliderEntry& c = *cp;
      if (c.removed) continue;
      if (full && !c.ref) {  // gone without a disable (the engine tearing down)
        unplace(c);
        c.removed = true;
        pendingRemovals = true;
        continue;
      }
      if (!c.needsPlacement && full) {
        if (!(fieldsOf(*c.collider) == c.fields)) c.needsPlacement = true;
        else if (c.collider->gameObject().layer() != c.layer) {
          c.layer = c.collider->gameObject().layer();
          if (c.object) reAdd(*c.object);
        }
      }
      if (!c.needsPlacement && c.transform->version() != c.seenVersion) movedCollider(c);
      if (c.needsPlacement) place(c);
    }
    for (auto& bp : bodies) {
      BodyEntry& b = *bp;
      if (b.removed) continue;
      if (full && !b.ref) {
        if (b.inWorld) world.removeRigidBody(b.body.get());
        b.inWorld = false;
        b.removed = true;
        pendingRemovals = true;
        continue;
      }
      Rigidbody& rb = *b.rb;
      if (full && (rb.isKinematic != b.kinematic || !(rb.centerOfMass == b.com) || rb.gameObject().layer() != b.layer))
        b.dirty = true;
      if (b.dirty) {
        rebuildBody(b);
        continue;
      }
      if (b.transform->version() != b.seenVersion) teleportBody(b);
      if (full) applyProperties(b);
      if (mode != SyncMode::Query) syncVelocity(b);
    }
    compact();
    syncedChanges = transformChangeCount<Transform>();
    rebuildWatch();
  }

  // A velocity written to the component since the world last set it.
  void syncVelocity(BodyEntry& b) {
    Rigidbody& rb = *b.rb;
    if (!b.kinematic && (!(rb.velocity == b.lastVelocity) || !(rb.angularVelocity == b.lastAngular))) {
      pushVelocity(b, rb.velocity, rb.angularVelocity);
      b.body->activate(true);
    }
  }

  void syncVelocities() {
    for (auto& b : bodies)
      if (!b->removed && b->inWorld && b->ref) syncVelocity(*b);
  }

  void movedCollider(ColliderEntry& c) {
    c.seenVersion = c.transform->version();
    ShapeForm form = formOf(c.form.kind, c.fields, c.transform->lossyScale());
    if (!(form == c.form)) {
      c.needsPlacement = true;
      return;
    }
    if (c.object) {
      // Moved under a body, or out from under its own: it belongs elsewhere now.
      bool outside = c.body && !c.transform->isChildOf(c.body->transform);
      if (outside || (!c.body && findBodyFor(*c.collider))) {
        c.needsPlacement = true;
        return;
      }
      c.object->setWorldTransform(colliderPose(c));
      wakeOneStep(*c.object);
      world.updateSingleAabb(c.object.get());
      return;
    }
    if (c.body && c.childIndex >= 0 && !c.body->dirty) {
      // A child collider moved against its body (or the body moved it): refresh its offset.
      if (!c.transform->isChildOf(c.body->transform)) {
        c.needsPlacement = true;
        return;
      }
      btTransform rel = bodyFrame(*c.body).inverse() * colliderPose(c);
      if (!nearlyEqual(rel, c.body->compound->getChildTransform(c.childIndex))) {
        if (!c.body->usesCompound) {
          c.body->dirty = true;  // off the body's frame now: it needs the compound
          pendingWork = true;
          return;
        }
        c.body->compound->updateChildTransform(c.childIndex, rel, true);
        world.updateSingleAabb(c.body->body.get());
      }
    }
  }

  void teleportBody(BodyEntry& b) {
    b.seenVersion = b.transform->version();
    btTransform frame = bodyFrame(b);
    if (nearlyEqual(frame, b.lastPulled)) return;
    b.body->setWorldTransform(frame);
    b.body->setInterpolationWorldTransform(frame);
    b.lastPulled = frame;
    if (b.kinematic) wakeOneStep(*b.body);
    else b.body->activate(true);
    world.updateSingleAabb(b.body.get());
  }

  // The body after a query-time sync, or nullptr if it is not in the world.
  BodyEntry* built(Rigidbody& rb) {
    BodyEntry* b = rb.link_.entry;
    if (!b) return nullptr;
    if (b->dirty || !b->inWorld) {
      pendingWork = true;
      sync(false);
    }
    b = rb.link_.entry;
    return b && b->inWorld ? b : nullptr;
  }

  // ---- the step -------------------------------------------------------------------------

  void step(double dt) {
    if (dt != lastStep) lastStep = dt;
    sync(SyncMode::Light);
    for (auto& b : bodies)
      if (b->inWorld) b->stepVelocity = b->kinematic ? Vector3{} : b->rb->velocity;
    world.stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
    for (btCollisionObject* o : wakeForOneStep)
      if (o->getActivationState() == ACTIVE_TAG) o->forceActivationState(ISLAND_SLEEPING);
    wakeForOneStep.clear();
    pullBodies();
    watchValid = false;
    if (!pendingWork) syncedChanges = transformChangeCount<Transform>();
    gatherTouches();
    tracker.update(
        touches,
        [this](ContactKind kind, bool trigger, Collider& self, Collider& other, const ContactPayload& p, bool selfIsA) {
          deliverSide(kind, trigger, self, other, p, selfIsA);
        },
        [](Collider& x) { return x.link_.entry != nullptr; });
    touches.clear();
  }

  void pullBodies() {
    for (auto& bp : bodies) {
      BodyEntry& b = *bp;
      if (!b.inWorld || b.kinematic || !b.ref) continue;
      const btTransform& now = b.body->getWorldTransform();
      if (!(now == b.lastPulled)) {
        b.lastPulled = now;
        Transform& t = b.rb->transform();
        Quaternion q = fromBt(now.getRotation()).normalized();
        Vector3 offset = q * Vector3::scale(t.lossyScale(), b.com);
        t.setPositionAndRotation(fromBt(now.getOrigin()) - offset, q);
        b.seenVersion = t.version();
        // Colliders on the body's own object cannot have moved against it.
        for (ColliderEntry* c : b.solids)
          if (c->transform == b.transform) c->seenVersion = c->transform->version();
      }
      pullVelocity(b);
    }
  }

  void gatherTouches() {
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int points = m->getNumContacts();
      if (points == 0) continue;
      const size_t firstOfManifold = touches.size();
      for (int k = 0; k < points; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.getDistance() > kContactOffset) continue;
        ColliderEntry* ca = colliderAt(m->getBody0(), pt.m_index0);
        ColliderEntry* cb = colliderAt(m->getBody1(), pt.m_index1);
        if (!ca || !cb || ca == cb || ca->removed || cb->removed || !ca->collider || !cb->collider) continue;
        if (!layersMeet(ca->collider->gameObject().layer(), cb->collider->gameObject().layer())) continue;
        bool swap = ca->serial > cb->serial;
        ColliderEntry* a = swap ? cb : ca;
        ColliderEntry* b = swap ? ca : cb;
        PairKey key{a->serial, b->serial};
        bool trigger = a->trigger || b->trigger;
        // The points of one manifold mostly belong to one pair: add them to its touch.
        bool same = touches.size() > firstOfManifold && touches.back().key == key;
        if (same && trigger) continue;
        if (!same) {
          touches.push_back({key, a->collider, b->collider, trigger, {}});
          if (!trigger) {
            touches.back().payload.velocityA = a->body ? a->body->stepVelocity : Vector3{};
            touches.back().payload.velocityB = b->body ? b->body->stepVelocity : Vector3{};
          }
        }
        if (!trigger) {
          // Bullet's normal on B points from B toward A.
          Vector3 normal = fromBt(pt.m_normalWorldOnB);
          if (swap) normal = -normal;
          Vector3 p = (fromBt(pt.getPositionWorldOnA()) + fromBt(pt.getPositionWorldOnB())) * 0.5f;
          touches.back().payload.points.push_back({p, normal, static_cast<float>(pt.getDistance())});
        }
      }
    }
  }

  // ---- delivery -------------------------------------------------------------------------

  struct DeferredExit {
    ContactKind kind;
    bool trigger;
    Ref<Collider> self, other;
    bool selfIsA;
  };
  int delivering = 0;
  std::vector<DeferredExit> deferred;

  void deliverSide(ContactKind kind, bool trigger, Collider& self, Collider& other, const ContactPayload& p,
                   bool selfIsA) {
    ++delivering;
    deliverTo(kind, trigger, self, other, p, selfIsA);
    --delivering;
    if (delivering > 0) return;
    while (!deferred.empty()) {
      DeferredExit d = deferred.front();
      deferred.erase(deferred.begin());
      static const ContactPayload kEmpty{};
      if (d.self && d.other && d.self->link_.entry) deliverSide(d.kind, d.trigger, *d.self, *d.other, kEmpty, d.selfIsA);
    }
  }

  void deliverTo(ContactKind kind, bool trigger, Collider& self, Collider& other, const ContactPayload& p,
                 bool selfIsA) {
    Rigidbody* selfBody = self.attachedRigidbody();
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (selfBody && &selfBody->gameObject() != targets[0]) targets[1] = &selfBody->gameObject();
    Collision collision;
    if (!trigger) {
      Rigidbody* otherBody = other.attachedRigidbody();
      collision.gameObject = otherBody ? &otherBody->gameObject() : &other.gameObject();
      collision.rigidbody = otherBody;
      collision.collider = &other;
      collision.thisCollider = &self;
      collision.contacts = p.points;
      if (!selfIsA)
        for (auto& c : collision.contacts) c.normal = -c.normal;
      collision.relativeVelocity = selfIsA ? p.velocityB - p.velocityA : p.velocityA - p.velocityB;
    }
    Ref<Collider> otherRef(&other);
    forEachListener(targets, otherRef, [&](Component& c) {
      if (trigger) {
        if (kind == ContactKind::Enter) c.OnTriggerEnter(other);
        else if (kind == ContactKind::Stay) c.OnTriggerStay(other);
        else c.OnTriggerExit(other);
      } else {
        if (kind == ContactKind::Enter) c.OnCollisionEnter(collision);
        else if (kind == ContactKind::Stay) c.OnCollisionStay(collision);
        else c.OnCollisionExit(collision);
      }
    });
  }

  // ---- queries --------------------------------------------------------------------------

  // The part of [0, maxDistance] along the ray inside the world's bounds; false when none.
  bool clipToWorld(const Ray& ray, float maxDistance, float& length) const {
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
    bool any = false;
    for (int s = 0; s < 2; ++s)
      if (const btDbvtNode* root = broadphase.m_sets[s].m_root) {
        lo.setMin(root->volume.Mins());
        hi.setMax(root->volume.Maxs());
        any = true;
      }
    if (!any) return false;
    float t0 = 0, t1 = maxDistance;
    for (int axis = 0; axis < 3; ++axis) {
      float o = ray.origin[axis], d = ray.direction[axis];
      float mn = static_cast<float>(lo[axis]) - 1, mx = static_cast<float>(hi[axis]) + 1;
      if (std::fabs(d) < 1e-12f) {
        if (o < mn || o > mx) return false;
        continue;
      }
      float a = (mn - o) / d, b = (mx - o) / d;
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      if (t0 > t1) return false;
    }
    length = t1;
    return length > 0;
  }

  static float endSlack(float maxDistance) { return std::isfinite(maxDistance) ? 1e-4f * std::max(1.0f, maxDistance) : 0; }

  bool inMask(const ColliderEntry* c, LayerMask mask) const {
    return c && c->collider && !c->removed && ((mask >> (c->collider->gameObject().layer() & 31)) & 1u);
  }

  struct RayCallback : btCollisionWorld::RayResultCallback {
    const WorldImpl& impl;
    LayerMask mask;
    float length, maxDistance;
    const ColliderEntry* hitCollider = nullptr;
    btVector3 normal;
    RayCallback(const WorldImpl& i, LayerMask m, float len, float max)
        : impl(i), mask(m), length(len), maxDistance(max) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getUserIndex() == kTagCollider) return impl.inMask(static_cast<const ColliderEntry*>(o->getUserPointer()), mask);
      return o->getUserIndex() == kTagBody;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      const ColliderEntry* c = impl.colliderAt(r.m_collisionObject, child);
      float at = static_cast<float>(r.m_hitFraction) * length;
      if (!impl.inMask(c, mask) || at <= kStartSkin || at > maxDistance) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      m_collisionObject = r.m_collisionObject;
      hitCollider = c;
      normal = normalInWorldSpace ? r.m_hitNormalLocal
                                  : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  };

  struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const WorldImpl& impl;
    LayerMask mask;
    float length, maxDistance;
    const ColliderEntry* hitCollider = nullptr;
    btVector3 point, normal;
    SweepCallback(const WorldImpl& i, LayerMask m, float len, float max)
        : impl(i), mask(m), length(len), maxDistance(max) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getUserIndex() == kTagCollider) return impl.inMask(static_cast<const ColliderEntry*>(o->getUserPointer()), mask);
      return o->getUserIndex() == kTagBody;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      const ColliderEntry* c = impl.colliderAt(r.m_hitCollisionObject, child);
      float at = static_cast<float>(r.m_hitFraction) * length;
      if (!impl.inMask(c, mask) || at <= kStartSkin || at > maxDistance) return m_closestHitFraction;
      m_closestHitFraction = r.m_hitFraction;
      hitCollider = c;
      point = r.m_hitPointLocal;
      normal = normalInWorldSpace ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
      return r.m_hitFraction;
    }
  };

  static void fillHit(const ColliderEntry& c, RaycastHit& hit) {
    hit.collider = c.collider;
    hit.rigidbody = c.body && c.body->rb ? c.body->rb : nullptr;
  }

  static bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

  bool raycast(const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit) {
    sync(false);
    if (!(maxDistance > 0) || !finite(ray.origin) || !(ray.direction.sqrMagnitude() > 0.5f)) return false;
    float length = 0;
    // A little past the end, so that a hit exactly at the maximum counts.
    if (!clipToWorld(ray, maxDistance + endSlack(maxDistance), length)) return false;
    btVector3 from = toBt(ray.origin), to = toBt(ray.getPoint(length));
    RayCallback cb(*this, mask, length, maxDistance);
    world.rayTest(from, to, cb);
    if (!cb.hitCollider) return false;
    hit.distance = static_cast<float>(cb.m_closestHitFraction) * length;
    hit.point = ray.getPoint(hit.distance);
    hit.normal = fromBt(cb.normal.normalized());
    fillHit(*cb.hitCollider, hit);
    return true;
  }

  bool sphereCast(const Ray& ray, float radius, float maxDistance, LayerMask mask, RaycastHit& hit) {
    sync(false);
    if (!(maxDistance > 0) || !(radius > 0) || !std::isfinite(radius) || !finite(ray.origin) ||
        !(ray.direction.sqrMagnitude() > 0.5f))
      return false;
    float length = 0;
    if (!clipToWorld(ray, maxDistance + endSlack(maxDistance), length)) return false;
    length = std::min(maxDistance + endSlack(maxDistance), length + radius);
    btSphereShape sphere(radius);
    btTransform from = makePose(ray.origin, Quaternion::identity());
    btTransform to = makePose(ray.getPoint(length), Quaternion::identity());
    SweepCallback cb(*this, mask, length, maxDistance);
    world.convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.hitCollider) return false;
    hit.distance = static_cast<float>(cb.m_closestHitFraction) * length;
    hit.point = fromBt(cb.point);
    hit.normal = fromBt(cb.normal.normalized());
    fillHit(*cb.hitCollider, hit);
    return true;
  }

  struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const WorldImpl& impl;
    LayerMask mask;
    std::vector<const ColliderEntry*> found;
    OverlapCallback(const WorldImpl& i, LayerMask m) : impl(i), mask(m) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o->getUserIndex() == kTagCollider) return impl.inMask(static_cast<const ColliderEntry*>(o->getUserPointer()), mask);
      return o->getUserIndex() == kTagBody;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      if (cp.getDistance() > kStartSkin) return 0;
      // One side is the query sphere; the other is ours.
      int tag = w0->getCollisionObject()->getUserIndex();
      bool firstIsOurs = tag == kTagCollider || tag == kTagBody;
      const ColliderEntry* c = firstIsOurs ? impl.colliderAt(w0->getCollisionObject(), index0)
                                           : impl.colliderAt(w1->getCollisionObject(), index1);
      if (impl.inMask(c, mask)) found.push_back(c);
      return 0;
    }
  };

  std::vector<Collider*> overlapSphere(Vector3 center, float radius, LayerMask mask) {
    sync(false);
    std::vector<Collider*> out;
    if (!(radius >= 0) || !std::isfinite(radius) || !finite(center)) return out;
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(makePose(center, Quaternion::identity()));
    OverlapCallback cb(*this, mask);
    world.contactTest(&probe, cb);
    std::sort(cb.found.begin(), cb.found.end(), [](auto* x, auto* y) { return x->serial < y->serial; });
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    for (const ColliderEntry* c : cb.found) out.push_back(c->collider);
    return out;
  }
};

// ---- the world as a system ---------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<WorldImpl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::prePhysicsStep() {
  impl_->lastStep = std::max(impl_->engine.time().fixedDeltaTime, Time::kMinFixedDeltaTime);
  impl_->sync(true);
}
void PhysicsWorld::physicsStep(double dt) { impl_->step(dt); }
void PhysicsWorld::sceneLoaded(Scene&) { impl_->readSettings(); }

PhysicsWorld* findPhysics(const Engine& engine) { return engine.service<PhysicsWorld>(); }

PhysicsWorld& installPhysics(Engine& engine) {
  if (PhysicsWorld* w = findPhysics(engine)) return *w;
  auto& w = static_cast<PhysicsWorld&>(engine.addSystem(std::make_unique<PhysicsWorld>(engine)));
  // The engine owns the system; the service entry only finds it.
  engine.setService(std::shared_ptr<PhysicsWorld>(&w, [](PhysicsWorld*) {}));
  return w;
}

// ---- components ----------------------------------------------------------------------------

void Collider::OnEnable() { installPhysics(engine()).impl().addCollider(*this); }
void Collider::OnDisable() {
  if (PhysicsWorld* w = findPhysics(engine())) w->impl().removeCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (link_.entry) {
    if (link_.entry->body && link_.entry->body->rb) return link_.entry->body->rb;
    if (!link_.entry->needsPlacement) return nullptr;
  }
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto& comp : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

Bounds Collider::bounds() const {
  Bounds b(transform().position(), Vector3{});
  const ColliderEntry* e = link_.entry;
  if (!e || !e->shape || e->needsPlacement) return b;
  btTransform pose = WorldImpl::colliderPose(*e);
  btVector3 lo, hi;
  e->shape->getAabb(pose, lo, hi);
  b.setMinMax(fromBt(lo), fromBt(hi));
  return b;
}

void Rigidbody::OnEnable() { installPhysics(engine()).impl().addBody(*this); }
void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = findPhysics(engine())) w->impl().removeBody(*this);
}

void Rigidbody::setVelocity(Vector3 v) {
  velocity = v;
  if (PhysicsWorld* w = findPhysics(engine()))
    if (BodyEntry* b = w->impl().built(*this); b && !b->kinematic) {
      w->impl().pushVelocity(*b, v, angularVelocity);
      b->body->activate(true);
    }
}

void Rigidbody::setAngularVelocity(Vector3 av) {
  angularVelocity = av;
  if (PhysicsWorld* w = findPhysics(engine()))
    if (BodyEntry* b = w->impl().built(*this); b && !b->kinematic) {
      w->impl().pushVelocity(*b, velocity, av);
      b->body->activate(true);
    }
}

void Rigidbody::applyLinear(Vector3 f, ForceMode mode) {
  f = sane(f, 1e9f);
  PhysicsWorld* w = findPhysics(engine());
  BodyEntry* b = w ? w->impl().built(*this) : nullptr;
  if (!b || b->kinematic) return;
  btRigidBody& body = *b->body;
  w->impl().applyProperties(*b);
  switch (mode) {
    case ForceMode::Force:
      body.applyCentralForce(toBt(f));
      break;
    case ForceMode::Acceleration:
      body.applyCentralForce(toBt(f * b->mass));
      break;
    case ForceMode::Impulse:
      body.applyCentralImpulse(toBt(f));
      break;
    case ForceMode::VelocityChange:
      body.applyCentralImpulse(toBt(f * b->mass));
      break;
  }
  body.activate(true);
  w->impl().pullVelocity(*b);
}

void Rigidbody::applyAngular(Vector3 t, ForceMode mode) {
  t = sane(t, 1e9f);
  PhysicsWorld* w = findPhysics(engine());
  BodyEntry* b = w ? w->impl().built(*this) : nullptr;
  if (!b || b->kinematic) return;
  btRigidBody& body = *b->body;
  w->impl().applyProperties(*b);
  // Mass-independent modes scale by the inertia, so the angular velocity changes by t·dt (or t).
  btVector3 torque = toBt(t);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    btMatrix3x3 inertia = body.getInvInertiaTensorWorld().inverse();
    torque = inertia * torque;
  }
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) body.applyTorque(torque);
  else body.applyTorqueImpulse(torque);
  body.activate(true);
  w->impl().pullVelocity(*b);
}

void Rigidbody::addForce(Vector3 force, ForceMode mode) { applyLinear(force, mode); }
void Rigidbody::addRelativeForce(Vector3 f, ForceMode mode) { applyLinear(transform().transformDirection(f), mode); }
void Rigidbody::addTorque(Vector3 t, ForceMode mode) { applyAngular(t, mode); }
void Rigidbody::addRelativeTorque(Vector3 t, ForceMode mode) { applyAngular(transform().transformDirection(t), mode); }

void Rigidbody::addForceAtPosition(Vector3 force, Vector3 point, ForceMode mode) {
  PhysicsWorld* w = findPhysics(engine());
  BodyEntry* b = w ? w->impl().built(*this) : nullptr;
  if (!b || b->kinematic) return;
  w->impl().applyProperties(*b);
  // The mass-independent modes act like the force that gives that acceleration (or velocity change).
  bool scaled = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
  bool instant = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
  Vector3 f = scaled ? force * b->mass : force;
  ForceMode plain = instant ? ForceMode::Impulse : ForceMode::Force;
  applyLinear(f, plain);
  applyAngular(Vector3::cross(point - worldCenterOfMass(), f), plain);
}

void Rigidbody::wakeUp() {
  if (PhysicsWorld* w = findPhysics(engine()))
    if (BodyEntry* b = w->impl().built(*this)) b->body->activate(true);
}

void Rigidbody::sleep() {
  if (PhysicsWorld* w = findPhysics(engine()))
    if (BodyEntry* b = w->impl().built(*this); b && !b->kinematic) {
      w->impl().pushVelocity(*b, {}, {});
      b->body->setActivationState(ISLAND_SLEEPING);
    }
}

bool Rigidbody::isSleeping() const {
  const BodyEntry* b = link_.entry;
  return b && b->inWorld && !b->kinematic && b->body->getActivationState() == ISLAND_SLEEPING;
}

Vector3 Rigidbody::worldCenterOfMass() const { return transform().transformPoint(centerOfMass); }

Vector3 Rigidbody::getPointVelocity(Vector3 p) const {
  return velocity + Vector3::cross(angularVelocity, p - worldCenterOfMass());
}

// ---- payload helpers ------------------------------------------------------------------------

Transform* Collision::transform() const {
  GameObject* o = gameObject.get();
  return o ? &o->transform() : nullptr;
}
GameObject* RaycastHit::gameObject() const {
  Collider* c = collider.get();
  return c ? &c->gameObject() : nullptr;
}
Transform* RaycastHit::transform() const {
  Collider* c = collider.get();
  return c ? &c->transform() : nullptr;
}

// ---- queries --------------------------------------------------------------------------------

bool Physics::raycast(Engine& engine, const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit) {
  PhysicsWorld* w = findPhysics(engine);
  return w && w->impl().raycast(ray, maxDistance, mask, hit);
}
bool Physics::raycast(Engine& engine, const Ray& ray, float maxDistance, LayerMask mask) {
  RaycastHit hit;
  return raycast(engine, ray, maxDistance, mask, hit);
}
bool Physics::sphereCast(Engine& engine, const Ray& ray, float radius, float maxDistance, LayerMask mask,
                         RaycastHit& hit) {
  PhysicsWorld* w = findPhysics(engine);
  return w && w->impl().sphereCast(ray, radius, maxDistance, mask, hit);
}
std::vector<Collider*> Physics::overlapSphere(Engine& engine, Vector3 center, float radius, LayerMask mask) {
  PhysicsWorld* w = findPhysics(engine);
  return w ? w->impl().overlapSphere(center, radius, mask) : std::vector<Collider*>{};
}
Vector3 Physics::gravity(Engine& engine) {
  PhysicsWorld& w = installPhysics(engine);
  w.impl().readSettings();
  return w.impl().gravity;
}
void Physics::setGravity(Engine& engine, Vector3 g) {
  PhysicsWorld& w = installPhysics(engine);
  w.impl().readSettings();
  w.impl().gravity = g;
  w.impl().world.setGravity(toBt(g));
}
void Physics::ignoreLayerCollision(Engine& engine, int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  auto& impl = installPhysics(engine).impl();
  impl.readSettings();
  uint32_t* m = impl.layerMatrix;
  if (ignore) {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  } else {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  }
  impl.refilterAll();
}
bool Physics::getIgnoreLayerCollision(Engine& engine, int a, int b) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  auto& impl = installPhysics(engine).impl();
  impl.readSettings();
  return !impl.layersMeet(a, b);
}

// ---- the Bullet objects, for engine components ---------------------------------------------

btDiscreteDynamicsWorld& bulletWorld(Engine& engine) { return installPhysics(engine).impl().world; }

btRigidBody* bulletBody(Rigidbody& rb) {
  PhysicsWorld* w = findPhysics(rb.engine());
  BodyEntry* b = w ? w->impl().built(rb) : nullptr;
  return b ? b->body.get() : nullptr;
}

}  // namespace tesslar
