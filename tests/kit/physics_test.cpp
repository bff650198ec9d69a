/*
 * Runs small scenes through the physics step and checks how contact filters, force and velocity
 * components and body settings behave in 3D and 2D. Helper functions assemble the scene JSON as
 * text; a SceneRun loads it, and the tests then move bodies, call component methods by name and
 * let time pass. Results come back as firing times recorded by the probe "p", as values read from
 * the bodies, or as log lines. Loading has to be checked before a body is looked up, because the
 * lookup helpers dereference without a null check.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/core/variables.hpp"
#include "kit/physics/colliders.hpp"
#include "kit/physics/forces.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace tesslar;
using Tesslar::Variables::Var_Float;
using Tesslar::Variables::Var_Vector3;

namespace {

// The order matters: indices 0 to 2 are collisions and 3 to 5 triggers, and the remainder by 3
// gives enter, stay or exit. EachKindHearsOnlyItsContactOnceOrEveryStep derives its expectations
// from these indices.
constexpr const char* kKinds[] = {"OnCollisionEnter", "OnCollisionStay", "OnCollisionExit",
                                  "OnTriggerEnter",   "OnTriggerStay",   "OnTriggerExit"};

// Keeps log order and duplicates, so a test can check how often an error was logged as well as its
// text.
std::vector<std::string> errorLines(SceneRun& run) {
  std::vector<std::string> out;
  for (const LogEntry& e : run.engine().log().entries())
    if (e.level == LogLevel::Error) out.push_back(e.text);
  return out;
}

// ---- contact filters --------------------------------------------------------------------------

// A filter on a static collider (a floor, or a trigger zone) and a ball on layer 9: the floor
// scene drops the ball onto the floor, the zone scene has it teleported in and out by the test.
std::string filterScene(bool twoD, bool trigger, const std::string& kind, double delay = 0, bool enabled = true) {
  const std::string filter = std::string(R"({"type": ")") + (twoD ? "G_AddCollider_2D" : "G_AddCollider") +
                             R"(", "colliderType": ")" + kind + R"(", "selectLayers": [9], "delayTime": )" +
                             formatDouble(delay) + R"(, "isEnableCollider": )" + (enabled ? "true" : "false") +
                             R"(, "triggerEvents": [)" + hit("p") + "]}";
  // `box` and `body` stop right after their last key. The missing value, the trigger flag or the
  // gravity setting, is appended when the scene is put together below.
  const std::string box = twoD ? R"({"type": "BoxCollider2D", "size": [10, 1], "isTrigger": )"
                               : R"({"type": "BoxCollider", "size": [10, 1, 10], "isTrigger": )";
  const std::string body = twoD ? R"({"type": "Rigidbody2D", "gravityScale": )" : R"({"type": "Rigidbody", "useGravity": )";
  const std::string ball = twoD ? R"({"type": "CircleCollider2D", "radius": 0.5})" : R"({"type": "SphereCollider", "radius": 0.5})";
  // Gravity is a scale in 2D and a flag in 3D. The zone scene turns it off so that the ball stays
  // where the test puts it.
  const std::string gravity = trigger ? (twoD ? "0" : "false") : (twoD ? "1" : "true");
  // In the floor scene the ball starts at 1.2 and rests at 1.0, half the floor's height plus its
  // own radius, so it falls 0.2. In the zone scene it starts at x = 20, clear of the box, which
  // ends at x = 5.
  return "[" + std::string(R"({"id": "floor", "layer": 8, "components": [)") + box + (trigger ? "true" : "false") + "}, " +
         filter + "]}, " + R"({"id": "ball", "layer": 9, "position": [)" + (trigger ? "20, 0, 0" : "0, 1.2, 0") +
         R"(], "components": [)" + body + gravity + "}, " + ball + "]}, " + probeObject("p") + "]";
}

// Runs the contact: the ball rests or sits in the zone from about 0.5 s to 2 s, then leaves.
size_t firings(bool twoD, bool trigger, const std::string& kind) {
  SceneRun run(filterScene(twoD, trigger, kind));
  EXPECT_TRUE(run.loaded()) << run.problems();
  // EXPECT_TRUE records a failure and carries on, and ASSERT_TRUE cannot be used in a function
  // that returns a value. Leaving here avoids looking up objects in a scene that did not load.
  if (!run.loaded()) return 0;
  GameObject* ball = run.object("ball");
  run.until(0.5);
  if (trigger) ball->transform().setPosition({0, 0, 0});
  run.until(2.0);
  ball->transform().setPosition({20, 50, 0});
  // The ball carries a 3D or a 2D body, so one of these two blocks runs. Gravity and speed are
  // cleared so that the ball stays away once it has left.
  if (Rigidbody* rb = ball->getComponent<Rigidbody>()) {
    rb->useGravity = false;
    rb->setVelocity({});
  }
  if (Rigidbody2D* rb = ball->getComponent<Rigidbody2D>()) {
    rb->gravityScale = 0;
    rb->setVelocity({});
  }
  run.until(3.0);
  return run.probe("p").hits.size();
}

TEST(ContactFilter, EachKindHearsOnlyItsContactOnceOrEveryStep) {
  for (bool twoD : {false, true})
    for (bool trigger : {false, true})
      for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(std::string(twoD ? "2D " : "3D ") + (trigger ? "zone " : "floor ") + kKinds[k]);
        // The floor produces collisions and the zone triggers, so half of the 24 combinations
        // expect silence. Kind 4 on the floor, for example, compares true with false and does not
        // match.
        const bool matches = (k >= 3) == trigger;
        const size_t n = firings(twoD, trigger, kKinds[k]);
        if (!matches)
          EXPECT_EQ(n, 0u);
        else if (k % 3 == 1)  // stay: every step of about 1.5 s (75 steps), even while the ball sleeps
          EXPECT_GE(n, 60u);
        else
          EXPECT_EQ(n, 1u);  // enter and exit once: a resting contact never flickers
      }
}

TEST(ContactFilter, StayFiresRepeatedlyButNeverMoreOftenThanTheDelay) {
  SceneRun run(filterScene(false, false, "OnCollisionStay", 0.25));
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(2.0);
  const auto& hits = run.probe("p").hits;
  // Two seconds hold at most eight gaps of 0.25 s. The drop at the start and the wait for a new
  // contact step after a firing cost some of them, so six are required.
  ASSERT_GE(hits.size(), 6u);
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_GE(hits[i] - hits[i - 1], 0.25 - 1e-6);
}

// Two balls enter a trigger zone 0.05 s apart: one firing 0.1 s after the first, reporting the
// pose of the second.
TEST(ContactFilter, APendingFiringReportsTheLatestContact) {
  // The box reaches 2 units from the origin on each axis and the balls start at x = 30, so nothing
  // enters until the test moves it. Layer 31 covers the highest bit of the layer mask. No
  // delayTime is given, which leaves the component's default in force.
  const std::string zone = R"({"id": "zone", "name": "Zone", "components": [
      {"type": "BoxCollider", "size": [4, 4, 4], "isTrigger": true},
      {"type": "G_AddCollider", "target": {"ref": "zone"}, "colliderType": "OnTriggerEnter", "selectLayers": [9, 31],
       "hitPosition": {"asset": "V_Pos"}, "hitRotation": {"asset": "V_Rot"}, "hitScale": {"asset": "V_Scale"},
       "isEnableCollider": true, "triggerEvents": [)" + hit("p") + "]}]}";
  auto ball = [](const std::string& id, int layer) {
    return R"({"id": ")" + id + R"(", "layer": )" + std::to_string(layer) + R"(, "position": [30, 0, 0],
        "components": [{"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider", "radius": 0.25}]})";
  };
  SceneRun run("[" + zone + "," + ball("a", 9) + "," + ball("b", 31) + "," + ball("off", 3) + "," + probeObject("p") + "]",
               R"([{"name": "V_Pos", "type": "Var_Vector3"}, {"name": "V_Rot", "type": "Var_Vector3"},
                   {"name": "V_Scale", "type": "Var_Vector3"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  EXPECT_TRUE(errorLines(run).empty());
  run.until(0.5);
  run.object("a")->transform().setPosition({1, 0, 0});
  run.until(0.55);
  Transform& b = run.object("b")->transform();
  // This pose differs from a's in position, rotation and scale, so each of the three variables
  // tells which ball was reported last.
  b.setPosition({0, 1, 0});
  b.setEulerAngles({0, 90, 0});
  b.setLocalScale({2, 2, 2});
  run.until(0.6);
  run.object("off")->transform().setPosition({-1, 0, 0});  // not on a chosen layer: changes nothing
  run.until(1.5);
  // Scheduled by the first contact (a step or two after 0.5 s): the second one comes too late
  // to have scheduled a firing before 0.66 s.
  ASSERT_EQ(run.probe("p").hits.size(), 1u);
  EXPECT_GE(run.probe("p").hits[0], 0.6 - 1e-6);
  EXPECT_LT(run.probe("p").hits[0], 0.655);
  // (0, 1, 0) belongs to b. The first ball would have given (1, 0, 0) and the one on layer 3 (-1,
  // 0, 0).
  const Vector3 p = run.var<Var_Vector3>("V_Pos")->Value;
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_NEAR(p.y, 1, 1e-4);
  EXPECT_NEAR(run.var<Var_Vector3>("V_Rot")->Value.y, 90, 1e-2);
  EXPECT_EQ(run.var<Var_Vector3>("V_Scale")->Value, Vector3(2, 2, 2));
}

TEST(ContactFilter, TheEnableFlagGatesContactsButNotAPendingFiringOrTheDirectCall) {
  SceneRun run(filterScene(false, true, "OnTriggerEnter", 0.5, false));
  ASSERT_TRUE(run.loaded()) << run.problems();
  GameObject* ball = run.object("ball");
  ball->transform().setPosition({0, 0, 0});
  run.until(0.5);
  EXPECT_TRUE(run.probe("p").hits.empty());  // default false: the enter was ignored
  // An enter is reported on the way in, so the ball has to leave and come back before the newly
  // enabled filter can hear one.
  ball->transform().setPosition({20, 0, 0});
  run.call("floor", "G_AddCollider", "OnTriggerEnableCollider");
  run.until(1.0);
  ball->transform().setPosition({0, 0, 0});
  run.until(1.1);
  run.call("floor", "G_AddCollider", "OnTriggerDisableCollider");  // the firing already scheduled still runs
  run.call("floor", "G_AddCollider", "OnTriggerCollisionEvents");  // at once, pending or not
  // This hit is the direct call at 1.1 s. The firing scheduled by the contact at about 1.0 s is
  // still waiting out its 0.5 s delay.
  EXPECT_EQ(run.probe("p").hits.size(), 1u);
  ball->transform().setPosition({20, 0, 0});
  run.until(1.3);
  ball->transform().setPosition({0, 0, 0});  // disabled: ignored
  run.until(3.0);
  ASSERT_EQ(run.probe("p").hits.size(), 2u);
  // The contact comes a step of 0.02 s after 1.0 s, and the delay adds 0.5 s. Neither the direct
  // call nor the disabling moved or used up the pending firing.
  EXPECT_NEAR(run.probe("p").hits[1], 1.52, 0.03);
}

TEST(ContactFilter, LayerMaskIsExpandedOnceAscendingAndAMissingTargetIsLoggedOnce) {
  // `mask` is raw JSON, a number or an array of layer indices; `layers` is the expanded list as
  // dumped text.
  struct Case {
    const char* mask;
    std::string layers;
  };
  std::string all;
  for (int i = 0; i < 32; ++i) all += (i ? "," : "") + std::to_string(i);
  // 0 selects no layer, -1 has all 32 bits set, and 2147483648 is 2^31, bit 31 alone and too large
  // for a signed 32-bit number. The array is unsorted on purpose of the check: its result must
  // come out ascending.
  for (const Case& c : {Case{"0", "[]"}, Case{"[31, 0, 9]", "[0,9,31]"}, Case{"-1", "[" + all + "]"},
                        Case{"2147483648", "[31]"}}) {
    SCOPED_TRACE(c.mask);
    SceneRun run(std::string(R"([{"id": "f", "name": "Filter", "components": [{"type": "G_AddCollider", "selectLayers": )") +
                 c.mask + R"(}, {"type": "G_AddCollider_2D", "selectLayers": )" + c.mask + "}]}]");
    ASSERT_TRUE(run.loaded()) << run.problems();
    EXPECT_EQ(run.field("f", "G_AddCollider", "selectedLayers").dump(), c.layers);
    EXPECT_EQ(run.field("f", "G_AddCollider_2D", "selectedLayers").dump(), c.layers);
    run.get<Tesslar::Physicses::G_AddCollider>("f")->selectLayers = 0;  // too late: the list stays
    run.frames(3);
    EXPECT_EQ(run.field("f", "G_AddCollider", "selectedLayers").dump(), c.layers);
    // One line comes from the 3D filter and one from the 2D filter. Three frames have passed, so a
    // message repeated per frame would give more.
    EXPECT_EQ(errorLines(run), (std::vector<std::string>{"Target not found on: Filter", "Target not found on: Filter"}));
  }
}

// ---- forces -----------------------------------------------------------------------------------

std::string forceScene(const std::string& settings, float mass = 1, const std::string& rotation = "[0, 0, 0]") {
  // Gravity is off, so the ball moves by pushes or by what a test sets. It is its own target,
  // which means `rotation` turns the push axes too. `settings` is pasted after the events and must
  // start with a comma.
  return R"([{"id": "ball", "name": "Ball", "rotation": )" + rotation + R"(, "components": [
      {"type": "Rigidbody", "useGravity": false, "mass": )" + formatFloat(mass) + R"(},
      {"type": "SphereCollider"},
      {"type": "G_AddForceTarget", "target": {"ref": "ball"}, "targetEvents": [)" + hit("p") + "]" + settings + "}]}, " +
         probeObject("p") + "]";
}

// The reference points into the scene held by `run` and must not outlive it.
Rigidbody& body(SceneRun& run) { return *run.object("ball")->getComponent<Rigidbody>(); }

// One push of 6 along +x (frame time included), then enough frames for a physics step.
Vector3 velocityAfterPush(const std::string& mode, const std::string& type, float mass, double frame) {
  // The limit of 100 is far above the speeds reached here, so it does not hold back the push under
  // test.
  SceneRun run(forceScene(R"(, "selectForceType": ")" + type + R"(", "selectForceMode": ")" + mode +
                          R"(", "selectForceDirection": "Right", "forceSmooth": 6, "maxVelocity": 100)",
                          mass));
  EXPECT_TRUE(run.loaded()) << run.problems();
  run.session().stepFrames(3, frame);
  run.call("ball", "G_AddForceTarget", "OnTriggerAddingForce");
  // Forces and accelerations show in the velocity after a physics step. Even at 1/60 s, three
  // frames span 0.05 s, more than two steps of 0.02 s.
  run.session().stepFrames(3, frame);
  return body(run).velocity;
}

TEST(ForceTarget, ModesChangeVelocityByMassAndStepAsThePhysicsLayerDoes) {
  const double step = 0.02;
  for (double frame : {1.0 / 60, 1.0 / 30})
    for (float mass : {1.0f, 4.0f}) {
      // The push is forceSmooth times the frame time: 6 / 60 = 0.1, or 6 / 30 = 0.2.
      const float push = static_cast<float>(6 * frame);
      struct Row {
        const char* mode;
        const char* type;
        float expected;
      };
      // For mass 4 at 1/60 s, Force gives 0.1 / 4 × 0.02 = 0.0005, Acceleration 0.1 × 0.02 =
      // 0.002, Impulse 0.1 / 4 = 0.025 and VelocityChange 0.1. A force counts for one step,
      // however many steps run before the velocity is read.
      const Row rows[] = {
          {"Force", "AddForce", static_cast<float>(push / mass * step)},
          {"Acceleration", "AddForce", static_cast<float>(push * step)},
          {"Impulse", "AddForce", push / mass},
          {"VelocityChange", "AddForce", push},
          // At a point the push is always a force, whatever the mode says.
          {"Impulse", "AddForceAtPosition", static_cast<float>(push / mass * step)},
      };
      for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.mode) + " " + r.type + " mass " + formatFloat(mass) + " frame " + formatDouble(frame));
        const Vector3 v = velocityAfterPush(r.mode, r.type, mass, frame);
        // The smallest expected speed is 0.0005, so a tolerance of 0.0001 still tells it from
        // zero.
        EXPECT_NEAR(v.x, r.expected, 1e-4);
        EXPECT_NEAR(v.y, 0, 1e-5);
      }
    }
}

TEST(ForceTarget, AxesComeFromTheTargetAndTheRelativeForceTurnsTwice) {
  struct Row {
    const char* direction;
    const char* type;
    Vector3 expected;  // per unit of push, for a target yawed 90°: right is -z, forward is +x
  };
  // In the last row the yaw has already turned forward into +x. AddRelativeForce takes that world
  // vector as a local one and yaws it again, which turns +x into -z.
  const Row rows[] = {
      {"Left", "AddForce", {0, 0, 1}},       {"Right", "AddForce", {0, 0, -1}},
      {"Down", "AddForce", {0, -1, 0}},      {"Forward", "AddForce", {1, 0, 0}},
      {"Backward", "AddForce", {-1, 0, 0}},  {"Forward", "AddRelativeForce", {0, 0, -1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.direction) + " " + r.type);
    SceneRun run(forceScene(R"(, "selectForceType": ")" + std::string(r.type) +
                                R"(", "selectForceMode": "VelocityChange", "selectForceDirection": ")" + r.direction +
                                R"(", "forceSmooth": 60)",
                            1, "[0, 90, 0]"));
    ASSERT_TRUE(run.loaded()) << run.problems();
    // With a frame time of 1/60 s, a forceSmooth of 60 is a push of 1, so the unit vectors in the
    // table are the expected velocities. VelocityChange acts at once, which is why no step follows
    // the call.
    run.frames(1);
    run.call("ball", "G_AddForceTarget", "OnTriggerAddingForce");
    const Vector3 v = body(run).velocity;
    EXPECT_NEAR(v.x, r.expected.x, 1e-4);
    EXPECT_NEAR(v.y, r.expected.y, 1e-4);
    EXPECT_NEAR(v.z, r.expected.z, 1e-4);
  }
}

TEST(ForceTarget, TheVelocityLimitIsInclusiveAndAPassedPushSchedulesTheEventsOnce) {
  struct Row {
    const char* limit;
    float speed;
    bool pushed;
  };
  // An empty limit leaves the default in force, which lets a push through at rest but not at 0.5.
  // A limit of 2 accepts a speed of exactly 2 and refuses 2.001.
  for (const Row& r : {Row{"", 0, true}, Row{"", 0.5f, false}, Row{R"(, "maxVelocity": 2)", 2, true},
                       Row{R"(, "maxVelocity": 2)", 2.001f, false}}) {
    SCOPED_TRACE(std::string(r.limit) + " at " + formatFloat(r.speed));
    SceneRun run(forceScene(std::string(R"(, "selectForceType": "AddForce", "selectForceMode": "VelocityChange",
        "selectForceDirection": "Up", "forceSmooth": 60, "delayTime": 0.2)") + r.limit));
    ASSERT_TRUE(run.loaded()) << run.problems();
    run.frames(1);
    // The starting speed lies along x and the push along y, so y alone tells whether a push got
    // through.
    body(run).setVelocity({r.speed, 0, 0});
    // A push that passes adds 1 along y. From a speed of 2 that makes about 2.24, above the limit,
    // so the later calls are refused and one delayed firing remains.
    for (int i = 0; i < 3; ++i) run.call("ball", "G_AddForceTarget", "OnTriggerAddingForce");
    run.until(1.0);
    EXPECT_EQ(body(run).velocity.y > 0.5f, r.pushed);
    EXPECT_EQ(run.probe("p").hits.size(), r.pushed ? 1u : 0u);
  }
}

TEST(ForceTarget, NoForceTypeStillSchedulesAndDisablingOrAPauseStopsThePush) {
  SceneRun run(forceScene(R"(, "selectForceMode": "VelocityChange", "selectForceDirection": "Up", "forceSmooth": 60)"));
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  // No force type is set yet, so the call moves nothing, but it still schedules the events and the
  // probe gets its hit.
  run.call("ball", "G_AddForceTarget", "OnTriggerAddingForce");
  run.frames(2);
  EXPECT_EQ(body(run).velocity, Vector3());
  EXPECT_EQ(run.probe("p").hits.size(), 1u);
  run.get<Tesslar::Physicses::G_AddForceTarget>("ball")->selectForceType =
      Tesslar::Physicses::G_AddForceTarget::ForceType::AddForce;
  run.call("ball", "G_AddForceTarget", "OnTriggerDisableAddingForce");
  // The force type is set by now, so it is the disable flag that holds back both the push and the
  // events.
  run.call("ball", "G_AddForceTarget", "OnTriggerAddingForce");
  run.frames(2);
  EXPECT_EQ(body(run).velocity, Vector3());
  EXPECT_EQ(run.probe("p").hits.size(), 1u);
  run.call("ball", "G_AddForceTarget", "OnTriggerEnableAddingForce");
  run.engine().time().setTimeScale(0);
  // A frame runs at scale 0 first, so that the push below is 60 × 0.
  run.frames(1);
  run.call("ball", "G_AddForceTarget", "OnTriggerAddingForce");  // frame time 0: a zero push
  EXPECT_EQ(body(run).velocity, Vector3());
}

TEST(ForceTarget, AMissingBodyIsLoggedOnEveryEnableAndPushesNothing) {
  SceneRun run(R"([{"id": "f", "components": [{"type": "G_AddForceTarget", "target": {"ref": "t"},
      "selectForceType": "AddForce", "selectForceMode": "Force", "selectForceDirection": "Up"},
      {"type": "G_AddForceTarget_2D", "target": {"ref": "t"}}]}, {"id": "t", "name": "Crate"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("f", "G_AddForceTarget", "OnTriggerAddingForce");
  run.call("f", "G_AddForceTarget", "OnTriggerSetVelocityToZero");
  run.object("f")->setActive(false);
  run.object("f")->setActive(true);
  // Two components report once at load and once when enabled again: 2 × 2 = 4. The calls in
  // between add no line, and the name logged is the target's, not that of the object carrying the
  // components.
  EXPECT_EQ(errorLines(run), std::vector<std::string>(4, "Rigidbody missing on: Crate"));
}

TEST(ForceTarget2D, PushesAlongXYAndTheRandomDirectionIsUpLeftOrDown) {
  SceneRun run(R"([{"id": "b", "name": "Puck", "components": [{"type": "Rigidbody2D", "gravityScale": 0},
      {"type": "CircleCollider2D"}, {"type": "G_AddForceTarget_2D", "target": {"ref": "b"}, "selectForceType": "AddForce",
       "selectForceMode": "Impulse", "selectForceDirection": "Left", "forceSmooth": 120, "maxVelocity": 100}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  run.call("b", "G_AddForceTarget_2D", "OnTriggerAddingForce");
  Rigidbody2D& rb = *run.object("b")->getComponent<Rigidbody2D>();
  EXPECT_NEAR(rb.velocity.x, -2, 1e-4);  // 120 × 1/60 ÷ mass 1
  EXPECT_NEAR(rb.velocity.y, 0, 1e-5);
  auto* f = run.get<Tesslar::Physicses::G_AddForceTarget_2D>("b");
  using D = Tesslar::Physicses::G_AddForceTarget_2D::ForceDirectionType;
  // Cleared so that the 30 calls below account for exactly 30 lines.
  run.engine().log().clear();
  for (int i = 0; i < 30; ++i) run.call("b", "G_AddForceTarget_2D", "OnTriggerChangeForceDirection");
  const auto lines = run.infoLines();
  ASSERT_EQ(lines.size(), 30u);
  // Indexed by the logged number, 1 to 3, so slot 0 stays unused.
  int seen[4] = {0, 0, 0, 0};
  for (const std::string& l : lines) {
    ASSERT_EQ(l.substr(0, 6), "Puck: ");
    const int n = std::stoi(l.substr(6));
    ASSERT_TRUE(n >= 1 && n <= 3) << l;
    ++seen[n];
  }
  // If the three directions are equally likely, 30 draws miss one of them in about 1.6 of 100,000
  // runs.
  EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
  // The last number logged must match the direction left in the component: 1 is Up, 2 is Left and
  // 3 is Down.
  const int last = std::stoi(lines.back().substr(6));
  EXPECT_EQ(f->selectForceDirection, last == 1 ? D::Up : (last == 2 ? D::Left : D::Down));
}

// Five list entries yield three bodies: a, b and c come from entries 0, 3 and 4, because "none"
// has no Rigidbody and entry 2 is null. The tests rely on this shift between the index of an entry
// and the index of a body.
std::string listScene(const std::string& type, const std::string& mode, const std::string& direction) {
  auto ball = [](const std::string& id, float x, bool withBody) {
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "position": [)" + formatFloat(x) +
           R"(, 0, 0], "components": [)" +
           (withBody ? R"({"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"})" : "") + "]}";
  };
  return "[" + ball("a", 0, true) + "," + ball("none", 3, false) + "," + ball("b", 6, true) + "," + ball("c", 9, true) +
         R"(, {"id": "up", "rotation": [0, 0, 90]}, {"id": "f", "components": [{"type": ")" + type +
         R"(", "targetList": [{"ref": "a"}, {"ref": "none"}, null, {"ref": "b"}, {"ref": "c"}],
          "selectForceMode": ")" + mode + R"(", "selectForceDirection": ")" + direction + R"(", "forceSmooth": 60}]}])";
}

// The object must exist and have a Rigidbody, so "none" from listScene() cannot be passed here.
Vector3 v(SceneRun& run, const std::string& id) { return run.object(id)->getComponent<Rigidbody>()->velocity; }

TEST(ForceTargets, BodyITakesTheAxisOfEntryIAndTheLogLinesComeFirst) {
  SceneRun run(listScene("G_AddForceTargets", "VelocityChange", "Right"));
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  // The null entry is passed over without a message of its own.
  EXPECT_EQ(errorLines(run), std::vector<std::string>{"Rigidbody missing on: none"});
  // Bodies a, b, c take the axes of entries 0, 1 ("none") and 2 (unset: skipped, never read).
  run.object("none")->transform().setEulerAngles({0, 0, 90});  // its right axis is +y
  run.engine().log().clear();
  run.call("f", "G_AddForceTargets", "OnTriggerAddingForce");
  EXPECT_NEAR(v(run, "a").x, 1, 1e-4);
  EXPECT_NEAR(v(run, "b").y, 1, 1e-4);
  EXPECT_EQ(v(run, "c"), Vector3());
  // The pair appears once per call, not once per body.
  EXPECT_EQ(run.infoLines(), (std::vector<std::string>{"AddingForce!", "VelocityChange!"}));

  // With the direction "Nothing" no body is pushed, yet both calls still log their two lines.
  SceneRun idle(listScene("G_AddForceTargets", "Impulse", "Nothing"));
  ASSERT_TRUE(idle.loaded()) << idle.problems();
  idle.frames(1);
  idle.engine().log().clear();
  idle.call("f", "G_AddForceTargets", "OnTriggerAddingForce");
  idle.call("f", "G_AddForceTargets", "OnTriggerAddingForce");
  EXPECT_EQ(idle.infoLines(), (std::vector<std::string>{"AddingForce!", "Impulse!", "AddingForce!", "Impulse!"}));
  EXPECT_EQ(v(idle, "a"), Vector3());
}

TEST(ForceCycle, PushesTheBodiesInTurnAndWraps) {
  SceneRun run(listScene("G_AddForceCycle", "VelocityChange", "Up"));
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  // Entries 0..2 give the axes: a up, none up, the unset entry skips c's push but the turn passes.
  std::vector<int32_t> counters;
  for (int i = 0; i < 4; ++i) {
    run.call("f", "G_AddForceCycle", "OnTriggerAddingForce");
    counters.push_back(run.field("f", "G_AddForceCycle", "counter").get<int32_t>());
  }
  // With three bodies the turn runs 0 → 1 → 2 → 0 → 1. The third call passes it on although c got
  // no push.
  EXPECT_EQ(counters, (std::vector<int32_t>{1, 2, 0, 1}));
  EXPECT_NEAR(v(run, "a").y, 2, 1e-4);  // pushed on calls 1 and 4
  EXPECT_NEAR(v(run, "b").y, 1, 1e-4);
  EXPECT_EQ(v(run, "c"), Vector3());
  // Without a force mode the call does not use up a turn, so the counter stays at 1.
  run.get<Tesslar::Physicses::G_AddForceCycle>("f")->selectForceMode =
      Tesslar::Physicses::G_AddForceCycle::ApplyForceMode::Nothing;
  run.call("f", "G_AddForceCycle", "OnTriggerAddingForce");
  EXPECT_EQ(run.field("f", "G_AddForceCycle", "counter").get<int32_t>(), 1);
}

// ---- velocities and body settings -------------------------------------------------------------

TEST(VelocityTarget, ReplacesTheVelocityInWorldOrTheCarriersAxes) {
  struct Row {
    const char* type;
    const char* space;
    const char* direction;
    Vector3 expected;
  };
  const Row rows[] = {
      {"G_AddVelocityTarget", "World", "Left", {-3, 0, 0}},
      {"G_AddVelocityTarget", "Local", "Forward", {3, 0, 0}},  // the carrier faces +x, the target +z
      {"G_AddVelocityTarget", "Nothing", "Forward", {0.5f, 0, 0}},  // untouched
      {"G_AddVelocityTarget_2D", "Local", "Up", {0, 3, 0}},
      {"G_AddVelocityTarget_2D", "Local", "Right", {0, 0, 0}},  // the turned vector is (0, 0, -3)
      {"G_AddVelocityTarget_2D", "World", "Down", {0, -3, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.type) + " " + r.space + " " + r.direction);
    // The component's name decides which kind of body b gets and, further down, which kind is read
    // back.
    const bool twoD = std::string(r.type).ends_with("2D");
    SceneRun run(std::string(R"([{"id": "b", "components": [)") +
                 (twoD ? R"({"type": "Rigidbody2D", "gravityScale": 0}, {"type": "CircleCollider2D"})"
                       : R"({"type": "Rigidbody", "useGravity": false}, {"type": "SphereCollider"})") +
                 R"(]}, {"id": "c", "rotation": [0, 90, 0], "components": [{"type": ")" + r.type +
                 R"(", "target": {"ref": "b"}, "selectSimulationSpace": ")" + r.space + R"(", "selectDirection": ")" +
                 r.direction + R"(", "velocitySmooth": 3}]}])");
    ASSERT_TRUE(run.loaded()) << run.problems();
    run.frames(1);
    Vector3 got;
    if (twoD) {
      // In the Local Right row the turned vector has no part in the XY plane, but it still
      // replaces the starting 0.5, so the result is 0.
      run.object("b")->getComponent<Rigidbody2D>()->setVelocity({0.5f, 0});
      run.call("c", r.type, "OnTriggerAddingVelocity");
      const Vector2 v2 = run.object("b")->getComponent<Rigidbody2D>()->velocity;
      got = Vector3(v2.x, v2.y, 0);
    } else {
      Rigidbody& rb = *run.object("b")->getComponent<Rigidbody>();
      // A starting speed of 0.5 tells replacing from adding: World Left must give -3, not -2.5.
      rb.setVelocity({0.5f, 0, 0});
      // The spin is set to show that replacing the linear velocity leaves it alone.
      rb.setAngularVelocity({0, 1, 0});
      run.call("c", r.type, "OnTriggerAddingVelocity");
      got = rb.velocity;
      EXPECT_EQ(rb.angularVelocity, Vector3(0, 1, 0));
    }
    EXPECT_NEAR(got.x, r.expected.x, 1e-4);
    EXPECT_NEAR(got.y, r.expected.y, 1e-4);
    EXPECT_NEAR(got.z, r.expected.z, 1e-4);
  }
}

TEST(VelocityTarget, TheEnableFlagGatesTheVelocityAndCallingEveryFrameKeepsTheSpeed) {
  SceneRun run(R"([{"id": "b", "position": [0, 5, 0], "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"},
      {"type": "G_AddVelocityTarget", "target": {"ref": "b"}, "selectSimulationSpace": "World",
       "selectDirection": "Right", "velocitySmooth": 2}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  Rigidbody& rb = *run.object("b")->getComponent<Rigidbody>();
  // Gravity is on here. Each call overwrites what a frame of falling added, and repeated calls do
  // not build up: the speed stays 2 instead of growing by 2 a call.
  for (int i = 0; i < 30; ++i) {
    run.call("b", "G_AddVelocityTarget", "OnTriggerAddingVelocity");
    EXPECT_EQ(rb.velocity, Vector3(2, 0, 0));
    run.frames(1);
  }
  run.call("b", "G_AddVelocityTarget", "OnTriggerDisableAddingVelocity");
  // Zeroed first, so that a zero velocity after the next call means the disabled component did
  // nothing.
  rb.setVelocity({});
  run.call("b", "G_AddVelocityTarget", "OnTriggerAddingVelocity");
  EXPECT_EQ(rb.velocity, Vector3());
  run.call("b", "G_AddVelocityTarget", "OnTriggerEnableAddingVelocity");
  run.call("b", "G_AddVelocityTarget", "OnTriggerAddingVelocity");
  EXPECT_EQ(rb.velocity, Vector3(2, 0, 0));
}

TEST(RigidbodySettings, ReadTheirReferencesAtCallTimeAndLogTheKinematicFlag) {
  SceneRun run(R"([{"id": "b", "components": [{"type": "Rigidbody"}, {"type": "SphereCollider"}]},
      {"id": "s", "components": [{"type": "G_AddRigidbody", "target": {"ref": "b"}, "massValue": {"asset": "F_Mass"},
       "dragValue": 0.5, "angularDragValue": 2}]},
      {"id": "none", "components": [{"type": "G_AddRigidbody", "target": {"ref": "s"}}, {"type": "G_AddRigidbody"}]}])",
               R"([{"name": "F_Mass", "type": "Var_Float", "value": 1}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // The variable held 1 when the scene loaded, so a mass of 7 on the body shows that the reference
  // is read during the call.
  run.var<Var_Float>("F_Mass")->Value = 7;
  for (const char* m : {"OnTriggerSetTargetMass", "OnTriggerSetTargetDrag", "OnTriggerSetTargetAngularDrag"})
    run.call("s", "G_AddRigidbody", m);
  run.call("s", "G_AddRigidbody", "OnTriggerSetTargetGravity", CallArg{false});
  run.call("s", "G_AddRigidbody", "OnTriggerSetTargetIsKinematic", CallArg{true});
  run.call("s", "G_AddRigidbody", "OnTriggerSetTargetIsKinematic", CallArg{false});
  // Two components of the same type sit on this object, so both are reached through the component
  // list instead of by type name. One targets an object without a body, the other has no target.
  for (auto& c : run.object("none")->components())  // no body, or no target: nothing, not logged
    c->typeInfo()->method("OnTriggerSetTargetIsKinematic")->invoke(*c, CallArg{true});
  Rigidbody& rb = *run.object("b")->getComponent<Rigidbody>();
  EXPECT_EQ(rb.mass, 7);
  EXPECT_EQ(rb.drag, 0.5f);
  EXPECT_EQ(rb.angularDrag, 2);
  EXPECT_FALSE(rb.useGravity);
  EXPECT_FALSE(rb.isKinematic);
  EXPECT_EQ(run.infoLines(), (std::vector<std::string>{"OnTriggerSetTargetIsKinematic: True",
                                                       "OnTriggerSetTargetIsKinematic: False"}));
}

TEST(FreezeRotation2D, LeavesExactlyTheRotationFrozen) {
  SceneRun run(R"([{"id": "b", "components": [{"type": "Rigidbody2D", "constraints": ["FreezePositionX"]},
      {"type": "BoxCollider2D"}]}, {"id": "f", "components": [{"type": "G_AddFreezeRotation_2D", "target": {"ref": "b"}}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // The body starts with FreezePositionX. Equality with FreezeRotation alone shows that the
  // constraints were replaced, not extended, and that this happened without the test calling a
  // method.
  EXPECT_EQ(run.object("b")->getComponent<Rigidbody2D>()->constraints,
            static_cast<int32_t>(RigidbodyConstraints2D::FreezeRotation));
}

}  // namespace
