/*
 * Describes the camera's settings to the type registry, each bound by member pointer under the
 * name it has in the class.
 */
#include "platform/camera/register.hpp"

#include "platform/camera/camera.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

void registerCameraTypes(Registry& reg) {
  // The field of view's range, 1 to 179 degrees, lies within the limits that
  // Camera::halfHeightAt() clamps to.
  registerComponent<Camera>(reg, "Camera", "", "Component/Rendering/Camera")
      .summary("A perspective or orthographic camera; the main camera is on the first object tagged MainCamera.")
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("fieldOfView", &Camera::fieldOfView).range(1, 179)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("clearColor", &Camera::clearColor);
}

}  // namespace tesslar

TESSLAR_TYPES(platform_camera) { tesslar::registerCameraTypes(reg); }
