#pragma once
// The UI system: lays the canvases out and delivers the primary pointer to UI elements. The input
// layer hands it every press first (it is the input's pointer interceptor); drags and releases it
// reads from the input in its own input phase. It lays the canvases out again after LateUpdate, so
// that the dump sees tweened rects.
//
// A press taken by an interactable button or input field is the UI's alone; a press on any other
// element (a touch area, a joystick pad) reaches the colliders under it as well, after the UI.
#include <memory>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/ui.hpp"

namespace tesslar {

// The primary pointer in one frame, as the UI reads it.
struct PointerSample {
  bool down = false;  // went down this frame
  bool held = false;  // is down at the end of this frame's input
  bool up = false;    // went up this frame
  Vector2 position;   // where it is now
  Vector2 pressPosition;  // where it went down, when `down`
};

// What a component is to the UI walks, found once per component (its type never changes), so that
// the walks of every frame cast nothing.
struct UiRole {
  enum Kind : uint8_t { Other, Rect, Canvas, Group, Graphic } kind = Other;
  uint8_t handlers = 0;  // kPointerDown | kDrag | kPointerUp | kPointerClick
  static constexpr uint8_t kPointerDown = 1, kDrag = 2, kPointerUp = 4, kPointerClick = 8;
};

class UiRoles {
 public:
  UiRole of(Component& c) { return slot(c).role; }
  // The component as a drag handler (a pointer move of a drag sends to it every frame).
  DragHandler* dragHandler(Component& c) { return slot(c).drag; }

 private:
  struct Slot {
    uint32_t generation = 0;  // no live object has generation 0
    UiRole role;
    DragHandler* drag = nullptr;
  };
  const Slot& slot(Component& c) {
    ObjectId id = c.instanceId();
    if (id.index < slots_.size() && slots_[id.index].generation == id.generation) return slots_[id.index];
    return find(c);
  }
  const Slot& find(Component& c);
  std::vector<Slot> slots_;  // by instance-id slot
};

class UiSystem final : public EngineSystem, public PointerInterceptor {
 public:
  explicit UiSystem(Engine& engine) : engine_(engine) {}

  void input() override;
  void draw() override { layout(); }

  // PointerInterceptor: the press, before the colliders; true when the UI keeps it to itself.
  bool pointerPressed(Vector2 screen) override;

  // One frame of pointer state (press, drags, release), for callers without the input layer.
  void dispatch(const PointerSample& sample);

  // Every raycast target under the point, topmost first; the first one takes a press.
  std::vector<GameObject*> raycastAll(Vector2 screen) const;
  GameObject* raycast(Vector2 screen) const;
  // Whether a UI element lies under the point (for layers that want to yield to the UI).
  bool isPointerOverUi(Vector2 screen) const { return raycast(screen) != nullptr; }
  // The element holding the current press, if any.
  GameObject* pressed() const { return press_.pointerPress.get(); }

  // Places root canvases over the screen and reconciles every active rect below them.
  void layout();

  void addCanvas(Canvas& canvas);
  void removeCanvas(Canvas& canvas);

 private:
  friend UiSystem& installUi(Engine& engine);
  // Active root canvases by sorting order (stable), into roots_.
  const std::vector<Canvas*>& rootCanvases() const;
  GameObject* topmostHit(Vector2 screen) const;
  template <class I>
  GameObject* handlerOf(GameObject* hit) const;
  template <class I, class F>
  void sendTo(GameObject* object, F f) const;
  // Returns whether the element that took the press keeps it from the colliders.
  bool beginPress(Vector2 screen);
  void moveTo(Vector2 screen);
  void releasePress(Vector2 screen);
  void layoutIfMoved();

  Engine& engine_;
  Input* input_ = nullptr;  // the input this system intercepts for, if any
  std::vector<Ref<Canvas>> canvases_;  // in the order they were enabled
  bool pressing_ = false;
  PointerEventData press_;
  Ref<GameObject> clickTarget_;
  Ref<GameObject> dragTarget_;
  struct LayoutStamp {
    uint64_t transformChanges = 0;
    Vector2 screen;
    size_t canvases = 0;
    bool operator==(const LayoutStamp&) const = default;
  };
  LayoutStamp laidOut_;
  mutable UiRoles roles_;
  mutable std::vector<Canvas*> roots_;
};

// Adds the UI system and makes it the input's pointer interceptor (installing the input when it
// is not there yet). Call it at start-up; canvases install it on first use otherwise.
UiSystem& installUi(Engine& engine);
// The engine's UI system, installed on first use.
UiSystem& ui(Engine& engine);

}  // namespace tesslar
