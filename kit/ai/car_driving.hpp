/*
 * Holds the settings, scene references and run-time state of the two drivers, along with a
 * component that hands over a path and one that keeps its drawing settings. Both drivers work in
 * FixedUpdate and check isEnableMove there. Each wheel is a pair: a collider that takes the torque
 * and a transform that shows it.
 */
#pragma once
// Cars on wheel colliders: a driver that follows a chain of path nodes and swerves from what its
// sensors see, and one driven by the player's axes.
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/game_object.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/wheels.hpp"

namespace Tesslar::AI::Car {

class G_Add_AiCar_Engine final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::GameObject> target;
  tesslar::Ref<tesslar::Transform> visualPath;
  float maxSteerAngle = 0;
  // A rate per second, multiplied by the time step; at 0 the front wheels never turn toward their
  // target.
  float turningSmooth = 5;
  Variables::Reference_Float maxMotorTorque;
  Variables::Reference_Float maxBreakTorque;
  Variables::Reference_Float maxSpeed;
  Variables::Reference_Float currentSpeed;
  // World distance at which a node counts as reached. The comparison is strict, so at 0 the car
  // never moves on to the next node.
  float nextNodeGap = 0;
  tesslar::Vector3 centerOfMass;
  float sensorLength = 5;
  tesslar::LayerMask sensorDetectableLayers = 0;
  // Each ray starts at the sensor's position and runs along the sensor's own forward, so how these
  // are turned decides what the car sees.
  tesslar::Ref<tesslar::Transform> sensor_Front_Center, sensor_Front_Right, sensor_Front_Left,
      sensor_Front_Angle_Right, sensor_Front_Angle_Left;
  tesslar::Ref<tesslar::WheelCollider> wheelCol_Front_Right, wheelCol_Front_Left, wheelCol_Back_Right,
      wheelCol_Back_Left;
  tesslar::Ref<tesslar::Transform> wheel_Front_Right, wheel_Front_Left, wheel_Back_Right, wheel_Back_Left;
  bool isEnableMove = false;
  // Run-time.
  std::vector<tesslar::Ref<tesslar::Transform>> nodes;
  // May lie outside the list after nodes vanish; steerAlongPath wraps it before use.
  int32_t currentNode = 0;
  // Written by the path steering and then by the sensors, so the sensors have the last word in a
  // step.
  float targetSteerAngle = 0;
  // Carried into the next step, where it keeps the path steering from overwriting the swerve.
  bool isAvoiding = false;
  // Looked up on the car when the component is enabled; may be null.
  tesslar::Ref<tesslar::Rigidbody> rigidbody;

  void OnEnable() override;
  void FixedUpdate() override;

  void OnTriggerActivateMove(bool isActive);
  void OnTriggerSetVisualPath(tesslar::Transform* path);
  void ApplyDrivingCar();
  void ApplyBreakingCar();

 private:
  tesslar::Transform& body() const;
  void steerAlongPath();
  void readSensors();
  bool sense(const tesslar::Ref<tesslar::Transform>& sensor, tesslar::RaycastHit& hit);
};

class G_Add_AiCar_RegisterAsPath final : public tesslar::Component {
 public:
  bool isAutoRegister = true;
  tesslar::Ref<G_Add_AiCar_Engine> carEngine;  // run-time
  void OnEnable() override;
};

class G_Add_AiCar_PathNodesVisual final : public tesslar::Component {
 public:
  tesslar::Color lineColor = tesslar::Color::white();
  float nodeRadius = 0.5f;
  bool isClosePath = false;
  bool isDrawGizmos = true;
  std::vector<tesslar::Ref<tesslar::Transform>> nodes;  // run-time
};

}  // namespace Tesslar::AI::Car

namespace Tesslar::Controllers {

class G_AddCarWheelController final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::GameObject> target;
  float steerAngl = 25;
  Variables::Reference_Float motorForce;
  Variables::Reference_Float breakForce;
  tesslar::Ref<tesslar::WheelCollider> wheelCol_Front_Right, wheelCol_Front_Left, wheelCol_Back_Right,
      wheelCol_Back_Left;
  tesslar::Ref<tesslar::Transform> wheel_Front_Right, wheel_Front_Left, wheel_Back_Right, wheel_Back_Left;
  // Run-time.
  bool isEnableMove = false;
  // The last axis readings, kept unchanged while the car brakes.
  float h = 0, v = 0;

  void FixedUpdate() override;
  void OnTriggerActivateMove(bool isActive);
};

}  // namespace Tesslar::Controllers
