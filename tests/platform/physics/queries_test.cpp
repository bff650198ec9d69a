/*
 * Checks raycasts, sphere casts and overlap queries against a fixed row of three unit boxes along
 * x. The fixture builds the row, and the tests send queries along it or around it and compare
 * names, distances and surface data. Queries read the current transforms and active state without
 * a physics step in between. Colliders that a cast starts in or touches are passed over, and
 * degenerate input gives no hit.
 */
#include "physics_fixture.hpp"

using namespace tesslar;
using namespace tesslar::testing;

namespace {

// Layer masks have one bit per layer, so bit(9) is 512 and ~bit(9) means all layers but 9.
constexpr LayerMask bit(int layer) { return 1u << layer; }

// Along +x from the origin: a box at x = 2 (layer 0), a body's box at x = 4 (layer 8), a trigger
// at x = 6 (layer 9).
class RowOfColliders : public PhysicsTest {
 public:
  void SetUp() override {
    PhysicsTest::SetUp();
    // The order of creation, near, middle, far, is what the overlap test expects back.
    box("near", {2, 0, 0});
    Rigidbody* rb = body("middle", {4, 0, 0});
    // body() takes no layer, so it is set afterwards.
    rb->gameObject().setLayer(8);
    box("far", {6, 0, 0}, {1, 1, 1}, true, 9);
  }
  const Ray ray{{0, 0, 0}, {1, 0, 0}};
};

TEST_F(RowOfColliders, RaycastFindsTheNearestHitInTheMask) {
  struct Row {
    LayerMask mask;
    float maxDistance;
    const char* expected;  // nullptr: no hit
    float distance;
  };
  // A distance is the box centre minus its half-size: 2 - 0.5 = 1.5, 4 - 0.5 = 3.5, 6 - 0.5 = 5.5.
  // The length limit is inclusive, as 1.5 still hits and 1.4 does not.
  const Row rows[] = {
      {kAllLayers, kInfinity, "near", 1.5f},
      {kAllLayers & ~bit(0), kInfinity, "middle", 3.5f},
      {bit(9), kInfinity, "far", 5.5f},  // triggers are hit
      {kAllLayers, 1.4f, nullptr, 0},
      {kAllLayers, 1.5f, "near", 1.5f},
      {bit(3), kInfinity, nullptr, 0},
  };
  for (const Row& r : rows) {
    RaycastHit hit;
    bool any = Physics::raycast(engine, ray, r.maxDistance, r.mask, hit);
    if (!r.expected) {
      EXPECT_FALSE(any) << "mask " << r.mask << " length " << r.maxDistance;
      continue;
    }
    ASSERT_TRUE(any) << r.expected;
    EXPECT_EQ(hit.gameObject()->name(), r.expected);
    EXPECT_NEAR(hit.distance, r.distance, 1e-3);
    EXPECT_NEAR(hit.point.x, r.distance, 1e-3);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3);
    EXPECT_EQ(hit.transform(), &hit.gameObject()->transform());
  }
}

TEST_F(RowOfColliders, HitNamesTheBodyAndTheCollider) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(engine, ray, kInfinity, bit(8), hit));
  GameObject* middle = engine.find("middle");
  EXPECT_EQ(hit.collider.get(), middle->getComponent<Collider>());
  EXPECT_EQ(hit.rigidbody.get(), middle->getComponent<Rigidbody>());
  ASSERT_TRUE(Physics::raycast(engine, ray, kInfinity, bit(0), hit));
  // The near box has no body. The same hit object is used twice, so the second cast must also
  // clear the body left by the first.
  EXPECT_FALSE(hit.rigidbody);
}

TEST_F(RowOfColliders, CastsStartingInsideOrTouchingSkipThatCollider) {
  RaycastHit hit;
  // This ray starts at the centre of the near box, and the next one on its front face at x = 1.5.
  ASSERT_TRUE(Physics::raycast(engine, Ray({2, 0, 0}, {1, 0, 0}), kInfinity, kAllLayers, hit));
  EXPECT_EQ(hit.gameObject()->name(), "middle");
  ASSERT_TRUE(Physics::raycast(engine, Ray({1.5f, 0, 0}, {1, 0, 0}), kInfinity, kAllLayers, hit));
  EXPECT_EQ(hit.gameObject()->name(), "middle") << "starting on the surface";
  // Sphere casts: touching at the start, and overlapping at the start.
  ASSERT_TRUE(Physics::sphereCast(engine, Ray({1, 0, 0}, {1, 0, 0}), 0.5f, kInfinity, kAllLayers, hit));
  EXPECT_EQ(hit.gameObject()->name(), "middle");
  // The sphere reaches 1.2 + 0.5 = 1.7, which is 0.2 into the near box; the cast before it reached
  // 1.5 and just touched.
  ASSERT_TRUE(Physics::sphereCast(engine, Ray({1.2f, 0, 0}, {1, 0, 0}), 0.5f, kInfinity, kAllLayers, hit));
  EXPECT_EQ(hit.gameObject()->name(), "middle");
}

