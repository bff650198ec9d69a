/*
 * Computes a new camera position from one target on each tick, in four independent components.
 * Three of them move the object they sit on; the boxed follow moves the main camera instead. Each
 * reads its target's position, derives a goal from it and goes part of the way there, so the
 * current transform is itself the state that the next tick starts from. The block at the end
 * registers the components and their fields under string names, which do not follow when a member
 * is renamed.
 */
#include "kit/cameras/followers.hpp"

#include <cmath>

#include "kit/core/kit_types.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/text.hpp"

namespace Tesslar::CameraController {

using namespace tesslar;

std::string vectorText(Vector3 v) {
  return "(" + formatFixed(v.x, 2) + ", " + formatFixed(v.y, 2) + ", " + formatFixed(v.z, 2) + ")";
}

// ---- chase camera -----------------------------------------------------------------------------

void G_AddCameraSmoothFollow::LateUpdate() {
  // An isEnableFollow that is told to use a variable but names none reads false, so the camera
  // then stays still.
  if (!target || !isEnableFollow.Value()) return;
  const float dt = engine().time().dt();
  Transform& self = transform();
  const Vector3 targetPos = target->position();
  const float wantedAngle = target->eulerAngles().y;
  const float wantedHeight = targetPos.y + height.Value();
  // Damping times dt is the fraction of the remaining gap closed this frame. With heightDamping 2
  // and dt 0.02 that is 0.04, so a camera at height 1 that wants 5 rises to 1.16. lerpAngle does
  // the same for the yaw but goes the short way round, across 360 degrees.
  const float angle = mathf::lerpAngle(self.eulerAngles().y, wantedAngle, rotationDamping.Value() * dt);
  const float currentHeight = mathf::lerp(self.position().y, wantedHeight, heightDamping.Value() * dt);
  const float a = angle * kDeg2Rad;
  // Steps back from the target along the smoothed yaw, in the ground plane. At yaw 0 and distance
  // 4 the camera stands 4 units down the z axis from the target; at yaw 90 it stands 4 units down
  // the x axis. Only yaw and height are damped: the distance is exact every frame.
  Vector3 pos = targetPos - Vector3(std::sin(a), 0, std::cos(a)) * distance.Value();
  pos.y = currentHeight;
  self.setPosition(pos);
  // Has to come after setPosition, because the direction is taken from the new place. With a
  // positive distance it also leaves the camera's yaw at the smoothed angle, from which the next
  // frame's lerpAngle continues.
  self.lookAt(targetPos);
}

// ---- bounded-speed follow ---------------------------------------------------------------------

void G_AddCameraAccurateFollow::Start() {
  // A tagged object replaces whatever target was set before; if none is found, the existing target
  // stays.
  if (GameObject* player = engine().findWithTag("Player")) {
    target = &player->transform();
    engine().log().info(this, player->name());
  }
}

// Each enable turns following back on. If the reference uses a shared variable, the write goes to
// that variable and reaches everything else that reads it.
void G_AddCameraAccurateFollow::OnEnable() { isEnableFollow.setValue(true); }

void G_AddCameraAccurateFollow::LateUpdate() {
  if (!target || !isEnableFollow.Value()) return;
  Transform& self = transform();
  const Vector3 wanted = target->position() + offset;
  // Covers at most distanceDamping units per second and does not overshoot: 3 at dt 0.02 gives
  // steps of up to 0.06 units. At 0, the field's default, the camera does not move.
  const Vector3 now = Vector3::moveTowards(self.position(), wanted, engine().time().dt() * distanceDamping);
  self.setPosition(now);
  // Logs two points every frame: the goal under "newPosition" and the place actually reached under
  // "AA".
  engine().log().info(this, "newPosition" + vectorText(wanted));
  engine().log().info(this, "AA" + vectorText(now));
}

void G_AddCameraAccurateFollow::OnTriggerChangeTarget(GameObject* newTarget) {
  // An empty argument keeps the current target rather than stopping the camera.
  if (!newTarget) return;
  // Only the goal changes here. The camera is not moved at once but travels to the new target at
  // the bounded speed, and the offset entered by the designer is overwritten.
  target = &newTarget->transform();
  offset = {-2, -2, -1};
  isEnableCamZoom = true;
}

// ---- follow within a box ----------------------------------------------------------------------

void G_AddCameraFollowInRange::findTarget() {
  const std::string& tag = targetTag.Value();
  target = tag.empty() ? nullptr : engine().findWithTag(tag);
}

// Looks both up again on every enable, so a changed tag or main camera is picked up then. Between
// enables, LateUpdate searches only for the one that is missing.
void G_AddCameraFollowInRange::OnEnable() {
  mainCamera = Camera::main(engine());
  findTarget();
}

void G_AddCameraFollowInRange::LateUpdate() {
  if (!target) {
    // A target found here is followed from the next frame on, whereas a camera found below is used
    // in the same frame.
    findTarget();
    return;
  }
  if (!mainCamera) mainCamera = Camera::main(engine());
  if (!mainCamera) return;
  const Vector3 p = target->transform().position();
  const Vector3 lo = minRange.Value(), hi = maxRange.Value();
  float* stored[3] = {&posX, &posY, &posZ};
  // Each axis is tested alone and strictly, before the offset is added. With an x range of -5 to
  // 5, a target at x 4 stores 4; when it moves on to 7, or stands exactly on 5, posX keeps 4 while
  // y and z may still follow.
  for (int i = 0; i < 3; ++i)
    if (lo[i] < p[i] && p[i] < hi[i]) *stored[i] = p[i];
  Transform& cam = mainCamera->transform();
  // velocity is a field because the damping needs its value from the frame before; a local
  // variable would restart the motion every frame.
  cam.setPosition(Vector3::smoothDamp(cam.position(), Vector3(posX, posY, posZ) + offset.Value(), velocity,
                                      moveSmooth.Value(), engine().time().dt()));
}

// ---- 2D follow --------------------------------------------------------------------------------

void G_AddCameraSmoothFollow_2D::Start() { targetPos = transform().position(); }

void G_AddCameraSmoothFollow_2D::FixedUpdate() {
  if (!target || !condition.Value()) return;
  Transform& self = transform();
  const Vector3 own = self.position();
  Vector3 d = target->transform().position() - own;
  // Leaves depth out of the pull, so the target's z does not draw the camera in.
  d.z = 0;
  interpVelocity = d.magnitude() * 5;
  // Direction times five times the distance times dt amounts to d * 5 * dt. A target 10 units away
  // at dt 0.02 puts targetPos 1 unit ahead, and with no offset the lerp below then moves the
  // camera 0.25 units. The step shrinks with the distance, so the camera slows as it arrives.
  targetPos = own + d.normalized() * interpVelocity * engine().time().dt();
  self.setPosition(Vector3::lerp(own, targetPos + offset.Value(), 0.25f));
}

}  // namespace Tesslar::CameraController

