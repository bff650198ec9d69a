/*
 * Drives cars on wheel colliders in two ways: one component steers itself along a chain of path
 * nodes, the other follows the player's axes. When enabled, the self-driving one flattens the
 * path's hierarchy into a node list. Each physics step then sets motor and brakes, aims at the
 * current node, lets the ray sensors override that aim and eases the front wheels towards the
 * result. Path following and sensors share the steering target and the avoidance flag, so their
 * order matters. A path object can also hand itself over, but its nodes are gathered only when the
 * driving component is next enabled.
 */
#include "kit/ai/car_driving.hpp"

#include <cmath>

#include "kit/core/kit_types.hpp"
#include "platform/core/text.hpp"
#include "platform/input/input.hpp"

namespace Tesslar::AI::Car {

using tesslar::Ref;
using tesslar::Transform;
using tesslar::Vector3;
using tesslar::WheelCollider;

namespace {

// A pair with either half unset is skipped, so a car may lack a wheel model or a collider. The
// player's controller below uses this too.
void copyPose(const Ref<WheelCollider>& col, const Ref<Transform>& wheel) {
  if (!col || !wheel) return;
  Vector3 p;
  tesslar::Quaternion q;
  col->GetWorldPose(p, q);
  wheel->setPositionAndRotation(p, q);
}

void setMotor(const Ref<WheelCollider>& w, float torque) {
  if (w) w->motorTorque = torque;
}
void setBrake(const Ref<WheelCollider>& w, float torque) {
  if (w) w->brakeTorque = torque;
}

// Depth first, each parent before its children, so the hierarchy order is the driving order: A
// with children a1 and a2, followed by B, gives A, a1, a2, B. The path's root is not a node
// itself, and an inactive object drops out with everything below it.
void collectNodes(const Transform& t, std::vector<Ref<Transform>>& out) {
  for (Transform* child : t.children()) {
    if (!child->gameObject().activeInHierarchy()) continue;
    out.push_back(Ref<Transform>(child));
    collectNodes(*child, out);
  }
}

}  // namespace

// Positions, directions and the rigidbody are all taken from here, so the component may sit on a
// different object from the car it drives.
Transform& G_Add_AiCar_Engine::body() const { return target ? target->transform() : transform(); }

// Without a path this returns before the node list is touched. currentNode is not reset on
// enabling either; steerAlongPath brings it back into range if the new list is shorter.
void G_Add_AiCar_Engine::OnEnable() {
  rigidbody = Ref<tesslar::Rigidbody>(body().gameObject().getComponent<tesslar::Rigidbody>());
  if (rigidbody) rigidbody->centerOfMass = centerOfMass;
  currentSpeed.setValue(0);
  if (!visualPath) {
    engine().log().info(this, "Car visual path not found");
    return;
  }
  nodes.clear();
  collectNodes(*visualPath, nodes);
}

// Switching on replaces the whole velocity with 10 units per second straight ahead, dropping any
// sideways or vertical motion. Switching off leaves the velocity alone; the motor is cut by the
// next ApplyDrivingCar.
void G_Add_AiCar_Engine::OnTriggerActivateMove(bool isActive) {
  isEnableMove = isActive;
  if (!isActive) return;
  currentSpeed.setValue(0);
  if (rigidbody) rigidbody->setVelocity(body().forward() * 10.0f);
}

// The first path wins: one set by the designer or handed over earlier is kept. Nodes are not
// collected here but in OnEnable, so a path arriving later takes effect when the component is next
// enabled.
void G_Add_AiCar_Engine::OnTriggerSetVisualPath(Transform* path) {
  if (!visualPath && path) visualPath = Ref<Transform>(path);
}

void G_Add_AiCar_Engine::ApplyDrivingCar() {
  float torque = maxMotorTorque.Value();
  engine().log().info(this, "maxMotorTorque: " + tesslar::formatFloat(torque));
  // The move flag gates the motor, and the motor rests at or above the top speed (none when 0 or less).
  float cap = maxSpeed.Value();
  // Without a rigidbody the speed counts as 0, so a positive top speed never cuts the motor.
  float speed = rigidbody ? rigidbody->velocity.magnitude() : 0.0f;
  // With a top speed of 20, the full torque applies at 19.9 and none at 20; there is no easing in
  // between.
  if (!isEnableMove || (cap > 0 && speed >= cap)) torque = 0;
  for (auto* w : {&wheelCol_Front_Right, &wheelCol_Front_Left, &wheelCol_Back_Right, &wheelCol_Back_Left})
    setMotor(*w, torque);
}

// Only the back wheels brake. The torque is written every physics step and does not depend on the
// move flag.
void G_Add_AiCar_Engine::ApplyBreakingCar() {
  float torque = maxBreakTorque.Value();
  setBrake(wheelCol_Back_Right, torque);
  setBrake(wheelCol_Back_Left, torque);
}

void G_Add_AiCar_Engine::steerAlongPath() {
  // Nodes destroyed during play are dropped first, since the rest of the method dereferences the
  // current one.
  std::erase_if(nodes, [](const Ref<Transform>& t) { return !t; });
  const int32_t n = static_cast<int32_t>(nodes.size());
  if (n == 0) return;
  // The double remainder also wraps negative indices: with 5 nodes, 7 becomes 2 and -1 becomes 4.
  if (currentNode < 0 || currentNode >= n) currentNode = ((currentNode % n) + n) % n;
  const Transform& node = *nodes[static_cast<size_t>(currentNode)];
  Vector3 p = body().inverseTransformPoint(node.position());
  float len = p.magnitude();
  // The sideways share of the direction to the node, from -1 to 1, scales the steering limit. A
  // node at local (3, 0, 4) is 5 away, so with a limit of 30 the target is 3 / 5 * 30 = 18, to the
  // right. While avoiding, the sensors' angle stands.
  if (!isAvoiding && len > 0) targetSteerAngle = p.x / len * maxSteerAngle;
  // Checked even while avoiding, so a node passed during a swerve still counts as reached. After
  // the last node comes the first.
  if (Vector3::distance(body().position(), node.position()) < nextNodeGap) currentNode = (currentNode + 1) % n;
}

// Only ever raises isAvoiding; readSensors clears it before the first ray. An unset sensor sees
// nothing.
bool G_Add_AiCar_Engine::sense(const Ref<Transform>& sensor, tesslar::RaycastHit& hit) {
  if (!sensor) return false;
  tesslar::Ray ray(sensor->position(), sensor->forward());
  if (!tesslar::Physics::raycast(engine(), ray, sensorLength, sensorDetectableLayers, hit)) return false;
  isAvoiding = true;
  return true;
}

// Adds up a steering share from -1 (full left) to 1 (full right). Each side's angled ray is cast
// only if its straight one misses: straight right with angled left gives -1 + 0.5 = -0.5, a half
// turn to the left.
void G_Add_AiCar_Engine::readSensors() {
  isAvoiding = false;
  float s = 0;
  tesslar::RaycastHit hit;
  if (sense(sensor_Front_Right, hit))
    s = -1;
  else if (sense(sensor_Front_Angle_Right, hit))
    s = -0.5f;
  if (sense(sensor_Front_Left, hit))
    s += 1;
  else if (sense(sensor_Front_Angle_Left, hit))
    s += 0.5f;
  // Reached when neither side sees anything or both cancel out; only then does the centre ray
  // choose a side.
  if (s == 0 && sense(sensor_Front_Center, hit)) {
    // The normal in the car's own frame: a world x would turn a car not facing +z into the wall.
    Vector3 local = body().inverseTransformDirection(hit.normal);
    // The normal points away from the obstacle, so the car turns to the side it leans to; a
    // head-on hit with x of 0 goes right.
    s = local.x < 0 ? -1.0f : 1.0f;
  }
  // If both sides cancel and the centre is clear, the flag is still set and the car steers
  // straight. With no hit at all, the target from steerAlongPath is left as it is.
  if (isAvoiding) targetSteerAngle = s * maxSteerAngle;
}

void G_Add_AiCar_Engine::FixedUpdate() {
  if (rigidbody) currentSpeed.setValue(rigidbody->velocity.magnitude());
  ApplyDrivingCar();
  ApplyBreakingCar();
  steerAlongPath();  // reads the avoidance the previous step's sensors left
  readSensors();
  // The share of the remaining angle closed in this step: a smoothing of 5 and a step of 0.02 s
  // give 0.1, so from 0 towards 30 the wheels go to 3, then 5.7.
  float t = turningSmooth * engine().time().dt();
  for (auto* w : {&wheelCol_Front_Right, &wheelCol_Front_Left})
    if (*w) (*w)->steerAngle = tesslar::mathf::lerp((*w)->steerAngle, targetSteerAngle, t);
  copyPose(wheelCol_Front_Left, wheel_Front_Left);
  copyPose(wheelCol_Back_Left, wheel_Back_Left);
  copyPose(wheelCol_Front_Right, wheel_Front_Right);
  copyPose(wheelCol_Back_Right, wheel_Back_Right);
}

// Takes whichever engine the search returns; with none in the scene, carEngine stays empty and
// nothing is handed over.
void G_Add_AiCar_RegisterAsPath::OnEnable() {
  if (!isAutoRegister) return;
  carEngine = Ref<G_Add_AiCar_Engine>(engine().findObjectOfType<G_Add_AiCar_Engine>());
  if (carEngine) carEngine->OnTriggerSetVisualPath(&transform());
}

}  // namespace Tesslar::AI::Car

