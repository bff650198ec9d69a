/*
 * Casts the pointer into the scene and turns what it hits into stored positions and events. All
 * three components poll the input in Update, do nothing while their enable reference is unset or
 * false, and keep a main camera found when they wake or are enabled. The drag component follows a
 * gesture over many frames through the flags isTaped, isStartedFromAnchor and isCancelLayerInput.
 * The other two deal with a press in its own frame. Drag and touch events go out through a delayed
 * call, of which one can be pending at a time.
 */
#include "kit/input/touch.hpp"

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"

namespace Tesslar::Inputs {

namespace {

// Storing goes only into a shared variable: a constant typed into the component is left alone.
bool boundToVariable(const Variables::Reference_Vector3& ref) { return !ref.useConstant && ref.variable; }

// An unset reference counts as closed, so a component without an enable variable stays idle.
bool gateOpen(const Variables::Reference_Boolean& gate) { return gate.isSet() && gate.Value(); }

tesslar::Input* inputOf(const tesslar::Component& c) { return c.engine().service<tesslar::Input>(); }

}  // namespace

// ---- G_AddTouchAndDragPointer ------------------------------------------------------------------

void G_AddTouchAndDragPointer::Awake() { mainCamera = findMainCamera(engine()); }

// Returns false for a missing camera or input service as well as for a miss, so callers treat
// these alike and use hit just after a true result.
bool G_AddTouchAndDragPointer::cast(tesslar::LayerMask layers, tesslar::RaycastHit& hit) {
  Camera* cam = mainCamera.get();
  tesslar::Input* in = inputOf(*this);
  if (!cam || !in) return false;
  return tesslar::Physics::raycast(engine(), pointerRay(*cam, in->pointerPosition()), maxRayShootingDistance.Value(),
                                   layers, hit);
}

void G_AddTouchAndDragPointer::Update() {
  if (!gateOpen(isEnableTouchInput) || !mainCamera) return;
  tesslar::Input* in = inputOf(*this);
  if (!in) return;
  // The gesture's steps run before the press, so the frame of a press only casts for the start.
  TriggerOnTouchAndDrag();
  // The cancel test comes before the end test, so a ray that meets both kinds of layer in one
  // frame does not complete the drag.
  TriggerOnLayerCalcel();
  TriggerOnTouchEnd();
  if (in->getMouseButtonDown(0)) TriggerOnTouchStart();
  // Runs last, so the steps above still see the gesture in the frame of the release and can finish
  // it. mouseReleasedEvents fire here whatever the press hit.
  if (in->getMouseButtonUp(0)) {
    isTaped = false;
    mouseReleasedEvents.invoke();
    isStartedFromAnchor = false;
    isCancelLayerInput = false;
  }
}

void G_AddTouchAndDragPointer::TriggerOnTouchAndDrag() {
  // isTaped alone is enough, so a press that missed the start layers still moves the stored
  // position; such a drag does not set isDragComplete.
  if (!isTaped && !isStartedFromAnchor) return;
  tesslar::RaycastHit hit;
  if (!cast(selectDragleLayers, hit)) return;
  if (boundToVariable(touchWorldPosition) && selectPositionType != PositionType::Nothing) {
    // Past the limit this return holds back the drag events too, not just the position.
    if (isDragLimitExit.Value()) return;
    tesslar::Transform* t = hit.transform();
    // Anything but hitPosition takes the object's own position, or the hit point if there is no
    // transform. A hit at (1, 0, 2) with offset (0, 0.5, 0) stores (1, 0.5, 2).
    const tesslar::Vector3 at = selectPositionType == PositionType::hitPosition || !t ? hit.point : t->position();
    touchWorldPosition.setValue(at + positionOffset.Value());
  }
  // The pending call acts as a throttle: while one waits, further frames of dragging add none, so
  // the events follow the delay and not the frame rate. Nothing here cancels a waiting call when
  // the drag ends.
  if (dragDelayTime.isSet() && !isInvoking("TriggerDragEvents"))
    invoke("TriggerDragEvents", dragDelayTime.Value(), &G_AddTouchAndDragPointer::TriggerDragEvents);
}

void G_AddTouchAndDragPointer::TriggerOnLayerCalcel() {
  if (!isTaped) return;
  tesslar::RaycastHit hit;
  // The flag sticks: moving off the cancel layer does not clear it, which takes a button release
  // or OnTriggerReset.
  if (cast(selectCancleLayers, hit)) isCancelLayerInput = true;
}

// The gesture ends as soon as the held pointer reaches an end layer, without waiting for the
// button. touchReleasedEvents also fire for cancelled drags and for ones that began off the start
// layers, so isDragComplete, written just before them, is what tells success apart.
void G_AddTouchAndDragPointer::TriggerOnTouchEnd() {
  if (!isTaped) return;
  tesslar::RaycastHit hit;
  if (!cast(selectEndleLayers, hit)) return;
  if (isStartedFromAnchor && !isCancelLayerInput) isDragComplete.setValue(true);
  touchReleasedEvents.invoke();
  isStartedFromAnchor = false;
  isTaped = false;
}

void G_AddTouchAndDragPointer::TriggerOnTouchStart() {
  // Set before the cast, so that a press outside the start layers is still followed.
  isTaped = true;
  tesslar::RaycastHit hit;
  if (!cast(selectStartleLayers, hit)) return;
  touchStartEvents.invoke();
  isStartedFromAnchor = true;
  // A new press on a start layer clears the result of the previous drag.
  isDragComplete.setValue(false);
}

void G_AddTouchAndDragPointer::TriggerDragEvents() { dragEvents.invoke(); }

// Also turns the enable reference on, so calling this reopens input that had been switched off.
void G_AddTouchAndDragPointer::OnTriggerReset() {
  isStartedFromAnchor = false;
  isDragComplete.setValue(false);
  isCancelLayerInput = false;
  isEnableTouchInput.setValue(true);
}

// ---- G_AddTouchOnObjects -----------------------------------------------------------------------

void G_AddTouchOnObjects::OnEnable() { mainCamera = findMainCamera(engine()); }

void G_AddTouchOnObjects::Update() {
  if (!gateOpen(isEnableTouchInput)) return;
  Camera* cam = mainCamera.get();
  tesslar::Input* in = inputOf(*this);
  if (!cam || !in) return;
  if (in->getMouseButtonDown(0)) {
    const tesslar::Ray ray = pointerRay(*cam, in->pointerPosition());
    tesslar::RaycastHit hit;
    // A separate cast for the blocks: one behind the touchable object blocks it too.
    if (tesslar::Physics::raycast(engine(), ray, maxRayShootingDistance.Value(), selectBlocksLayers, hit)) return;
    if (tesslar::Physics::raycast(engine(), ray, maxRayShootingDistance.Value(), selectTouchableLayers, hit)) {
      tesslar::Transform* t = hit.transform();
      // Position and rotation share this condition: touchWorldRotation is written only when a
      // position is stored too.
      if (boundToVariable(touchWorldPosition) && selectPositionType != PositionType::Nothing) {
        const tesslar::Vector3 at = selectPositionType == PositionType::hitPosition || !t ? hit.point : t->position();
        touchWorldPosition.setValue(at + positionOffset.Value());
        // Angles are added axis by axis and not wrapped here: 350 with an offset of 20 gives 370.
        // Without a transform the offset alone is stored.
        touchWorldRotation.setValue((t ? t->eulerAngles() : tesslar::Vector3()) + rotationOffset.Value());
      }
      // The values above are written even while an earlier call is pending, so by the time it
      // fires they may describe a later press.
      if (delayTime.isSet() && !isInvoking("OnTriggerTouchEvents"))
        invoke("OnTriggerTouchEvents", delayTime.Value(), &G_AddTouchOnObjects::OnTriggerTouchEvents);
    }
  }
  // Release is immediate and independent of the press, so after a tap shorter than delayTime the
  // released events come before the touch events.
  if (in->getMouseButtonUp(0)) OnTriggerReleasedEvents();
}

void G_AddTouchOnObjects::OnTriggerTouchEvents() { touchEvents.invoke(); }
void G_AddTouchOnObjects::OnTriggerReleasedEvents() { releasedEvents.invoke(); }

// ---- G_AddTouchOnObjects_2D --------------------------------------------------------------------

void G_AddTouchOnObjects_2D::Awake() {
  // Computed once: a later change of the mask has no effect.
  GetSelectedLayers(selectTouchableLayers);
  mainCamera = findMainCamera(engine());
}

// Lists the set bits of the mask: 36 is binary 100100, so layers 2 and 5 are added. It appends
// without clearing, so a second call would add them again. The unsigned 1u keeps the shift to bit
// 31 well defined.
void G_AddTouchOnObjects_2D::GetSelectedLayers(tesslar::LayerMask mask) {
  for (int32_t layer = 0; layer < 32; ++layer)
    if (mask & (1u << layer)) selectedLayers.push_back(layer);
}

void G_AddTouchOnObjects_2D::Update() {
  if (!gateOpen(isEnableTouchInput)) return;
  Camera* cam = mainCamera.get();
  tesslar::Input* in = inputOf(*this);
  if (!cam || !in || !in->getMouseButtonDown(0)) return;
  const tesslar::Vector2 screen = in->pointerPosition();
  const tesslar::Vector3 world = screenToWorld(*cam, {screen.x, screen.y, 0});
  // The query takes no mask, so the one collider it returns is filtered by layer afterwards; if
  // that collider's layer is not selected, the press is ignored.
  tesslar::Collider2D* hit = tesslar::Physics2D::overlapPoint(engine(), {world.x, world.y});
  if (!hit) return;
  const int layer = hit->gameObject().layer();
  bool selected = false;
  for (int32_t l : selectedLayers) selected = selected || l == layer;
  if (!selected) return;
  // Written whatever the reference holds, its own constant included.
  if (touchWorldPosition.isSet()) touchWorldPosition.setValue({world.x, world.y, 0});
  if (delayTime.isSet() && !isInvoking("OnTriggerTargetEvents"))
    invoke("OnTriggerTargetEvents", delayTime.Value(), &G_AddTouchOnObjects_2D::OnTriggerTargetEvents);
}

void G_AddTouchOnObjects_2D::OnTriggerTargetEvents() { triggerEvents.invoke(); }

}  // namespace Tesslar::Inputs

