#pragma once
// Input: the primary pointer, the touch list and the named axes, as this frame sees them, and the
// pointer callbacks on colliders (OnMouseDown, OnMouseDrag, OnMouseUp).
//
// Feeders (the runner's input script, later the window) push events at any time; they take effect
// at the start of the next frame, before its physics.
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/input_feed.hpp"

namespace tesslar {

struct Touch {
  int32_t fingerId = 0;
  Vector2 position;       // screen pixels, bottom-left origin
  Vector2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

// A layer that sees pointer presses before the colliders do (the UI). When it takes a press, the
// colliders hear nothing of that press; it then receives the drag frames and the release.
class PointerInterceptor {
 public:
  virtual ~PointerInterceptor() = default;
  // A press this frame at the screen point: true when an element under it takes the press.
  virtual bool pointerPressed(Vector2 screen) = 0;
  // Every later frame of a press it took, while held.
  virtual void pointerDragged(Vector2 screen) { (void)screen; }
  virtual void pointerReleased(Vector2 screen) { (void)screen; }
};

// Also the engine's InputFeed service, through which the runner (and the window) feed it.
class Input final : public EngineSystem, public InputFeed {
 public:
  explicit Input(Engine& engine) : engine_(engine) {}

  // The installed input of the engine (added on first use).
  static Input& of(Engine& engine);

  // ---- this frame
  // Only button 0, the primary pointer, exists; others read as never pressed.
  bool getMouseButtonDown(int button = 0) const { return button == 0 && down_; }
  bool getMouseButton(int button = 0) const { return button == 0 && held_; }
  bool getMouseButtonUp(int button = 0) const { return button == 0 && up_; }
  Vector3 mousePosition() const { return {pointer_.x, pointer_.y, 0}; }
  Vector2 pointerPosition() const { return pointer_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // The touch at an index of the list (0 … touchCount() − 1); a default touch outside it.
  Touch getTouch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }
  // "Horizontal" and "Vertical" (any name works); −1 … 1, 0 until set.
  float getAxis(std::string_view name) const;
  float getAxisRaw(std::string_view name) const { return getAxis(name); }

  // ---- feeding: each takes effect at the start of the frame being started (fed between frames:
  // the next one)
  void pointerDown(Vector2 screen) override { queue_.push_back({Event::Down, screen}); }
  void pointerMove(Vector2 screen) override { queue_.push_back({Event::Move, screen}); }
  void pointerUp(Vector2 screen) override { queue_.push_back({Event::Up, screen}); }
  // A touch of the list; the touch with id 0 also drives the primary pointer, as a phone does.
  void setTouch(int32_t id, TouchPhase phase, Vector2 screen);
  void touch(int id, TouchPhase phase, Vector2 screen) override { setTouch(id, phase, screen); }
  // Held until changed; clamped to −1 … 1.
  void setAxis(std::string name, float value);
  void axis(std::string_view name, float value) override { setAxis(std::string(name), value); }
  // Through the main camera; nullopt without one.
  std::optional<Vector2> worldToScreen(Vector3 world) const override;
  // Drops what has been pushed and not applied yet.
  void clearPending() { queue_.clear(); }

  // The UI layer plugs in here (nullptr to remove); not owned.
  void setPointerInterceptor(PointerInterceptor* interceptor) { interceptor_ = interceptor; }
  // The object whose collider took the current press (empty between presses or after a UI press).
  GameObject* pressedObject() const { return pressed_.get(); }

  void beginFrame() override;
  void input() override;

 private:
  struct Event {
    enum Kind { Down, Move, Up, TouchEvent, Axis } kind;
    Event(Kind k, Vector2 p) : kind(k), position(p) {}
    Vector2 position;
    int32_t id = 0;
    TouchPhase phase = TouchPhase::Began;
    std::string name;
    float value = 0;
  };
  bool apply(const Event& e);  // false: the event waits for the next frame
  bool applyPointer(Event::Kind kind, Vector2 position);
  void sendToPressed(void (Component::*callback)());

  Engine& engine_;
  std::deque<Event> queue_;
  Vector2 pointer_;
  bool down_ = false, held_ = false, up_ = false;
  std::vector<Touch> touches_;
  std::vector<int32_t> beganThisFrame_;
  std::vector<std::pair<std::string, float>> axes_;
  PointerInterceptor* interceptor_ = nullptr;
  Ref<GameObject> pressed_;
  bool pressTakenByUi_ = false;
};

// Adds the input system once, as the Input and the InputFeed service (call it at start-up, so
// that the order of systems is fixed; components add it on first use otherwise).
Input& installInput(Engine& engine);

}  // namespace tesslar
