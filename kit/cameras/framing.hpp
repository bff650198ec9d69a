/*
 * Declares three independent camera components, with each camera and transform held through a Ref.
 * G_AddCameraTarget links to one G_AddCameraMultipleTargets, whose public calls take a Transform
 * to register, remove or make the default, while the move and zoom steps stay private to the
 * group. G_AddCameraAspect has no link to the other two and carries its own camera, projection
 * choice and event list.
 */
#pragma once
// Framing a group: the main camera moves to the centre of its targets and zooms by their x-spread;
// targets join and leave by their distance to a default target. And a camera that widens for very
// tall screens.
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"
#include "platform/camera/camera.hpp"

namespace Tesslar::CameraController {

class G_AddCameraMultipleTargets final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(CameraProjection, Nothing = 0, Perspactive = 1, Orthographic = 2)

  CameraProjection projection = CameraProjection::Nothing;
  // A Ref tests false once its object is destroyed, so an entry can outlast its target here; test
  // each one before using it.
  std::vector<tesslar::Ref<tesslar::Transform>> targetList;
  // A Reference holds either its own constant or a link to a shared variable, so one edited asset
  // can change several cameras at once.
  Variables::Reference_Vector3 offset;
  Variables::Reference_Vector3 maxDistance;
  float moveSmooth = 0;
  Variables::Reference_Float minZoom;
  Variables::Reference_Float maxZoom;
  Variables::Reference_Float zoomLimiter;
  tesslar::Ref<tesslar::Camera> mainCamera;
  tesslar::Vector3 smoothVelocity;
  tesslar::Ref<tesslar::Transform> defaultTarget;
  tesslar::Vector3 centerPoint;

  void OnEnable() override;
  void LateUpdate() override;
  void OnRegisterAsTarget(tesslar::Transform* target);
  void OnRemoveAsTarget(tesslar::Transform* target);
  void SetAsDefaultTarget(tesslar::Transform* target);
  tesslar::Vector3 GetDefaultTargetPosition() const;

 private:
  void TriggerMoveCamera();
  void TriggerCameraZoom();
  tesslar::Vector3 GetCenterPoint() const;
  float GetMaxDistance() const;
  tesslar::Bounds targetBounds() const;
  int liveTargets() const;
};

class G_AddCameraTarget final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TargetType, Nothing = 0, Normal = 1, Default = 2, Booth = 3)

  TargetType selectTargetType = TargetType::Nothing;
  Variables::Reference_Float targetDistance;
  Variables::Reference_Float frequency;
  tesslar::Ref<G_AddCameraMultipleTargets> multipleTargets;

  void OnEnable() override;

 private:
  void TriggerCheckDistance();
};

class G_AddCameraAspect final : public tesslar::Component {
 public:
  // A type distinct from the enum of the same name in G_AddCameraMultipleTargets, although members
  // and numbers match.
  TESSLAR_MEMBER_ENUM(CameraProjection, Nothing = 0, Perspactive = 1, Orthographic = 2)

  CameraProjection projection = CameraProjection::Nothing;
  float newFieldOfView = 0;
  float newOrthographSize = 0;
  tesslar::EventList triggerEvent;
  tesslar::Ref<tesslar::Camera> mainCamera;

  void Start() override;
};

}  // namespace Tesslar::CameraController
