// The 2D world's bodies and colliders: their entries, where each collider is placed, the sync of
// designer values and transforms into Box2D, and the pull of the step's results.
#include "platform/physics/world2d_impl.hpp"

namespace tesslar {

using namespace physics_detail;

// ---- entries ---------------------------------------------------------------------------

void World2DImpl::addCollider(Collider2D& c) {
  // A collider that already has an entry is left as it is, so a second call cannot enter it twice.
  if (c.link_.entry) return;
  enterCollider(c, c.link_);
}

void World2DImpl::addBody(Rigidbody2D& rb) {
  if (rb.link_.entry) return;
  Body2DEntry& b = enterBody(rb, rb.link_);
  b.type = rb.bodyType;
  // The body is created at once, not at the next sync, so forces applied right after enabling have
  // something to act on.
  createBody(b);
  // Colliders on its object and below may now belong to it.
  forEachBelow<Collider2D>(rb.transform(), [](Collider2D& col) {
    // Only a mark: the actual move onto this body waits for a later placement.
    if (col.link_.entry) col.link_.entry->needsPlacement = true;
  });
}

// Dynamic leaves the switch and shares the final return, so a value outside the enumeration also
// becomes dynamic.
b2BodyType World2DImpl::b2Type(RigidbodyType2D t) {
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

void World2DImpl::createBody(Body2DEntry& b) {
  b2BodyDef def;
  def.type = b2Type(b.rb->bodyType);
  Vector3 p = b.transform->position();
  def.position = toB2({p.x, p.y});
  def.angle = planarAngle(*b.transform);
  // Lets code that is handed a Box2D body find its entry again. The entry's address must therefore
  // not change while the body lives.
  def.userData.pointer = reinterpret_cast<uintptr_t>(&b);
  b.body = world.CreateBody(&def);
  b.type = b.rb->bodyType;
  // The body already stands where the transform is, so this version counts as seen and the first
  // sync does not teleport it.
  b.seenVersion = b.transform->version();
  b.lastPulled = def.position;
  b.lastPulledAngle = def.angle;
  b.frozenAt = def.position;
  // Starting values that force applyProperties() to write everything: a real mass is clamped to at
  // least 1e-7 and so differs from -1, and NAN differs from every number, itself included.
  b.mass = -1;
  b.constraints = -1;
  b.gravityScale = NAN;
  b.massDirty = true;
  applyProperties(b);
  // Comes after the properties, so velocities set before the body existed take effect.
  pushVelocity(b, b.rb->velocity, b.rb->angularVelocity);
}

void World2DImpl::removeCollider(Collider2D& c) {
  // Null means the collider had no entry, so a repeated removal does nothing.
  Collider2DEntry* e = unlink(c.link_);
  if (!e) return;
  unplace(*e);
  e->collider = nullptr;
  contacts.leave(e->serial);
}

void World2DImpl::removeBody(Rigidbody2D& rb) {
  Body2DEntry* e = unlink(rb.link_);
  if (!e) return;
  // DestroyBody() below frees the fixtures too. The colliders must forget them first, or a later
  // unplace() would destroy them again. Marked for placement, they then join a body higher up or
  // become static.
  for (Collider2DEntry* c : e->colliders) {
    c->fixture = nullptr;  // destroyed with the body
    c->body = nullptr;
    c->needsPlacement = true;
  }
  e->colliders.clear();
  world.DestroyBody(e->body);
  e->body = nullptr;
  e->rb = nullptr;
}

// ---- placement -------------------------------------------------------------------------

Rigidbody2D* World2DImpl::findBodyFor(const Collider2D& c) const {
  // Bodies without a live entry are passed over, so a disabled rigid body does not hide an enabled
  // one above it.
  return nearestAbove<Rigidbody2D>(
      c.transform(), [](Rigidbody2D& rb) { return rb.link_.entry && !rb.link_.entry->removed; });
}

// Undoes either kind of placement, on a rigid body or on a static body of its own, and clears the
// pointers, so calling it again is harmless. A rigid body loses the fixture's share of its mass
// distribution and is marked for a new calculation.
void World2DImpl::unplace(Collider2DEntry& e) {
  if (e.body) {
    if (e.fixture) e.body->body->DestroyFixture(e.fixture);
    auto& v = e.body->colliders;
    v.erase(std::remove(v.begin(), v.end(), &e), v.end());
    e.body->massDirty = true;
  }
  // Destroying the private body takes its fixture along, so that needs no call of its own.
  if (e.ownBody) world.DestroyBody(e.ownBody);
  e.ownBody = nullptr;
  e.fixture = nullptr;
  e.body = nullptr;
}

Collider2DFields World2DImpl::fieldsOf(const Collider2D& c) {
  Collider2DFields f;
  f.offset = c.offset;
  f.isTrigger = c.isTrigger;
  if (auto* b = dynamic_cast<const BoxCollider2D*>(&c)) f.size = b->size;
  if (auto* s = dynamic_cast<const CircleCollider2D*>(&c)) f.radius = s->radius;
  return f;
}

// The offset goes through the whole transform, scale included: offset (1, 0) on an unrotated
// object at (3, 0) with scale 2 gives centre (5, 0).
void World2DImpl::worldPose(const Collider2DEntry& e, Vector2& centre, float& angle) {
  Vector3 p = e.transform->transformPoint(Vector3(e.fields.offset.x, e.fields.offset.y, 0));
  centre = {p.x, p.y};
  angle = planarAngle(*e.transform);
}

// Builds the collider's fixture afresh, since a Box2D shape is not resized here but replaced. The
// fields, scale, layer and version stored first record what the fixture was built from, and
// moved() compares against them.
void World2DImpl::place(Collider2DEntry& e) {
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
    // With no rigid body above, the collider gets a private static body placed at its centre, and
    // the fixture sits at that body's origin.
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
  // Not the final mass: it only gives ResetMassData() a shape-based centre and inertia, which
  // applyProperties() scales to the designer's mass.
  fd.density = 1;
  fd.friction = 0.4f;
  fd.userData.pointer = reinterpret_cast<uintptr_t>(&e);
  // Mirrored objects have negative scale; the absolute value keeps the extents positive.
  Vector2 s{std::fabs(sane(e.scale.x, 1e5f)), std::fabs(sane(e.scale.y, 1e5f))};
  if (c.shape() == Collider2D::Shape::Circle) {
    b2CircleShape circle;
    // A circle cannot stretch, so the larger axis wins: radius 0.5 at scale (2, 3) gives 1.5. The
    // floor keeps a zero radius from making a degenerate shape.
    circle.m_radius = std::max(1e-3f, std::fabs(sane(e.fields.radius, 1e5f)) * std::max(s.x, s.y));
    circle.m_p = toB2(e.relPosition);
    fd.shape = &circle;
    // Box2D copies the shape and the definition, so both may live on the stack.
    e.fixture = target->CreateFixture(&fd);
  } else {
    b2PolygonShape box;
    // Box2D wants half extents: size 1 at scale 2 gives 1.
    float hx = std::max(1e-3f, std::fabs(sane(e.fields.size.x, 1e5f)) * s.x * 0.5f);
    float hy = std::max(1e-3f, std::fabs(sane(e.fields.size.y, 1e5f)) * s.y * 0.5f);
    box.SetAsBox(hx, hy, toB2(e.relPosition), e.relAngle);
    fd.shape = &box;
    e.fixture = target->CreateFixture(&fd);
  }
  // Wakes a rigid body whose shape has changed. On a static body this has no effect, hence the
  // separate call below for its neighbours.
  target->SetAwake(true);
  if (e.ownBody) wakeTouching(e);
}

// Box2D does not wake bodies that a static collider is moved onto; a sleeping body would never
// hear the new contact.
void World2DImpl::wakeTouching(Collider2DEntry& e) {
  if (!e.fixture) return;
  struct Query : b2QueryCallback {
    bool ReportFixture(b2Fixture* f) override {
      if (f->GetBody()->GetType() != b2_staticBody) f->GetBody()->SetAwake(true);
      return true;
    }
  } q;
  // The query compares bounding boxes only, so bodies merely close by may wake as well; they soon
  // fall asleep again.
  world.QueryAABB(&q, e.fixture->GetAABB(0));
}

// ---- bodies ----------------------------------------------------------------------------

void World2DImpl::applyProperties(Body2DEntry& b) {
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
    // Frozen axes are held where the body stands when its constraints change.
    b.frozenAt = body.GetPosition();
    b.massDirty = true;
  }
  // A non-finite mass counts as 1, and the clamp keeps the divisions finite.
  float mass = std::isfinite(rb.mass) ? std::clamp(rb.mass, 1e-7f, 1e9f) : 1.0f;
  if (mass != b.mass || b.massDirty) {
    b.mass = mass;
    b.massDirty = false;
    if (body.GetType() == b2_dynamicBody) {
      body.ResetMassData();
      b2MassData md;
      body.GetMassData(&md);
      if (md.mass > 0) {
        // Scales inertia along with mass and keeps the centre. A single 2 by 1 box at density 1
        // has mass 2; for a mass of 6, k is 3 and the inertia triples.
        float k = mass / md.mass;
        md.I *= k;
        md.mass = mass;
      } else {
        // Without colliders there is no shape to derive inertia from, so a small one is made up,
        // 0.1 for mass 1, and the body can still be turned.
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

// Bits 1 and 2 are the x and y freezes: with mask 1, (3, 4) becomes (0, 4).
Vector2 World2DImpl::maskVelocity(const Body2DEntry& b, Vector2 v) const {
  if (b.rb->constraints & 1) v.x = 0;
  if (b.rb->constraints & 2) v.y = 0;
  return v;
}

// Cleans the requested velocity, writes it to Box2D and stores the cleaned value in the component
// as well. A behaviour that asks for motion along a frozen axis therefore reads back 0, and the
// matching last values keep sync() from pushing it again.
void World2DImpl::pushVelocity(Body2DEntry& b, Vector2 v, float w) {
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

void World2DImpl::pullVelocity(Body2DEntry& b) {
  // Component and last value are set together, so a later difference can only come from a write to
  // the component.
  b.lastVelocity = b.rb->velocity = fromB2(b.body->GetLinearVelocity());
  b.lastAngular = b.rb->angularVelocity = b.body->GetAngularVelocity() * kRad2Deg;
}

// ---- sync ------------------------------------------------------------------------------

void World2DImpl::sync(bool full) {
  // A full sync also reads settings and designer values; a partial one handles moved transforms
  // and colliders. Bodies go before colliders because a collider's placement is measured in its
  // body's frame.
  if (full) readSettings();
  for (auto& bp : bodies) {
    Body2DEntry& b = *bp;
    if (b.removed) continue;
    if (b.transform->version() != b.seenVersion) teleportBody(b);
    if (full) {
      applyProperties(b);
      // A behaviour may write the velocity fields directly. The comparison with the last values
      // finds such writes and wakes the body.
      if (!(b.rb->velocity == b.lastVelocity) || b.rb->angularVelocity != b.lastAngular) {
        pushVelocity(b, b.rb->velocity, b.rb->angularVelocity);
        b.body->SetAwake(true);
      }
    }
  }
  for (auto& cp : colliders) {
    Collider2DEntry& c = *cp;
    if (c.removed) continue;
    syncCollider(c, full);
  }
  // Placing colliders may have marked masses dirty after the first loop had passed their bodies.
  for (auto& bp : bodies)
    if (!bp->removed && bp->massDirty) applyProperties(*bp);
  // Entries are dropped last, when no loop is walking the lists any more.
  if (pendingRemovals) {
    pendingRemovals = false;
    dropRemoved();
  }
}

void World2DImpl::teleportBody(Body2DEntry& b) {
  b.seenVersion = b.transform->version();
  Vector3 p = b.transform->position();
  float angle = planarAngle(*b.transform);
  b2Vec2 pos = toB2({p.x, p.y});
  // The version can change while the planar pose does not, for example when only z is edited. Such
  // a change must neither wake the body nor overwrite its pose.
  if (std::fabs(pos.x - b.lastPulled.x) < 1e-6f && std::fabs(pos.y - b.lastPulled.y) < 1e-6f &&
      std::fabs(angle - b.lastPulledAngle) < 1e-6f)
    return;
  b.body->SetTransform(pos, angle);
  b.body->SetAwake(true);
  b.lastPulled = pos;
  b.lastPulledAngle = angle;
  // Without this, pullBodies() would drag a body with frozen axes back to its old place.
  b.frozenAt = pos;
}

void World2DImpl::moved(Collider2DEntry& c) {
  c.seenVersion = c.transform->version();
  Vector3 scale = c.transform->lossyScale();
  // Scale is built into the shape, so a change needs a new fixture.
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
    // The object was moved out from under its body, so its owner has to be found again.
    if (!c.transform->isChildOf(c.body->transform)) {
      c.needsPlacement = true;
      return;
    }
    b2Body* body = c.body->body;
    // A collider carried along by its body keeps the same relative pose and needs nothing. Only a
    // shift of more than 1e-5 units, compared as a square, or a turn of more than 1e-5 radians
    // rebuilds it.
    Vector2 rel = fromB2(body->GetLocalPoint(toB2(centre)));
    float relAngle = angle - body->GetAngle();
    if ((rel - c.relPosition).sqrMagnitude() > 1e-10f || std::fabs(relAngle - c.relAngle) > 1e-5f)
      c.needsPlacement = true;  // a fixture's shape is fixed: make it again
  }
}

// ---- the step --------------------------------------------------------------------------

void World2DImpl::prepareBodies() {
  for (auto& b : bodies) {
    if (b->removed) continue;
    // Kept because the solver overwrites the velocity, while a contact reports the relative
    // velocity from before the step.
    b->stepVelocity = b->rb->velocity;
    // Mask 3 covers both position bits, 1 and 2.
    if (b->rb->constraints & 3) {
      // Frozen axes: no velocity along them, and the position they had.
      b2Vec2 v = b->body->GetLinearVelocity();
      if (b->rb->constraints & 1) v.x = 0;
      if (b->rb->constraints & 2) v.y = 0;
      b->body->SetLinearVelocity(v);
    }
  }
}

void World2DImpl::pullBodies() {
  for (auto& bp : bodies) {
    Body2DEntry& b = *bp;
    if (b.removed || !b.ref || b.body->GetType() == b2_staticBody) continue;
    if (b.rb->constraints & 3) {
      b2Vec2 p = b.body->GetPosition();
      // The solver can still shift a body along a frozen axis, for instance to resolve an overlap,
      // so the frozen coordinates are put back and the others kept.
      b2Vec2 fixed(b.rb->constraints & 1 ? b.frozenAt.x : p.x, b.rb->constraints & 2 ? b.frozenAt.y : p.y);
      if (fixed.x != p.x || fixed.y != p.y) b.body->SetTransform(fixed, b.body->GetAngle());
      b2Vec2 v = b.body->GetLinearVelocity();
      if (b.rb->constraints & 1) v.x = 0;
      if (b.rb->constraints & 2) v.y = 0;
      b.body->SetLinearVelocity(v);
    }
    b2Vec2 p = b.body->GetPosition();
    float angle = b.body->GetAngle();
    // The exact comparison leaves the transform of a resting body untouched, and with it its
    // version.
    if (p.x != b.lastPulled.x || p.y != b.lastPulled.y || angle != b.lastPulledAngle) {
      Transform& t = b.rb->transform();
      Vector3 old = t.position();
      // Only the change in angle is applied, as a turn about z, so a tilt the object has about x
      // or y survives: from 0.1 to 0.3 radians is about 11.5 degrees. The old z is kept as well.
      float turn = (angle - b.lastPulledAngle) * kRad2Deg;
      Quaternion q =
          std::isfinite(turn) ? Quaternion::angleAxis(turn, Vector3::forward()) * t.rotation() : t.rotation();
      t.setPositionAndRotation({p.x, p.y, old.z}, q);
      b.lastPulled = p;
      b.lastPulledAngle = angle;
      // The write above changed the version; recording it keeps the next sync from taking the
      // step's own result for a teleport.
      b.seenVersion = t.version();
    }
    pullVelocity(b);
  }
}

// ---- components ----------------------------------------------------------------------------

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // A current placement gives the answer directly. While one is pending the stored body may be out
  // of date, so the hierarchy is searched instead.
  if (link_.entry && !link_.entry->needsPlacement) return link_.entry->body ? link_.entry->body->rb : nullptr;
  return nearestAbove<Rigidbody2D>(transform(), [](Rigidbody2D& rb) { return rb.isActiveAndEnabled(); });
}

namespace {

Body2DEntry* liveBody(Rigidbody2D& rb, Body2DEntry* e) {
  if (!e || e->removed || e->body->GetType() == b2_staticBody) return nullptr;
  // Pending designer values are applied first, so a mass set just before addForce() already
  // counts.
  if (PhysicsWorld2D* w = findPhysics2D(rb.engine())) w->impl().applyProperties(*e);
  return e;
}

// Velocities a behaviour set reach a body that moves at once.
void pushWritten(Rigidbody2D& rb, Body2DEntry* e, Vector2 v, float w) {
  if (Body2DEntry* b = liveBody(rb, e)) {
    findPhysics2D(rb.engine())->impl().pushVelocity(*b, v, w);
    b->body->SetAwake(true);
  }
}

// A push on a dynamic body, as a force for the next step or an impulse now; then its velocity is
// read back. Other bodies ignore it.
template <class Force, class Impulse>
void push(Rigidbody2D& rb, Body2DEntry* e, ForceMode2D mode, Force&& force, Impulse&& impulse) {
  Body2DEntry* b = liveBody(rb, e);
  if (!b || b->body->GetType() != b2_dynamicBody) return;
  if (mode == ForceMode2D::Force)
    force(*b->body);
  else
    impulse(*b->body);
  // An impulse changes the velocity at once, and the component shows it without waiting for the
  // step.
  findPhysics2D(rb.engine())->impl().pullVelocity(*b);
}

}  // namespace

void Rigidbody2D::setVelocity(Vector2 v) {
  // The field is set even when there is no body yet; createBody() then starts from it.
  velocity = v;
  pushWritten(*this, link_.entry, v, angularVelocity);
}

void Rigidbody2D::setAngularVelocity(float w) {
  angularVelocity = w;
  pushWritten(*this, link_.entry, velocity, w);
}

void Rigidbody2D::addForce(Vector2 f, ForceMode2D mode) {
  push(
      *this, link_.entry, mode, [&](b2Body& b) { b.ApplyForceToCenter(toB2(f), true); },
      [&](b2Body& b) { b.ApplyLinearImpulseToCenter(toB2(f), true); });
}

void Rigidbody2D::addRelativeForce(Vector2 f, ForceMode2D mode) {
  // The force is given in the object's own axes: (1, 0) on an object turned 90 degrees about z
  // pushes along world y.
  Vector3 w = transform().transformDirection(Vector3(f.x, f.y, 0));
  addForce({w.x, w.y}, mode);
}

void Rigidbody2D::addForceAtPosition(Vector2 f, Vector2 p, ForceMode2D mode) {
  // A point away from the centre of mass also turns the body.
  push(
      *this, link_.entry, mode, [&](b2Body& b) { b.ApplyForce(toB2(f), toB2(p), true); },
      [&](b2Body& b) { b.ApplyLinearImpulse(toB2(f), toB2(p), true); });
}

void Rigidbody2D::addTorque(float t, ForceMode2D mode) {
  push(
      *this, link_.entry, mode, [&](b2Body& b) { b.ApplyTorque(sane(t), true); },
      [&](b2Body& b) { b.ApplyAngularImpulse(sane(t), true); });
}

void Rigidbody2D::wakeUp() {
  if (link_.entry && !link_.entry->removed) link_.entry->body->SetAwake(true);
}

void Rigidbody2D::sleep() {
  // Box2D clears the velocity and pending forces of a body put to sleep.
  if (link_.entry && !link_.entry->removed) link_.entry->body->SetAwake(false);
}

bool Rigidbody2D::isSleeping() const {
  // A body that is not in the world counts as not sleeping.
  return link_.entry && !link_.entry->removed && !link_.entry->body->IsAwake();
}

}  // namespace tesslar
