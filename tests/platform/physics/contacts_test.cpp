/*
 * Builds small physics worlds, steps them one at a time and compares the contact callbacks an
 * object hears, written as short strings such as "TE:ball", with the expected ones. The first part
 * is driven by a table: a row's setup makes the objects and hands back one to move and one to
 * listen on, then the shared test body moves, steps and compares. The later tests build their own
 * worlds for sleep, contact details, child colliders, exits between steps, layers and order.
 * Taking from a log empties it, so a comparison covers what was heard since the last one, and a
 * log must be attached before the step it should hear.
 */
#include <functional>

#include "physics_fixture.hpp"

using namespace tesslar;
using namespace tesslar::testing;

namespace {

// One row: a world, then per step an optional move and the events the watcher hears after it.
struct Sequence {
  const char* name;
  // Both pointers come in as null and are passed by reference so that the row can fill them in. It
  // must set both, because the test body dereferences them; they may name the same object.
  std::function<void(PhysicsTest&, GameObject*& mover, GameObject*& watcher)> setup;
  // Positions are absolute, not offsets, and an empty string means that the step must be silent.
  std::vector<std::pair<Vector3, std::string>> steps;  // where the mover goes, what the watcher hears
};

class ContactSequence : public PhysicsTest, public ::testing::WithParamInterface<Sequence> {};

// Unit boxes reach 0.5 from their centres, so one here is 9 units clear of one at the origin.
constexpr Vector3 kAway{10, 0, 0};
constexpr Vector3 kInside{0, 0, 0};
constexpr Vector3 kTouching{1, 0, 0};  // a unit box face to face with one at the origin

TEST_P(ContactSequence, EventsPerStep) {
  const Sequence& s = GetParam();
  GameObject* mover = nullptr;
  GameObject* watcher = nullptr;
  s.setup(*this, mover, watcher);
  // Attached after the setup has made the watcher but before the first step, so the first enter is
  // not missed.
  ContactLog* heard = log(*watcher);
  for (size_t i = 0; i < s.steps.size(); ++i) {
    // Written on every step, also when the row repeats a position. This puts a body back if the
    // step before pushed it, so a repeated kTouching really is the same contact going on.
    mover->transform().setPosition(s.steps[i].first);
    step();
    // The suite is instantiated without a name generator, so the row's name has to be in the
    // message to tell which row failed. Steps count from 1 there.
    EXPECT_EQ(heard->take(), s.steps[i].second) << s.name << ", step " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ContactSequence,
    ::testing::Values(
        // A body teleported into a static trigger and out again: enter once, stay every step, exit once.
        Sequence{"body through static trigger",
                 [](PhysicsTest& f, GameObject*& mover, GameObject*& watcher) {
                   watcher = &f.box("zone", kInside, {1, 1, 1}, true)->gameObject();
                   mover = &f.body("ball", kAway)->gameObject();
                 },
                 {{kAway, ""}, {kInside, "TE:ball"}, {kInside, "TS:ball"}, {kInside, "TS:ball"},
                  {kAway, "TX:ball"}, {kAway, ""}}},
        // The body's side hears the trigger too.
        Sequence{"the body's own view",
                 [](PhysicsTest& f, GameObject*& mover, GameObject*& watcher) {
                   f.box("zone", kInside, {1, 1, 1}, true);
                   // One object plays both parts: it is moved, and its own log names the zone as
                   // the other party.
                   mover = watcher = &f.body("ball", kAway)->gameObject();
                 },
                 {{kInside, "TE:zone"}, {kInside, "TS:zone"}, {kAway, "TX:zone"}}},
        // A kinematic body teleported into a static trigger reports too.
        Sequence{"kinematic through static trigger",
                 [](PhysicsTest& f, GameObject*& mover, GameObject*& watcher) {
                   watcher = &f.box("zone", kInside, {1, 1, 1}, true)->gameObject();
                   Rigidbody* rb = f.body("crate", kAway);
                   // The fixture makes a dynamic body, so the flag is set here, before the world
                   // takes its first step.
                   rb->isKinematic = true;
                   mover = &rb->gameObject();
                 },
                 {{kInside, "TE:crate"}, {kInside, "TS:crate"}, {kAway, "TX:crate"}}},
        // A static collider teleported into a trigger that moves with a body.
        Sequence{"static collider into a body's trigger",
                 [](PhysicsTest& f, GameObject*& mover, GameObject*& watcher) {
                   Rigidbody* rb = f.body("player", {0, 5, 0});
                   GameObject* sensor = f.engine.createObject("sensor", &rb->transform());
                   // The sensor ends up at y = 5 - 5 = 0, the origin. The player's own box spans y
                   // 4.5 to 5.5 and stays clear of the tile, so only the trigger can meet it. The
                   // sensor has no body of its own and relies on the one above it.
                   sensor->transform().setLocalPosition({0, -5, 0});
                   sensor->addComponent<SphereCollider>()->isTrigger = true;
                   watcher = sensor;
                   mover = &f.box("tile", kAway)->gameObject();
                 },
                 {{kAway, ""}, {kInside, "TE:tile"}, {kInside, "TS:tile"}, {kAway, "TX:tile"}}},
        // Body against a static solid, face to face: a collision, reported by the other's object.
        Sequence{"body against static wall",
                 [](PhysicsTest& f, GameObject*& mover, GameObject*& watcher) {
                   watcher = &f.box("wall", kInside)->gameObject();
                   // At kTouching the boxes span x from -0.5 to 0.5 and from 0.5 to 1.5. They
                   // share only the plane x = 0.5, and the row expects that to count as a contact
                   // without any overlap.
                   mover = &f.body("player", kAway)->gameObject();
                 },
                 {{kAway, ""}, {kTouching, "CE:player"}, {kTouching, "CS:player"}, {kAway, "CX:player"}, {kAway, ""}}},
        // Two dynamic bodies.
        Sequence{"body against body",
                 [](PhysicsTest& f, GameObject*& mover, GameObject*& watcher) {
                   // Only the mover is placed again on each step; this body stays wherever the
                   // step leaves it.
                   watcher = &f.body("player_2", kInside)->gameObject();
                   mover = &f.body("player_1", kAway)->gameObject();
                 },
                 {{kTouching, "CE:player_1"}, {kTouching, "CS:player_1"}, {kAway, "CX:player_1"}}},
        // A kinematic body moved against a dynamic one collides.
        Sequence{"kinematic against body",
                 [](PhysicsTest& f, GameObject*& mover, GameObject*& watcher) {
                   watcher = &f.body("player", kInside)->gameObject();
                   Rigidbody* rb = f.body("crate", kAway);
                   rb->isKinematic = true;
                   mover = &rb->gameObject();
                 },
                 {{kTouching, "CE:crate"}, {kTouching, "CS:crate"}, {kAway, "CX:crate"}}},
        // Static against kinematic: no collision at all; kinematic against kinematic neither.
        Sequence{"kinematic against static solid",
                 [](PhysicsTest& f, GameObject*& mover, GameObject*& watcher) {
                   // The second step puts the crate right inside the wall, so the silence does not
                   // depend on the boxes merely grazing each other.
                   watcher = &f.box("wall", kInside)->gameObject();
                   Rigidbody* rb = f.body("crate", kAway);
                   rb->isKinematic = true;
                   mover = &rb->gameObject();
                 },
                 {{kTouching, ""}, {kInside, ""}, {kAway, ""}}},
        Sequence{"static against static",
                 [](PhysicsTest& f, GameObject*& mover, GameObject*& watcher) {
                   // The zone is a trigger, yet it hears nothing: neither object has a Rigidbody,
                   // and a pair needs one on at least one side to report.
                   watcher = &f.box("zone", kInside, {1, 1, 1}, true)->gameObject();
                   mover = &f.box("tile", kAway)->gameObject();
                 },
                 {{kInside, ""}, {kInside, ""}}}));

// The floor's top is at y = -0.5 + 0.5 = 0, so the crate falls from 2 and comes to rest with its
// centre at 0.5. The counters run over the whole fall, landing and sleep.
TEST_F(PhysicsTest, RestingBoxEntersOnceAndStaysEveryStepWhileAsleep) {
  box("floor", {0, -0.5f, 0}, {10, 1, 10});
  Rigidbody* rb = body("crate", {0, 2, 0}, true);
  ContactLog* heard = log(rb->gameObject());
  int enters = 0, exits = 0, stepsAfterEnter = 0, staysAfterEnter = 0;
  bool slept = false;
  for (int i = 0; i < 400; ++i) {
    step();
    for (const std::string& e : heard->events) {
      enters += e == "CE:floor";
      exits += e.rfind("CX", 0) == 0;
      staysAfterEnter += enters > 0 && e == "CS:floor";
    }
    // Counts the steps after the landing that heard exactly one event other than the enter. A step
    // with two stays would add two to staysAfterEnter and nothing here, so the equality below
    // fails if a stay is reported twice in a step.
    stepsAfterEnter += enters > 0 && heard->events.size() == 1 && heard->events[0] != "CE:floor";
    heard->events.clear();
    slept = slept || rb->isSleeping();
  }
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 0);
  // The remaining hundred steps, two seconds of simulated time, leave room for the fall before the
  // first contact.
  EXPECT_GT(staysAfterEnter, 300);
  EXPECT_EQ(staysAfterEnter, stepsAfterEnter);
  EXPECT_TRUE(slept) << "the resting box should fall asleep and keep reporting";
  EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(rb->velocity.magnitude(), 0, 1e-3);
}

// Contacts go only to components that override a contact callback (found at compile time, also
// through a base class), and a resting pair reports the same points every step.
TEST_F(PhysicsTest, ListenersAreFoundThroughTheirBasesAndRestingContactsKeepTheirPoints) {
  // The crate starts at 0.6, just 0.1 above its resting height, so nearly all of the 200 steps are
  // spent in contact.
  box("floor", {0, -0.5f, 0}, {10, 1, 10});
  Rigidbody* rb = body("crate", {0, 0.6f, 0}, true);
  struct Points : Component {
    std::vector<size_t> sizes;
    void OnCollisionStay(const Collision& c) override { sizes.push_back(c.contacts.size()); }
  };
  // Overrides nothing itself. It hears the stays only if the lookup of callbacks also counts those
  // a component inherits.
  struct Heir : Points {};
  auto* heir = rb->gameObject().addComponent<Heir>();
  step(200);
  // Has to be fatal: the loop below starts at size() - 100, which would wrap round to a huge
  // unsigned index if fewer stays had been heard.
  ASSERT_GT(heir->sizes.size(), 150u);
  EXPECT_TRUE(rb->isSleeping());
  // Only the last hundred stays are compared, so the number of points may still change while the
  // crate settles.
  for (size_t i = heir->sizes.size() - 100; i < heir->sizes.size(); ++i) {
    EXPECT_GE(heir->sizes[i], 1u);
    EXPECT_EQ(heir->sizes[i], heir->sizes.back()) << "step " << i;
  }
  EXPECT_LE(heir->sizes.back(), 4u);

  // One that starts listening mid-contact hears the pair go on.
  ContactLog* late = log(*engine.find("floor"));
  step();
  EXPECT_EQ(late->take(), "CS:crate");
}

TEST_F(PhysicsTest, CollisionReportsTheOtherBodyAndContactDetails) {
  box("floor", {0, -0.5f, 0}, {10, 1, 10});
  Rigidbody* rb = body("crate", {0, 0.6f, 0}, true);
  // The crate's underside starts 0.1 above the floor. At 3 units per second a step of 0.02 covers
  // at least 0.06, so the second step reaches the floor and three steps are enough.
  rb->velocity = {0, -3, 0};
  struct Capture : Component {
    // Keeps copies, since the callback gets only a reference and the details are read after the
    // steps.
    std::vector<Collision> enters;
    void OnCollisionEnter(const Collision& c) override { enters.push_back(c); }
  };
  auto* floorSide = engine.find("floor")->addComponent<Capture>();
  auto* crateSide = rb->gameObject().addComponent<Capture>();
  step(3);
  ASSERT_EQ(floorSide->enters.size(), 1u);
  ASSERT_EQ(crateSide->enters.size(), 1u);
  const Collision& onFloor = floorSide->enters[0];
  EXPECT_EQ(onFloor.gameObject.get(), &rb->gameObject());
  EXPECT_EQ(onFloor.rigidbody.get(), rb);
  // This one is the listener's own collider, while gameObject and rigidbody describe the other
  // party.
  EXPECT_EQ(onFloor.thisCollider.get(), engine.find("floor")->getComponent<Collider>());
  ASSERT_FALSE(onFloor.contacts.empty());
  EXPECT_NEAR(onFloor.contacts[0].normal.y, -1, 1e-3) << "points from the crate toward the floor";
  EXPECT_NEAR(onFloor.contacts[0].point.y, 0, 0.05);
  EXPECT_LT(onFloor.relativeVelocity.y, -2) << "the crate's velocity seen from the floor";
  const Collision& onCrate = crateSide->enters[0];
  EXPECT_EQ(onCrate.gameObject.get(), engine.find("floor"));
  // The floor has no Rigidbody, so the crate's report leaves this empty.
  EXPECT_FALSE(onCrate.rigidbody);
  // Seen from either side the normal points toward the listener: -1 for the floor below, +1 for
  // the crate above. The relative velocity changes sign in the same way.
  EXPECT_NEAR(onCrate.contacts[0].normal.y, 1, 1e-3);
  EXPECT_GT(onCrate.relativeVelocity.y, 2);
}

TEST_F(PhysicsTest, ChildCollidersBelongToTheBodyAbove) {
  box("floor", {0, -0.5f, 0}, {10, 1, 10});
  // The root gets a body but no collider; the only box is on the child. With its centre at 0.5 it
  // touches the floor from the first step.
  GameObject* root = object("player", {0, 0.5f, 0});
  auto* rb = root->addComponent<Rigidbody>();
  rb->useGravity = true;
  GameObject* part = engine.createObject("part", &root->transform());
  part->addComponent<BoxCollider>();
  ContactLog* rootHeard = log(*root);
  ContactLog* partHeard = log(*part);
  ContactLog* floorHeard = log(*engine.find("floor"));
  // Holds before the world has taken any step.
  EXPECT_EQ(part->getComponent<Collider>()->attachedRigidbody(), rb);
  step();
  EXPECT_EQ(floorHeard->take(), "CE:player") << "the other party is the body's object";
  // The child that holds the collider and the object that holds the body each hear the contact
  // once.
  EXPECT_EQ(partHeard->take(), "CE:floor");
  EXPECT_EQ(rootHeard->take(), "CE:floor");
  // With gravity on, the root would sink during these 60 steps if the child's box did not belong
  // to its body.
  step(60);
  EXPECT_NEAR(root->transform().position().y, 0.5f, 0.02f) << "the child's box holds the body up";
}

TEST_F(PhysicsTest, DeactivatingOrDestroyingReportsExitToTheOtherPartyAtOnce) {
  GameObject* zone = &box("zone", {0, 0, 0}, {1, 1, 1}, true)->gameObject();
  GameObject* wall = &box("wall", {5, 0, 0})->gameObject();
  Rigidbody* a = body("a", {0, 0, 0});
  // Spans x from 3.5 to 4.5, so it touches the wall's face at 4.5 and stays clear of the zone.
  Rigidbody* b = body("b", {4, 0, 0});
  ContactLog* zoneHeard = log(*zone);
  ContactLog* wallHeard = log(*wall);
  ContactLog* aHeard = log(a->gameObject());
  step();
  EXPECT_EQ(zoneHeard->take(), "TE:a");
  EXPECT_EQ(wallHeard->take(), "CE:b");
  // Throws away the enter that "a" heard, so the later check sees only what the deactivation
  // brings.
  aHeard->take();

  a->gameObject().setActive(false);
  EXPECT_EQ(zoneHeard->take(), "TX:a") << "reported while deactivating";
  EXPECT_EQ(aHeard->take(), "") << "the side that left hears nothing";
  engine.destroy(&b->gameObject());  // outside a frame: at once
  EXPECT_EQ(wallHeard->take(), "CX:b");
  // The exits were already delivered without a step; these two must not report them again.
  step(2);
  EXPECT_EQ(zoneHeard->take(), "");
  EXPECT_EQ(wallHeard->take(), "");

  a->gameObject().setActive(true);  // back in: a new contact
  step();
  EXPECT_EQ(zoneHeard->take(), "TE:a");
  // The object and its body stay active here, and losing the collider alone ends the pair.
  a->gameObject().getComponent<Collider>()->setEnabled(false);  // just the collider
  EXPECT_EQ(zoneHeard->take(), "TX:a");
}

TEST_F(PhysicsTest, CallbackThatDeactivatesThePartnerEndsThePairCleanly) {
  GameObject* zone = &box("zone", {0, 0, 0}, {1, 1, 1}, true)->gameObject();
  Rigidbody* a = body("a", {0, 0, 0});
  struct Killer : Component {
    void OnTriggerEnter(Collider& other) override { other.gameObject().setActive(false); }
  };
  // Attached before the log, and the expected text still has the enter ahead of the exit.
  zone->addComponent<Killer>();
  ContactLog* zoneHeard = log(*zone);
  ContactLog* aHeard = log(a->gameObject());
  step();
  // The zone hears the enter, then the exit caused by its own callback; "a" never heard it begin.
  EXPECT_EQ(zoneHeard->take(), "TE:a TX:a");
  EXPECT_EQ(aHeard->take(), "");
  step();
  EXPECT_EQ(zoneHeard->take(), "");
}

TEST_F(PhysicsTest, LayerMatrixAndRuntimeBodies) {
  box("floor", {0, -0.5f, 0}, {10, 1, 10}, false, 9);
  Rigidbody* ghost = body("ghost", {2, 0.5f, 0}, true);
  ghost->gameObject().setLayer(8);
  Physics::ignoreLayerCollision(engine, 8, 9);
  // Asks with the layers swapped: the rule holds for the pair, whichever layer is named first.
  EXPECT_TRUE(Physics::getIgnoreLayerCollision(engine, 9, 8));
  // A static collider that gets a body at run time joins from the next step.
  BoxCollider* crate = box("crate", {-2, 0.5f, 0});
  step(30);
  EXPECT_LT(ghost->transform().position().y, -1) << "layers 8 and 9 do not meet";
  EXPECT_FLOAT_EQ(crate->transform().position().y, 0.5f);
  // Nothing sets useGravity here, so the fall from y = 3 back to the floor relies on a new
  // Rigidbody having gravity on.
  crate->gameObject().addComponent<Rigidbody>();
  crate->transform().setPosition({-2, 3, 0});
  step(120);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, ContactsReachEveryComponentOfBothObjectsInPairOrder) {
  GameObject* zone = &box("zone", {0, 0, 0}, {1, 1, 1}, true)->gameObject();
  // Both bodies stand in the same place as the zone, so the order of the names follows the order
  // in which they were created.
  body("first", {0, 0, 0});
  body("second", {0, 0, 0});
  ContactLog* one = log(*zone);
  ContactLog* two = log(*zone);
  two->setEnabled(false);  // disabled behaviours hear contacts too
  step();
  EXPECT_EQ(one->take(), "TE:first TE:second");
  EXPECT_EQ(two->take(), "TE:first TE:second");
}

}  // namespace

