// The 3D world's bodies and colliders: their entries, where each collider is placed, the sync of
// designer values and transforms into Bullet, and the pull of the step's results.
#include "platform/physics/world3d_impl.hpp"

namespace tesslar {

using namespace physics_detail;

// ---- entries ---------------------------------------------------------------------------

WorldImpl::Node& WorldImpl::watchNode(Transform& t) {
  // One node serves the colliders and bodies that share a transform. The map gives an empty slot
  // for a new transform, and only then is a node made and set as watcher.
  auto& n = nodes[&t];
  if (!n) {
    n = std::make_unique<Node>();
    n->world = this;
    n->transform = &t;
    t.setWatcher(n.get());
  }
  return *n;
}

// The entry no longer watches its transform; the last one to leave lets the transform go.
void WorldImpl::unwatch(const Transform& t, ColliderEntry* c) {
  // A null c means that a body leaves, which is only counted; a collider must be in the node's
  // list, as its position there is erased.
  auto it = nodes.find(&t);
  if (it == nodes.end()) return;
  Node& n = *it->second;
  if (c)
    n.colliders.erase(std::find(n.colliders.begin(), n.colliders.end(), c));
  else
    --n.bodies;
  if (!n.colliders.empty() || n.bodies > 0) return;
  n.transform->setWatcher(nullptr);
  // A queued node is still pointed to by movedNodes, so it moves to retiredNodes and lives until
  // the next sync has emptied that list. Its collider list is empty by then and adds nothing.
  if (n.queued) retiredNodes.push_back(std::move(it->second));
  nodes.erase(it);
}

void WorldImpl::addCollider(Collider& c) {
  if (c.link_.entry) return;
  ColliderEntry& e = enterCollider(c, c.link_);
  watchNode(c.transform()).colliders.push_back(&e);
  // Only the entry is made here. The Bullet object or the place in a body waits for the sync, by
  // when a body enabled after this collider can be found too.
  toPlace.push_back(&e);
  pendingWork = true;
}

void WorldImpl::addBody(Rigidbody& rb) {
  if (rb.link_.entry) return;
  enterBody(rb, rb.link_);
  ++watchNode(rb.transform()).bodies;
  pendingWork = true;
  // Colliders on its object and below may now belong to it.
  forEachBelow<Collider>(rb.transform(), [this](Collider& col) {
    // This only asks for placement; place() does the search upward itself. A collider that is not
    // enabled has no entry yet and searches when it gets one.
    if (col.link_.entry) needsPlacing(*col.link_.entry);
  });
}

void WorldImpl::removeCollider(Collider& c) {
  ColliderEntry* e = unlink(c.link_);
  if (!e) return;
  unwatch(*e->transform, e);
  // If the collider was a solid part of a body, this marks the body dirty, so that its compound is
  // rebuilt without the shape.
  unplace(*e);
  e->collider = nullptr;
  pendingWork = true;
  contacts.leave(e->serial);
}

void WorldImpl::removeBody(Rigidbody& rb) {
  BodyEntry* e = unlink(rb.link_);
  if (!e) return;
  unwatch(*e->transform, nullptr);
  if (e->inWorld) world.removeRigidBody(e->body.get());
  e->inWorld = false;
  e->rb = nullptr;
  for (ColliderEntry* c : e->solids)
    if (c) {
      // The link back is cut here because the body's list is cleared below and this entry is about
      // to go. With childIndex at -1, moved() does not look for the collider in a compound.
      needsPlacing(*c);
      c->body = nullptr;
      c->childIndex = -1;
    }
  // Triggers keep their body pointer until they are placed again, when unplace() takes them out of
  // this entry's list. The entry must still exist then, which holds because sync() handles
  // colliders before compact().
  for (ColliderEntry* c : e->triggers) needsPlacing(*c);
  e->solids.clear();
  pendingWork = true;
}

// ---- placement -------------------------------------------------------------------------

Rigidbody* WorldImpl::findBodyFor(const Collider& c) const {
  if (bodies.empty()) return nullptr;  // a world of static colliders: no search up the tree
  return nearestAbove<Rigidbody>(c.transform(),
                                 [](Rigidbody& rb) { return rb.link_.entry && !rb.link_.entry->removed; });
}

void WorldImpl::forget(btCollisionObject* o) {
  // The list holds plain pointers that step() reads after the simulation, so an object has to
  // leave it before it is destroyed. An object that is not listed changes nothing.
  wakeForOneStep.erase(std::remove(wakeForOneStep.begin(), wakeForOneStep.end(), o), wakeForOneStep.end());
}

void WorldImpl::unplace(ColliderEntry& e) {
  if (e.object) {
    // Out of the world first, then out of the wake list, and destroyed last: both still refer to
    // the object until then.
    world.removeCollisionObject(e.object.get());
    forget(e.object.get());
    e.object.reset();
  }
  if (e.body) {
    auto& s = e.body->solids;
    if (std::find(s.begin(), s.end(), &e) != s.end()) {
      s.erase(std::find(s.begin(), s.end(), &e));
      // Only solids are part of the body's compound. A trigger has an object of its own, so taking
      // one out below needs no rebuild.
      e.body->dirty = true;
    }
    auto& t = e.body->triggers;
    if (std::find(t.begin(), t.end(), &e) != t.end()) t.erase(std::find(t.begin(), t.end(), &e));
  }
  e.body = nullptr;
  e.childIndex = -1;
}

ColliderFields WorldImpl::fieldsOf(const Collider& c) {
  ColliderFields f;
  f.center = c.center;
  f.isTrigger = c.isTrigger;
  // The casts rely on shape() naming the concrete class. Fields that a shape does not use keep
  // their defaults, so they make no difference when two sets of fields are compared.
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

ShapeForm WorldImpl::formOf(Collider::Shape kind, const ColliderFields& raw, Vector3 scale) {
  ShapeForm s;
  s.kind = kind;
  scale = sane(scale, 1e5f);
  Vector3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  // A floor for each extent, so that a collider flattened by a zero scale or size still has a
  // shape with some thickness.
  constexpr float kMin = 1e-4f;
  ColliderFields f = raw;
  f.size = sane(f.size, 1e5f);
  f.radius = sane(f.radius, 1e5f);
  f.height = sane(f.height, 1e5f);
  switch (kind) {
    case Collider::Shape::Box:
      // Bullet takes half extents and size is the full edge, hence the half. A mirrored scale
      // counts by its magnitude: size 2 at scale -3 gives 3.
      s.dims = {std::max(kMin, std::fabs(f.size.x) * a.x * 0.5f),
                std::max(kMin, std::fabs(f.size.y) * a.y * 0.5f),
                std::max(kMin, std::fabs(f.size.z) * a.z * 0.5f)};
      break;
    case Collider::Shape::Sphere:
      // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 2, 3) gives
      // 1.5.
      s.dims = {std::max(kMin, std::fabs(f.radius) * std::max({a.x, a.y, a.z})), 0, 0};
      break;
    case Collider::Shape::Capsule: {
      int axis = std::clamp(f.direction, 0, 2);
      float along = a[axis];
      float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
      float r = std::max(kMin, std::fabs(f.radius) * across);
      // The height includes both caps, but Bullet wants the part between them. Radius 0.5, height
      // 2, direction 1 at scale (1, 2, 3): along is 2, across 3, so r is 1.5 and h is 4 - 3 = 1. A
      // height below the diameter gives 0, which is a sphere.
      float h = std::max(0.0f, std::fabs(f.height) * along - 2 * r);
      s.dims = {r, h, static_cast<float>(axis)};
      break;
    }
    case Collider::Shape::None:
      break;
  }
  return s;
}

std::unique_ptr<btCollisionShape> WorldImpl::makeShape(const ShapeForm& s) {
  switch (s.kind) {
    case Collider::Shape::Box: {
      auto box = std::make_unique<btBoxShape>(toBt(s.dims));
      float smallest = std::min({s.dims.x, s.dims.y, s.dims.z});
      // The margin lies inside the half extents, so it has to stay below the smallest one. A plate
      // with a half thickness of 0.01 gets 0.005 rather than 0.04.
      box->setMargin(std::min(0.04f, smallest * 0.5f));
      return box;
    }
    case Collider::Shape::Sphere:
      return std::make_unique<btSphereShape>(s.dims.x);
    case Collider::Shape::Capsule:
      // dims.z holds the axis as a whole number 0, 1 or 2, so exact comparison works; 1 falls
      // through to Bullet's plain capsule, which stands along y.
      if (s.dims.z == 0) return std::make_unique<btCapsuleShapeX>(s.dims.x, s.dims.y);
      if (s.dims.z == 2) return std::make_unique<btCapsuleShapeZ>(s.dims.x, s.dims.y);
      return std::make_unique<btCapsuleShape>(s.dims.x, s.dims.y);
    case Collider::Shape::None:
      break;
  }
  // A collider without a form still gets a shape object, so its entry can be placed and asked for
  // its box like the others.
  return std::make_unique<btEmptyShape>();
}

void WorldImpl::place(ColliderEntry& e) {
  // This has to come first, as it uses the old body pointer and object that the lines below
  // replace.
  unplace(e);
  e.needsPlacement = false;
  Collider& c = *e.collider;
  e.fields = fieldsOf(c);
  e.trigger = e.fields.isTrigger;
  e.scale = e.transform->lossyScale();
  e.form = formOf(c.shape(), e.fields, e.scale);
  e.shape = makeShape(e.form);
  e.layer = c.gameObject().layer();
  Rigidbody* rb = findBodyFor(c);
  BodyEntry* body = rb ? rb->link_.entry : nullptr;
  // A solid under a body gets no object of its own. It joins the body's list, and rebuildBody()
  // makes it a child shape later in the same sync, since bodies come after colliders there.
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
  // NaN equals nothing, so poseObject() cannot take its shortcut for an unchanged rotation and
  // sets the full pose of the new object.
  e.posedRotation = Quaternion{NAN, 0, 0, 0};
  poseObject(e);
  e.seenVersion = e.transform->version();
  world.addStatic(o);
  // A new Bullet object starts out active, and wakeOneStep() passes over active objects. Without
  // the sleep first, it would not be listed and would stay awake after the step.
  o.setActivationState(ISLAND_SLEEPING);
  wakeOneStep(o);
}

// Objects that Bullet does not move (static colliders, triggers, kinematic bodies) sleep, and
// wake for the one step after they were moved: two objects that both stand still need no new
// look, and the pair keeps the contact it had.
void WorldImpl::poseObject(ColliderEntry& e) {
  const Transform& t = *e.transform;
  const Quaternion q = t.rotation();
  const Vector3 p = t.transformPoint(e.fields.center);
  // Most moves keep the rotation, and then the basis already in the object is still right and only
  // the origin has to be written.
  if (q == e.posedRotation) {
    e.object->getWorldTransform().setOrigin(toBt(sane(p)));  // as makePose would give it
    return;
  }
  e.object->setWorldTransform(makePose(p, q));
  e.posedRotation = q;
}

void WorldImpl::wakeOneStep(btCollisionObject& o) {
  // An object that is already active is left alone. It is either listed already or awake for its
  // own reasons, and step() must not put the latter to sleep.
  if (o.getActivationState() != ACTIVE_TAG) {
    o.forceActivationState(ACTIVE_TAG);
    wakeForOneStep.push_back(&o);
  }
}

void WorldImpl::reAdd(btCollisionObject& o) {
  // Removing the object drops its pairs, so that they are found again and put to the overlap
  // filter under the present layers. The group and mask given here are the same for each object;
  // the filter callback decides.
  world.removeCollisionObject(&o);
  world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  wakeOneStep(o);
  world.updateSingleAabb(&o);
}

void WorldImpl::refilterAll() {
  for (auto& c : colliders)
    if (c->object) reAdd(*c->object);
  // Bodies need no reAdd() here: rebuildBody() takes them out of the world and adds them again at
  // the next sync, with the same effect on their pairs.
  for (auto& b : bodies) b->dirty = true;
  pendingWork = true;
}

// ---- bodies ----------------------------------------------------------------------------

void WorldImpl::rebuildBody(BodyEntry& b) {
  Rigidbody& rb = *b.rb;
  // The body is out of the world while its shape, mass and flags change, and enters again below in
  // its finished state.
  if (b.inWorld) world.removeRigidBody(b.body.get());
  b.inWorld = false;
  b.dirty = false;
  // These three are what sync() compares with the component to decide whether a body must be
  // rebuilt.
  b.com = rb.centerOfMass;
  b.kinematic = rb.isKinematic;
  b.layer = rb.gameObject().layer();
  // The frame's origin is the centre of mass, as Bullet expects, and not the object's position.
  // Child shapes are therefore placed against this frame, and pullBodies() takes the offset off
  // again.
  btTransform frame = bodyFrame(b);
  btTransform inverse = frame.inverse();
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
  for (size_t i = 0; i < b.solids.size(); ++i) {
    ColliderEntry& c = *b.solids[i];
    // The index follows the order of solids, and moved() uses it to reach the child in the
    // compound. It holds until the list changes, which marks the body dirty.
    c.childIndex = static_cast<int>(i);
    compound->addChildShape(inverse * colliderPose(c), c.shape.get());
  }
  // A lone collider at the body's frame needs no compound around it.
  b.usesCompound =
      !(b.solids.size() == 1 && nearlyEqual(compound->getChildTransform(0), btTransform::getIdentity()));
  // solids[0] is read only when there is exactly one solid. A body without colliders uses the
  // empty compound. The compound is kept even when unused, because moved() compares the lone
  // collider with its child transform.
  btCollisionShape* shape =
      b.usesCompound ? static_cast<btCollisionShape*>(compound.get()) : b.solids[0]->shape.get();
  if (!b.body) {
    // The mass of 1 is provisional, as applyProperties() sets the real one below. There is no
    // motion state: poses are written and read directly on the body.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    // The tag tells whether the user pointer leads to a body's entry or to a collider's, which
    // place() tags differently.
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
  // Without this flag, addRigidBody() would overwrite the body's own gravity, which is zero when
  // useGravity is off, with the world's.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // An earlier zero mass may have left the static flag set, so both flags are cleared before the
  // present kind is chosen.
  int flags = body.getCollisionFlags() &
              ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body.setCollisionFlags(flags);
  b.mass = -1;  // mass, damping, gravity and constraints are applied below
  b.constraints = -1;
  b.gravity = Vector3{NAN, 0, 0};
  b.drag = -1;
  // NaN defeats the early return in applyProperties(), and the mass of -1 above lies outside the
  // clamped range. The inertia is thus computed again for the new shape even if no designer value
  // changed.
  b.rawMass = NAN;
  applyProperties(b);
  // Bullet sorts a body by its static flag as it enters the world, so the mass and flags have to
  // be final by now.
  world.addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.inWorld = true;
  if (b.kinematic) {
    // Asleep first, so that wakeOneStep() lists the body and step() puts it back to sleep
    // afterwards.
    body.forceActivationState(ISLAND_SLEEPING);
    wakeOneStep(body);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    body.forceActivationState(ACTIVE_TAG);
    body.setDeactivationTime(0);
    // The motion carries over a rebuild, since the component still holds the velocity. The body is
    // awake because a changed shape may have lost its support.
    pushVelocity(b, rb.velocity, rb.angularVelocity);
  }
  // The triggers are separate objects, so the body's own removal leaves their other pairs in
  // place; adding them again has those filtered anew too.
  for (ColliderEntry* t : b.triggers)
    if (t->object) reAdd(*t->object);
  world.updateSingleAabb(&body);
}

namespace {
// v with the axes that constraint bits first, first + 1 and first + 2 freeze set to 0.
Vector3 freeze(Vector3 v, int32_t constraints, int first) {
  // With first = 3 the tested bits are 8, 16 and 32. Constraints of 40 (8 + 32) therefore clear x
  // and z and keep y.
  if (constraints & (1 << first)) v.x = 0;
  if (constraints & (2 << first)) v.y = 0;
  if (constraints & (4 << first)) v.z = 0;
  return v;
}
}  // namespace

Vector3 WorldImpl::maskLinear(const BodyEntry& b, Vector3 v) const {
  // Bits 0 to 2 freeze movement and bits 3 to 5 freeze rotation, the same layout as the factors
  // set in applyProperties().
  return freeze(v, b.rb->constraints, 0);
}
Vector3 WorldImpl::maskAngular(const BodyEntry& b, Vector3 w) const {
  return freeze(w, b.rb->constraints, 3);
}

void WorldImpl::pushVelocity(BodyEntry& b, Vector3 v, Vector3 w) {
  v = maskLinear(b, sane(v, 1e5f));
  w = maskAngular(b, sane(w, 1e5f));
  b.body->setLinearVelocity(toBt(v));
  b.body->setAngularVelocity(toBt(w));
  // The component gets the masked value back along with the remembered one. If it kept a value on
  // a frozen axis, syncVelocity() would see a new write at each sync and keep the body awake.
  b.lastVelocity = b.rb->velocity = v;
  b.lastAngular = b.rb->angularVelocity = w;
}

void WorldImpl::pullVelocity(BodyEntry& b) {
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
  // Both are set together, so that a velocity that came from Bullet is not taken for one written
  // by a behaviour.
  b.lastVelocity = b.rb->velocity = v;
  b.lastAngular = b.rb->angularVelocity = w;
}

void WorldImpl::applyProperties(BodyEntry& b) {
  Rigidbody& rb = *b.rb;
  // Nothing the properties are made from changed since they were applied: the usual step.
  if (rb.mass == b.rawMass && rb.constraints == b.constraints && rb.drag == b.drag &&
      rb.angularDrag == b.angularDrag && lastStep == b.dampingStep && rb.useGravity == b.useGravity &&
      gravity == b.worldGravity)
    return;
  // The mass is kept as written, beside the clamped one, so that the comparison above works for
  // values out of range: a written 0 is applied as 1e-7 but is still recognised as 0 next time.
  b.rawMass = rb.mass;
  b.worldGravity = gravity;
  btRigidBody& body = *b.body;
  float mass = std::isfinite(rb.mass) ? std::clamp(rb.mass, 1e-7f, 1e9f) : 1.0f;
  if (mass != b.mass || rb.constraints != b.constraints) {
    b.mass = mass;
    b.constraints = rb.constraints;
    if (b.kinematic) {
      body.setMassProps(0, btVector3(0, 0, 0));
    } else {
      // The start value serves a body without colliders, for which neither branch below runs. It
      // is the inertia of a solid cube with edge 1: mass / 12 · (1 + 1), so a mass of 6 gives 1 on
      // each axis.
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
    // setMassProps() sets the inertia in the body's own axes only; this brings it into world axes
    // for the present rotation.
    body.updateInertiaTensor();
    // Kinematic bodies are flagged static by a zero mass; keep the kinematic flag decisive.
    if (b.kinematic)
      body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    else
      body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    // Newly frozen axes lose the velocity they had, as pushVelocity() masks it.
    if (!b.kinematic) pushVelocity(b, rb.velocity, rb.angularVelocity);
  }
  // The step length counts as well, because dampingFor() works out its result for one particular
  // step.
  if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || lastStep != b.dampingStep) {
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.dampingStep = lastStep;
    body.setDamping(dampingFor(rb.drag), dampingFor(rb.angularDrag));
  }
  Vector3 g = rb.useGravity && !b.kinematic ? sane(gravity, 1e5f) : Vector3{};
  // After a rebuild or a change of settings b.gravity holds NaN, so this comparison fails and the
  // value is set again.
  if (!(g == b.gravity)) {
    b.gravity = g;
    body.setGravity(toBt(g));
  }
  b.useGravity = rb.useGravity;
}

// Bullet scales velocity by (1 - d)^dt per step; this gives 1 / (1 + drag·dt).
float WorldImpl::dampingFor(float drag) const {
  // Written this way round, the test also turns a NaN drag into no damping.
  if (!(drag > 0)) return 0;
  drag = std::min(drag, 1e6f);
  double dt = lastStep;
  // The step must be above 0 here. With drag 1 and dt 0.02, f is 1.02^-50, about 0.37, so the
  // damping is about 0.63; Bullet then scales by 0.37^0.02, about 0.98, which is 1 / 1.02.
  double f = std::pow(1.0 + drag * dt, -1.0 / dt);
  return static_cast<float>(std::clamp(1.0 - f, 0.0, 1.0));
}

// ---- sync: designer values and transforms into Bullet -----------------------------------

void WorldImpl::compact() {
  if (!pendingRemovals) return;
  pendingRemovals = false;
  // step() would read these pointers after the bodies are gone. Colliders need no such pass, as
  // unplace() has already forgotten their objects.
  for (auto& b : bodies)
    if (b->removed && b->body) forget(b->body.get());
  dropRemoved();
}

void WorldImpl::sync(SyncMode mode) {
  // A Step sync also reads settings and designer values. The other modes handle only what was
  // queued or marked, and Query leaves velocities alone.
  const bool full = mode == SyncMode::Step;
  if (full) readSettings();
  // A designer value or a layer written anywhere: compare every collider, as nothing says which.
  const bool compareAll =
      full && (colliderWrites != seenColliderWrites || GameObject::layerChanges() != seenLayerChanges);
  if (!full && !pendingWork && movedNodes.empty()) {
    if (mode == SyncMode::Light) syncVelocities();
    return;
  }
  // Cleared before the work starts, so that a request made during this pass, as moved() may do,
  // stays for the next one.
  pendingWork = false;
  if (compareAll) {
    seenColliderWrites = colliderWrites;
    seenLayerChanges = GameObject::layerChanges();
    // The walk below visits each collider anyway, so the queues are dropped. The flags are reset
    // first, while retired nodes still exist, and let a node be queued again on its next move.
    for (Node* n : movedNodes) n->queued = false;
    movedNodes.clear();
    retiredNodes.clear();
    toPlace.clear();
    for (auto& cp : colliders) syncEntry(*cp, true, true);
  } else {
    syncMoved(full);
  }
  // Bodies come after the colliders, because placing, removing or moving a collider can mark its
  // body dirty, and the rebuild then happens in this same pass.
  for (auto& bp : bodies) {
    BodyEntry& b = *bp;
    if (b.removed) continue;
    // The component went without a disable, so the entry is retired here instead of in
    // removeBody().
    if (full && !b.ref) {
      if (b.inWorld) world.removeRigidBody(b.body.get());
      b.inWorld = false;
      b.removed = true;
      pendingRemovals = true;
      continue;
    }
    Rigidbody& rb = *b.rb;
    if (full &&
        (rb.isKinematic != b.kinematic || !(rb.centerOfMass == b.com) || rb.gameObject().layer() != b.layer))
      b.dirty = true;
    if (b.dirty) {
      rebuildBody(b);
      // The rebuild has already taken over pose, properties and velocity, so the steps below have
      // nothing left to do.
      continue;
    }
    if (b.transform->version() != b.seenVersion) teleportBody(b);
    if (full) applyProperties(b);
    if (mode != SyncMode::Query) syncVelocity(b);
  }
  // This comes last: until the rebuilds above, a body's compound may still point to the shapes of
  // removed colliders.
  compact();
}

void WorldImpl::syncEntry(ColliderEntry& c, bool full, bool compare) {
  if (c.removed) return;
  if (full && !c.ref) {  // gone without a disable (the engine tearing down)
    // The transform may be gone too, so its address serves only as a key. unwatch() is not used,
    // as it could call into the transform.
    if (auto it = nodes.find(c.transform); it != nodes.end()) {
      auto& list = it->second->colliders;
      list.erase(std::remove(list.begin(), list.end(), &c), list.end());
    }
    unplace(c);
    c.removed = true;
    pendingRemovals = true;
    return;
  }
  syncCollider(c, compare);
}

// The colliders that moved or wait for placement, in the order a walk over all of them would meet
// them: Bullet's broadphase keeps the order in which objects were added and moved.
void WorldImpl::syncMoved(bool full) {
  // A collider can be in here twice, once for placement and once through its moved node; both ways
  // of ordering below also drop duplicates.
  candidates.assign(toPlace.begin(), toPlace.end());
  toPlace.clear();
  for (Node* n : movedNodes) {
    n->queued = false;
    candidates.insert(candidates.end(), n->colliders.begin(), n->colliders.end());
  }
  movedNodes.clear();
  retiredNodes.clear();
  // From an eighth of the colliders on, the walk is used: with 1000 of them, 125 candidates are
  // marked and collected in one pass, while 124 are sorted.
  if (candidates.size() * 8 >= colliders.size()) {
    // Many of them: the list is in serial order already, a walk over it is linear.
    for (ColliderEntry* c : candidates) c->picked = true;
    candidates.clear();
    for (auto& cp : colliders)
      if (cp->picked) {
        cp->picked = false;
        candidates.push_back(cp.get());
      }
  } else if (candidates.size() > 1) {
    std::sort(candidates.begin(), candidates.end(), [](const ColliderEntry* a, const ColliderEntry* b) {
      // The address breaks ties between different entries of equal serial, so that repeats of one
      // entry end up side by side, as unique() needs.
      return a->serial != b->serial ? a->serial < b->serial : a < b;
    });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  }
  // Nothing was written since the last comparison (that is a sync of all): only transforms.
  for (ColliderEntry* c : candidates) syncEntry(*c, full, false);
  candidates.clear();
}

// A velocity written to the component since the world last set it.
void WorldImpl::syncVelocity(BodyEntry& b) {
  Rigidbody& rb = *b.rb;
  // The component's fields are plain values that a behaviour may write directly, so a write shows
  // only as a difference from what the world last stored there. Kinematic bodies take no velocity
  // from them.
  if (!b.kinematic && (!(rb.velocity == b.lastVelocity) || !(rb.angularVelocity == b.lastAngular))) {
    pushVelocity(b, rb.velocity, rb.angularVelocity);
    b.body->activate(true);
  }
}

void WorldImpl::syncVelocities() {
  for (auto& b : bodies)
    if (!b->removed && b->inWorld && b->ref) syncVelocity(*b);
}

void WorldImpl::keepStepVelocities(bool sync) {
  for (auto& b : bodies) {
    // A written velocity goes in first, so that the value kept on the next line is the one the
    // body enters the step with, before contacts change it.
    if (sync && !b->removed && b->inWorld && b->ref) syncVelocity(*b);
    if (b->inWorld) b->stepVelocity = b->kinematic ? Vector3{} : b->rb->velocity;
  }
}

void WorldImpl::moved(ColliderEntry& c) {
  c.seenVersion = c.transform->version();
  // The shape depends on the scale alone here (the designer values are the ones it was made from).
  const Vector3 scale = c.transform->lossyScale();
  if (scale.x != c.scale.x || scale.y != c.scale.y || scale.z != c.scale.z) {
    // A new scale may still give the same form: a sphere going from scale (1, 2, 3) to (2, 1, 3)
    // keeps its radius, so the shape and its contacts can stay.
    if (!(formOf(c.form.kind, c.fields, scale) == c.form)) {
      c.needsPlacement = true;
      return;
    }
    c.scale = scale;
  }
  if (c.object) {
    // Moved under a body, or out from under its own: it belongs elsewhere now.
    // Without any body in the world there is none to have moved under (a look-up that casts every
    // component above).
    bool outside = c.body && !c.transform->isChildOf(c.body->transform);
    if (outside || (!c.body && !bodies.empty() && findBodyFor(*c.collider))) {
      c.needsPlacement = true;
      return;
    }
    poseObject(c);
    wakeOneStep(*c.object);
    // The world's updateAabbs() goes through bodies only, so the box of a collider with its own
    // object has to be refreshed here.
    world.updateSingleAabb(c.object.get());
    return;
  }
  // A dirty body is skipped, since its rebuild computes each child's offset afresh and the old
  // index may no longer fit.
  if (c.body && c.childIndex >= 0 && !c.body->dirty) {
    // A child collider moved against its body (or the body moved it): refresh its offset.
    if (!c.transform->isChildOf(c.body->transform)) {
      c.needsPlacement = true;
      return;
    }
    btTransform rel = bodyFrame(*c.body).inverse() * colliderPose(c);
    // When the whole body moved, its colliders moved along and their offsets are unchanged, so the
    // compound is left as it is.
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

void WorldImpl::teleportBody(BodyEntry& b) {
  b.seenVersion = b.transform->version();
  btTransform frame = bodyFrame(b);
  // The version also rises when the pose stays the same or differs only by rounding. Such a change
  // must not count as a teleport, which would wake the body.
  if (nearlyEqual(frame, b.lastPulled)) return;
  b.body->setWorldTransform(frame);
  // Bullet derives a kinematic body's velocity from the difference between these two transforms.
  // Setting both makes this a jump that gives no velocity.
  b.body->setInterpolationWorldTransform(frame);
  b.lastPulled = frame;
  if (b.kinematic)
    wakeOneStep(*b.body);
  else
    b.body->activate(true);
  world.updateSingleAabb(b.body.get());
}

BodyEntry* WorldImpl::built(Rigidbody& rb) {
  BodyEntry* b = rb.link_.entry;
  if (!b) return nullptr;
  // Lets a force or velocity given right after a body was enabled or changed act at once, without
  // waiting for the next step's sync.
  if (b->dirty || !b->inWorld) {
    pendingWork = true;
    sync(false);
  }
  // Read again, because the sync may have retired the entry.
  b = rb.link_.entry;
  return b && b->inWorld ? b : nullptr;
}

void WorldImpl::pullBodies() {
  for (auto& bp : bodies) {
    BodyEntry& b = *bp;
    // Kinematic bodies are led by their transforms, so nothing is pulled back from Bullet for
    // them.
    if (!b.inWorld || b.kinematic || !b.ref) continue;
    const bool asleep = b.body->getActivationState() == ISLAND_SLEEPING;
    if (asleep && b.settled) continue;
    const btTransform& now = b.body->getWorldTransform();
    const bool moved = !(now == b.lastPulled);
    const Vector3 velocity = b.lastVelocity, angular = b.lastAngular;
    if (moved) {
      b.lastPulled = now;
      Transform& t = b.rb->transform();
      Quaternion q = fromBt(now.getRotation()).normalized();
      // Undoes the centre of mass offset: with com (0, 1, 0), scale 2 and no rotation, a Bullet
      // origin of (0, 5, 0) puts the object at (0, 3, 0).
      Vector3 offset = q * Vector3::scale(t.lossyScale(), b.com);
      t.setPositionAndRotation(fromBt(now.getOrigin()) - offset, q);
      // The write above raised the version itself; noting it here keeps the next sync from reading
      // it as a move by a behaviour.
      b.seenVersion = t.version();
      // Colliders on the body's own object cannot have moved against it.
      for (ColliderEntry* c : b.solids)
        if (c->transform == b.transform) c->seenVersion = c->transform->version();
    }
    pullVelocity(b);
    // A body counts as settled only after a pull in its sleep that changed nothing, so its final
    // pose and velocity still reach the component. A pull while it is awake clears this again.
    b.settled = asleep && !moved && b.lastVelocity == velocity && b.lastAngular == angular;
  }
}

// ---- components ----------------------------------------------------------------------------

Rigidbody* Collider::attachedRigidbody() const {
  if (link_.entry) {
    if (link_.entry->body && link_.entry->body->rb) return link_.entry->body->rb;
    // An entry that is placed and has no body truly belongs to none. One still waiting for
    // placement is answered by the search below, which does not need the body's entry.
    if (!link_.entry->needsPlacement) return nullptr;
  }
  return nearestAbove<Rigidbody>(transform(), [](Rigidbody& rb) { return rb.isActiveAndEnabled(); });
}

Bounds Collider::bounds() const {
  Bounds b(transform().position(), Vector3{});
  const ColliderEntry* e = link_.entry;
  // Without a current shape the answer is a box of no size at the object's position.
  if (!e || !e->shape || e->needsPlacement) return b;
  btTransform pose = WorldImpl::colliderPose(*e);
  btVector3 lo, hi;
  e->shape->getAabb(pose, lo, hi);
  b.setMinMax(fromBt(lo), fromBt(hi));
  return b;
}

namespace {

// Velocities a behaviour set reach a body that moves by itself at once.
void pushWritten(Rigidbody& rb, Vector3 v, Vector3 w) {
  if (PhysicsWorld* pw = findPhysics(rb.engine()))
    if (BodyEntry* b = pw->impl().built(rb); b && !b->kinematic) {
      pw->impl().pushVelocity(*b, v, w);
      b->body->activate(true);
    }
}

// A push on a body that forces move, its designer values applied first; then it is awake and its
// velocity read back. Kinematic bodies ignore it.
template <class Apply>
void push(Rigidbody& rb, Apply&& apply) {
  PhysicsWorld* w = findPhysics(rb.engine());
  BodyEntry* b = w ? w->impl().built(rb) : nullptr;
  if (!b || b->kinematic) return;
  btRigidBody& body = *b->body;
  // Comes before the push so that b->mass, which the mass-independent modes multiply by, is the
  // mass now written in the component.
  w->impl().applyProperties(*b);
  apply(body, b->mass);
  body.activate(true);
  // An impulse changes Bullet's velocity at once. Reading it back shows it in the component right
  // away and clears frozen axes.
  w->impl().pullVelocity(*b);
}

}  // namespace

void Rigidbody::setVelocity(Vector3 v) {
  // The field is set first, so that without a world or a built body the value is still there for
  // the rebuild to push later.
  velocity = v;
  pushWritten(*this, v, angularVelocity);
}

void Rigidbody::setAngularVelocity(Vector3 av) {
  angularVelocity = av;
  pushWritten(*this, velocity, av);
}

void Rigidbody::applyLinear(Vector3 f, ForceMode mode) {
  f = sane(f, 1e9f);
  push(*this, [&](btRigidBody& body, float m) {
    switch (mode) {
      case ForceMode::Force:
      case ForceMode::Acceleration:
        // An acceleration is turned into a force: 3 on a mass of 2 gives 6, which Bullet divides
        // by the mass again.
        body.applyCentralForce(toBt(mode == ForceMode::Acceleration ? f * m : f));
        break;
      case ForceMode::Impulse:
      case ForceMode::VelocityChange:
        body.applyCentralImpulse(toBt(mode == ForceMode::VelocityChange ? f * m : f));
        break;
    }
  });
}

void Rigidbody::applyAngular(Vector3 t, ForceMode mode) {
  t = sane(t, 1e9f);
  push(*this, [&](btRigidBody& body, float) {
    // Mass-independent modes scale by the inertia, so the angular velocity changes by t·dt (or t).
    btVector3 torque = toBt(t);
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
      btMatrix3x3 inertia = body.getInvInertiaTensorWorld().inverse();
      torque = inertia * torque;
    }
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
      body.applyTorque(torque);
    else
      body.applyTorqueImpulse(torque);
  });
}

void Rigidbody::addForce(Vector3 force, ForceMode mode) {
  applyLinear(force, mode);
}
void Rigidbody::addRelativeForce(Vector3 f, ForceMode mode) {
  applyLinear(transform().transformDirection(f), mode);
}
void Rigidbody::addTorque(Vector3 t, ForceMode mode) {
  applyAngular(t, mode);
}
void Rigidbody::addRelativeTorque(Vector3 t, ForceMode mode) {
  applyAngular(transform().transformDirection(t), mode);
}

void Rigidbody::addForceAtPosition(Vector3 force, Vector3 point, ForceMode mode) {
  PhysicsWorld* w = findPhysics(engine());
  BodyEntry* b = w ? w->impl().built(*this) : nullptr;
  if (!b || b->kinematic) return;
  // The mass is used below, before applyLinear() would bring it up to date.
  w->impl().applyProperties(*b);
  // The mass-independent modes act like the force that gives that acceleration (or velocity change).
  bool scaled = mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange;
  bool instant = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
  Vector3 f = scaled ? force * b->mass : force;
  // The force is already scaled by mass, so the plain modes are used for both parts. An
  // acceleration of 2 on mass 3 is a force of 6, and at an arm of 1 a torque of 6; applyAngular()
  // must not scale that by the inertia again.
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
      // The component's velocity becomes zero as well. Had it only been cleared in Bullet, the two
      // would disagree about a body at rest.
      w->impl().pushVelocity(*b, {}, {});
      b->body->setActivationState(ISLAND_SLEEPING);
    }
}

bool Rigidbody::isSleeping() const {
  const BodyEntry* b = link_.entry;
  // Kinematic bodies sleep between moves merely to save work, so they are not reported as
  // sleeping.
  return b && b->inWorld && !b->kinematic && b->body->getActivationState() == ISLAND_SLEEPING;
}

Vector3 Rigidbody::worldCenterOfMass() const {
  return transform().transformPoint(centerOfMass);
}

Vector3 Rigidbody::getPointVelocity(Vector3 p) const {
  // The turning part is angular velocity × arm: at (0, 0, 2) radians per second, a point 3 along x
  // from the centre of mass gains (0, 6, 0).
  return velocity + Vector3::cross(angularVelocity, p - worldCenterOfMass());
}

}  // namespace tesslar