TESSLAR_TYPES(kit_input_touch) {
  using namespace Tesslar;
  using namespace Tesslar::Inputs;
  constexpr const char* kEnableHint = "HINT: Trigger events when, isEnableTouchInput = True!";
  constexpr const char* kRayHint = "HINT: Input RayShooting / Touch max distance";

  using D = G_AddTouchAndDragPointer;
  // Each of the two ray-casting components nests its own PositionType, so the enums are registered
  // separately under names qualified by the class.
  registerEnum<D::PositionType>(reg, "G_AddTouchAndDragPointer.PositionType");
  registerComponent<D>(reg, "G_AddTouchAndDragPointer", "Tesslar::Inputs", "_Tesslar/Inputs/G_AddTouchAndDragPointer")
      .summary("Follows a press from a start layer over drag layers to an end layer; a cancel layer spoils it.")
      .field("isEnableTouchInput", &D::isEnableTouchInput).header(kEnableHint)
      .field("selectStartleLayers", &D::selectStartleLayers).layerMask().header("HINT: Select start layers")
      .field("selectDragleLayers", &D::selectDragleLayers).layerMask().header("HINT: Select dragable layers")
      .field("selectEndleLayers", &D::selectEndleLayers).layerMask().header("HINT: Select end layers")
      .field("selectCancleLayers", &D::selectCancleLayers).layerMask().header("HINT: Select input calcel layers")
      .field("maxRayShootingDistance", &D::maxRayShootingDistance).header(kRayHint).reads()
      .field("selectPositionType", &D::selectPositionType).header("HINT: Select store position type!")
      .field("positionOffset", &D::positionOffset).header("HINT: Input position opset").reads()
      .field("touchWorldPosition", &D::touchWorldPosition).header("HINT: Store touched position").writes()
      .field("isDragComplete", &D::isDragComplete).header("HINT: Input is drag complete!").writes()
      .field("isDragLimitExit", &D::isDragLimitExit).header("HINT: Input is drag limit exit!").reads()
      .field("dragDelayTime", &D::dragDelayTime).header("HINT: Input trigger events condition").reads()
      .field("touchStartEvents", &D::touchStartEvents).header("HINT: Input on drag trigger events")
      .field("dragEvents", &D::dragEvents).header("HINT: Input on drag trigger events")
      .field("touchReleasedEvents", &D::touchReleasedEvents).header("HINT: Input on release trigger events")
      .field("mouseReleasedEvents", &D::mouseReleasedEvents).header("HINT: Input mouse release trigger events")
      .field("isStartedFromAnchor", &D::isStartedFromAnchor).runtime()
      .field("isTaped", &D::isTaped).runtime()
      .field("isCancelLayerInput", &D::isCancelLayerInput).runtime()
      .field("mainCamera", &D::mainCamera).runtime()
      .method("TriggerDragEvents", &D::TriggerDragEvents)
      .method("OnTriggerReset", &D::OnTriggerReset);

  using O = G_AddTouchOnObjects;
  registerEnum<O::PositionType>(reg, "G_AddTouchOnObjects.PositionType");
  registerComponent<O>(reg, "G_AddTouchOnObjects", "Tesslar::Inputs", "_Tesslar/Inputs/G_AddTouchOnObjects")
      .summary("Reports a press on a touchable object unless a block lies anywhere on the ray; every release.")
      .field("isEnableTouchInput", &O::isEnableTouchInput).header(kEnableHint)
      .field("selectTouchableLayers", &O::selectTouchableLayers).layerMask().header("HINT: Select touchable object layers")
      .field("selectBlocksLayers", &O::selectBlocksLayers).layerMask().header("HINT: Select blocks object layers")
      .field("maxRayShootingDistance", &O::maxRayShootingDistance).header(kRayHint).reads()
      .field("selectPositionType", &O::selectPositionType).header("HINT: Select store position type!")
      .field("touchWorldPosition", &O::touchWorldPosition).header("HINT: Store touched position").writes()
      .field("positionOffset", &O::positionOffset).header("HINT: Input set position opset").reads()
      .field("touchWorldRotation", &O::touchWorldRotation).header("HINT: Store touched rotation").writes()
      .field("rotationOffset", &O::rotationOffset).header("HINT: Input set rotation opset").reads()
      .field("delayTime", &O::delayTime).header("HINT: Input trigger events condition").reads()
      .field("touchEvents", &O::touchEvents).header("HINT: Input on drag trigger events")
      .field("releasedEvents", &O::releasedEvents).header("HINT: Input on release trigger events")
      .field("mainCamera", &O::mainCamera).runtime()
      .method("OnTriggerTouchEvents", &O::OnTriggerTouchEvents)
      .method("OnTriggerReleasedEvents", &O::OnTriggerReleasedEvents);

  using T = G_AddTouchOnObjects_2D;
  // selectedLayers is listed as run-time state because Awake derives it from
  // selectTouchableLayers.
  registerComponent<T>(reg, "G_AddTouchOnObjects_2D", "Tesslar::Inputs", "_Tesslar/Inputs/G_AddTouchOnObjects_2D")
      .summary("Reports a press on a 2D collider of the selected layers and stores the touched point.")
      .field("isEnableTouchInput", &T::isEnableTouchInput).header(kEnableHint)
      .field("selectTouchableLayers", &T::selectTouchableLayers).layerMask().header("HINT: Select touchable object layers")
      .field("touchWorldPosition", &T::touchWorldPosition)
      .header("HINT: Input Reference_Vector2 variable to store touch World position").writes()
      .field("delayTime", &T::delayTime).header("HINT: Input trigger events delay time").reads()
      .field("triggerEvents", &T::triggerEvents).header("HINT: Input on touch trigger events")
      .field("selectedLayers", &T::selectedLayers).runtime()
      .field("mainCamera", &T::mainCamera).runtime()
      .method("OnTriggerTargetEvents", &T::OnTriggerTargetEvents);
}
