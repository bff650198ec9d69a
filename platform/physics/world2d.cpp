// The 2D world on Box2D.
//
// A collider without a rigid body above it gets a static Box2D body of its own; colliders under a
// rigid body are fixtures of that body (triggers as sensor fixtures). Box2D lacks position
// constraints and contacts between non-dynamic bodies; both are provided here.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/io/project.hpp"
#include "platform/physics/contact_tracker.hpp"
#include "platform/physics/physics2d.hpp"

namespace tesslar {

namespace physics_detail {

namespace {
constexpr float kTouch2D = 0.01f;

// Box2D asserts on non-finite numbers; nothing a file or a behaviour writes may reach it so.
inline float sane(float v, float limit = 1e7f) { return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f; }
inline b2Vec2 toB2(Vector2 v) { return {sane(v.x), sane(v.y)}; }
inline Vector2 fromB2(b2Vec2 v) { return {v.x, v.y}; }

// The angle of an object in the xy plane: where its x axis points.
float planarAngle(const Transform& t) {
  Vector3 r = t.rotation() * Vector3::right();
  return sane(std::atan2(r.y, r.x));
}
}  // namespace

struct Collider2DFields {
  Vector2 offset;
  Vector2 size;
  float radius = 0;
  bool isTrigger = false;
  bool operator==(const Collider2DFields&) const = default;
};

struct Body2DEntry;

struct Collider2DEntry {
  Ref<Collider2D> ref;
  Collider2D* collider = nullptr;
  uint64_t serial = 0;
  const Transform* transform = nullptr;
  uint64_t seenVersion = UINT64_MAX;
  bool removed = false;
  bool needsPlacement = true;
  Collider2DFields fields;
  Vector3 scale;
  Body2DEntry* body = nullptr;
  b2Body* ownBody = nullptr;  // static colliders
  b2Fixture* fixture = nullptr;
  // Pose against the body the fixture was made with.
  Vector2 relPosition;
  float relAngle = 0;
  int layer = 0;
};

struct Body2DEntry {
  Ref<Rigidbody2D> ref;
  Rigidbody2D* rb = nullptr;
  uint64_t serial = 0;
  const Transform* transform = nullptr;
  uint64_t seenVersion = UINT64_MAX;
  bool removed = false;
  b2Body* body = nullptr;
  std::vector<Collider2DEntry*> colliders;
  RigidbodyType2D type = RigidbodyType2D::Dynamic;
  float mass = -1, gravityScale = NAN;
  int32_t constraints = -1;
  bool massDirty = true;
  Vector2 lastVelocity;
  float lastAngular = 0;
  Vector2 stepVelocity;
  b2Vec2 lastPulled{NAN, NAN};
  float lastPulledAngle = NAN;
  b2Vec2 frozenAt;  // the position a frozen axis keeps
};

struct Contact2DPayload {
  std::vector<ContactPoint2D> points;  // normals toward side a
  Vector2 velocityA, velocityB;
  void merge(const Contact2DPayload& o) { points.insert(points.end(), o.points.begin(), o.points.end()); }
};

using Tracker2D = ContactTracker<Collider2D, Contact2DPayload>;

struct World2DImpl : b2ContactFilter {
  Engine& engine;
  b2World world{b2Vec2(0, -9.81f)};
  std::vector<std::unique_ptr<Collider2DEntry>> colliders;
  std::vector<std::unique_ptr<Body2DEntry>> bodies;
  uint64_t nextSerial = 1;
  bool pendingRemovals = false;
  bool settingsRead = false;
  uint32_t layerMatrix[32];
  Tracker2D tracker;
  std::vector<Tracker2D::Touch> touches;

  explicit World2DImpl(Engine& e) : engine(e) {
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), 0xffffffffu);
    world.SetContactFilter(this);
    readSettings();
  }

  ~World2DImpl() override { world.SetContactFilter(nullptr); }

  void readSettings() {
    if (settingsRead) return;
    const Project* project = engine.service<Project>();
    if (!project) return;
    settingsRead = true;
    world.SetGravity(b2Vec2(sane(project->settings.gravity.x, 1e5f), sane(project->settings.gravity.y, 1e5f)));
    for (size_t i = 0; i < 32 && i < project->settings.layerCollisionMatrix.size(); ++i)
      layerMatrix[i] = project->settings.layerCollisionMatrix[i];
    for (auto& c : colliders)
      if (c->fixture) c->fixture->Refilter();
  }

