/*
 * Declares four components that share no state with one another. Two poll input in Update; the
 * other two implement pointer handlers and act on the calls they receive. Settings and results are
 * mostly references to variables, so other objects can supply or read them, while plain fields
 * carry state between frames.
 */
#pragma once
// Screen gestures: swipes, an on-screen joystick, touches on UI elements and the drag distance in
// world units.
#include "kit/core/variables.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"
#include "platform/ui/ui.hpp"

namespace Tesslar::Inputs {

class UI_AddSwipeDetection final : public tesslar::Component {
 public:
  Variables::Reference_Boolean swipeCondition;
  // Compared with the distance between two pointer positions, so it is in screen units; the
  // distance must exceed it.
  Variables::Reference_Float swipeMagnitude;
  // The four store flags stay true after a swipe until OnTriggerReset, which runs on release or
  // when the time limit restarts the measurement.
  Variables::Reference_Boolean storeLeftSwipe;
  Variables::Reference_Boolean storeRightSwipe;
  Variables::Reference_Boolean storeUPSwipe;
  Variables::Reference_Boolean storeDownSwipe;
  tesslar::EventList leftSwipeEvents;
  tesslar::EventList rightSwipeEvents;
  tesslar::EventList upSwipeEvents;
  tesslar::EventList downSwipeEvents;
  tesslar::EventList releaseSwipeEvents;
  bool isMobileTouch = false;
  bool isDraging = false;
  bool isDetected = false;
  tesslar::Vector2 startTouch;
  tesslar::Vector2 swipeDelta;
  // 0 while no measurement runs, otherwise the engine time at which it began.
  float dragStartTime = 0;

  void Update() override;
  void OnTriggerStartCalculating();
  void OnTriggerReset();

 private:
  void TriggerReleaseSwipeEvents();
  void recognise();
};

class UI_AddVirtualJoyPed final : public tesslar::Component,
                                  public tesslar::PointerDownHandler,
                                  public tesslar::DragHandler,
                                  public tesslar::PointerUpHandler {
 public:
  Variables::Reference_Boolean joypedCondition;
  tesslar::Ref<tesslar::Image> bgImage;
  tesslar::Ref<tesslar::Image> controllerImage;
  Variables::Reference_Float xOverflow;
  Variables::Reference_Float yOverflow;
  Variables::Reference_Float horizontal;
  Variables::Reference_Float vertical;
  tesslar::EventList JoypedDragEvents;
  tesslar::EventList PointerDownEvents;
  tesslar::EventList PointerUpEvents;
  // Lies on or within the unit circle, with horizontal in x, vertical in z and y at 0.
  tesslar::Vector3 inputVector;

  void OnPointerDown(const tesslar::PointerEventData& data) override;
  void OnDrag(const tesslar::PointerEventData& data) override;
  void OnPointerUp(const tesslar::PointerEventData& data) override;
  // The joystick's value, or the named axis while the joystick rests at exactly 0.
  float HorizontalAxis() const;
  float VerticalAxis() const;
};

class UI_AddTouchOnItem final : public tesslar::Component,
                                public tesslar::PointerDownHandler,
                                public tesslar::PointerUpHandler {
 public:
  Variables::Reference_Boolean isEnableTouch;
  // Shared by press and release; if unset, neither event is scheduled.
  Variables::Reference_Float delayTime;
  tesslar::EventList onTouchTriggerEvents;
  tesslar::EventList onReleaseTriggerEvents;

  void OnPointerDown(const tesslar::PointerEventData& data) override;
  void OnPointerUp(const tesslar::PointerEventData& data) override;
  void OnTriggerTouchItem();
  void OnTriggerReleaseItem();
};

class UI_AddDragMagnitude final : public tesslar::Component {
 public:
  Variables::Reference_Boolean isEnableDrag;
  Variables::Reference_Float horizontal_Value;
  Variables::Reference_Float vertial_Value;
  // Both output and state: Update writes it on press and release and reads it to decide whether to
  // measure.
  Variables::Reference_Boolean isPressedScreen;
  tesslar::EventList startSwipeEvents;
  tesslar::EventList releaseSwipeEvents;
  tesslar::Vector3 startMousePosition;

  void OnEnable() override;
  void Update() override;
};

}  // namespace Tesslar::Inputs