namespace Tesslar::Controllers {

void G_AddCarWheelController::FixedUpdate() {
  auto all = {&wheelCol_Front_Right, &wheelCol_Front_Left, &wheelCol_Back_Right, &wheelCol_Back_Left};
  // Each branch clears the torque the other one sets, since wheel colliders keep their last
  // values. The steering angle is written only while moving, so the front wheels stay turned when
  // braking.
  if (isEnableMove) {
    auto& input = tesslar::Input::of(engine());
    h = input.getAxis("Horizontal");
    v = input.getAxis("Vertical");
    // The vertical axis scales the motor, so that the player can also reverse.
    float torque = v * motorForce.Value();
    for (auto* w : all)
      if (*w) {
        (*w)->motorTorque = torque;
        (*w)->brakeTorque = 0;
      }
    // Applied directly, without the smoothing of the self-driving car.
    for (auto* w : {&wheelCol_Front_Right, &wheelCol_Front_Left})
      if (*w) (*w)->steerAngle = h * steerAngl;
  } else {
    float brake = breakForce.Value();
    for (auto* w : all)
      if (*w) {
        (*w)->brakeTorque = brake;
        (*w)->motorTorque = 0;
      }
  }
  AI::Car::copyPose(wheelCol_Front_Left, wheel_Front_Left);
  AI::Car::copyPose(wheelCol_Back_Left, wheel_Back_Left);
  AI::Car::copyPose(wheelCol_Front_Right, wheel_Front_Right);
  AI::Car::copyPose(wheelCol_Back_Right, wheel_Back_Right);
}

void G_AddCarWheelController::OnTriggerActivateMove(bool isActive) {
  isEnableMove = isActive;
  engine().log().info(this, isActive ? "True" : "False");
}

}  // namespace Tesslar::Controllers

