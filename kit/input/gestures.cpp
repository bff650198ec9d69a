/*
 * Turns mouse, touch and UI pointer input into values and events for four independent components.
 * The swipe detector and the drag meter poll the input service in Update, while the joystick and
 * the touchable item react to pointer callbacks. Results leave through variable references and
 * event lists, and the swipe and joystick code writes the variables before it invokes the events.
 * A swipe measurement lives in shared fields: a press starts it, Update measures and recognises,
 * and release or the time limit resets it.
 */
#include "kit/input/gestures.hpp"

#include <cmath>

#include "kit/core/kit_types.hpp"
#include "kit/input/main_camera.hpp"
#include "platform/input/input.hpp"

namespace Tesslar::Inputs {

namespace {

constexpr double kSwipeWindow = 0.5;  // a swipe must be done within this long of its start

void store(Variables::Reference_Boolean& ref, bool v) {
  if (ref.isSet()) ref.setValue(v);
}

}  // namespace

// ---- UI_AddSwipeDetection ----------------------------------------------------------------------

void UI_AddSwipeDetection::Update() {
  tesslar::Input* in = engine().service<tesslar::Input>();
  if (!in) return;
  // A measurement that has not found its swipe in time starts over where the pointer is now,
  // whatever the condition says.
  if (dragStartTime != 0 && engine().time().time > dragStartTime + kSwipeWindow) {
    // Reset has to come first: run after the start, it would zero the new start time and clear
    // isDraging, and the held pointer would no longer be measured.
    OnTriggerReset();
    OnTriggerStartCalculating();
  }
  if (in->getMouseButtonDown(0)) {
    if (!swipeCondition.Value()) return;
    isMobileTouch = false;
    OnTriggerStartCalculating();
  } else if (in->getMouseButtonUp(0)) {
    // Release events go before the reset because they test swipeDelta and isDetected, which the
    // reset clears. The delta they see is left from an earlier Update, since this frame's is
    // computed further down.
    TriggerReleaseSwipeEvents();
    OnTriggerReset();
  }
  if (in->touchCount() > 0) {
    const tesslar::Touch t = in->getTouch(0);
    if (t.phase == tesslar::TouchPhase::Began) {
      if (!swipeCondition.Value()) return;
      isMobileTouch = true;
      OnTriggerStartCalculating();
    } else if (t.phase == tesslar::TouchPhase::Ended || t.phase == tesslar::TouchPhase::Canceled) {
      TriggerReleaseSwipeEvents();
      OnTriggerReset();
    }
  }
  swipeDelta = {};
  if (isDraging) {
    if (in->touchCount() > 0)
      swipeDelta = in->getTouch(0).position - startTouch;
    else if (in->getMouseButton(0))
      swipeDelta = in->pointerPosition() - startTouch;
  }
  recognise();
}

// Takes the direction from the larger axis of swipeDelta. With a threshold of 100, a start at
// (200, 300) and a pointer at (80, 340), the delta is (-120, 40) and its length about 126.5, so it
// passes; 120 beats 40 and dx is negative, which makes it a left swipe. A length equal to the
// threshold does not count.
void UI_AddSwipeDetection::recognise() {
  if (!(swipeDelta.magnitude() > swipeMagnitude.Value()) || isDetected) return;
  // Closes the gate for later presses: nothing in this class sets swipeCondition back to true, so
  // the next swipe needs it reopened from outside.
  swipeCondition.setValue(false);
  // Held until the reset, so the same movement is not reported again on the next frame.
  isDetected = true;
  const float dx = swipeDelta.x, dy = swipeDelta.y;
  // A tie between the axes counts as vertical.
  if (std::fabs(dx) > std::fabs(dy)) {
    if (dx < 0) {
      store(storeLeftSwipe, true);
      leftSwipeEvents.invoke();
    } else {
      store(storeRightSwipe, true);
      rightSwipeEvents.invoke();
    }
  } else if (dy < 0) {
    store(storeDownSwipe, true);
    downSwipeEvents.invoke();
  } else {
    store(storeUPSwipe, true);
    upSwipeEvents.invoke();
  }
}

// isMobileTouch must be right before this is called, as it decides whether the start point comes
// from touch 0 or from the pointer.
void UI_AddSwipeDetection::OnTriggerStartCalculating() {
  isDraging = true;
  dragStartTime = static_cast<float>(engine().time().time);
  tesslar::Input* in = engine().service<tesslar::Input>();
  if (!in) return;
  startTouch = isMobileTouch ? in->getTouch(0).position : in->pointerPosition();
}

void UI_AddSwipeDetection::OnTriggerReset() {
  dragStartTime = 0;
  isDraging = false;
  isDetected = false;
  swipeDelta = {};
  startTouch = {};
  store(storeLeftSwipe, false);
  store(storeRightSwipe, false);
  store(storeUPSwipe, false);
  store(storeDownSwipe, false);
}

void UI_AddSwipeDetection::TriggerReleaseSwipeEvents() {
  // The length is checked again at release: a pointer that swiped and then came back within the
  // threshold gets no release event, although the swipe itself was reported.
  if (swipeDelta.magnitude() > swipeMagnitude.Value() && isDetected) releaseSwipeEvents.invoke();
}

// ---- UI_AddVirtualJoyPed -----------------------------------------------------------------------

void UI_AddVirtualJoyPed::OnDrag(const tesslar::PointerEventData& data) {
  tesslar::Image* bg = bgImage.get();
  if (!bg) return;
  tesslar::RectTransform& pad = bg->rectTransform();
  tesslar::Vector2 p;
  if (!tesslar::screenPointToLocalPointInRectangle(pad, data.position, p)) return;
  const tesslar::Vector2 size = pad.size();
  // A flat pad has no inside to measure against.
  if (size.x == 0 || size.y == 0) return;
  // Scales the local point so that half the pad's width or height is 1, then pulls anything
  // outside the unit circle back onto it. On a 200 by 200 pad, p = (50, 100) gives (0.5, 1) with
  // length about 1.118, which becomes about (0.447, 0.894).
  tesslar::Vector2 v{2 * p.x / size.x, 2 * p.y / size.y};
  if (v.magnitude() > 1) v = v.normalized();
  inputVector = {v.x, 0, v.y};
  if (horizontal.isSet()) horizontal.setValue(v.x);
  if (vertical.isSet()) vertical.setValue(v.y);
  // The overflow values divide the knob's travel: at v.x = 0.5 on a pad 200 wide, xOverflow 2
  // moves it 50 and xOverflow 4 moves it 25. If either is 0 the knob stays put on both axes, but
  // the values above are still stored.
  const float xo = xOverflow.Value(), yo = yOverflow.Value();
  if (tesslar::Image* knob = controllerImage.get(); knob && xo != 0 && yo != 0)
    knob->rectTransform().setAnchoredPosition({v.x * size.x / xo, v.y * size.y / yo});
  JoypedDragEvents.invoke();
}

// The press is handled as a first drag, so a tap without movement already sets the axes.
// PointerDownEvents follow even if OnDrag returned early.
void UI_AddVirtualJoyPed::OnPointerDown(const tesslar::PointerEventData& data) {
  OnDrag(data);
  PointerDownEvents.invoke();
}

void UI_AddVirtualJoyPed::OnPointerUp(const tesslar::PointerEventData&) {
  if (horizontal.isSet()) horizontal.setValue(0);
  if (vertical.isSet()) vertical.setValue(0);
  inputVector = {};
  if (tesslar::Image* knob = controllerImage.get()) knob->rectTransform().setAnchoredPosition({0, 0});
  PointerUpEvents.invoke();
}

// Each axis falls back by itself. A straight upward push gives x = 0, so the horizontal result
// then comes from the named input axis while the vertical one still comes from the pad.
float UI_AddVirtualJoyPed::HorizontalAxis() const {
  if (inputVector.x != 0) return inputVector.x;
  tesslar::Input* in = engine().service<tesslar::Input>();
  return in ? in->getAxis("Horizontal") : 0;
}

float UI_AddVirtualJoyPed::VerticalAxis() const {
  if (inputVector.z != 0) return inputVector.z;
  tesslar::Input* in = engine().service<tesslar::Input>();
  return in ? in->getAxis("Vertical") : 0;
}

// ---- UI_AddTouchOnItem -------------------------------------------------------------------------

void UI_AddTouchOnItem::OnPointerDown(const tesslar::PointerEventData&) {
  // A press while an earlier one is still waiting is dropped, and the wait is not restarted. The
  // enable flag is tested when the call is scheduled, not when it fires. An unset delayTime means
  // no event at all rather than an immediate one.
  if (!isInvoking("OnTriggerTouchItem") && isEnableTouch.Value() && delayTime.isSet())
    invoke("OnTriggerTouchItem", delayTime.Value(), &UI_AddTouchOnItem::OnTriggerTouchItem);
}

void UI_AddTouchOnItem::OnPointerUp(const tesslar::PointerEventData&) {
  // Press and release wait under separate names, so a tap shorter than the delay has both pending
  // at once.
  if (!isInvoking("OnTriggerReleaseItem") && isEnableTouch.Value() && delayTime.isSet())
    invoke("OnTriggerReleaseItem", delayTime.Value(), &UI_AddTouchOnItem::OnTriggerReleaseItem);
}

void UI_AddTouchOnItem::OnTriggerTouchItem() { onTouchTriggerEvents.invoke(); }
void UI_AddTouchOnItem::OnTriggerReleaseItem() { onReleaseTriggerEvents.invoke(); }

// ---- UI_AddDragMagnitude -----------------------------------------------------------------------

void UI_AddDragMagnitude::OnEnable() { isPressedScreen.setValue(false); }

void UI_AddDragMagnitude::Update() {
  if (!isEnableDrag.Value()) return;
  tesslar::Input* in = engine().service<tesslar::Input>();
  tesslar::Ref<Camera> cam = findMainCamera(engine());
  if (!in || !cam) return;
  const tesslar::Vector3 mouse = in->mousePosition();
  const auto worldPoint = [&] { return screenToWorld(*cam, {mouse.x, mouse.y, -1}); };
  if (in->getMouseButtonDown(0)) {
    isPressedScreen.setValue(true);
    startMousePosition = worldPoint();
    startSwipeEvents.invoke();
  }
  // Clearing the flag here keeps the block below from overwriting the zeros, even when press and
  // release fall in the same frame.
  if (in->getMouseButtonUp(0)) {
    isPressedScreen.setValue(false);
    startMousePosition = {};
    horizontal_Value.setValue(0);
    vertial_Value.setValue(0);
    releaseSwipeEvents.invoke();
  }
  if (isPressedScreen.Value()) {
    const tesslar::Vector3 w = worldPoint();
    // Start minus current: a start at x = 2 and a current point at x = 5 give -3. The start is a
    // fixed world point while the current one is converted anew each frame, so camera movement
    // changes the result even if the pointer rests.
    horizontal_Value.setValue(startMousePosition.x - w.x);
    vertial_Value.setValue(startMousePosition.y - w.y);
  }
}

}  // namespace Tesslar::Inputs