TEST_F(RowOfColliders, SphereCastReportsTravelAndContact) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::sphereCast(engine, ray, 0.5f, kInfinity, kAllLayers, hit));
  EXPECT_EQ(hit.gameObject()->name(), "near");
  // The distance is how far the sphere's centre travels, 1.5 - 0.5 = 1, while the point is where
  // the surfaces meet, at x = 1.5.
  EXPECT_NEAR(hit.distance, 1.0f, 1e-2);
  EXPECT_NEAR(hit.point.x, 1.5f, 1e-2);
  EXPECT_NEAR(hit.normal.x, -1, 1e-2);
  // Passing beside the near box at y = 0.9 only a sphere that is wide enough touches it.
  EXPECT_FALSE(Physics::sphereCast(engine, Ray({0, 1.1f, 0}, {1, 0, 0}), 0.5f, kInfinity, bit(0), hit));
  // The box's top is at 0.5. A sphere centred at 0.9 reaches down to 0.4 and hits, while one at
  // 1.1 stops at 0.6 and passes over.
  EXPECT_TRUE(Physics::sphereCast(engine, Ray({0, 0.9f, 0}, {1, 0, 0}), 0.5f, kInfinity, bit(0), hit));
  // A limit of 0.9 is short of the 1.0 needed for contact.
  EXPECT_FALSE(Physics::sphereCast(engine, ray, 0.5f, 0.9f, kAllLayers, hit));
}

TEST_F(RowOfColliders, OverlapSphereListsCollidersInCreationOrder) {
  box("late", {3, 0, 0});  // created last, nearest to the centre
  auto names = [&](std::vector<Collider*> found) {
    std::string out;
    for (Collider* c : found) out += (out.empty() ? "" : " ") + c->gameObject().name();
    return out;
  };
  // The far box begins at 5.5, 2.5 from the centre, so a radius of 2.6 takes it in although it is
  // a trigger.
  EXPECT_EQ(names(Physics::overlapSphere(engine, {3, 0, 0}, 2.6f)), "near middle far late");
  EXPECT_EQ(names(Physics::overlapSphere(engine, {3, 0, 0}, 2.6f, ~bit(9))), "near middle late");
  // This sphere spans 2.6 to 3.4, between the near box ending at 2.5 and the middle one starting
  // at 3.5.
  EXPECT_EQ(names(Physics::overlapSphere(engine, {3, 0, 0}, 0.4f)), "late");
  EXPECT_EQ(names(Physics::overlapSphere(engine, {3, 5, 0}, 1)), "");
}

TEST_F(RowOfColliders, QueriesSeeTransformsAndCollidersOfThisFrame) {
  GameObject* near = engine.find("near");
  near->transform().setPosition({2, 10, 0});  // moved away, no physics step in between
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(engine, ray, kInfinity, kAllLayers, hit));
  EXPECT_EQ(hit.gameObject()->name(), "middle");
  box("new", {1, 0, 0});
  ASSERT_TRUE(Physics::raycast(engine, ray, kInfinity, kAllLayers, hit));
  EXPECT_EQ(hit.gameObject()->name(), "new");
  // An inactive object drops out of queries at once, so the ray reaches the middle box again.
  engine.find("new")->setActive(false);
  ASSERT_TRUE(Physics::raycast(engine, ray, kInfinity, kAllLayers, hit));
  EXPECT_EQ(hit.gameObject()->name(), "middle");
  // A child collider follows its parent's move; scale grows the shape.
  GameObject* holder = object("holder", {0, 20, 0});
  GameObject* child = engine.createObject("child", &holder->transform());
  child->addComponent<SphereCollider>();
  holder->transform().setPosition({8, 0, 0});
  holder->transform().setLocalScale({2, 2, 2});
  ASSERT_TRUE(Physics::raycast(engine, Ray({8, 5, 0}, {0, -1, 0}), kInfinity, kAllLayers, hit));
  EXPECT_EQ(hit.gameObject(), child);
  // The scale of 2 doubles the default radius of 0.5, so the sphere's top is at y = 1 and the ray
  // travels 5 - 1 = 4.
  EXPECT_NEAR(hit.distance, 4, 1e-3);
}

TEST_F(RowOfColliders, DegenerateQueriesFindNothing) {
  RaycastHit hit;
  EXPECT_FALSE(Physics::raycast(engine, Ray({0, 0, 0}, {0, 0, 0}), kInfinity, kAllLayers, hit));
  EXPECT_FALSE(Physics::raycast(engine, ray, 0, kAllLayers, hit));
  EXPECT_FALSE(Physics::raycast(engine, ray, -1, kAllLayers, hit));
  EXPECT_FALSE(Physics::sphereCast(engine, ray, 0, kInfinity, kAllLayers, hit));
  // installPhysics was not called on this engine, and queries must still answer with nothing
  // found.
  Engine empty;  // no world at all
  EXPECT_FALSE(Physics::raycast(empty, ray, kInfinity, kAllLayers, hit));
  EXPECT_TRUE(Physics::overlapSphere(empty, {}, 1).empty());
}

TEST_F(PhysicsTest, LongRaysKeepTheirPrecision) {
  box("far wall", {0, 0, 500}, {10, 10, 1});
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast(engine, Ray({0, 0, -500}, {0, 0, 1}), kInfinity, kAllLayers, hit));
  // The wall's face is at 500 - 0.5 = 499.5, which is 999.5 from the start. Floats of that size
  // are about 0.00006 apart, so a tolerance of 0.001 leaves little room for rounding.
  EXPECT_NEAR(hit.distance, 999.5f, 1e-3);
}

}  // namespace
