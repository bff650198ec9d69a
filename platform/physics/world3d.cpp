// The 3D world as an engine system: its Bullet world, the project's settings and the step.
#include "platform/physics/bullet_access.hpp"
#include "platform/physics/world3d_impl.hpp"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace tesslar {

using namespace physics_detail;

WorldImpl::WorldImpl(Engine& e) : WorldEntries(e) {
  world.getPairCache()->setOverlapFilterCallback(this);
  // Pairs are looked for once a step, in the broadphase's collide, rather than at every object
  // added or moved: placing a scene's colliders is then one insert each.
  broadphase.m_deferedcollide = true;
  world.setForceUpdateAllAabbs(false);
  world.setGravity(toBt(gravity));
  readSettings();
}

WorldImpl::~WorldImpl() {
  // Bullet objects first, while the world still knows them.
  for (auto& c : colliders)
    if (c->object) world.removeCollisionObject(c->object.get());
  for (auto& b : bodies)
    if (b->inWorld) world.removeRigidBody(b->body.get());
  // An emptied node's transform may be gone (its component went without a disable).
  for (auto& [t, n] : nodes)
    if (!n->colliders.empty() || n->bodies > 0) n->transform->setWatcher(nullptr);
  bodies.clear();
  colliders.clear();
}

void WorldImpl::applySettings(const ProjectSettings& settings) {
  gravity = settings.gravity;
  for (auto& b : bodies) b->gravity = b->worldGravity = Vector3{NAN, 0, 0};  // reapply
  refilterAll();
}

void WorldImpl::setLayersMeet(int a, int b, bool meet) {
  uint32_t* m = layers.rows;
  if (meet) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  refilterAll();
}

void WorldImpl::step(double dt) {
  if (dt != lastStep) lastStep = dt;
  // Usually nothing waits to be placed and FixedUpdate only wrote velocities: one pass does both.
  const bool onlyVelocities = !pendingWork && movedNodes.empty();
  if (!onlyVelocities) sync(SyncMode::Light);
  keepStepVelocities(onlyVelocities);
  world.stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
  for (btCollisionObject* o : wakeForOneStep)
    if (o->getActivationState() == ACTIVE_TAG) o->forceActivationState(ISLAND_SLEEPING);
  wakeForOneStep.clear();
  pullBodies();
  // Nothing that hears a contact exists: the pairs are still kept, but nothing they would report.
  const bool heard = Component::contactListeners() > 0;
  gatherTouches(heard);
  contacts.deliverStep(heard);
}

// ---- Bullet's passes over what can move ----------------------------------------------------

namespace {

// Islands of the dynamic bodies alone, numbered in the world's array order as the stock manager
// numbers them; static and kinematic objects keep the tags it would give them.
struct Islands final : btSimulationIslandManager {
  Dynamics& world;
  explicit Islands(Dynamics& w) : world(w) {}
  void updateActivationState(btCollisionWorld* cw, btDispatcher* dispatcher) override {
    // The bodies as this step's updateAabbs gathered them: nothing enters or leaves the world
    // between the two inside a step.
    int index = 0;
    for (btCollisionObject* o : world.movers) {
      if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
      o->setCompanionId(-1);
      o->setHitFraction(1);
    }
    initUnionFind(index);
    findUnions(dispatcher, cw);
  }
  void storeIslandActivationState(btCollisionWorld*) override {
    int index = 0;
    for (btCollisionObject* o : world.movers) {
      if (!o->isStaticOrKinematicObject()) {
        o->setIslandTag(getUnionFind().find(index));
        getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
        o->setCompanionId(-1);
        ++index;
      } else {
        o->setIslandTag(-1);
        o->setCompanionId(-2);
      }
    }
  }
};

}  // namespace