TESSLAR_TYPES(kit_ai_car_driving) {
  using namespace Tesslar;
  using namespace Tesslar::AI::Car;
  using E = G_Add_AiCar_Engine;
  // The reads and writes marks match the code: the torque and top speed variables are only read,
  // currentSpeed only written. isEnableMove is a designer field here, so a car can start with its
  // motor on, without the push that OnTriggerActivateMove gives.
  registerComponent<E>(reg, "G_Add_AiCar_Engine", "Tesslar::AI::Car", "_Tesslar/AI/G_Add_AiCar_Engine")
      .summary("Drives a car around a closed chain of path nodes, swerving from what five forward rays see.")
      .field("target", &E::target).header("HINT: Input target!")
      .field("visualPath", &E::visualPath).header("HINT: Input car driving path!")
      .field("maxSteerAngle", &E::maxSteerAngle).header("HINT: Input maximum steer angle!")
      .field("turningSmooth", &E::turningSmooth).header("HINT: Input steer turning smooth!")
      .field("maxMotorTorque", &E::maxMotorTorque).header("HINT: Input maximum motor torque!").reads()
      .field("maxBreakTorque", &E::maxBreakTorque).header("HINT: Input maximum break torque!").reads()
      .field("maxSpeed", &E::maxSpeed).header("HINT: Input maximum car speed!").reads()
      .field("currentSpeed", &E::currentSpeed).header("HINT: Input current speed variable!").writes()
      .field("nextNodeGap", &E::nextNodeGap).header("HINT: Input next node find gap!")
      .field("centerOfMass", &E::centerOfMass).header("HINT: Input car center of mass!")
      .field("sensorLength", &E::sensorLength).header("HINT: Input car sensor length!")
      .field("sensorDetectableLayers", &E::sensorDetectableLayers).layerMask().header("HINT: Input sensor detectable layers!")
      .field("sensor_Front_Center", &E::sensor_Front_Center).header("HINT: Input front center sensor!")
      .field("sensor_Front_Right", &E::sensor_Front_Right).header("HINT: Input front right sensor!")
      .field("sensor_Front_Left", &E::sensor_Front_Left).header("HINT: Input front left sensor!")
      .field("sensor_Front_Angle_Right", &E::sensor_Front_Angle_Right).header("HINT: Input front angle right sensor!")
      .field("sensor_Front_Angle_Left", &E::sensor_Front_Angle_Left).header("HINT: Input front angle left sensor!")
      .field("wheelCol_Front_Right", &E::wheelCol_Front_Right).header("HINT: Input front right wheel collider!")
      .field("wheelCol_Front_Left", &E::wheelCol_Front_Left).header("HINT: Input front left wheel collider!")
      .field("wheelCol_Back_Right", &E::wheelCol_Back_Right).header("HINT: Input back right wheel collider!")
      .field("wheelCol_Back_Left", &E::wheelCol_Back_Left).header("HINT: Input back left wheel collider!")
      .field("wheel_Front_Right", &E::wheel_Front_Right).header("HINT: Input front right wheel!")
      .field("wheel_Front_Left", &E::wheel_Front_Left).header("HINT: Input front left wheel!")
      .field("wheel_Back_Right", &E::wheel_Back_Right).header("HINT: Input back right wheel!")
      .field("wheel_Back_Left", &E::wheel_Back_Left).header("HINT: Input back left wheel!")
      .field("isEnableMove", &E::isEnableMove).header("HINT: Input enable auto move!")
      .field("nodes", &E::nodes).runtime()
      .field("currentNode", &E::currentNode).runtime()
      .field("targetSteerAngle", &E::targetSteerAngle).runtime()
      .field("isAvoiding", &E::isAvoiding).runtime()
      .field("rigidbody", &E::rigidbody).runtime()
      .method("OnTriggerActivateMove", &E::OnTriggerActivateMove)
      .method("OnTriggerSetVisualPath", &E::OnTriggerSetVisualPath)
      .method("ApplyDrivingCar", &E::ApplyDrivingCar)
      .method("ApplyBreakingCar", &E::ApplyBreakingCar);

  using R = G_Add_AiCar_RegisterAsPath;
  registerComponent<R>(reg, "G_Add_AiCar_RegisterAsPath", "Tesslar::AI::Car", "_Tesslar/AI/G_Add_AiCar_RegisterAsPath")
      .summary("Hands its own object to the scene's first car engine as its path, when enabled.")
      .field("isAutoRegister", &R::isAutoRegister).header("HINT: Select isAuto register as path!")
      .field("carEngine", &R::carEngine).runtime();

  using V = G_Add_AiCar_PathNodesVisual;
  // isClosePath has no effect on driving: steerAlongPath goes from the last node to the first
  // either way.
  registerComponent<V>(reg, "G_Add_AiCar_PathNodesVisual", "Tesslar::AI::Car", "_Tesslar/AI/G_Add_AiCar_PathNodesVisual")
      .summary("The editor's drawing settings of a car path; does nothing in play.")
      .field("lineColor", &V::lineColor).header("HINT: Input path draw line color!")
      .field("nodeRadius", &V::nodeRadius).header("HINT: Input node radius!")
      .field("isClosePath", &V::isClosePath).header("HINT: Select is close path!")
      .field("isDrawGizmos", &V::isDrawGizmos).header("HINT: Select draw gizmos selected or not!")
      .field("nodes", &V::nodes).runtime();

  using W = Controllers::G_AddCarWheelController;
  // Unlike the self-driving car's flag, isEnableMove is run-time state here, switched through
  // OnTriggerActivateMove.
  registerComponent<W>(reg, "G_AddCarWheelController", "Tesslar::Controllers", "_Tesslar/Controllers/G_AddCarWheelController")
      .summary("Drives a car from the Horizontal and Vertical axes; brakes while moving is off.")
      .field("target", &W::target).header("HINT: Input target!")
      .field("steerAngl", &W::steerAngl).header("HINT: Input steer angle!")
      .field("motorForce", &W::motorForce).header("HINT: Input motor force!").reads()
      .field("breakForce", &W::breakForce).header("HINT: Input break force!").reads()
      .field("wheelCol_Front_Right", &W::wheelCol_Front_Right).header("HINT: Input front right wheel collider!")
      .field("wheelCol_Front_Left", &W::wheelCol_Front_Left).header("HINT: Input front left wheel collider!")
      .field("wheelCol_Back_Right", &W::wheelCol_Back_Right).header("HINT: Input back right wheel collider!")
      .field("wheelCol_Back_Left", &W::wheelCol_Back_Left).header("HINT: Input back left wheel collider!")
      .field("wheel_Front_Right", &W::wheel_Front_Right).header("HINT: Input front right wheel!")
      .field("wheel_Front_Left", &W::wheel_Front_Left).header("HINT: Input front left wheel!")
      .field("wheel_Back_Right", &W::wheel_Back_Right).header("HINT: Input back right wheel!")
      .field("wheel_Back_Left", &W::wheel_Back_Left).header("HINT: Input back left wheel!")
      .field("isEnableMove", &W::isEnableMove).runtime()
      .field("h", &W::h).runtime()
      .field("v", &W::v).runtime()
      .method("OnTriggerActivateMove", &W::OnTriggerActivateMove);
}
