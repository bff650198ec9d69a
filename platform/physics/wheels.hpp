#pragma once
// Wheels on Bullet's raycast vehicle: the wheel colliders under one rigid body make one vehicle.
//
// A wheel's object is the top of its suspension; the wheel's centre hangs below it along the
// body's down axis, at most `suspensionDistance` when nothing is under it. Torques are read at
// every physics step, so values set in FixedUpdate act in that step.
#include <memory>

#include "platform/physics/physics.hpp"

namespace tesslar {

namespace wheels_detail {
struct SystemImpl;
}

class WheelCollider final : public Component {
 public:
  float radius = 0.4f;
  float suspensionDistance = 0.3f;  // travel below the wheel's object, metres
  float suspensionSpring = 35000;   // newtons per metre of compression, this wheel
  float suspensionDamper = 4500;    // newton-seconds per metre
  float forwardFriction = 1;        // grip along the wheel (1: a dry road)
  float sidewaysFriction = 1;       // grip across it
  float motorTorque = 0;            // newton-metres; drives with torque ÷ radius
  float brakeTorque = 0;            // newton-metres, never below 0
  float steerAngle = 0;             // degrees, positive turns the wheel's front toward +x
  // Run-time.
  bool isGrounded = false;
  float rpm = 0;

  // The wheel's centre on its suspension and its rotation: body × steer × spin.
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct wheels_detail::SystemImpl;
  float suspensionLength_ = -1;  // from the last step; below 0 before any
  float spinDegrees_ = 0;
};

// The vehicles, as an engine system after the physics world.
class WheelSystem final : public EngineSystem {
 public:
  explicit WheelSystem(Engine& engine);
  ~WheelSystem() override;
  WheelSystem(const WheelSystem&) = delete;
  WheelSystem& operator=(const WheelSystem&) = delete;

  void prePhysicsStep() override;
  void physicsStep(double dt) override;
  wheels_detail::SystemImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<wheels_detail::SystemImpl> impl_;
};

WheelSystem& installWheels(Engine& engine);
WheelSystem* findWheels(const Engine& engine);

}  // namespace tesslar