namespace {

// In the world's array order, as the stock passes meet them. Bodies mostly enter the world in the
// order they were made, so the list is often in order already.
void sortByWorldIndex(std::vector<btCollisionObject*>& objects) {
  auto byIndex = [](const btCollisionObject* x, const btCollisionObject* y) {
    return x->getWorldArrayIndex() < y->getWorldArrayIndex();
  };
  if (!std::is_sorted(objects.begin(), objects.end(), byIndex)) std::sort(objects.begin(), objects.end(), byIndex);
}

}  // namespace

Dynamics::Dynamics(WorldImpl& w, btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
                   btCollisionConfiguration* c)
    : btDiscreteDynamicsWorld(d, b, s, c), owner(w) {
  m_islandManager->~btSimulationIslandManager();
  btAlignedFree(m_islandManager);
  m_islandManager = new (btAlignedAlloc(sizeof(Islands), 16)) Islands(*this);
}

void Dynamics::gatherMovers() {
  movers.clear();
  for (auto& b : owner.bodies)
    if (b->inWorld) movers.push_back(b->body.get());
  sortByWorldIndex(movers);
}

void Dynamics::updateAabbs() {
  gatherMovers();
  std::vector<btCollisionObject*>& active = owner.activeScratch;
  active.clear();
  // Static objects woken for this step had their box set when they were placed or moved.
  for (btCollisionObject* o : movers)
    if (o->isActive()) active.push_back(o);
  for (btCollisionObject* o : active) updateSingleAabb(o);
}

void Dynamics::addStatic(btCollisionObject& o) {
  o.setWorldArrayIndex(m_collisionObjects.size());
  m_collisionObjects.push_back(&o);
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  o.setBroadphaseHandle(getBroadphase()->createProxy(lo - threshold, hi + threshold,
                                                     o.getCollisionShape()->getShapeType(), &o,
                                                     btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter,
                                                     m_dispatcher1));
}

void Dynamics::saveKinematicState(btScalar timeStep) {
  for (auto& b : owner.bodies)
    if (b->inWorld && b->body->getActivationState() != ISLAND_SLEEPING && b->body->isKinematicObject())
      b->body->saveKinematicState(timeStep);
}

// ---- the world as a system ---------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<WorldImpl>(engine)) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::prePhysicsStep() {
  impl_->lastStep = std::max(impl_->engine.time().fixedDeltaTime, Time::kMinFixedDeltaTime);
  impl_->sync(true);
}
void PhysicsWorld::physicsStep(double dt) {
  impl_->step(dt);
}
void PhysicsWorld::sceneLoaded(Scene&) {
  impl_->readSettings();
}

PhysicsWorld* findPhysics(const Engine& engine) {
  return engine.service<PhysicsWorld>();
}
PhysicsWorld& installPhysics(Engine& engine) {
  return installWorld<PhysicsWorld>(engine);
}

// Components enter the world when enabled (installing it on first use) and leave it when disabled.
void Collider::OnEnable() {
  installPhysics(engine()).impl().addCollider(*this);
}
void Collider::OnDisable() {
  if (PhysicsWorld* w = findPhysics(engine())) w->impl().removeCollider(*this);
}

void Rigidbody::OnEnable() {
  installPhysics(engine()).impl().addBody(*this);
}
void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = findPhysics(engine())) w->impl().removeBody(*this);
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
  impl.setLayersMeet(a, b, !ignore);
}
bool Physics::getIgnoreLayerCollision(Engine& engine, int a, int b) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  auto& impl = installPhysics(engine).impl();
  impl.readSettings();
  return !impl.layersMeet(a, b);
}

// ---- the Bullet objects, for engine components ---------------------------------------------

btDiscreteDynamicsWorld& bulletWorld(Engine& engine) {
  return installPhysics(engine).impl().world;
}

btRigidBody* bulletBody(Rigidbody& rb) {
  PhysicsWorld* w = findPhysics(rb.engine());
  BodyEntry* b = w ? w->impl().built(rb) : nullptr;
  return b ? b->body.get() : nullptr;
}

}  // namespace tesslar
