/*
 * Loads a saved project in a headless session, runs it for 150 frames and checks where its objects
 * end up. It covers the path from stored component data, such as constraints and layers, through
 * to the simulated result.
 */
#include <gtest/gtest.h>

#include "platform/io/headless.hpp"
#include "platform/io/platform_types.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/register.hpp"

using namespace tesslar;

namespace {

const Registry& registry() {
  // The registry is built on the first call and never deleted, so sessions can refer to it until
  // the process ends.
  static Registry* reg = [] {
    auto* r = new Registry;
    registerCoreTypes(*r);
    registerPhysicsTypes(*r);
    return r;
  }();
  return *reg;
}

TEST(PhysicsScene, DynamicBoxFallsOntoTheFloorAndRests) {
  HeadlessSession s(registry());
  // The macro is a string literal, joined to the path at compile time.
  ASSERT_TRUE(s.open(TESSLAR_TEST_DIR "/projects/falling_box")) << s.diagnostics().format();
  ASSERT_TRUE(s.start(0)) << s.diagnostics().format();
  GameObject* crate = s.engine().find("Crate");
  ASSERT_NE(crate, nullptr);
  auto* rb = crate->getComponent<Rigidbody>();
  ASSERT_NE(rb, nullptr);
  // The list of names and the integer mask mean the same flags.
  EXPECT_EQ(rb->constraints, RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
  EXPECT_EQ(s.engine().find("Ball")->getComponent<Rigidbody>()->constraints, rb->constraints);
  s.stepFrames(150);
  Vector3 p = crate->transform().position();
  EXPECT_NEAR(p.y, 0.5f, 0.02f);
  EXPECT_NEAR(p.x, 0, 1e-3);
  EXPECT_NEAR(p.z, 0, 1e-3);
  // Freezing x and z rotation keeps the crate upright, and its turn of 30 degrees about y must
  // survive the landing.
  EXPECT_NEAR(crate->transform().eulerAngles().y, 30, 0.1);
  EXPECT_NEAR(s.engine().find("Ball")->transform().position().y, 0.25f, 0.02f);
  EXPECT_NEAR(rb->velocity.magnitude(), 0, 1e-2);
  EXPECT_LT(s.engine().find("Ghost")->transform().position().y, -5) << "the ghost layer does not meet the ground";
}

}  // namespace