TESSLAR_TYPES(kit_cameras_followers) {
  using namespace Tesslar;
  using namespace Tesslar::CameraController;
  using S = G_AddCameraSmoothFollow;
  registerComponent<S>(reg, "G_AddCameraSmoothFollow", "Tesslar::CameraController",
                       "_Tesslar/CameraController/G_AddCameraSmoothFollow")
      .summary("A chase camera: trails its target at a distance and height and turns with it.")
      .field("isEnableFollow", &S::isEnableFollow).header("HINT: Input follow condition!").reads()
      .field("target", &S::target).header("HINT: Input target object to follow!")
      .field("distance", &S::distance).header("HINT: Input distance between objects!").reads()
      .field("height", &S::height).header("HINT: Input height between objects!").reads()
      .field("heightDamping", &S::heightDamping).header("HINT: Input height damping!").reads()
      .field("rotationDamping", &S::rotationDamping).header("HINT: Input rotation damping!").reads();

  using A = G_AddCameraAccurateFollow;
  // isEnableFollow has no reads() here, unlike in the chase camera, because OnEnable writes to it.
  registerComponent<A>(reg, "G_AddCameraAccurateFollow", "Tesslar::CameraController",
                       "_Tesslar/CameraController/G_AddCameraAccurateFollow")
      .summary("Moves toward the object tagged Player plus an offset at a bounded speed.")
      .field("isEnableFollow", &A::isEnableFollow).header("HINT: Input follow condition!")
      .field("distanceDamping", &A::distanceDamping).header("HINT: Input distance damping!")
      .field("offset", &A::offset).header("HINT: Input follow offset!")
      .field("target", &A::target).runtime()
      .field("rotationDamping", &A::rotationDamping).header("HINT: Input rotation damping!")
      .field("maxZoom", &A::maxZoom).header("HINT: Input camera max zoom!")
      .field("zoomSmooth", &A::zoomSmooth).header("HINT: Input camera zoom smooth!")
      .field("isEnableCamZoom", &A::isEnableCamZoom).runtime()
      .method("OnTriggerChangeTarget", &A::OnTriggerChangeTarget);

  using R = G_AddCameraFollowInRange;
  registerComponent<R>(reg, "G_AddCameraFollowInRange", "Tesslar::CameraController",
                       "_Tesslar/CameraController/G_AddCameraFollowInRange")
      .summary("Moves the main camera after a tagged object, each axis only while the object is inside a box.")
      .field("moveSmooth", &R::moveSmooth).reads()
      .field("targetTag", &R::targetTag).header("HINT: Input target tag!").reads()
      .field("offset", &R::offset).header("HINT: Input target offset!").reads()
      .field("minRange", &R::minRange).header("HINT: Input min range!").reads()
      .field("maxRange", &R::maxRange).header("HINT: Input max range!").reads()
      .field("mainCamera", &R::mainCamera).runtime()
      .field("target", &R::target).runtime()
      .field("velocity", &R::velocity).runtime()
      .field("posX", &R::posX).runtime()
      .field("posY", &R::posY).runtime()
      .field("posZ", &R::posZ).runtime();

  using T = G_AddCameraSmoothFollow_2D;
  registerComponent<T>(reg, "G_AddCameraSmoothFollow_2D", "Tesslar::CameraController",
                       "_Tesslar/CameraController/G_AddCameraSmoothFollow_2D")
      .summary("A 2D follow in the physics step: a quarter of the way toward the target and offset each step.")
      .field("target", &T::target).header("HINT: Input target!")
      .field("offset", &T::offset).header("HINT: Input offset vector3!").reads()
      .field("condition", &T::condition).header("HINT: Input follow condition!").reads()
      .field("targetPos", &T::targetPos).runtime()
      .field("interpVelocity", &T::interpVelocity).runtime();
}
