/*
 * Checks the 2D world: the order of contact events, resting and sleep, point queries, forces and
 * constraints, and non-finite input. Contacts are read through a log component that collects what
 * its own object hears, and take() empties it, so each comparison covers the events since the last
 * one. Bodies from the fixture are circles without gravity, which means they move when a test
 * moves or pushes them. Many expected values follow from the 0.02 s step and the 0.5 half-sizes.
 */
#include <limits>

#include "physics_fixture.hpp"

using namespace tesslar;
using namespace tesslar::testing;

namespace {

TEST_F(Physics2DTest, ContactSequences) {
  struct Row {
    const char* name;
    bool zoneIsTrigger;
    RigidbodyType2D moverType;
    const char* expected[4];  // heard by the zone after each step: away, inside, inside, away
  };
  // A dynamic mover gives enter, stay and exit against either kind of zone. A kinematic one is
  // heard by a trigger but not by a solid static wall.
  const Row rows[] = {
      {"dynamic through trigger", true, RigidbodyType2D::Dynamic, {"", "TE:mover", "TS:mover", "TX:mover"}},
      {"kinematic through trigger", true, RigidbodyType2D::Kinematic, {"", "TE:mover", "TS:mover", "TX:mover"}},
      {"dynamic against wall", false, RigidbodyType2D::Dynamic, {"", "CE:mover", "CS:mover", "CX:mover"}},
      {"kinematic against wall", false, RigidbodyType2D::Kinematic, {"", "", "", ""}},
  };
  // Half the zone plus the mover's radius is 0.5 + 0.5 = 1, so a centre at 0.9 overlaps by 0.1 and
  // one at 10 is well clear.
  const Vector3 where[4] = {{10, 0, 0}, {0.9f, 0, 0}, {0.9f, 0, 0}, {10, 0, 0}};
  for (const Row& r : rows) {
    GameObject* zone = &box("zone", {0, 0, 0}, {1, 1}, r.zoneIsTrigger)->gameObject();
    ContactLog* heard = log(*zone);
    Rigidbody2D* mover = body("mover", where[0], r.moverType);
    for (int i = 0; i < 4; ++i) {
      // The place is written again before each step, because a solid wall may have pushed the
      // dynamic mover out since the last one.
      mover->transform().setPosition(where[i]);
      step();
      EXPECT_EQ(heard->take(), r.expected[i]) << r.name << ", step " << i + 1;
    }
    // Both objects go before the next row, so old contacts can't reach the new log.
    engine.destroy(zone);
    engine.destroy(&mover->gameObject());
  }
}

TEST_F(Physics2DTest, BoxFallsAndRestsWithoutFlicker) {
  box("floor", {0, -0.5f, 0}, {10, 1});
  GameObject* crate = engine.createObject("crate");
  crate->transform().setPosition({0, 2, 0});
  // The crate is put together by hand because body() would give a circle with gravity off.
  crate->addComponent<BoxCollider2D>();
  auto* rb = crate->addComponent<Rigidbody2D>();
  ContactLog* heard = log(*crate);
  int enters = 0, exits = 0;
  bool slept = false;
  for (int i = 0; i < 300; ++i) {
    step();
    for (auto& e : heard->events) {
      enters += e == "CE:floor";
      exits += e == "CX:floor";
    }
    // After the first touch each step must report something, also while the crate sleeps. A silent
    // step would mean the contact had dropped out.
    if (enters) {
      EXPECT_FALSE(heard->events.empty()) << "step " << i;
    }
    heard->events.clear();
    slept = slept || rb->isSleeping();
  }
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(slept);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
}

TEST_F(Physics2DTest, OverlapPointPrefersTheNearestToTheCameraAndSkipsLayerTwo) {
  // A smaller z is nearer to the camera. The box at z = -5 would win on depth, but the default
  // mask leaves its layer 2 out.
  box("back", {0, 0, 5}, {2, 2});
  box("front", {0, 0, -1}, {1, 1});
  box("ignored", {0, 0, -5}, {1, 1}, false, 2);
  box("trigger", {3, 0, 0}, {1, 1}, true);
  auto name = [&](Vector2 p, LayerMask mask = kDefaultRaycastLayers) {
    Collider2D* c = Physics2D::overlapPoint(engine, p, mask);
    return c ? c->gameObject().name() : std::string("none");
  };
  EXPECT_EQ(name({0, 0}), "front");
  // At x = 0.8 the point is outside the front box, which ends at 0.5, but inside the back one,
  // which ends at 1.
  EXPECT_EQ(name({0.8f, 0}), "back");
  EXPECT_EQ(name({0, 0}, 1u << 2), "ignored");
  EXPECT_EQ(name({3, 0}), "trigger");
  EXPECT_EQ(name({5, 5}), "none");
  EXPECT_EQ(Physics2D::overlapPointAll(engine, {0, 0}).size(), 2u);
  // Moved this frame: the query sees it.
  engine.find("front")->transform().setPosition({10, 0, -1});
  EXPECT_EQ(name({0, 0}), "back");
  EXPECT_EQ(name({10, 0}), "front");
}

TEST_F(Physics2DTest, ForcesConstraintsAndRotation) {
  Rigidbody2D* rb = body("puck", {0, 0, 0});
  rb->mass = 2;
  step();
  rb->addForce({10, 0});
  step();
  EXPECT_NEAR(rb->velocity.x, 10 / 2.0f * 0.02f, 1e-4);
  rb->addForce({0, 4}, ForceMode2D::Impulse);
  // The impulse shows before a step: 4 / 2 = 2.
  EXPECT_NEAR(rb->velocity.y, 2, 1e-4);

  rb->addForceAtPosition({0, 1}, {0.5f, 0}, ForceMode2D::Impulse);  // at the rim: it turns
  EXPECT_GT(rb->angularVelocity, 1);
  rb->setAngularVelocity(0);
  // The rim push also added 1 / 2 to the y speed, so it is set back to 2 here.
  rb->setVelocity({rb->velocity.x, 2});

  rb->constraints = RigidbodyConstraints2D::FreezePositionX | RigidbodyConstraints2D::FreezeRotation;
  rb->velocity = {5, 1};
  rb->addTorque(5, ForceMode2D::Impulse);
  step(10);
  // Only one step has moved the puck along x before the freeze, by 0.1 * 0.02 = 0.002. The speed
  // of 5 written afterwards must add nothing.
  EXPECT_NEAR(rb->transform().position().x, 0.002f, 1e-6) << "x held where it was when frozen";
  EXPECT_GT(rb->transform().position().y, 0.15f);
  EXPECT_EQ(rb->angularVelocity, 0);

  rb->constraints = 0;
  rb->setAngularVelocity(90);
  step(50);
  // Angular velocity is in degrees per second: 90 * 50 * 0.02 = 90 degrees. Rotation was frozen
  // before, so the turn starts from about zero.
  EXPECT_NEAR(rb->transform().eulerAngles().z, 90, 1);
}

TEST_F(Physics2DTest, DeactivationEndsContactsForTheOtherParty) {
  GameObject* zone = &box("zone", {0, 0, 0}, {1, 1}, true)->gameObject();
  ContactLog* heard = log(*zone);
  Rigidbody2D* rb = body("ball", {0, 0, 0});
  step();
  EXPECT_EQ(heard->take(), "TE:ball");
  rb->gameObject().setActive(false);
  // The exit is heard during setActive itself, before a step runs, and the next step must not
  // repeat it.
  EXPECT_EQ(heard->take(), "TX:ball");
  step();
  EXPECT_EQ(heard->take(), "");
}

}  // namespace

