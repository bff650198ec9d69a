/*
 * Checks the rotation, scalar and matrix helpers, then the transforms of engine objects, against
 * values that can be worked out by hand. Vectors are compared through expectNear, since
 * floating-point results rarely match exactly, and many rotation checks look at where a known
 * vector ends up. The expected signs fix the conventions: x is right, y up and z forward, and a
 * positive yaw turns forward towards right.
 */
#include <gtest/gtest.h>

#include "platform/core/game_object.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/math.hpp"

using namespace tesslar;

namespace {
// The tolerance applies to each component separately; the Euler round trip passes a looser 1e-3.
void expectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, YawNinetyTurnsForwardIntoRight) {
  expectNear(Quaternion::euler(0, 90, 0) * Vector3::forward(), Vector3::right());
  // yaw a gives forward (sin a, 0, cos a)
  float a = 30 * kDeg2Rad;
  // sin 30 is 0.5 and cos 30 is about 0.866, so forward lands on (0.5, 0, 0.866).
  expectNear(Quaternion::euler(0, 30, 0) * Vector3::forward(), {std::sin(a), 0, std::cos(a)});
  // pitch +90 turns forward down, roll +90 turns right into up
  expectNear(Quaternion::euler(90, 0, 0) * Vector3::forward(), Vector3::down());
  expectNear(Quaternion::euler(0, 0, 90) * Vector3::right(), Vector3::up());
}

TEST(Math, EulerAppliesZThenXThenY) {
  Quaternion q = Quaternion::euler(20, 40, 60);
  // The rightmost factor acts on the vector first, so this product rolls about z by 60, pitches
  // about x by 20 and yaws about y by 40. Three different angles make a wrong order show.
  Quaternion manual = Quaternion::angleAxis(40, Vector3::up()) * Quaternion::angleAxis(20, Vector3::right()) *
                      Quaternion::angleAxis(60, Vector3::forward());
  expectNear(q * Vector3{1, 2, 3}, manual * Vector3{1, 2, 3});
}

TEST(Math, EulerRoundTripReadsBackIn0To360) {
  const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {-10, -20, -30}, {80, 350, 5}, {300, 90, 180}, {0, 270, 0}};
  for (Vector3 e : cases) {
    Vector3 back = Quaternion::euler(e).eulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    // Same rotation (Euler triples are not unique, rotations are).
    expectNear(Quaternion::euler(back) * Vector3{1, 2, 3}, Quaternion::euler(e) * Vector3{1, 2, 3}, 1e-3f);
  }
  // Negative angles come back with 360 added: -10 reads as 350.
  expectNear(Quaternion::euler(-10, -20, -30).eulerAngles(), {350, 340, 330}, 1e-3f);
}

TEST(Math, LookRotationPointsForwardAlongDirectionWithUpKeptUp) {
  Vector3 dir = Vector3{1, 0, 1}.normalized();
  Quaternion q = Quaternion::lookRotation(dir, Vector3::up());
  expectNear(q * Vector3::forward(), dir);
  expectNear(q * Vector3::up(), Vector3::up());
  EXPECT_NEAR(q.eulerAngles().y, 45.0f, 1e-3f);
  // Looking straight up still gives a valid rotation.
  expectNear(Quaternion::lookRotation(Vector3::up()) * Vector3::forward(), Vector3::up());
}

TEST(Math, AnglesAndAxes) {
  EXPECT_NEAR(Vector3::angle(Vector3::forward(), Vector3::right()), 90.0f, 1e-4f);
  EXPECT_NEAR(Vector3::signedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-4f);
  float deg;
  Vector3 axis;
  Quaternion::angleAxis(75, Vector3::up()).toAngleAxis(deg, axis);
  EXPECT_NEAR(deg, 75.0f, 1e-3f);
  expectNear(axis, Vector3::up());
  EXPECT_NEAR(Quaternion::angle(Quaternion::identity(), Quaternion::euler(0, 120, 0)), 120.0f, 1e-3f);
}

