// A static collider that changes after the world went idle is seen by the next ray cast and the
// next step, whichever way it changed: the world visits only what changed, so each way must tell it.
#include <functional>

#include "tests/platform/physics/physics_fixture.hpp"

namespace tesslar::testing {
namespace {

constexpr int kProbeLayer = 5;
constexpr LayerMask kWallOnly = 1u << 0;

// Moves its object to (5, 0, 0) in its first FixedUpdate.
class FixedMover : public Component {
 public:
  bool done = false;
  void FixedUpdate() override {
    if (done) return;
    done = true;
    transform().setPosition({5, 0, 0});
  }
};

struct Change {
  const char* name;
  Vector3 holderAt;  // the wall is the holder's child, at its origin
  std::function<void(PhysicsTest&, GameObject& holder, GameObject& wall)> apply;
  float rayDistance;    // a ray straight down at x = 5 from y = 10 meets the wall's top
  bool seenAtOnce = true;  // by a query before the next step (designer values wait for the step)
};

class ChangedCollider : public PhysicsTest, public ::testing::WithParamInterface<Change> {};

TEST_P(ChangedCollider, IsSeenByTheNextRayCastAndStep) {
  const Change& change = GetParam();
  Physics::ignoreLayerCollision(engine, 6, kProbeLayer);
  GameObject* holder = object("holder", change.holderAt);
  GameObject* wall = engine.createObject("wall", &holder->transform());
  wall->addComponent<BoxCollider>();
  Rigidbody* probe = body("probe", {5, 0, 0});
  probe->gameObject().setLayer(kProbeLayer);
  ContactLog* heard = log(probe->gameObject());
  if (change.holderAt == Vector3{5, 0, 0}) wall->setLayer(6);  // overlapping, but not meeting
  putToSleep(*probe);
  step(3);
  ASSERT_EQ(heard->take(), "");

  change.apply(*this, *holder, *wall);
  const Ray down({5, 10, 0}, {0, -1, 0});
  RaycastHit hit;
  if (change.seenAtOnce) {
    ASSERT_TRUE(Physics::raycast(engine, down, kInfinity, kWallOnly, hit));
    EXPECT_EQ(hit.gameObject(), wall);
    EXPECT_NEAR(hit.distance, change.rayDistance, 1e-3);
  }
  step();
  EXPECT_EQ(heard->take(), "CE:wall") << "the next step finds the contact";
  ASSERT_TRUE(Physics::raycast(engine, down, kInfinity, kWallOnly, hit));
  EXPECT_EQ(hit.gameObject(), wall);
  EXPECT_NEAR(hit.distance, change.rayDistance, 1e-3);
}

void moveTo5(GameObject& o) { o.transform().setPosition({5, 0, 0}); }

INSTANTIATE_TEST_SUITE_P(
    Ways, ChangedCollider,
    ::testing::Values(
        Change{"OwnMove", {0, 0, 0}, [](PhysicsTest&, GameObject&, GameObject& w) { moveTo5(w); }, 9.5f},
        Change{"ParentMove", {0, 0, 0}, [](PhysicsTest&, GameObject& h, GameObject&) { moveTo5(h); }, 9.5f},
        Change{"MovedWhileInactiveThenActive", {0, 0, 0},
               [](PhysicsTest& test, GameObject&, GameObject& w) {
                 w.setActive(false);
                 test.step();
                 moveTo5(w);
                 w.setActive(true);
               },
               9.5f},
        Change{"ColliderReEnabled", {0, 0, 0},
               [](PhysicsTest& test, GameObject&, GameObject& w) {
                 auto* c = w.getComponent<BoxCollider>();
                 c->setEnabled(false);
                 moveTo5(w);
                 test.step();
                 c->setEnabled(true);
               },
               9.5f},
        Change{"OwnScale", {5, 3, 0},
               [](PhysicsTest&, GameObject&, GameObject& w) { w.transform().setLocalScale({1, 6, 1}); }, 4.0f},
        Change{"ParentScale", {5, 3, 0},
               [](PhysicsTest&, GameObject& h, GameObject&) { h.transform().setLocalScale({1, 6, 1}); }, 4.0f},
        Change{"SizeWritten", {5, 3, 0},
               [](PhysicsTest&, GameObject&, GameObject& w) { w.getComponent<BoxCollider>()->size = {1, 6, 1}; },
               4.0f, false},
        Change{"CentreWritten", {0, 0, 0},
               [](PhysicsTest&, GameObject&, GameObject& w) { w.getComponent<BoxCollider>()->center = {5, 0, 0}; },
               9.5f, false},
        Change{"LayerNowMeets", {5, 0, 0}, [](PhysicsTest&, GameObject&, GameObject& w) { w.setLayer(0); }, 9.5f},
        Change{"MovedInFixedUpdate", {0, 0, 0},
               [](PhysicsTest& test, GameObject&, GameObject& w) {
                 w.addComponent<FixedMover>();
                 test.step();  // it starts; its first FixedUpdate comes with the next step
               },
               9.5f, false}),
    [](const ::testing::TestParamInfo<Change>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tesslar::testing
