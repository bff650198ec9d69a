#pragma once
// The UI model: rect transforms laid out inside screen-space canvases, canvas groups, images,
// texts, labels, buttons, input fields, and the pointer callbacks that UI elements receive.
//
// A root canvas sits at the centre of the screen with its scale factor as its transform's scale,
// so UI world space is screen pixels (origin bottom-left, y up) and a rect's local space is
// canvas units (the canvas's reference resolution).
#include "platform/core/enum_table.hpp"
#include <cstdint>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/event_list.hpp"
#include "platform/render/render_components.hpp"

namespace tesslar {

// A rectangle in some local space.
struct UiRect {
  Vector2 min;
  Vector2 size;
  Vector2 max() const { return min + size; }
  Vector2 center() const { return min + size * 0.5f; }
  bool contains(Vector2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y; }
};

// ---- pointer callbacks -------------------------------------------------------------------------

class UiSystem;

struct PointerEventData {
  Vector2 position;       // screen pixels now
  Vector2 pressPosition;  // where the press began
  Vector2 delta;          // moved since the previous event of this press
  Ref<GameObject> pointerPress;  // the element that took the press (or bubbled it)

  // The topmost element under the pointer now, if any. A press and a release know it; a drag
  // looks it up the first time a handler asks, since most never do and a drag moves every frame.
  GameObject* currentRaycast() const;

 private:
  friend class UiSystem;
  void knowHit(GameObject* hit) {
    hit_ = hit;
    hitKnown_ = true;
  }
  void findHitWhenAsked(const UiSystem& ui) {
    ui_ = &ui;
    hitKnown_ = false;
  }
  const UiSystem* ui_ = nullptr;
  mutable Ref<GameObject> hit_;
  mutable bool hitKnown_ = false;
};

// Components implement these to receive the pointer on their UI element. A press goes to the
// topmost raycast target under the pointer, or to its nearest ancestor that handles it; drags and
// the release go to that same element wherever the pointer is.
class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& data) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(const PointerEventData& data) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& data) = 0;
};
// A release over the element (or a child of it) that took the press.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& data) = 0;
};

// ---- layout ------------------------------------------------------------------------------------

// Where a UI element sits in its parent's rect. The anchored position and the transform's local
// x, y are kept in step: moving either one moves the other (the UI system reconciles them every
// frame; the setters here do it at once).
class RectTransform final : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};

  // The rect in this element's local space (the pivot at the origin).
  UiRect rect() const;
  Vector2 size() const { return rect().size; }
  // The direct parent's rect transform, if it has one.
  RectTransform* parentRect() const;
  // The point anchoredPosition is measured from, in the parent's local space.
  Vector2 anchorReference() const;

  Vector2 getAnchoredPosition();
  void setAnchoredPosition(Vector2 position);
  void setSizeDelta(Vector2 size);
  // Pulls a moved transform into anchoredPosition, then pushes the layout into the transform.
  void sync();
  // The same, given the direct parent's rect (nullptr: the parent has none), as a walk down the
  // tree knows it: no lookup of the parent, nor of its parent, per element.
  void syncWithin(const UiRect* parentRect);
  UiRect rectWithin(const UiRect* parentRect) const;

  // Bottom-left, top-left, top-right, bottom-right, in world space (screen pixels under a canvas).
  void getWorldCorners(Vector3 out[4]) const;

  void Awake() override { sync(); }

 private:
  Vector2 anchorReferenceWithin(const UiRect* parentRect) const;
  Vector3 lastLocal_;
  bool synced_ = false;
};

// The rect transform of a UI object, added when it has none.
RectTransform& rectTransformOf(GameObject& object);

// Converts a screen point to a point in the rect's local space (through the rect's plane);
// false when the rect is flattened (a zero scale) or seen edge-on.
bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, Vector2& local);
// The same through a rect's local-to-world matrix, as a walk down the tree has it at hand.
bool screenPointToLocalPoint(const Matrix4x4& localToWorld, Vector2 screen, Vector2& local);
bool rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen);

