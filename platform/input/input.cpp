#include "platform/input/input.hpp"

#include <algorithm>
#include <cmath>

#include "platform/camera/camera.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"

namespace tesslar {

Input& installInput(Engine& engine) {
  if (Input* i = engine.service<Input>()) return *i;
  auto& in = static_cast<Input&>(engine.addSystem(std::make_unique<Input>(engine)));
  // The engine owns the system; the service entries only find it.
  engine.setService(std::shared_ptr<Input>(&in, [](Input*) {}));
  engine.setService(std::shared_ptr<InputFeed>(static_cast<InputFeed*>(&in), [](InputFeed*) {}));
  return in;
}

std::optional<Vector2> Input::worldToScreen(Vector3 world) const {
  Camera* cam = Camera::main(engine_);
  if (!cam) return std::nullopt;
  Vector3 s = cam->worldToScreenPoint(world);
  if (!std::isfinite(s.x) || !std::isfinite(s.y)) return std::nullopt;
  return Vector2{s.x, s.y};
}

Input& Input::of(Engine& engine) { return installInput(engine); }

Touch Input::getTouch(int index) const {
  if (index < 0 || index >= touchCount()) return {};
  return touches_[static_cast<size_t>(index)];
}

float Input::getAxis(std::string_view name) const {
  for (const auto& [n, v] : axes_)
    if (n == name) return v;
  return 0;
}

void Input::setTouch(int32_t id, TouchPhase phase, Vector2 screen) {
  Event e{Event::TouchEvent, screen};
  e.id = id;
  e.phase = phase;
  queue_.push_back(std::move(e));
}

void Input::setAxis(std::string name, float value) {
  Event e{Event::Axis, {}};
  e.name = std::move(name);
  e.value = std::isfinite(value) ? mathf::clamp(value, -1.0f, 1.0f) : 0.0f;
  queue_.push_back(std::move(e));
}

void Input::beginFrame() {
  down_ = up_ = false;
  beganThisFrame_.clear();
  // Touches age by a frame: ended ones leave the list, the others stand still until moved again.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                 touches_.end());
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  // A release that would cancel a press of this same frame waits for the next one, so that every
  // press is seen (and the same for a press right after a release).
  while (!queue_.empty() && apply(queue_.front())) queue_.pop_front();
}

bool Input::applyPointer(Event::Kind kind, Vector2 position) {
  switch (kind) {
    case Event::Down:
      if (up_) return false;
      if (!held_) down_ = true;
      held_ = true;
      break;
    case Event::Up:
      if (down_) return false;
      if (held_) up_ = true;
      held_ = false;
      break;
    default:
      break;
  }
  pointer_ = position;
  return true;
}

bool Input::apply(const Event& e) {
  switch (e.kind) {
    case Event::Down:
    case Event::Move:
    case Event::Up:
      return applyPointer(e.kind, e.position);
    case Event::Axis:
      for (auto& a : axes_)
        if (a.first == e.name) {
          a.second = e.value;
          return true;
        }
      axes_.emplace_back(e.name, e.value);
      return true;
    case Event::TouchEvent:
      break;
  }
  bool ending = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled;
  bool beganNow = std::find(beganThisFrame_.begin(), beganThisFrame_.end(), e.id) != beganThisFrame_.end();
  if (ending && beganNow) return false;
  if (e.id == 0) {
    Event::Kind k = e.phase == TouchPhase::Began ? Event::Down : (ending ? Event::Up : Event::Move);
    if (!applyPointer(k, e.position)) return false;
  }
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.id; });
  if (it == touches_.end()) {
    if (ending) return true;  // the end of a touch never seen
    touches_.push_back({e.id, e.position, {}, e.phase});
    if (e.phase == TouchPhase::Began) beganThisFrame_.push_back(e.id);
    return true;
  }
  it->deltaPosition += e.position - it->position;
  it->position = e.position;
  if (e.phase == TouchPhase::Began) {
    beganThisFrame_.push_back(e.id);
    it->phase = TouchPhase::Began;
  } else if (!beganNow) {
    it->phase = e.phase;  // a touch that began this frame reads as began until the next
  }
  return true;
}

namespace {

// The object under the screen point: the nearest 3D collider on the main camera's ray (every layer
// but 2, triggers too), or a 2D collider where the ray crosses z = 0 when that is nearer.
GameObject* pick(Engine& engine, Vector2 screen) {
  Camera* cam = Camera::main(engine);
  if (!cam) return nullptr;
  Ray ray = cam->screenPointToRay(screen);
  RaycastHit hit;
  bool found = Physics::raycast(engine, ray, kInfinity, kDefaultRaycastLayers, hit);
  if (findPhysics2D(engine) && std::fabs(ray.direction.z) > 1e-6f) {
    float t = -ray.origin.z / ray.direction.z;
    if (t >= 0 && (!found || t < hit.distance)) {
      Vector3 p = ray.getPoint(t);
      if (Collider2D* c = Physics2D::overlapPoint(engine, {p.x, p.y})) return &c->gameObject();
    }
  }
  return found ? hit.gameObject() : nullptr;
}

}  // namespace

void Input::sendToPressed(void (Component::*callback)()) {
  GameObject* o = pressed_.get();
  if (!o || !o->activeInHierarchy()) return;
  Ref<GameObject> ref(o);
  for (size_t i = 0;; ++i) {
    if (!ref) return;
    const auto& comps = o->components();
    if (i >= comps.size()) return;
    Component* c = comps[i].get();
    if (c->isActiveAndEnabled()) (c->*callback)();
  }
}

void Input::input() {
  if (down_) {
    pressed_ = nullptr;
    pressTakenByUi_ = interceptor_ && interceptor_->pointerPressed(pointer_);
    if (pressTakenByUi_) return;
    pressed_ = pick(engine_, pointer_);
    sendToPressed(&Component::OnMouseDown);
    return;  // the press frame sends no drag
  }
  if (up_) {
    if (pressTakenByUi_) {
      if (interceptor_) interceptor_->pointerReleased(pointer_);
    } else {
      sendToPressed(&Component::OnMouseUp);
    }
    pressed_ = nullptr;
    pressTakenByUi_ = false;
    return;
  }
  if (!held_) return;
  if (pressTakenByUi_) {
    if (interceptor_) interceptor_->pointerDragged(pointer_);
  } else {
    sendToPressed(&Component::OnMouseDrag);
  }
}

}  // namespace tesslar