  bool layersMeet(int a, int b) const { return (layerMatrix[a & 31] >> (b & 31)) & 1u; }

  static Collider2DEntry* entryOf(b2Fixture* f) {
    return reinterpret_cast<Collider2DEntry*>(f->GetUserData().pointer);
  }

  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    Collider2DEntry* ea = entryOf(a);
    Collider2DEntry* eb = entryOf(b);
    return ea && eb && layersMeet(ea->layer, eb->layer);
  }

  // ---- entries ---------------------------------------------------------------------------

  template <class E>
  static void insertBySerial(std::vector<std::unique_ptr<E>>& v, std::unique_ptr<E> e) {
    auto it = std::lower_bound(v.begin(), v.end(), e->serial,
                               [](const std::unique_ptr<E>& x, uint64_t s) { return x->serial < s; });
    v.insert(it, std::move(e));
  }

  void addCollider(Collider2D& c) {
    if (c.link_.entry) return;
    auto e = std::make_unique<Collider2DEntry>();
    if (c.link_.serial == 0) c.link_.serial = nextSerial++;
    e->serial = c.link_.serial;
    e->ref = &c;
    e->collider = &c;
    e->transform = &c.transform();
    c.link_.entry = e.get();
    insertBySerial(colliders, std::move(e));
  }

  void addBody(Rigidbody2D& rb) {
    if (rb.link_.entry) return;
    auto e = std::make_unique<Body2DEntry>();
    if (rb.link_.serial == 0) rb.link_.serial = nextSerial++;
    e->serial = rb.link_.serial;
    e->ref = &rb;
    e->rb = &rb;
    e->transform = &rb.transform();
    e->type = rb.bodyType;
    e->lastVelocity = rb.velocity;
    e->lastAngular = rb.angularVelocity;
    rb.link_.entry = e.get();
    Body2DEntry& b = *e;
    insertBySerial(bodies, std::move(e));
    createBody(b);
    std::vector<const Transform*> stack{&rb.transform()};
    while (!stack.empty()) {
      const Transform* t = stack.back();
      stack.pop_back();
      for (auto& comp : t->gameObject().components())
        if (auto* col = dynamic_cast<Collider2D*>(comp.get()); col && col->link_.entry) col->link_.entry->needsPlacement = true;
      for (const Transform* ch : t->children()) stack.push_back(ch);
    }
  }

  static b2BodyType b2Type(RigidbodyType2D t) {
    switch (t) {
      case RigidbodyType2D::Kinematic:
        return b2_kinematicBody;
      case RigidbodyType2D::Static:
        return b2_staticBody;
      case RigidbodyType2D::Dynamic:
        break;
    }
    return b2_dynamicBody;
  }

  void createBody(Body2DEntry& b) {
    b2BodyDef def;
    def.type = b2Type(b.rb->bodyType);
    Vector3 p = b.transform->position();
    def.position = toB2({p.x, p.y});
    def.angle = planarAngle(*b.transform);
    def.userData.pointer = reinterpret_cast<uintptr_t>(&b);
    b.body = world.CreateBody(&def);
    b.type = b.rb->bodyType;
    b.seenVersion = b.transform->version();
    b.lastPulled = def.position;
    b.lastPulledAngle = def.angle;
    b.frozenAt = def.position;
    b.mass = -1;
    b.constraints = -1;
    b.gravityScale = NAN;
    b.massDirty = true;
    applyProperties(b);
    pushVelocity(b, b.rb->velocity, b.rb->angularVelocity);
  }

  void removeCollider(Collider2D& c) {
    Collider2DEntry* e = c.link_.entry;
    if (!e) return;
    c.link_.entry = nullptr;
    unplace(*e);
    e->removed = true;
    e->collider = nullptr;
    pendingRemovals = true;
    tracker.remove(
        e->serial,
        [this](ContactKind kind, bool trigger, Collider2D& self, Collider2D& other, const Contact2DPayload& p,
               bool selfIsA) {
          if (delivering > 0) deferred.push_back({kind, trigger, Ref<Collider2D>(&self), Ref<Collider2D>(&other), selfIsA});
          else deliverSide(kind, trigger, self, other, p, selfIsA);
        },
        [](Collider2D& x) { return x.link_.entry != nullptr; });
  }

  void removeBody(Rigidbody2D& rb) {
    Body2DEntry* e = rb.link_.entry;
    if (!e) return;
    rb.link_.entry = nullptr;
    for (Collider2DEntry* c : e->colliders) {
      c->fixture = nullptr;  // destroyed with the body
      c->body = nullptr;
      c->needsPlacement = true;
    }
    e->colliders.clear();
    world.DestroyBody(e->body);
    e->body = nullptr;
    e->removed = true;
    e->rb = nullptr;
    pendingRemovals = true;
  }

  // ---- placement -------------------------------------------------------------------------

  Rigidbody2D* findBodyFor(const Collider2D& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
      for (auto& comp : t->gameObject().components())
        if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && rb->link_.entry && !rb->link_.entry->removed)
          return rb;
    return nullptr;
  }

  void unplace(Collider2DEntry& e) {
    if (e.body) {
      if (e.fixture) e.body->body->DestroyFixture(e.fixture);
      auto& v = e.body->colliders;
      v.erase(std::remove(v.begin(), v.end(), &e), v.end());
      e.body->massDirty = true;
    }
    if (e.ownBody) world.DestroyBody(e.ownBody);
    e.ownBody = nullptr;
    e.fixture = nullptr;
    e.body = nullptr;
  }

  static Collider2DFields fieldsOf(const Collider2D& c) {
    Collider2DFields f;
    f.offset = c.offset;
    f.isTrigger = c.isTrigger;
    if (auto* b = dynamic_cast<const BoxCollider2D*>(&c)) f.size = b->size;
    if (auto* s = dynamic_cast<const CircleCollider2D*>(&c)) f.radius = s->radius;
    return f;
  }

  // The collider's centre and angle in the world.
  static void worldPose(const Collider2DEntry& e, Vector2& centre, float& angle) {
    Vector3 p = e.transform->transformPoint(Vector3(e.fields.offset.x, e.fields.offset.y, 0));
    centre = {p.x, p.y};
    angle = planarAngle(*e.transform);
  }

  void place(Collider2DEntry& e) {
    unplace(e);
    e.needsPlacement = false;
    Collider2D& c = *e.collider;
    e.fields = fieldsOf(c);
    e.scale = e.transform->lossyScale();
    e.layer = c.gameObject().layer();
    e.seenVersion = e.transform->version();
    Rigidbody2D* rb = findBodyFor(c);
    Vector2 centre;
    float angle = 0;
    worldPose(e, centre, angle);
    b2Body* target = nullptr;
    if (rb) {
      e.body = rb->link_.entry;
      e.body->colliders.push_back(&e);
      e.body->massDirty = true;
      target = e.body->body;
      // Relative to the body's frame.
      b2Vec2 local = target->GetLocalPoint(toB2(centre));
      e.relPosition = fromB2(local);
      e.relAngle = angle - target->GetAngle();
    } else {
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position = toB2(centre);
      def.angle = angle;
      e.ownBody = world.CreateBody(&def);
      target = e.ownBody;
      e.relPosition = {};
      e.relAngle = 0;
    }
    b2FixtureDef fd;
    fd.isSensor = e.fields.isTrigger;
    fd.density = 1;
    fd.friction = 0.4f;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&e);
    Vector2 s{std::fabs(sane(e.scale.x, 1e5f)), std::fabs(sane(e.scale.y, 1e5f))};
    if (c.shape() == Collider2D::Shape::Circle) {
      b2CircleShape circle;
      circle.m_radius = std::max(1e-3f, std::fabs(sane(e.fields.radius, 1e5f)) * std::max(s.x, s.y));
      circle.m_p = toB2(e.relPosition);
      fd.shape = &circle;
      e.fixture = target->CreateFixture(&fd);
    } else {
      b2PolygonShape box;
      float hx = std::max(1e-3f, std::fabs(sane(e.fields.size.x, 1e5f)) * s.x * 0.5f);
      float hy = std::max(1e-3f, std::fabs(sane(e.fields.size.y, 1e5f)) * s.y * 0.5f);
      box.SetAsBox(hx, hy, toB2(e.relPosition), e.relAngle);
      fd.shape = &box;
      e.fixture = target->CreateFixture(&fd);
    }
    target->SetAwake(true);
    if (e.ownBody) wakeTouching(e);
  }

  // Box2D does not wake bodies that a static collider is moved onto; a sleeping body would never
  // hear the new contact.
  void wakeTouching(Collider2DEntry& e) {
    if (!e.fixture) return;
    struct Query : b2QueryCallback {
      bool ReportFixture(b2Fixture* f) override {
        if (f->GetBody()->GetType() != b2_staticBody) f->GetBody()->SetAwake(true);
        return true;
      }
    } q;
    world.QueryAABB(&q, e.fixture->GetAABB(0));
  }

  // ---- bodies ----------------------------------------------------------------------------

  void applyProperties(Body2DEntry& b) {
    Rigidbody2D& rb = *b.rb;
    b2Body& body = *b.body;
    if (rb.bodyType != b.type) {
      b.type = rb.bodyType;
      body.SetType(b2Type(b.type));
      b.massDirty = true;
      for (Collider2DEntry* c : b.colliders)
        if (c->fixture) c->fixture->Refilter();
    }
    if (rb.constraints != b.constraints) {
      b.constraints = rb.constraints;
      body.SetFixedRotation(hasFlag(rb.constraints, RigidbodyConstraints2D::FreezeRotation));
      b.frozenAt = body.GetPosition();
      b.massDirty = true;
    }
    float mass = std::isfinite(rb.mass) ? std::clamp(rb.mass, 1e-7f, 1e9f) : 1.0f;
    if (mass != b.mass || b.massDirty) {
      b.mass = mass;
      b.massDirty = false;
      if (body.GetType() == b2_dynamicBody) {
        body.ResetMassData();
        b2MassData md;
        body.GetMassData(&md);
        if (md.mass > 0) {
          float k = mass / md.mass;
          md.I *= k;
          md.mass = mass;
        } else {
          md.mass = mass;
          md.center = b2Vec2(0, 0);
          md.I = mass * 0.1f;
        }
        body.SetMassData(&md);
      }
    }
    if (rb.gravityScale != b.gravityScale) {
      b.gravityScale = rb.gravityScale;
      body.SetGravityScale(sane(rb.gravityScale, 1e5f));
    }
  }

  Vector2 maskVelocity(const Body2DEntry& b, Vector2 v) const {
    if (b.rb->constraints & 1) v.x = 0;
    if (b.rb->constraints & 2) v.y = 0;
    return v;
  }

  void pushVelocity(Body2DEntry& b, Vector2 v, float w) {
    if (b.body->GetType() == b2_staticBody) {
      v = {};
      w = 0;
    }
    v = maskVelocity(b, {sane(v.x, 1e5f), sane(v.y, 1e5f)});
    w = sane(w, 1e7f);
    if (hasFlag(b.rb->constraints, RigidbodyConstraints2D::FreezeRotation)) w = 0;
    b.body->SetLinearVelocity(toB2(v));
    b.body->SetAngularVelocity(w * kDeg2Rad);
    b.lastVelocity = b.rb->velocity = v;
    b.lastAngular = b.rb->angularVelocity = w;
  }

  void pullVelocity(Body2DEntry& b) {
    b.lastVelocity = b.rb->velocity = fromB2(b.body->GetLinearVelocity());
    b.lastAngular = b.rb->angularVelocity = b.body->GetAngularVelocity() * kRad2Deg;
  }

  // ---- sync ------------------------------------------------------------------------------

  void sync(bool full) {
    if (full) readSettings();
    for (auto& bp : bodies) {
      Body2DEntry& b = *bp;
      if (b.removed) continue;
      if (b.transform->version() != b.seenVersion) teleportBody(b);
      if (full) {
        applyProperties(b);
        if (!(b.rb->velocity == b.lastVelocity) || b.rb->angularVelocity != b.lastAngular) {
          pushVelocity(b, b.rb->velocity, b.rb->angularVelocity);
          b.body->SetAwake(true);
        }
      }
    }
    for (auto& cp : colliders) {
      Collider2DEntry& c = *cp;
      if (c.removed) continue;
      if (!c.needsPlacement && full) {
        if (!(fieldsOf(*c.collider) == c.fields)) c.needsPlacement = true;
        else if (c.collider->gameObject().layer() != c.layer) {
          c.layer = c.collider->gameObject().layer();
          if (c.fixture) c.fixture->Refilter();
        }
      }
      if (!c.needsPlacement && c.transform->version() != c.seenVersion) moved(c);
      if (c.needsPlacement) place(c);
    }
    for (auto& bp : bodies)
      if (!bp->removed && bp->massDirty) applyProperties(*bp);
    if (pendingRemovals) {
      pendingRemovals = false;
      colliders.erase(std::remove_if(colliders.begin(), colliders.end(), [](auto& c) { return c->removed; }),
                      colliders.end());
      bodies.erase(std::remove_if(bodies.begin(), bodies.end(), [](auto& b) { return b->removed; }), bodies.end());
    }
  }

  void teleportBody(Body2DEntry& b) {
    b.seenVersion = b.transform->version();
    Vector3 p = b.transform->position();
    float angle = planarAngle(*b.transform);
    b2Vec2 pos = toB2({p.x, p.y});
    if (std::fabs(pos.x - b.lastPulled.x) < 1e-6f && std::fabs(pos.y - b.lastPulled.y) < 1e-6f &&
        std::fabs(angle - b.lastPulledAngle) < 1e-6f)
      return;
    b.body->SetTransform(pos, angle);
    b.body->SetAwake(true);
    b.lastPulled = pos;
    b.lastPulledAngle = angle;
    b.frozenAt = pos;
  }

  void moved(Collider2DEntry& c) {
    c.seenVersion = c.transform->version();
    Vector3 scale = c.transform->lossyScale();
    if (!(scale == c.scale)) {
      c.needsPlacement = true;
      return;
    }
    Vector2 centre;
    float angle = 0;
    worldPose(c, centre, angle);
    if (c.ownBody) {
      if (findBodyFor(*c.collider)) {
        c.needsPlacement = true;  // moved under a body: it belongs to it now
        return;
      }
      c.ownBody->SetTransform(toB2(centre), angle);
      wakeTouching(c);
      return;
    }
    if (c.body) {
      if (!c.transform->isChildOf(c.body->transform)) {
        c.needsPlacement = true;
        return;
      }
      b2Body* body = c.body->body;
      Vector2 rel = fromB2(body->GetLocalPoint(toB2(centre)));
      float relAngle = angle - body->GetAngle();
      if ((rel - c.relPosition).sqrMagnitude() > 1e-10f || std::fabs(relAngle - c.relAngle) > 1e-5f)
        c.needsPlacement = true;  // a fixture's shape is fixed: make it again
    }
  }

  // ---- the step --------------------------------------------------------------------------

  void step(double dt) {
    sync(true);
    for (auto& b : bodies) {
      if (b->removed) continue;
      b->stepVelocity = b->rb->velocity;
      if (b->rb->constraints & 3) {
        // Frozen axes: no velocity along them, and the position they had.
        b2Vec2 v = b->body->GetLinearVelocity();
        if (b->rb->constraints & 1) v.x = 0;
        if (b->rb->constraints & 2) v.y = 0;
        b->body->SetLinearVelocity(v);
      }
    }
    world.Step(static_cast<float>(dt), 8, 3);
    for (auto& bp : bodies) {
      Body2DEntry& b = *bp;
      if (b.removed || !b.ref || b.body->GetType() == b2_staticBody) continue;
      if (b.rb->constraints & 3) {
        b2Vec2 p = b.body->GetPosition();
        b2Vec2 fixed(b.rb->constraints & 1 ? b.frozenAt.x : p.x, b.rb->constraints & 2 ? b.frozenAt.y : p.y);
        if (fixed.x != p.x || fixed.y != p.y) b.body->SetTransform(fixed, b.body->GetAngle());
        b2Vec2 v = b.body->GetLinearVelocity();
        if (b.rb->constraints & 1) v.x = 0;
        if (b.rb->constraints & 2) v.y = 0;
        b.body->SetLinearVelocity(v);
      }
      b2Vec2 p = b.body->GetPosition();
      float angle = b.body->GetAngle();
      if (p.x != b.lastPulled.x || p.y != b.lastPulled.y || angle != b.lastPulledAngle) {
        Transform& t = b.rb->transform();
        Vector3 old = t.position();
        float turn = (angle - b.lastPulledAngle) * kRad2Deg;
        Quaternion q = std::isfinite(turn) ? Quaternion::angleAxis(turn, Vector3::forward()) * t.rotation() : t.rotation();
        t.setPositionAndRotation({p.x, p.y, old.z}, q);
        b.lastPulled = p;
        b.lastPulledAngle = angle;
        b.seenVersion = t.version();
      }
      pullVelocity(b);
    }
    gatherTouches();
    tracker.update(
        touches,
        [this](ContactKind kind, bool trigger, Collider2D& self, Collider2D& other, const Contact2DPayload& p,
               bool selfIsA) { deliverSide(kind, trigger, self, other, p, selfIsA); },
        [](Collider2D& x) { return x.link_.entry != nullptr; });
    touches.clear();
  }

  Vector2 velocityOf(const Collider2DEntry& e) const { return e.body ? e.body->stepVelocity : Vector2{}; }

  void addTouch(Collider2DEntry* ea, Collider2DEntry* eb, b2Contact* contact) {
    if (!ea || !eb || ea == eb || ea->removed || eb->removed || !ea->collider || !eb->collider) return;
    bool swap = ea->serial > eb->serial;
    Collider2DEntry* a = swap ? eb : ea;
    Collider2DEntry* b = swap ? ea : eb;
    bool trigger = a->fields.isTrigger || b->fields.isTrigger;
    Tracker2D::Touch t{{a->serial, b->serial}, a->collider, b->collider, trigger, {}};
    if (!trigger && contact) {
      b2WorldManifold wm;
      contact->GetWorldManifold(&wm);
      // Box2D's normal points from fixture A to fixture B; ours points toward side a.
      Vector2 normal = fromB2(wm.normal);
      bool aIsFixtureA = entryOf(contact->GetFixtureA()) == a;
      if (aIsFixtureA) normal = -normal;
      for (int i = 0; i < contact->GetManifold()->pointCount; ++i)
        t.payload.points.push_back({fromB2(wm.points[i]), normal, wm.separations[i]});
      t.payload.velocityA = velocityOf(*a);
      t.payload.velocityB = velocityOf(*b);
    }
    touches.push_back(std::move(t));
  }

  void gatherTouches() {
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
      if (!c->IsTouching()) continue;
      if (!c->GetFixtureA()->IsSensor() && !c->GetFixtureB()->IsSensor()) {
        // Box2D keeps speculative points a little apart; only those close enough count.
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        bool close = false;
        for (int i = 0; i < c->GetManifold()->pointCount; ++i) close = close || wm.separations[i] <= kTouch2D;
        if (!close) continue;
      }
      addTouch(entryOf(c->GetFixtureA()), entryOf(c->GetFixtureB()), c);
    }
    // Triggers between kinematic and static (or kinematic) bodies, which Box2D never pairs.
    for (auto& bp : bodies) {
      Body2DEntry& b = *bp;
      if (b.removed || b.body->GetType() != b2_kinematicBody) continue;
      for (Collider2DEntry* mine : b.colliders) {
        if (!mine->fixture) continue;
        struct Query : b2QueryCallback {
          std::vector<b2Fixture*> found;
          bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
          }
        } q;
        world.QueryAABB(&q, mine->fixture->GetAABB(0));
        for (b2Fixture* f : q.found) {
          Collider2DEntry* other = entryOf(f);
          if (!other || f->GetBody() == b.body || f->GetBody()->GetType() == b2_dynamicBody) continue;
          if (!mine->fields.isTrigger && !other->fields.isTrigger) continue;
          // Kinematic against kinematic is found from both sides; keep one.
          if (f->GetBody()->GetType() == b2_kinematicBody && other->serial < mine->serial) continue;
          if (!layersMeet(mine->layer, other->layer)) continue;
          if (b2TestOverlap(mine->fixture->GetShape(), 0, f->GetShape(), 0, b.body->GetTransform(),
                            f->GetBody()->GetTransform()))
            addTouch(mine, other, nullptr);
        }
      }
    }
  }

  // ---- delivery -------------------------------------------------------------------------

  struct DeferredExit {
    ContactKind kind;
    bool trigger;
    Ref<Collider2D> self, other;
    bool selfIsA;
  };
  int delivering = 0;
  std::vector<DeferredExit> deferred;

  void deliverSide(ContactKind kind, bool trigger, Collider2D& self, Collider2D& other, const Contact2DPayload& p,
                   bool selfIsA) {
    ++delivering;
    deliverTo(kind, trigger, self, other, p, selfIsA);
    --delivering;
    if (delivering > 0) return;
    while (!deferred.empty()) {
      DeferredExit d = deferred.front();
      deferred.erase(deferred.begin());
      static const Contact2DPayload kEmpty{};
      if (d.self && d.other && d.self->link_.entry) deliverSide(d.kind, d.trigger, *d.self, *d.other, kEmpty, d.selfIsA);
    }
  }

  void deliverTo(ContactKind kind, bool trigger, Collider2D& self, Collider2D& other, const Contact2DPayload& p,
                 bool selfIsA) {
    Rigidbody2D* selfBody = self.attachedRigidbody();
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (selfBody && &selfBody->gameObject() != targets[0]) targets[1] = &selfBody->gameObject();
    Collision2D collision;
    if (!trigger) {
      Rigidbody2D* otherBody = other.attachedRigidbody();
      collision.gameObject = otherBody ? &otherBody->gameObject() : &other.gameObject();
      collision.rigidbody = otherBody;
      collision.collider = &other;
      collision.otherCollider = &self;
      collision.contacts = p.points;
      if (!selfIsA)
        for (auto& c : collision.contacts) c.normal = -c.normal;
      collision.relativeVelocity = selfIsA ? p.velocityB - p.velocityA : p.velocityA - p.velocityB;
    }
    Ref<Collider2D> otherRef(&other);
    forEachListener(targets, otherRef, [&](Component& c) {
      if (trigger) {
        if (kind == ContactKind::Enter) c.OnTriggerEnter2D(other);
        else if (kind == ContactKind::Stay) c.OnTriggerStay2D(other);
        else c.OnTriggerExit2D(other);
      } else {
        if (kind == ContactKind::Enter) c.OnCollisionEnter2D(collision);
        else if (kind == ContactKind::Stay) c.OnCollisionStay2D(collision);
        else c.OnCollisionExit2D(collision);
      }
    });
  }

  // ---- queries --------------------------------------------------------------------------

  std::vector<Collider2D*> overlapPoint(Vector2 point, LayerMask mask) {
    sync(false);
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
    struct Query : b2QueryCallback {
      std::vector<b2Fixture*> found;
      bool ReportFixture(b2Fixture* f) override {
        found.push_back(f);
        return true;
      }
    } q;
    b2AABB box;
    box.lowerBound = b2Vec2(point.x - 1e-4f, point.y - 1e-4f);
    box.upperBound = b2Vec2(point.x + 1e-4f, point.y + 1e-4f);
    world.QueryAABB(&q, box);
    std::vector<Collider2DEntry*> hits;
    for (b2Fixture* f : q.found) {
      Collider2DEntry* e = entryOf(f);
      if (!e || e->removed || !e->collider) continue;
      if (!((mask >> (e->collider->gameObject().layer() & 31)) & 1u)) continue;
      if (f->TestPoint(toB2(point))) hits.push_back(e);
    }
    std::sort(hits.begin(), hits.end(), [](const Collider2DEntry* x, const Collider2DEntry* y) {
      float zx = x->transform->position().z, zy = y->transform->position().z;
      return zx != zy ? zx < zy : x->serial < y->serial;
    });
    std::vector<Collider2D*> out;
    for (Collider2DEntry* e : hits) out.push_back(e->collider);
    return out;
  }
};

}  // namespace physics_detail

