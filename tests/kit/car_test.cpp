/*
 * Builds small driving scenes as JSON text, runs them through SceneRun and checks what the car
 * engine and the wheel controller do to wheel colliders, steer targets and the body's velocity.
 * The helpers return scene objects that a test joins into one array with the ground, a path and
 * obstacles. The steering tests use a kinematic car, so the expected angles follow from plain
 * geometry, while the driving tests let physics move it. Frame counts matter, since several
 * expectations hold only after a certain number of physics steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ai/car_driving.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/wheels.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using Tesslar::AI::Car::G_Add_AiCar_Engine;
using tesslar::Vector3;

namespace {

std::string v3(Vector3 v) {
  return "[" + tesslar::formatFloat(v.x) + "," + tesslar::formatFloat(v.y) + "," + tesslar::formatFloat(v.z) + "]";
}

const std::string kGround =
    R"({"id": "ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]})";

// A 1,200 kg car: its body at `at`, four wheels, five sensors, the engine on the body. `engine`
// adds fields to the engine.
std::string car(Vector3 at, float yaw, bool kinematic, const std::string& engine) {
  // Wheels become children of the car and move with it, while the visible ones are separate scene
  // objects appended after the car's closing brace. The result is five comma-joined objects, which
  // a caller must place inside an array.
  std::string wheels, visible;
  const char* names[] = {"FR", "FL", "BR", "BL"};
  const Vector3 places[] = {{0.8f, -0.2f, 1.3f}, {-0.8f, -0.2f, 1.3f}, {0.8f, -0.2f, -1.3f}, {-0.8f, -0.2f, -1.3f}};
  for (int i = 0; i < 4; ++i) {
    wheels += std::string(i ? "," : "") + R"({"id": "wc)" + names[i] + R"(", "position": )" + v3(places[i]) +
              R"(, "components": [{"type": "WheelCollider"}]})";
    // Starting at y = -10, far from the car, means the later check against the collider's pose can
    // pass only if the engine moved the visible wheel.
    visible += R"(, {"id": "w)" + std::string(names[i]) + R"(", "position": [0, -10, 0]})";
  }
  // The sensors stand at 2.1, just past the front face of the 4-long body at 2, so their rays
  // start outside the car's own box.
  std::string sensors = R"(, {"id": "sC", "position": [0, 0, 2.1]}, {"id": "sR", "position": [0.8, 0, 2.1]},
      {"id": "sL", "position": [-0.8, 0, 2.1]}, {"id": "sAR", "position": [0.8, 0, 2.1], "rotation": [0, 30, 0]},
      {"id": "sAL", "position": [-0.8, 0, 2.1], "rotation": [0, -30, 0]})";
  auto ref = [](const char* field, const std::string& id, const char* comp = nullptr) {
    return std::string(", \"") + field + R"(": {"ref": ")" + id + "\"" +
           (comp ? std::string(R"(, "component": ")") + comp + "\"" : "") + "}";
  };
  // The caller's text goes in just before the closing brace, so it must be empty or begin with a
  // comma. The steer angles expected from this engine are shares of the maxSteerAngle of 30 set
  // here.
  std::string e = R"({"type": "G_Add_AiCar_Engine")" + ref("target", "car") + ref("sensor_Front_Center", "sC") +
                  ref("sensor_Front_Right", "sR") + ref("sensor_Front_Left", "sL") +
                  ref("sensor_Front_Angle_Right", "sAR") + ref("sensor_Front_Angle_Left", "sAL") +
                  ref("wheelCol_Front_Right", "wcFR", "WheelCollider") + ref("wheelCol_Front_Left", "wcFL", "WheelCollider") +
                  ref("wheelCol_Back_Right", "wcBR", "WheelCollider") + ref("wheelCol_Back_Left", "wcBL", "WheelCollider") +
                  ref("wheel_Front_Right", "wFR") + ref("wheel_Front_Left", "wFL") + ref("wheel_Back_Right", "wBR") +
                  ref("wheel_Back_Left", "wBL") + R"(, "sensorDetectableLayers": [8], "maxSteerAngle": 30)" + engine + "}";
  return R"({"id": "car", "position": )" + v3(at) + R"(, "rotation": [0, )" + tesslar::formatFloat(yaw) +
         R"(, 0], "components": [{"type": "Rigidbody", "mass": 1200, "isKinematic": )" + (kinematic ? "true" : "false") +
         R"(}, {"type": "BoxCollider", "size": [1.8, 0.6, 4]}, )" + e + R"(], "children": [)" + wheels + sensors + "]}" +
         visible;
}

std::string box(const std::string& id, Vector3 at, float yaw, float size = 0.5f) {
  return R"({"id": ")" + id + R"(", "layer": 8, "position": )" + v3(at) + R"(, "rotation": [0, )" +
         tesslar::formatFloat(yaw) + R"(, 0], "components": [{"type": "BoxCollider", "size": [)" +
         tesslar::formatFloat(size) + ",2," + tesslar::formatFloat(size) + "]}]}";
}

}  // namespace

TEST(CarEngine, LapsAThreeNodePathAndStaysUpright) {
  const std::string path = R"({"id": "path", "children": [{"name": "n0", "position": [0, 0, 30]},
      {"name": "n1", "position": [25, 0, 10]}, {"name": "n2", "position": [-25, 0, 10]}]})";
  SceneRun run("[" + kGround + "," + path + "," +
               car({0, 1, 0}, 0, false,
                   R"(, "visualPath": {"ref": "path"}, "isEnableMove": true, "nextNodeGap": 4, "maxMotorTorque": 400,
                      "maxSpeed": 9, "currentSpeed": {"asset": "F_Speed"}, "centerOfMass": [0, -0.3, 0])") +
               "]",
               R"([{"name": "F_Speed", "type": "Var_Float"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* e = run.get<G_Add_AiCar_Engine>("car");
  ASSERT_EQ(e->nodes.size(), 3u);
  // Starts with node 0 and grows only when currentNode changes. Five entries cover a whole lap and
  // the move to node 1 again, which shows that the index wraps from 2 to 0.
  std::vector<int32_t> visits{0};
  float lowestUp = 1, fastest = 0;
  while (run.now() < 60 && visits.size() < 5) {
    run.frames(1);
    if (e->currentNode != visits.back()) visits.push_back(e->currentNode);
    // The y part of the up vector is the cosine of the tilt, so the 0.9 limit below is about 26
    // degrees. Keeping the minimum catches a car that tipped and then recovered.
    lowestUp = std::min(lowestUp, run.object("car")->transform().up().y);
    // Reading the asset named by currentSpeed also checks that the engine publishes its speed. The
    // upper bound of 10.5 leaves room for a small overshoot of maxSpeed 9.
    fastest = std::max(fastest, run.var<Tesslar::Variables::Var_Float>("F_Speed")->Value);
  }
  EXPECT_EQ(visits, (std::vector<int32_t>{0, 1, 2, 0, 1})) << "after " << run.now() << " s";
  EXPECT_GT(lowestUp, 0.9f) << "tipped over";
  EXPECT_GT(fastest, 5.0f);
  EXPECT_LT(fastest, 10.5f) << "the motor rests at the top speed";
  // Each visible wheel sits where its collider's pose puts it.
  Vector3 p;
  tesslar::Quaternion q;
  run.get<tesslar::WheelCollider>("wcFL")->GetWorldPose(p, q);
  EXPECT_LT(Vector3::distance(run.object("wFL")->transform().position(), p), 0.5f);
  EXPECT_TRUE(run.get<tesslar::WheelCollider>("wcBR")->isGrounded);
}

TEST(CarEngine, SensorsChooseTheSteerTargetAndTheWheelsTurnTowardItAtTheSmoothingRate) {
  // Boxes that only one ray meets: the front rays run along z from x = ±0.8, the angled ones 30°
  // outward from the same points, the centre one along z from x = 0 (the sensors stand at z = 2.1).
  const std::string fr = box("fr", {0.8f, 0, 4}, 0), fl = box("fl", {-0.8f, 0, 4}, 0);
  const std::string ar = box("ar", {2.8f, 0, 5.56f}, 0), al = box("al", {-2.8f, 0, 5.56f}, 0);
  // Turned 45° and set off the ray: the face it meets looks toward −x (or +x), and back toward the car.
  const std::string cLeft = box("c", {0.2f, 0, 5}, 45, 0.4f), cRight = box("c", {-0.2f, 0, 5}, 45, 0.4f);
  struct Case {
    const char* name;
    std::string boxes;
    // Negative steers left. Shares from the front and angled rays add up: front right -1 and angle
    // left 0.5 make -0.5, and equal hits on both sides cancel to 0. Once the fronts cancel, the
    // centre hit decides.
    float share;  // of the maximum steer angle; NaN: the path decides
  } cases[] = {
      {"front right", fr, -1},          {"angle right", ar, -0.5f},        {"front left", fl, 1},
      {"angle left", al, 0.5f},         {"both fronts", fr + "," + fl, 0}, {"front right, angle left", fr + "," + al, -0.5f},
      {"angle right, front left", ar + "," + fl, 0.5f}, {"both angles", ar + "," + al, 0},
      {"centre facing left", cLeft, -1}, {"centre facing right", cRight, 1},
      {"both fronts and the centre", fr + "," + fl + "," + cLeft, -1}, {"nothing", "", NAN},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A node ahead and to the right: the path alone asks for 30 × sin 45°.
    SceneRun run("[" + kGround + R"(, {"id": "path", "children": [{"position": [10, 1, 10]}]},)" +
                 car({0, 1, 0}, 0, true, R"(, "visualPath": {"ref": "path"}, "turningSmooth": 5)") +
                 (k.boxes.empty() ? "" : "," + k.boxes) + "]");
    ASSERT_TRUE(run.loaded()) << run.problems();
    run.frames(2);  // the first physics step
    auto* e = run.get<G_Add_AiCar_Engine>("car");
    // Confirms that a single 0.02 s step has run. The wheel angles below depend on it: a second
    // step would take them from 0.1 to 0.19 of the target.
    ASSERT_EQ(run.engine().time().fixedTime, 0.02);
    // NaN equals nothing, itself included, hence isnan. The node lies 10 to the right at a flat
    // distance of 14.14, so the path asks for 30 × 0.707 = 21.21.
    float want = std::isnan(k.share) ? 30 * std::sin(45 * tesslar::kDeg2Rad) : k.share * 30;
    EXPECT_NEAR(e->targetSteerAngle, want, 1e-3f);
    // Avoidance stays on when the hits cancel: "both fronts" wants a target of 0 with isAvoiding
    // true, so a zero target does not mean a clear road.
    EXPECT_EQ(e->isAvoiding, !std::isnan(k.share));
    // lerp(0, target, 5 × 0.02): a tenth of the way in one step, the back wheels left straight.
    EXPECT_NEAR(run.get<tesslar::WheelCollider>("wcFL")->steerAngle, want * 0.1f, 1e-3f);
    EXPECT_NEAR(run.get<tesslar::WheelCollider>("wcFR")->steerAngle, want * 0.1f, 1e-3f);
    EXPECT_EQ(run.get<tesslar::WheelCollider>("wcBL")->steerAngle, 0);
  }
}

// The yaw of 90 separates the car's frame from the world's. The face's normal has a negative world
// x, which unturned would read as left and give -30; in the car's frame it points right and gives
// +30.
TEST(CarEngine, TheCentreNormalIsTakenInTheCarsFrameAndAvoidanceHoldsForOneMoreStep) {
  // The car faces +x; the box's face toward it looks to world −x and −z, which is the car's right.
  SceneRun run("[" + kGround + R"(, {"id": "path", "children": [{"position": [10, 1, 10]}]},)" +
               car({0, 1, 0}, 90, true, R"(, "visualPath": {"ref": "path"}, "turningSmooth": 100)") + "," +
               box("c", {5, 0, 0.2f}, 45, 0.4f) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* e = run.get<G_Add_AiCar_Engine>("car");
  run.frames(2);
  EXPECT_NEAR(e->targetSteerAngle, 30, 1e-3f) << "away from the face, to the car's right";
  // The factor is 100 × 0.02 = 2, so without the clamp the wheel would overshoot to 60.
  EXPECT_NEAR(run.get<tesslar::WheelCollider>("wcFL")->steerAngle, 30, 1e-3f) << "the lerp's step is clamped";
  run.object("c")->setActive(false);
  run.frames(1);  // the next step still skips the path: it reads the last step's avoidance
  // This step finds no box and clears the flag but leaves the target at 30; the path takes over
  // from the following step.
  EXPECT_FALSE(e->isAvoiding);
  EXPECT_NEAR(e->targetSteerAngle, 30, 1e-3f);
  run.frames(2);
  // The node at (10, 10) seen from a car facing +x lies to its left.
  EXPECT_NEAR(e->targetSteerAngle, -30 * std::sin(45 * tesslar::kDeg2Rad), 1e-2f);
}

TEST(CarEngine, ThePathIsSetOnceAndBuiltOnEnableAndTheLaunchGoesAlongTheBody) {
  // The children cover the rules for the node list: p1 itself is not a node, nested a1 comes right
  // after its parent a, and the inactive child is left out.
  const std::string paths = R"({"id": "p1", "components": [{"type": "G_Add_AiCar_RegisterAsPath"}],
       "children": [{"name": "a", "children": [{"name": "a1"}]}, {"name": "off", "active": false}, {"name": "b"}]},
      {"id": "p2", "children": [{"name": "x"}]})";
  SceneRun run("[" + kGround + "," + car({0, 1, 0}, 90, false, R"(, "maxMotorTorque": 300, "maxBreakTorque": 50)") + "," +
               paths + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* e = run.get<G_Add_AiCar_Engine>("car");
  EXPECT_EQ(e->visualPath.get(), &run.object("p1")->transform()) << "registered by the path";
  EXPECT_TRUE(e->nodes.empty()) << "built on the engine's next enable";
  EXPECT_EQ(run.infoLines().front(), "Car visual path not found");
  e->OnTriggerSetVisualPath(&run.object("p2")->transform());
  EXPECT_EQ(e->visualPath.get(), &run.object("p1")->transform()) << "a set path stays";
  // The engine is already enabled, so it has to be disabled first for the enable to build the
  // list.
  e->setEnabled(false);
  e->setEnabled(true);
  std::vector<std::string> names;
  for (auto& n : e->nodes) names.push_back(n->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a1", "b"}));
  run.frames(3);
  auto* fr = run.get<tesslar::WheelCollider>("wcFR");
  auto* br = run.get<tesslar::WheelCollider>("wcBR");
  EXPECT_EQ(fr->motorTorque, 0) << "the move flag gates the motor";
  EXPECT_EQ(fr->brakeTorque, 0) << "the front wheels never brake";
  EXPECT_EQ(br->brakeTorque, 50);
  // The car faces +x, so the launch of about 10 must show in velocity.x; a launch along world z
  // would break both checks below.
  run.call("car", "G_Add_AiCar_Engine", "OnTriggerActivateMove", tesslar::CallArg{true});
  run.frames(1);
  auto* rb = run.get<tesslar::Rigidbody>("car");
  EXPECT_NEAR(rb->velocity.x, 10, 0.5f);
  EXPECT_NEAR(rb->velocity.z, 0, 0.5f);
  run.frames(2);
  EXPECT_EQ(fr->motorTorque, 300);
}

TEST(CarWheelController, BrakesUntilActivatedThenDrivesFromTheAxes) {
  std::string wheelRefs;
  for (const char* n : {"FR", "FL", "BR", "BL"}) {
    std::string side = std::string(n);
    std::string longName = std::string(n[0] == 'F' ? "Front" : "Back") + "_" + (side[1] == 'R' ? "Right" : "Left");
    wheelRefs += R"(, "wheelCol_)" + longName + R"(": {"ref": "wc)" + side + R"(", "component": "WheelCollider"})";
  }
  SceneRun run("[" + kGround + "," + car({0, 1, 0}, 0, false, "") +
               R"(, {"id": "ctl", "components": [{"type": "G_AddCarWheelController", "motorForce": 300, "breakForce": 900)" +
               wheelRefs + "}]}]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(0.5);
  auto* fl = run.get<tesslar::WheelCollider>("wcFL");
  EXPECT_EQ(fl->brakeTorque, 900);
  EXPECT_EQ(fl->motorTorque, 0);
  run.call("ctl", "G_AddCarWheelController", "OnTriggerActivateMove", tesslar::CallArg{true});
  EXPECT_EQ(run.infoLines().back(), "True");
  tesslar::Input::of(run.engine()).setAxis("Vertical", -0.5f);
  tesslar::Input::of(run.engine()).setAxis("Horizontal", 1);
  run.until(2);
  EXPECT_EQ(fl->motorTorque, -150) << "the vertical axis scales the motor, so it reverses";
  EXPECT_EQ(fl->brakeTorque, 0);
  // The scene gives the controller no steer limit, so 25 is its own default at a full axis of 1.
  EXPECT_EQ(fl->steerAngle, 25);
  EXPECT_EQ(run.get<tesslar::WheelCollider>("wcBL")->steerAngle, 0);
  // The car faces +z, so a negative z velocity shows that it really rolls backwards.
  EXPECT_LT(run.get<tesslar::Rigidbody>("car")->velocity.z, -0.2f);
}