namespace {

TEST_F(Physics2DTest, HostileValuesAreContained) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  Rigidbody2D* rb = body("wild", {0, 0, 0});
  rb->mass = nan;
  rb->gravityScale = kInfinity;
  rb->velocity = {nan, 1};
  rb->gameObject().getComponent<CircleCollider2D>()->radius = kInfinity;
  step(2);
  rb->addForce({nan, nan}, ForceMode2D::Impulse);
  rb->addTorque(kInfinity);
  rb->transform().setPosition({nan, kInfinity, 0});
  step(2);
  // A NaN point lies in no collider, not even with a circle of infinite radius in the world.
  EXPECT_EQ(Physics2D::overlapPoint(engine, {nan, 0}), nullptr);
}

}  // namespace

namespace {

TEST_F(Physics2DTest, SleepingBodiesStillMeetWhatMovesOntoThem) {
  Rigidbody2D* rb = body("sleeper", {0, 0, 0});
  BoxCollider2D* zone = box("zone", {10, 0, 0}, {1, 1}, true);
  ContactLog* heard = log(zone->gameObject());
  // An ASSERT inside the helper returns from the helper alone; this wrapper also stops the test if
  // the body did not fall asleep.
  ASSERT_NO_FATAL_FAILURE(putToSleep(*rb));
  // The zone has no body and is moved through its transform, so the sleeping body does nothing to
  // start this contact.
  zone->transform().setPosition({0, 0, 0});
  step();
  EXPECT_EQ(heard->take(), "TE:sleeper");
  zone->transform().setPosition({10, 0, 0});
  step();
  EXPECT_EQ(heard->take(), "TX:sleeper");
}

}  // namespace
