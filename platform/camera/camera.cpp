#include "platform/camera/camera.hpp"

#include <cmath>

namespace tesslar {

namespace {
// The enabled cameras of an engine: there are a handful, so finding the main one walks these
// instead of every object in the scene. The engine owns them as a service; each also stands in a
// list of every engine's, which the main camera's lookup walks (there is one engine, seldom two)
// instead of hashing a service's type name several times a frame.
struct LiveCameras {
  explicit LiveCameras(const Engine& e) : engine(&e) { all().push_back(this); }
  LiveCameras(const LiveCameras&) = delete;
  LiveCameras& operator=(const LiveCameras&) = delete;
  ~LiveCameras() { std::erase(all(), this); }

  static std::vector<LiveCameras*>& all() {
    static auto* lists = new std::vector<LiveCameras*>;  // outlives engines held in statics
    return *lists;
  }
  static LiveCameras* of(const Engine& e) {
    for (LiveCameras* l : all())
      if (l->engine == &e) return l;
    return nullptr;
  }

  const Engine* engine;
  std::vector<Camera*> list;
};
}  // namespace

void Camera::OnEnable() {
  auto* live = LiveCameras::of(engine());
  if (!live) live = &engine().setService(std::make_shared<LiveCameras>(engine()));
  live->list.push_back(this);
}

void Camera::OnDisable() {
  if (auto* live = LiveCameras::of(engine())) std::erase(live->list, this);
}

Camera* Camera::main(const Engine& engine) {
  auto* live = LiveCameras::of(engine);
  if (!live) return nullptr;
  Camera* best = nullptr;
  for (Camera* cam : live->list) {
    const GameObject& o = cam->gameObject();
    if (!cam->isActiveAndEnabled() || cam->markedForDestroy() || o.markedForDestroy() || !o.scene() ||
        !o.compareTag("MainCamera"))
      continue;
    if (best && best->gameObject().creationRank() < o.creationRank()) continue;
    if (best && &best->gameObject() == &o) {
      // Two on one object: the first in its component order.
      for (auto& c : o.components())
        if (c.get() == best || c.get() == cam) {
          best = static_cast<Camera*>(c.get());
          break;
        }
      continue;
    }
    best = cam;
  }
  return best;
}

Vector2 Camera::screenSize() const {
  Vector2 s = engine().screenSize();
  return {s.x > 0 ? s.x : 1, s.y > 0 ? s.y : 1};
}

float Camera::aspect() const {
  Vector2 s = screenSize();
  return s.x / s.y;
}

float Camera::halfHeightAt(float depth) const {
  if (orthographic) return orthographicSize;
  return std::tan(mathf::clamp(fieldOfView, 1e-3f, 179.9f) * 0.5f * kDeg2Rad) * depth;
}

Vector3 Camera::viewToWorld(Vector3 view) const {
  const Transform& t = transform();
  return t.position() + t.rotation() * view;
}

Vector3 Camera::worldToView(Vector3 world) const {
  const Transform& t = transform();
  return t.rotation().inverse() * (world - t.position());
}

Vector3 Camera::viewportToWorldPoint(Vector3 v) const {
  float depth = v.z;
  float hh = halfHeightAt(depth);
  float hw = hh * aspect();
  return viewToWorld({(2 * v.x - 1) * hw, (2 * v.y - 1) * hh, depth});
}

Vector3 Camera::worldToViewportPoint(Vector3 world) const {
  Vector3 view = worldToView(world);
  float hh = halfHeightAt(view.z);
  float hw = hh * aspect();
  if (std::fabs(hh) < 1e-12f) return {0.5f, 0.5f, view.z};
  return {(view.x / hw + 1) * 0.5f, (view.y / hh + 1) * 0.5f, view.z};
}

Vector3 Camera::screenToWorldPoint(Vector3 s) const {
  Vector2 size = screenSize();
  return viewportToWorldPoint({s.x / size.x, s.y / size.y, s.z});
}

Vector3 Camera::worldToScreenPoint(Vector3 world) const {
  Vector2 size = screenSize();
  Vector3 v = worldToViewportPoint(world);
  return {v.x * size.x, v.y * size.y, v.z};
}

Ray Camera::screenPointToRay(Vector3 s) const {
  Vector3 onNear = screenToWorldPoint({s.x, s.y, nearClipPlane});
  if (orthographic) return Ray(onNear, transform().forward());
  return Ray(onNear, onNear - transform().position());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  const Transform& t = transform();
  return Matrix4x4::trs(t.position(), t.rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
  if (orthographic) {
    float hh = orthographicSize, hw = hh * aspect();
    return Matrix4x4::ortho(-hw, hw, -hh, hh, nearClipPlane, farClipPlane);
  }
  return Matrix4x4::perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

}  // namespace tesslar