using namespace physics_detail;

// ---- the world as a system ---------------------------------------------------------------

PhysicsWorld2D::PhysicsWorld2D(Engine& engine) : impl_(std::make_unique<World2DImpl>(engine)) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;
void PhysicsWorld2D::prePhysicsStep() { impl_->sync(true); }
void PhysicsWorld2D::physicsStep(double dt) { impl_->step(dt); }
void PhysicsWorld2D::sceneLoaded(Scene&) { impl_->readSettings(); }

PhysicsWorld2D* findPhysics2D(const Engine& engine) { return engine.service<PhysicsWorld2D>(); }

PhysicsWorld2D& installPhysics2D(Engine& engine) {
  if (PhysicsWorld2D* w = findPhysics2D(engine)) return *w;
  auto& w = static_cast<PhysicsWorld2D&>(engine.addSystem(std::make_unique<PhysicsWorld2D>(engine)));
  engine.setService(std::shared_ptr<PhysicsWorld2D>(&w, [](PhysicsWorld2D*) {}));
  return w;
}

// ---- components ----------------------------------------------------------------------------

void Collider2D::OnEnable() { installPhysics2D(engine()).impl().addCollider(*this); }
void Collider2D::OnDisable() {
  if (PhysicsWorld2D* w = findPhysics2D(engine())) w->impl().removeCollider(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  if (link_.entry && !link_.entry->needsPlacement) return link_.entry->body ? link_.entry->body->rb : nullptr;
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto& comp : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

bool Collider2D::overlapPoint(Vector2 point) const {
  if (PhysicsWorld2D* w = findPhysics2D(engine())) w->impl().sync(false);
  const Collider2DEntry* e = link_.entry;
  return e && e->fixture && e->fixture->TestPoint(toB2(point));
}

void Rigidbody2D::OnEnable() { installPhysics2D(engine()).impl().addBody(*this); }
void Rigidbody2D::OnDisable() {
  if (PhysicsWorld2D* w = findPhysics2D(engine())) w->impl().removeBody(*this);
}

namespace {
Body2DEntry* liveBody(Rigidbody2D& rb, Body2DEntry* e) {
  if (!e || e->removed || e->body->GetType() == b2_staticBody) return nullptr;
  if (PhysicsWorld2D* w = findPhysics2D(rb.engine())) w->impl().applyProperties(*e);
  return e;
}
}  // namespace

void Rigidbody2D::setVelocity(Vector2 v) {
  velocity = v;
  if (Body2DEntry* b = liveBody(*this, link_.entry)) {
    findPhysics2D(engine())->impl().pushVelocity(*b, v, angularVelocity);
    b->body->SetAwake(true);
  }
}

void Rigidbody2D::setAngularVelocity(float w) {
  angularVelocity = w;
  if (Body2DEntry* b = liveBody(*this, link_.entry)) {
    findPhysics2D(engine())->impl().pushVelocity(*b, velocity, w);
    b->body->SetAwake(true);
  }
}

void Rigidbody2D::addForce(Vector2 f, ForceMode2D mode) {
  Body2DEntry* b = liveBody(*this, link_.entry);
  if (!b || b->body->GetType() != b2_dynamicBody) return;
  if (mode == ForceMode2D::Force) b->body->ApplyForceToCenter(toB2(f), true);
  else b->body->ApplyLinearImpulseToCenter(toB2(f), true);
  findPhysics2D(engine())->impl().pullVelocity(*b);
}

void Rigidbody2D::addRelativeForce(Vector2 f, ForceMode2D mode) {
  Vector3 w = transform().transformDirection(Vector3(f.x, f.y, 0));
  addForce({w.x, w.y}, mode);
}

void Rigidbody2D::addForceAtPosition(Vector2 f, Vector2 p, ForceMode2D mode) {
  Body2DEntry* b = liveBody(*this, link_.entry);
  if (!b || b->body->GetType() != b2_dynamicBody) return;
  if (mode == ForceMode2D::Force) b->body->ApplyForce(toB2(f), toB2(p), true);
  else b->body->ApplyLinearImpulse(toB2(f), toB2(p), true);
  findPhysics2D(engine())->impl().pullVelocity(*b);
}

void Rigidbody2D::addTorque(float t, ForceMode2D mode) {
  Body2DEntry* b = liveBody(*this, link_.entry);
  if (!b || b->body->GetType() != b2_dynamicBody) return;
  if (mode == ForceMode2D::Force) b->body->ApplyTorque(sane(t), true);
  else b->body->ApplyAngularImpulse(sane(t), true);
  findPhysics2D(engine())->impl().pullVelocity(*b);
}

void Rigidbody2D::wakeUp() {
  if (link_.entry && !link_.entry->removed) link_.entry->body->SetAwake(true);
}

void Rigidbody2D::sleep() {
  if (link_.entry && !link_.entry->removed) link_.entry->body->SetAwake(false);
}

bool Rigidbody2D::isSleeping() const {
  return link_.entry && !link_.entry->removed && !link_.entry->body->IsAwake();
}

Transform* Collision2D::transform() const {
  GameObject* o = gameObject.get();
  return o ? &o->transform() : nullptr;
}

// ---- queries --------------------------------------------------------------------------------

Collider2D* Physics2D::overlapPoint(Engine& engine, Vector2 point, LayerMask mask) {
  PhysicsWorld2D* w = findPhysics2D(engine);
  if (!w) return nullptr;
  auto all = w->impl().overlapPoint(point, mask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::overlapPointAll(Engine& engine, Vector2 point, LayerMask mask) {
  PhysicsWorld2D* w = findPhysics2D(engine);
  return w ? w->impl().overlapPoint(point, mask) : std::vector<Collider2D*>{};
}

Vector2 Physics2D::gravity(Engine& engine) {
  auto& impl = installPhysics2D(engine).impl();
  impl.readSettings();
  return fromB2(impl.world.GetGravity());
}

void Physics2D::setGravity(Engine& engine, Vector2 g) {
  auto& impl = installPhysics2D(engine).impl();
  impl.readSettings();
  impl.world.SetGravity(b2Vec2(sane(g.x, 1e5f), sane(g.y, 1e5f)));
}

}  // namespace tesslar
