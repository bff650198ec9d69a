/*
 * Declares three components that hold their settings and outcomes as public fields and override
 * Update for recurring work. Layer masks start at 0, with no layer bit set, and the position
 * choices start at Nothing, so a new component has to be configured first. Outcomes leave through
 * event lists and Vector3 variables that other components can share.
 */
#pragma once
// Pointer rays from the main camera into the scene: a press-drag-release gesture across layers,
// touches on 3D objects, and touches on 2D colliders.
#include <cstdint>
#include <vector>

#include "kit/core/variables.hpp"
#include "kit/input/main_camera.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"

namespace tesslar {
// A forward declaration is enough because this header names RaycastHit just as a reference
// parameter. The lowercase tesslar is a different namespace from Tesslar, since C++ names are
// case-sensitive.
struct RaycastHit;
}

namespace Tesslar::Inputs {

class G_AddTouchAndDragPointer final : public tesslar::Component {
 public:
  // The numbers are written out, so reordering the names does not change their values.
  TESSLAR_MEMBER_ENUM(PositionType, Nothing = 0, hitPosition = 1, ObjectPosition = 2)

  Variables::Reference_Boolean isEnableTouchInput;
  tesslar::LayerMask selectStartleLayers = 0;
  tesslar::LayerMask selectDragleLayers = 0;
  tesslar::LayerMask selectEndleLayers = 0;
  tesslar::LayerMask selectCancleLayers = 0;
  Variables::Reference_Float maxRayShootingDistance;
  PositionType selectPositionType = PositionType::Nothing;
  Variables::Reference_Vector3 positionOffset;
  Variables::Reference_Vector3 touchWorldPosition;
  Variables::Reference_Boolean isDragComplete;
  Variables::Reference_Boolean isDragLimitExit;
  Variables::Reference_Float dragDelayTime;
  tesslar::EventList touchStartEvents;
  tesslar::EventList dragEvents;
  tesslar::EventList touchReleasedEvents;
  tesslar::EventList mouseReleasedEvents;
  // The three flags are members rather than locals, so their values last from one Update to the
  // next.
  bool isStartedFromAnchor = false;
  bool isTaped = false;
  bool isCancelLayerInput = false;
  tesslar::Ref<Camera> mainCamera;

  void Awake() override;
  void Update() override;
  void TriggerDragEvents();
  void OnTriggerReset();

 private:
  // Takes the mask as an argument instead of reading a field, so one helper can serve different
  // layer sets. The hit comes back through the reference.
  bool cast(tesslar::LayerMask layers, tesslar::RaycastHit& hit);
  void TriggerOnTouchAndDrag();
  void TriggerOnLayerCalcel();
  void TriggerOnTouchEnd();
  void TriggerOnTouchStart();
};

class G_AddTouchOnObjects final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(PositionType, Nothing = 0, hitPosition = 1, ObjectPosition = 2)

  Variables::Reference_Boolean isEnableTouchInput;
  tesslar::LayerMask selectTouchableLayers = 0;
  tesslar::LayerMask selectBlocksLayers = 0;
  Variables::Reference_Float maxRayShootingDistance;
  PositionType selectPositionType = PositionType::Nothing;
  Variables::Reference_Vector3 touchWorldPosition;
  Variables::Reference_Vector3 positionOffset;
  Variables::Reference_Vector3 touchWorldRotation;
  Variables::Reference_Vector3 rotationOffset;
  Variables::Reference_Float delayTime;
  tesslar::EventList touchEvents;
  tesslar::EventList releasedEvents;
  tesslar::Ref<Camera> mainCamera;

  // This component hooks OnEnable where the other two hook Awake; keep that in mind when moving
  // setup code between them.
  void OnEnable() override;
  void Update() override;
  void OnTriggerTouchEvents();
  void OnTriggerReleasedEvents();
};

class G_AddTouchOnObjects_2D final : public tesslar::Component {
 public:
  Variables::Reference_Boolean isEnableTouchInput;
  tesslar::LayerMask selectTouchableLayers = 0;
  Variables::Reference_Vector3 touchWorldPosition;
  Variables::Reference_Float delayTime;
  tesslar::EventList triggerEvents;
  std::vector<int32_t> selectedLayers;
  tesslar::Ref<Camera> mainCamera;

  void Awake() override;
  void Update() override;
  void OnTriggerTargetEvents();

 private:
  void GetSelectedLayers(tesslar::LayerMask mask);
};

}  // namespace Tesslar::Inputs