// A screen-space canvas, scaled from its reference resolution to the screen:
// scale = 2^lerp(log2(width ÷ refWidth), log2(height ÷ refHeight), matchWidthOrHeight).
class Canvas final : public Component {
 public:
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;  // 0 width, 1 height
  int32_t sortingOrder = 0;      // higher draws (and takes the pointer) on top
  float scaleFactor = 1;         // run time

  bool isRootCanvas() const;
  // The canvas's size in canvas units.
  Vector2 canvasSize() const;
  // Places a root canvas over the screen; nested canvases are laid out by their parents.
  void layout();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
};

// Fades and blocks a subtree: alpha multiplies down the tree; interactable false disables the
// buttons below; blocksRaycasts false lets the pointer through everything below.
class CanvasGroup final : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// The product of the canvas-group alphas from the object up.
float groupAlpha(const GameObject& object);
// False when a canvas group at or above the object is not interactable.
bool groupsInteractable(const GameObject& object);

// ---- graphics ----------------------------------------------------------------------------------

TESSLAR_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight)

// Something drawn in a rect that may take the pointer.
class Graphic : public Component {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  float alpha() const { return color.a; }
  void setAlpha(float a) { color.a = a; }
  // The alpha it is drawn with, canvas groups included.
  float effectiveAlpha() const { return color.a * groupAlpha(gameObject()); }
  RectTransform& rectTransform() { return rectTransformOf(gameObject()); }

  void Awake() override { rectTransformOf(gameObject()); }
};

class Image final : public Graphic {
 public:
  Sprite* sprite = nullptr;
  float fillAmount = 1;  // 0…1

  void setFillAmount(float v) { fillAmount = mathf::clamp01(v); }
};

// The plain UI text.
class Text final : public Graphic {
 public:
  std::string text;
  int32_t fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
};

// The rich-text label.
class Label final : public Graphic {
 public:
  std::string text;
  float fontSize = 36;
  TextAnchor alignment = TextAnchor::UpperLeft;
};

// ---- controls ----------------------------------------------------------------------------------

// A click (press and release on it) fires onClick while it is interactable; its target image is
// the Image on its own object.
class Button final : public Component, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
 public:
  bool interactable = true;
  EventList onClick;

  Image* image() const { return gameObject().getComponent<Image>(); }
  bool isInteractable() const { return interactable && isActiveAndEnabled() && groupsInteractable(gameObject()); }
  bool isPressed() const { return pressed_; }
  // As a click does.
  void Press();

  void Awake() override { rectTransformOf(gameObject()); }
  void OnPointerDown(const PointerEventData&) override { pressed_ = isInteractable(); }
  void OnPointerUp(const PointerEventData&) override { pressed_ = false; }
  void OnPointerClick(const PointerEventData&) override { Press(); }

 private:
  bool pressed_ = false;
};

// A text the player types; finishing the edit fires onEndEdit.
class InputField final : public Component, public PointerClickHandler {
 public:
  std::string text;
  bool interactable = true;
  EventList onEndEdit;
  bool isFocused = false;  // run time: the field is being edited

  // Typing: replaces the text without ending the edit.
  void SetText(const std::string& value);
  // Ends the edit (as the return key or a tap elsewhere does).
  void EndEdit();

  void Awake() override { rectTransformOf(gameObject()); }
  void OnPointerClick(const PointerEventData&) override {
    if (interactable && groupsInteractable(gameObject())) isFocused = true;
  }
};

// Event lists fired by the pointer on its element: the designer's touch areas.
class EventTrigger final : public Component,
                           public PointerDownHandler,
                           public DragHandler,
                           public PointerUpHandler,
                           public PointerClickHandler {
 public:
  EventList onPointerDown;
  EventList onDrag;
  EventList onPointerUp;
  EventList onPointerClick;

  void OnPointerDown(const PointerEventData&) override { onPointerDown.invoke(); }
  void OnDrag(const PointerEventData&) override { onDrag.invoke(); }
  void OnPointerUp(const PointerEventData&) override { onPointerUp.invoke(); }
  void OnPointerClick(const PointerEventData&) override { onPointerClick.invoke(); }
};

void registerUiTypes(Registry& registry);

}  // namespace tesslar
