#pragma once
// Cameras that follow one target: a chase camera, a bounded-speed follow, a follow inside a box
// and a 2D follow in the physics step. They run after every frame (the 2D one every step), so
// after their targets have moved.
#include <string>

#include "kit/core/variables.hpp"
#include "platform/core/game_object.hpp"
#include "platform/camera/camera.hpp"

namespace Tesslar::CameraController {

// A vector as the log writes it: "(1.00, 2.00, 3.00)".
std::string vectorText(tesslar::Vector3 v);

class G_AddCameraSmoothFollow final : public tesslar::Component {
 public:
  Variables::Reference_Boolean isEnableFollow;
  tesslar::Ref<tesslar::Transform> target;
  Variables::Reference_Float distance;
  Variables::Reference_Float height;
  Variables::Reference_Float heightDamping;
  Variables::Reference_Float rotationDamping;

  void LateUpdate() override;
};

class G_AddCameraAccurateFollow final : public tesslar::Component {
 public:
  Variables::Reference_Boolean isEnableFollow;
  float distanceDamping = 0;
  tesslar::Vector3 offset;
  tesslar::Ref<tesslar::Transform> target;
  float rotationDamping = 0;
  float maxZoom = 40;
  float zoomSmooth = 5;
  bool isEnableCamZoom = false;

  void Start() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnTriggerChangeTarget(tesslar::GameObject* newTarget);
};

class G_AddCameraFollowInRange final : public tesslar::Component {
 public:
  Variables::Reference_Float moveSmooth;
  Variables::Reference_String targetTag;
  Variables::Reference_Vector3 offset;
  Variables::Reference_Vector3 minRange;
  Variables::Reference_Vector3 maxRange;
  tesslar::Ref<tesslar::Camera> mainCamera;
  tesslar::Ref<tesslar::GameObject> target;
  tesslar::Vector3 velocity;
  float posX = 0, posY = 0, posZ = 0;

  void OnEnable() override;
  void LateUpdate() override;

 private:
  void findTarget();
};

class G_AddCameraSmoothFollow_2D final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::GameObject> target;
  Variables::Reference_Vector3 offset;
  Variables::Reference_Boolean condition;
  tesslar::Vector3 targetPos;
  float interpVelocity = 0;

  void Start() override;
  void FixedUpdate() override;
};

}  // namespace Tesslar::CameraController