namespace {

TEST_F(PhysicsTest, SleepingBodiesStillMeetWhatMovesOntoThem) {
  Rigidbody* rb = body("sleeper", {0, 0, 0});
  BoxCollider* zone = box("zone", {10, 0, 0}, {1, 1, 1}, true);
  ContactLog* heard = log(zone->gameObject());
  // The helper's own ASSERT leaves only the helper, so this wrapper is needed to stop the test if
  // the body did not fall asleep.
  ASSERT_NO_FATAL_FAILURE(putToSleep(*rb));
  // The zone has no body, so this move is the only thing that brings the pair together.
  zone->transform().setPosition({0, 0, 0});
  step();
  EXPECT_EQ(heard->take(), "TE:sleeper");
  step(3);
  EXPECT_EQ(heard->take(), "TS:sleeper TS:sleeper TS:sleeper");
  zone->transform().setPosition({10, 0, 0});
  step();
  EXPECT_EQ(heard->take(), "TX:sleeper");
}

// Colliders placed at a step find their pairs in that step's broadphase pass, also against a body
// that sleeps (and so stands in the broadphase's set of still objects).
TEST_F(PhysicsTest, SleepingBodiesMeetCollidersAddedOnThem) {
  Rigidbody* rb = body("sleeper", {0, 0, 0});
  ASSERT_NO_FATAL_FAILURE(putToSleep(*rb));
  BoxCollider* zone = box("zone", {0, 0, 0}, {1, 1, 1}, true);
  // Face to face with the sleeper at x = 0.5, so a solid contact is tried next to the trigger.
  BoxCollider* wall = box("wall", {1, 0, 0});
  ContactLog* inZone = log(zone->gameObject());
  ContactLog* atWall = log(wall->gameObject());
  step();
  EXPECT_EQ(inZone->take(), "TE:sleeper");
  EXPECT_EQ(atWall->take(), "CE:sleeper");
  step();
  EXPECT_EQ(inZone->take(), "TS:sleeper");
  EXPECT_EQ(atWall->take(), "CS:sleeper");
}

}  // namespace