// In these registrations writes() marks references the code just stores into and reads() ones it
// just takes values from. swipeCondition and isPressedScreen go both ways and carry neither mark.
TESSLAR_TYPES(kit_input_gestures) {
  using namespace Tesslar;
  using namespace Tesslar::Inputs;

  using S = UI_AddSwipeDetection;
  registerComponent<S>(reg, "UI_AddSwipeDetection", "Tesslar::Inputs", "_Tesslar/Inputs/UI_AddSwipeDetection")
      .summary("Recognises one swipe per press, left, right, up or down, within half a second of its start.")
      .field("swipeCondition", &S::swipeCondition)
      .header("HINT: Input swipe condition! [Detect swipe when swipeCondition = True]")
      .field("swipeMagnitude", &S::swipeMagnitude).header("HINT: Input minimum swipe magnitude").reads()
      .field("storeLeftSwipe", &S::storeLeftSwipe).header("HINT: Input variable to store left swipe").writes()
      .field("storeRightSwipe", &S::storeRightSwipe).header("HINT: Input variable to store right swipe").writes()
      .field("storeUPSwipe", &S::storeUPSwipe).header("HINT: Input variable to store up swipe").writes()
      .field("storeDownSwipe", &S::storeDownSwipe).header("HINT: Input variable to store down swipe").writes()
      .field("leftSwipeEvents", &S::leftSwipeEvents).header("HINT: Input left swipe trigger events!")
      .field("rightSwipeEvents", &S::rightSwipeEvents).header("HINT: Input right swipe trigger events!")
      .field("upSwipeEvents", &S::upSwipeEvents).header("HINT: Input up swipe trigger events!")
      .field("downSwipeEvents", &S::downSwipeEvents).header("HINT: Input down swipe trigger events!")
      .field("releaseSwipeEvents", &S::releaseSwipeEvents).header("HINT: Input release swipe trigger events!")
      .field("isMobileTouch", &S::isMobileTouch).runtime()
      .field("isDraging", &S::isDraging).runtime()
      .field("isDetected", &S::isDetected).runtime()
      .field("startTouch", &S::startTouch).runtime()
      .field("swipeDelta", &S::swipeDelta).runtime()
      .field("dragStartTime", &S::dragStartTime).runtime()
      .method("OnTriggerStartCalculating", &S::OnTriggerStartCalculating)
      .method("OnTriggerReset", &S::OnTriggerReset);

  using J = UI_AddVirtualJoyPed;
  registerComponent<J>(reg, "UI_AddVirtualJoyPed", "Tesslar::Inputs", "_Tesslar/Inputs/UI_AddVirtualJoyPed")
      .summary("An on-screen joystick: dragging on its pad gives a horizontal and a vertical value on the unit disc.")
      .field("joypedCondition", &J::joypedCondition)
      .header("HINT: Input joyped controller condition! [Detect joyped move when joypedCondition = True]")
      .field("bgImage", &J::bgImage).header("HINT: Input joyped background image")
      .field("controllerImage", &J::controllerImage).header("HINT: Input joyped controller image")
      .field("xOverflow", &J::xOverflow).header("HINT: Input value to adjuct x overflow").reads()
      .field("yOverflow", &J::yOverflow).header("HINT: Input value to adjuct Y overflow").reads()
      .field("horizontal", &J::horizontal).header("HINT: Input variable to store horizontal value").writes()
      .field("vertical", &J::vertical).header("HINT: Input variable to store vertical value").writes()
      .field("JoypedDragEvents", &J::JoypedDragEvents).header("HINT: Input joyped drag evetns")
      .field("PointerDownEvents", &J::PointerDownEvents).header("HINT: Input on pointer down evetns")
      .field("PointerUpEvents", &J::PointerUpEvents).header("HINT: Input on pointer up evetns")
      .field("inputVector", &J::inputVector).runtime();

  using I = UI_AddTouchOnItem;
  registerComponent<I>(reg, "UI_AddTouchOnItem", "Tesslar::Inputs", "_Tesslar/Inputs/UI_AddTouchOnItem")
      .summary("Reports presses and releases on its UI element after a delay, one pending of each.")
      .field("isEnableTouch", &I::isEnableTouch).header("HINT: Input is enable drag! [Detect drag when isEnableDrag = True]")
      .field("delayTime", &I::delayTime).header("HINT: Input trigger events delay time!").reads()
      .field("onTouchTriggerEvents", &I::onTouchTriggerEvents).header("HINT: Input OnTouch trigger events!")
      .field("onReleaseTriggerEvents", &I::onReleaseTriggerEvents).header("HINT: Input OnRelease trigger events!")
      .method("OnTriggerTouchItem", &I::OnTriggerTouchItem)
      .method("OnTriggerReleaseItem", &I::OnTriggerReleaseItem);

  using M = UI_AddDragMagnitude;
  registerComponent<M>(reg, "UI_AddDragMagnitude", "Tesslar::Inputs", "_Tesslar/Inputs/UI_AddDragMagnitude")
      .summary("While the screen is held, how far the pointer has moved from its press, in world units.")
      .field("isEnableDrag", &M::isEnableDrag).header("HINT: Input is enable drag! [Detect drag when isEnableDrag = True]")
      .field("horizontal_Value", &M::horizontal_Value).header("HINT: Input HORIZONTAL swipe variable!").writes()
      .field("vertial_Value", &M::vertial_Value).header("HINT: Input VERTICAL swipe variable!").writes()
      .field("isPressedScreen", &M::isPressedScreen).header("HINT: Input pressed and released screen")
      .field("startSwipeEvents", &M::startSwipeEvents).header("HINT: Input star swipe trigger events!")
      .field("releaseSwipeEvents", &M::releaseSwipeEvents).header("HINT: Input release swipe trigger events!")
      .field("startMousePosition", &M::startMousePosition).runtime();
}