TEST(Math, ScalarHelpers) {
  // The factor is clamped to 1, so 1.5 gives the end value.
  EXPECT_FLOAT_EQ(mathf::lerp(0, 10, 1.5f), 10.0f);
  // Goes the short way round: 350 plus half of the 20 degree gap gives 360, which is not wrapped
  // to 0.
  EXPECT_FLOAT_EQ(mathf::lerpAngle(350, 10, 0.5f), 360.0f);
  EXPECT_FLOAT_EQ(mathf::deltaAngle(350, 10), 20.0f);
  EXPECT_FLOAT_EQ(mathf::moveTowards(0, 10, 3), 3.0f);
  // 9 + 3 would pass the target, so the result stops at 10.
  EXPECT_FLOAT_EQ(mathf::moveTowards(9, 10, 3), 10.0f);
  expectNear(Vector3::moveTowards({0, 0, 0}, {0, 0, 1}, 5), {0, 0, 1});
  // smooth damp arrives in about its smooth time and never overshoots
  float v = 0, x = 0;
  // 120 steps of 1/60 make 2 seconds, four times the smooth time; v carries the speed from call to
  // call.
  for (int i = 0; i < 120; ++i) {
    x = mathf::smoothDamp(x, 10, v, 0.5f, 1.0f / 60);
    ASSERT_LE(x, 10.0f);
  }
  EXPECT_NEAR(x, 10.0f, 0.05f);
}

TEST(Math, MatrixInverseAndTrs) {
  Matrix4x4 m = Matrix4x4::trs({1, 2, 3}, Quaternion::euler(10, 20, 30), {2, 3, 4});
  Vector3 p{0.5f, -1, 2};
  expectNear(m.inverse().multiplyPoint3x4(m.multiplyPoint3x4(p)), p);
  expectNear(m.multiplyPoint3x4(Vector3::zero()), {1, 2, 3});
}

TEST(Transform, ReparentingKeepsWorldPose) {
  Engine e;
  GameObject* parent = e.createObject("parent");
  parent->transform().setPosition({1, 2, 3});
  parent->transform().setRotation(Quaternion::euler(0, 90, 0));
  parent->transform().setLocalScale({2, 2, 2});
  GameObject* child = e.createObject("child");
  child->transform().setPosition({5, 0, 0});
  child->transform().setRotation(Quaternion::euler(0, 45, 0));
  child->transform().setParent(&parent->transform());
  expectNear(child->transform().position(), {5, 0, 0});
  EXPECT_NEAR(child->transform().eulerAngles().y, 45.0f, 1e-3f);
  // Under a parent scaled by 2, a world scale of 1 needs a local scale of 0.5, so reparenting has
  // to rewrite the child's local values.
  expectNear(child->transform().lossyScale(), {1, 1, 1});
  // Moving the parent carries the child
  parent->transform().setPosition({1, 3, 3});
  expectNear(child->transform().position(), {5, 1, 0});
  // Without keeping the world pose the local values stay
  GameObject* other = e.createObject("other");
  other->transform().setLocalPosition({1, 0, 0});
  other->transform().setParent(&parent->transform(), false);
  expectNear(other->transform().localPosition(), {1, 0, 0});
  // The local (1, 0, 0) is scaled to (2, 0, 0), turned by the 90 degree yaw to (0, 0, -2) and
  // moved by the parent, giving (1, 3, 1).
  expectNear(other->transform().position(), Vector3{1, 3, 3} + Quaternion::euler(0, 90, 0) * Vector3{2, 0, 0});
  child->transform().setParent(nullptr);
  expectNear(child->transform().position(), {5, 1, 0});
}

TEST(Transform, AxesLookAtAndPaths) {
  Engine e;
  GameObject* o = e.createObject("o");
  o->transform().setEulerAngles({0, 90, 0});
  expectNear(o->transform().forward(), Vector3::right());
  expectNear(o->transform().right(), Vector3::back());
  o->transform().lookAt(Vector3{0, 0, -5});
  expectNear(o->transform().forward(), Vector3::back());
  GameObject* a = e.createObject("A");
  GameObject* b = e.createObject("B", &a->transform());
  e.createObject("C", &b->transform());
  EXPECT_EQ(e.find("A/B/C")->path(), "A/B/C");
  // This path starts below a, so it leaves out A, whereas the engine's find starts from the root's
  // name.
  EXPECT_EQ(a->transform().find("B/C")->gameObject().name(), "C");
  EXPECT_EQ(e.find("A/X"), nullptr);
}
