#pragma once
// The kit's one door to the engine's cameras: the main camera and what the input and UI groups
// ask of it (pointer rays, screen-to-world points, the camera's facing).
#include "platform/core/engine.hpp"
#include "platform/camera/camera.hpp"

namespace Tesslar::Inputs {

using tesslar::Camera;

inline tesslar::Ref<Camera> findMainCamera(const tesslar::Engine& engine) { return Camera::main(engine); }

inline tesslar::Ray pointerRay(const Camera& camera, tesslar::Vector2 screen) {
  return camera.screenPointToRay(screen);
}

inline tesslar::Vector3 screenToWorld(const Camera& camera, tesslar::Vector3 screen) {
  return camera.screenToWorldPoint(screen);
}

// Turns `self` to look along the camera's backward direction, the camera's down as its up: a bar
// in the world then reads the right way up on screen.
inline void faceCamera(tesslar::Transform& self, const Camera& camera) {
  const tesslar::Transform& eye = camera.transform();
  self.lookAt(self.position() - eye.forward(), -eye.up());
}

}  // namespace Tesslar::Inputs
