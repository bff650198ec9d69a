/*
 * Checks how 3D rigid bodies answer pushes, torques, drag, constraints, sleep, kinematic mode, an
 * offset centre of mass, non-finite input and reparented colliders. The first tests share one body
 * made by the fixture, while the later ones build their own objects. A test writes to a body,
 * advances the engine by frames and reads back velocity or position. What matters throughout is
 * when a change lands: an impulse shows in the velocity at once, but a continuous force waits for
 * the next physics step.
 */
#include <limits>

#include "physics_fixture.hpp"

using namespace tesslar;
using namespace tesslar::testing;

namespace {

// A free 2 kg box, gravity off, at rest.
class FreeBody : public PhysicsTest {
 public:
  Rigidbody* rb = nullptr;
  void SetUp() override {
    // The base set-up fixes the 0.02 s step and installs physics, so it has to run before the body
    // is made.
    PhysicsTest::SetUp();
    rb = body("crate", {0, 0, 0});
    // With a mass other than 1, the modes that divide by mass give different results from those
    // that don't.
    rb->mass = 2;
    rb->angularDrag = 0;
  }
};

TEST_F(FreeBody, EachForceModeChangesVelocityAsItShould) {
  struct Row {
    ForceMode mode;
    float expected;  // velocity x after one 0.02 s step from a push of 10 along x
  };
  // The four results are 0.1, 0.2, 5 and 10, far enough apart that a mode handled as another one
  // fails.
  const Row rows[] = {{ForceMode::Force, 10 / 2.0f * 0.02f},
                      {ForceMode::Acceleration, 10 * 0.02f},
                      {ForceMode::Impulse, 10 / 2.0f},
                      {ForceMode::VelocityChange, 10}};
  for (const Row& r : rows) {
    // One body serves all rows, so speed and place are reset, and a step without a push runs
    // before the measured one.
    rb->setVelocity({});
    rb->transform().setPosition({});
    step();
    rb->addForce({10, 0, 0}, r.mode);
    step();
    EXPECT_NEAR(rb->velocity.x, r.expected, 1e-4) << static_cast<int>(r.mode);
    EXPECT_NEAR(rb->velocity.y, 0, 1e-6);
    // The position moves by the speed after the push, not by the mean of old and new: the impulse
    // row gives 5 * 0.02 = 0.1, where the mean would give 0.05.
    EXPECT_NEAR(rb->transform().position().x, r.expected * 0.02f, 1e-4) << "moved by one step of the new velocity";
  }
}

TEST_F(FreeBody, ImpulsesShowAtOnceForcesOnlyAfterTheStep) {
  rb->addForce({10, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity.x, 5, 1e-5);
  rb->addForce({0, 10, 0}, ForceMode::Force);
  EXPECT_NEAR(rb->velocity.y, 0, 1e-6);
}

TEST_F(FreeBody, ForceInAFrameWithoutAStepActsInTheNextStep) {
  step();
  engine.stepFrames(1, 0.01);  // the accumulator holds half a step: no physics this frame
  rb->addForce({10, 0, 0}, ForceMode::Force);
  // The accumulator now holds 0.01 + 0.005 = 0.015 s, still short of 0.02. The next 0.005 s
  // completes a step, and the waiting force acts for that whole step: 10 / 2 * 0.02 = 0.1.
  engine.stepFrames(1, 0.005);
  EXPECT_NEAR(rb->velocity.x, 0, 1e-6) << "still no step";
  engine.stepFrames(1, 0.005);
  EXPECT_NEAR(rb->velocity.x, 0.1f, 1e-4);
  step();
  EXPECT_NEAR(rb->velocity.x, 0.1f, 1e-4) << "a force acts for one step only";
}

TEST_F(FreeBody, RelativeAndPointForces) {
  rb->transform().setEulerAngles({0, 90, 0});  // local +z is world +x
  rb->addRelativeForce({0, 0, 4}, ForceMode::VelocityChange);
  EXPECT_NEAR(rb->velocity.x, 4, 1e-4);
  EXPECT_NEAR(rb->velocity.z, 0, 1e-4);
  rb->setVelocity({});
  // A push at the top edge along +x spins the box about -z and moves it as a central push would.
  rb->addForceAtPosition({2, 0, 0}, {0, 0.5f, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb->velocity.x, 1, 1e-4);
  // The turning impulse is arm times push, (0, 0.5, 0) x (2, 0, 0) = (0, 0, -1), hence the
  // negative z. The speed along x is the full 2 / 2 = 1, as if the push had been central.
  EXPECT_LT(rb->angularVelocity.z, -0.5f);
  EXPECT_NEAR(rb->angularVelocity.y, 0, 1e-4);
  rb->setAngularVelocity({});
  // VelocityChange leaves the inertia out, so the spin about y is the 3 that was passed in.
  rb->addTorque({0, 3, 0}, ForceMode::VelocityChange);
  EXPECT_NEAR(rb->angularVelocity.y, 3, 1e-3);
}

TEST_F(FreeBody, ForcesAndVelocityWritesWakeASleepingBody) {
  // The unary plus turns each lambda into a plain function pointer. Without it the four would have
  // different types and the list could not be deduced.
  for (auto push : {+[](Rigidbody& r) { r.addForce({1, 0, 0}); },
                    +[](Rigidbody& r) { r.addForce({1, 0, 0}, ForceMode::Impulse); },
                    +[](Rigidbody& r) { r.setVelocity({1, 0, 0}); },
                    +[](Rigidbody& r) { r.velocity = {1, 0, 0}; }}) {
    // The previous push left the body awake, so each pass has to put it to sleep again.
    rb->sleep();
    ASSERT_TRUE(rb->isSleeping());
    push(*rb);
    step();
    EXPECT_FALSE(rb->isSleeping());
    EXPECT_GT(rb->velocity.x, 0);
  }
}

TEST_F(FreeBody, ConstraintsHold) {
  rb->constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotationY;
  rb->useGravity = true;
  // Speed along x and spin about y lie on frozen axes and must vanish, while the z speed and the x
  // and z spins are free.
  rb->velocity = {3, 0, 2};
  rb->angularVelocity = {1, 4, 1};
  step(10);
  rb->addForce({50, 0, 0}, ForceMode::Impulse);
  // Pushing along z away from the centre asks for a turn about both x and y. The frozen y must
  // ignore its share while x takes the rest.
  rb->addForceAtPosition({0, 0, 5}, {1, 0.5f, 0}, ForceMode::Impulse);
  step(10);
  EXPECT_FLOAT_EQ(rb->transform().position().x, 0);
  // Exact comparison is meant: a frozen axis has zero speed, not merely a small one.
  EXPECT_EQ(rb->velocity.x, 0);
  EXPECT_EQ(rb->angularVelocity.y, 0);
  EXPECT_LT(rb->transform().position().y, -0.1f) << "free axes still move";
  EXPECT_GT(rb->transform().position().z, 0.1f);
  EXPECT_NE(rb->angularVelocity.x, 0);
}

TEST_F(FreeBody, DragSlowsByTheDocumentedFactor) {
  rb->drag = 1;
  rb->velocity = {10, 0, 0};
  step();
  // The speed is divided by 1 + drag * dt, giving 9.8039. Multiplying by 1 - drag * dt would give
  // 9.8000 and an exponential 9.8020, and the 0.001 tolerance rejects both.
  EXPECT_NEAR(rb->velocity.x, 10 / (1 + 0.02f), 1e-3);
}

TEST_F(FreeBody, KinematicBodiesIgnoreGravityAndForcesAndFollowTheirTransform) {
  rb->isKinematic = true;
  rb->useGravity = true;
  step();
  rb->addForce({100, 0, 0}, ForceMode::Impulse);
  step(10);
  EXPECT_EQ(rb->transform().position(), Vector3(0, 0, 0));
  // A kinematic body goes where its transform is put, and the following step must leave it there.
  rb->transform().setPosition({1, 2, 3});
  step();
  EXPECT_EQ(rb->transform().position(), Vector3(1, 2, 3));
  rb->isKinematic = false;  // and back: gravity takes it
  step(5);
  EXPECT_LT(rb->transform().position().y, 2);
}

TEST_F(PhysicsTest, CentreOfMassAndMassProperties) {
  Rigidbody* rb = body("lever", {0, 0, 0}, false, {4, 0.2f, 0.2f});
  // The centre of mass is given in the object's own space. With the object at the origin and
  // unrotated, the world value checked below is the same (1, 0, 0).
  rb->centerOfMass = {1, 0, 0};
  rb->angularDrag = 0;
  // A central push through the offset centre of mass does not spin it.
  rb->addForceAtPosition({0, 1, 0}, {1, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(rb->angularVelocity.magnitude(), 0, 1e-5);
  EXPECT_EQ(rb->worldCenterOfMass(), Vector3(1, 0, 0));
  step(10);
  // An impulse of 1 over ten steps gives 1 * 10 * 0.02 = 0.2, which relies on a default mass of 1
  // and no linear drag.
  EXPECT_NEAR(rb->transform().position().y, 0.2f, 1e-3);
  EXPECT_NEAR(rb->transform().position().x, 0, 1e-4) << "the object's origin keeps its offset from the centre";
}

}  // namespace

namespace {

// Non-finite and absurd numbers, as a broken file or behaviour might write them, never crash.
TEST_F(PhysicsTest, HostileValuesAreContained) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  box("floor", {0, -0.5f, 0}, {10, 1, 10});
  Rigidbody* rb = body("wild", {0, 2, 0}, true);
  BoxCollider* c = rb->gameObject().getComponent<BoxCollider>();
  // The three extents carry three kinds of bad value: NaN, infinity and a negative size.
  c->size = {nan, kInfinity, -3};
  c->center = {nan, 0, 0};
  rb->mass = nan;
  rb->drag = kInfinity;
  rb->velocity = {nan, kInfinity, 0};
  step(3);
  rb->addForce({nan, 0, 0}, ForceMode::Impulse);
  rb->addTorque({0, kInfinity, 0});
  rb->transform().setPosition({nan, nan, nan});
  step(3);
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast(engine, Ray({nan, 0, 0}, {1, 0, 0}), kInfinity, kAllLayers, hit));
  // The result is left unchecked because this call with a NaN radius only has to return.
  Physics::sphereCast(engine, Ray({0, 5, 0}, {0, -1, 0}), nan, kInfinity, kAllLayers, hit);
  EXPECT_TRUE(Physics::overlapSphere(engine, {nan, 0, 0}, 1).empty());
  // The bad body must not spoil its neighbours: a ray straight down at x = 0 still has the floor
  // below it.
  EXPECT_TRUE(Physics::raycast(engine, Ray({0, 5, 0}, {0, -1, 0}), kInfinity, kAllLayers, hit))
      << "the world still answers";
}

TEST_F(PhysicsTest, ReparentingMovesAColliderBetweenStaticAndABody) {
  box("floor", {0, -0.5f, 0}, {10, 1, 10});
  GameObject* root = object("player", {0, 3, 0});
  // The root has a body but no collider yet, so nothing would stop it at the floor until the part
  // joins it.
  root->addComponent<Rigidbody>();
  BoxCollider* part = box("part", {5, 0.5f, 0});  // static, resting on the floor
  step();
  part->transform().setParent(&root->transform());
  // Clearing the local position puts the part at the root's origin. The root then rests at y =
  // 0.5, half the part's height above the floor's top at 0.
  part->transform().setLocalPosition({});
  step(90);
  EXPECT_EQ(part->attachedRigidbody(), root->getComponent<Rigidbody>());
  EXPECT_NEAR(root->transform().position().y, 0.5f, 0.02f) << "the body now stands on its new collider";
  part->transform().setParent(nullptr);  // and out again: static where it stands
  step();
  EXPECT_EQ(part->attachedRigidbody(), nullptr);
}

}  // namespace
