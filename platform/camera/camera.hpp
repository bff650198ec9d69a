#pragma once
// Cameras: perspective or orthographic projection of the scene onto the screen.
// Screen points are pixels from the bottom-left corner; their z is the distance in front of the
// camera. The aspect ratio comes from the engine's screen size.
#include "platform/core/engine.hpp"

namespace tesslar {

class Camera final : public Component {
 public:
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units
  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Color clearColor{0.192f, 0.302f, 0.475f, 0};

  // The enabled Camera on the first active object tagged "MainCamera" that has one, or nullptr.
  static Camera* main(const Engine& engine);

  float aspect() const;  // screen width ÷ height
  Vector2 screenSize() const;
  // A ray from the near plane through the screen point (orthographic: along the view direction).
  Ray screenPointToRay(Vector3 screenPoint) const;
  Ray screenPointToRay(Vector2 screenPoint) const { return screenPointToRay(Vector3(screenPoint.x, screenPoint.y, 0)); }
  Vector3 screenToWorldPoint(Vector3 screenPoint) const;
  Vector3 worldToScreenPoint(Vector3 worldPoint) const;
  // Viewport points run 0…1 across the screen.
  Vector3 viewportToWorldPoint(Vector3 viewportPoint) const;
  Vector3 worldToViewportPoint(Vector3 worldPoint) const;
  // View space looks down +z (left-handed, as the world is); clip space as OpenGL's.
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  Vector3 viewToWorld(Vector3 view) const;
  Vector3 worldToView(Vector3 world) const;
  float halfHeightAt(float depth) const;
};

}  // namespace tesslar
