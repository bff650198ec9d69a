// The 2D world as an engine system: its Box2D world, the project's settings and the step.
#include "platform/physics/world2d_impl.hpp"

namespace tesslar {

using namespace physics_detail;

// Box2D will ask this object whether two fixtures may collide, so it must stay at the same address
// while the world uses it.
World2DImpl::World2DImpl(Engine& e) : WorldEntries(e) {
  world.SetContactFilter(this);
  readSettings();
}

World2DImpl::~World2DImpl() {
  // Detached first, so that the world holds no pointer to a filter being destroyed.
  world.SetContactFilter(nullptr);
}

void World2DImpl::applySettings(const ProjectSettings& settings) {
  world.SetGravity(b2Vec2(sane(settings.gravity.x, 1e5f), sane(settings.gravity.y, 1e5f)));
  // Box2D remembers the filter's verdict for existing contacts. Refiltering makes it ask again
  // under the new settings.
  for (auto& c : colliders)
    if (c->fixture) c->fixture->Refilter();
}

// The order matters. A second sync picks up what changed since prePhysicsStep(), prepareBodies()
// records velocities before the solver alters them, and transforms are pulled before contacts are
// delivered, so callbacks see the positions after the step. The solver runs 8 velocity and 3
// position iterations.
void World2DImpl::step(double dt) {
  sync(true);
  prepareBodies();
  world.Step(static_cast<float>(dt), 8, 3);
  pullBodies();
  gatherTouches();
  contacts.deliverStep();
}

// ---- the world as a system ---------------------------------------------------------------

PhysicsWorld2D::PhysicsWorld2D(Engine& engine) : impl_(std::make_unique<World2DImpl>(engine)) {}
PhysicsWorld2D::~PhysicsWorld2D() = default;
void PhysicsWorld2D::prePhysicsStep() {
  impl_->sync(true);
}
void PhysicsWorld2D::physicsStep(double dt) {
  impl_->step(dt);
}
void PhysicsWorld2D::sceneLoaded(Scene&) {
  impl_->readSettings();
}

PhysicsWorld2D* findPhysics2D(const Engine& engine) {
  return engine.service<PhysicsWorld2D>();
}
PhysicsWorld2D& installPhysics2D(Engine& engine) {
  return installWorld<PhysicsWorld2D>(engine);
}

// Components enter the world when enabled (installing it on first use) and leave it when disabled.
void Collider2D::OnEnable() {
  installPhysics2D(engine()).impl().addCollider(*this);
}
void Collider2D::OnDisable() {
  // Only an existing world is asked; leaving never installs one.
  if (PhysicsWorld2D* w = findPhysics2D(engine())) w->impl().removeCollider(*this);
}

void Rigidbody2D::OnEnable() {
  installPhysics2D(engine()).impl().addBody(*this);
}
void Rigidbody2D::OnDisable() {
  if (PhysicsWorld2D* w = findPhysics2D(engine())) w->impl().removeBody(*this);
}

Vector2 Physics2D::gravity(Engine& engine) {
  auto& impl = installPhysics2D(engine).impl();
  impl.readSettings();
  return fromB2(impl.world.GetGravity());
}

void Physics2D::setGravity(Engine& engine, Vector2 g) {
  auto& impl = installPhysics2D(engine).impl();
  // Settings are read before g is written; the other way round, the read could put the project's
  // gravity back.
  impl.readSettings();
  impl.world.SetGravity(b2Vec2(sane(g.x, 1e5f), sane(g.y, 1e5f)));
}

}  // namespace tesslar
