/*
 * Keeps a group of objects in the main camera's view. Target components find the first enabled
 * framing component when they are enabled, then add themselves to its list, become its default
 * target, or both. Each late update the framing component boxes the live entries of that list,
 * steers the camera to the box's centre and derives the zoom from its width. A separate component
 * adjusts the main camera once, at start, for narrow screens.
 */
#include "kit/cameras/framing.hpp"

#include <algorithm>
#include <cmath>

#include "kit/core/kit_types.hpp"
#include "platform/core/engine.hpp"

namespace Tesslar::CameraController {

using namespace tesslar;

namespace {
constexpr const char* kCheck = "TriggerCheckDistance";
}

// ---- G_AddCameraMultipleTargets ---------------------------------------------------------------

void G_AddCameraMultipleTargets::OnEnable() {
  // The camera is forced to the chosen projection. Any other choice leaves it as it is, and
  // TriggerCameraZoom then changes nothing either.
  mainCamera = Camera::main(engine());
  if (!mainCamera) return;
  if (projection == CameraProjection::Orthographic) mainCamera->orthographic = true;
  if (projection == CameraProjection::Perspactive) mainCamera->orthographic = false;
}

void G_AddCameraMultipleTargets::LateUpdate() {
  // Destroyed targets drop out of the framing without leaving the list.
  // The camera is looked for on enable only: one activated later is not taken over half set up.
  if (liveTargets() == 0 || !mainCamera) return;
  // Both calls use mainCamera without testing it and rely on the check above. That check also
  // keeps the box of an empty list from steering the camera.
  TriggerMoveCamera();
  TriggerCameraZoom();
}

// Counts only references that still resolve, so the result can be smaller than the list's size.
int G_AddCameraMultipleTargets::liveTargets() const {
  return static_cast<int>(std::count_if(targetList.begin(), targetList.end(), [](const Ref<Transform>& t) { return bool(t); }));
}

void G_AddCameraMultipleTargets::TriggerMoveCamera() {
  centerPoint = GetCenterPoint() + offset.Value();
  Transform& cam = mainCamera->transform();
  const float dt = engine().time().dt();
  // The smoothing time is counted in frames rather than seconds: moveSmooth 10 gives 0.2 s at dt
  // 0.02 and 0.1 s at dt 0.01. smoothVelocity must survive between frames for the damping to
  // continue.
  cam.setPosition(Vector3::smoothDamp(cam.position(), centerPoint, smoothVelocity, dt * moveSmooth, dt));
}

void G_AddCameraMultipleTargets::TriggerCameraZoom() {
  const float spread = GetMaxDistance();
  const float limiter = zoomLimiter.Value();
  // A limiter of 0 or less treats any spread as the widest; never a NaN into the camera.
  float t = limiter > 0 ? spread / limiter : (spread > 0 ? 1.0f : 0.0f);
  // A large spread over a tiny limiter can still overflow: 1000 / 1e-37 exceeds the float range
  // and becomes infinite, which counts as the widest zoom.
  if (!std::isfinite(t)) t = 1;
  // With minZoom 5, maxZoom 10, a limiter of 50 and a spread of 10, t is 0.2 and the wanted zoom
  // 6.
  const float wanted = mathf::lerp(minZoom.Value(), maxZoom.Value(), t);
  // Catches zoom limits that are not finite themselves; the camera keeps its last zoom.
  if (!std::isfinite(wanted)) return;
  // dt serves directly as the fraction, so about 2% of the gap closes per frame at dt 0.02.
  // moveSmooth has no part in the zoom.
  const float dt = engine().time().dt();
  if (projection == CameraProjection::Orthographic)
    mainCamera->orthographicSize = mathf::lerp(mainCamera->orthographicSize, wanted, dt);
  else if (projection == CameraProjection::Perspactive)
    mainCamera->fieldOfView = mathf::lerp(mainCamera->fieldOfView, wanted, dt);
}

Bounds G_AddCameraMultipleTargets::targetBounds() const {
  Bounds b;
  bool first = true;
  for (const Ref<Transform>& t : targetList) {
    if (!t) continue;
    if (first) {
      // The first live target starts the box. Growing a default box instead would mix that box's
      // own position into the result.
      b = Bounds(t->position(), {});
      first = false;
    } else {
      b.encapsulate(t->position());
    }
  }
  return b;
}

// The centre lies midway between the extremes and is not an average: targets at x -2, 0 and 10
// give 4. With a single live target the default target's position wins, even if the one in the
// list is another object.
Vector3 G_AddCameraMultipleTargets::GetCenterPoint() const {
  if (liveTargets() == 1 && defaultTarget) return defaultTarget->position();
  return targetBounds().center;
}

// Only the width along world x counts. Targets stacked above or behind one another at the same x
// have a spread of 0 and get minZoom.
float G_AddCameraMultipleTargets::GetMaxDistance() const { return targetBounds().size().x; }

// Registering twice is harmless, which the repeated distance check depends on, since it calls this
// on every pass while the target is near.
void G_AddCameraMultipleTargets::OnRegisterAsTarget(Transform* target) {
  if (!target) return;
  for (const Ref<Transform>& t : targetList)
    if (t.get() == target) return;
  targetList.emplace_back(target);
}

void G_AddCameraMultipleTargets::OnRemoveAsTarget(Transform* target) {
  // Without this test a null argument could match, and erase, an entry whose object has been
  // destroyed.
  if (!target) return;
  auto it = std::find_if(targetList.begin(), targetList.end(), [&](const Ref<Transform>& t) { return t.get() == target; });
  if (it != targetList.end()) targetList.erase(it);
}

// The last caller wins, and null clears the default.
void G_AddCameraMultipleTargets::SetAsDefaultTarget(Transform* target) { defaultTarget = target; }

Vector3 G_AddCameraMultipleTargets::GetDefaultTargetPosition() const {
  // Without a default target the origin stands in, so the distance checks of the target components
  // measure from there.
  return defaultTarget ? defaultTarget->position() : Vector3{};
}

// ---- G_AddCameraTarget ------------------------------------------------------------------------

void G_AddCameraTarget::OnEnable() {
  // Cleared first, so that enabling again cannot keep a framing component that is gone or disabled
  // by now.
  multipleTargets = nullptr;
  for (G_AddCameraMultipleTargets* f : engine().findObjectsOfType<G_AddCameraMultipleTargets>())
    if (f->enabled()) {
      multipleTargets = f;
      break;
    }
  switch (selectTargetType) {
    case TargetType::Normal:
      // The direct call settles membership before OnEnable returns; the repeats then keep it
      // current. frequency is read once here, so a later change waits for the next enable.
      TriggerCheckDistance();
      invokeRepeating(kCheck, 0, frequency.Value(), &G_AddCameraTarget::TriggerCheckDistance);
      break;
    case TargetType::Default:
      // Becomes the reference point without joining the list. If nothing else is listed, the
      // camera does not move.
      if (multipleTargets) multipleTargets->SetAsDefaultTarget(&transform());
      break;
    case TargetType::Booth:
      if (multipleTargets) {
        multipleTargets->SetAsDefaultTarget(&transform());
        multipleTargets->OnRegisterAsTarget(&transform());
      }
      break;
    case TargetType::Nothing: break;
  }
}

void G_AddCameraTarget::TriggerCheckDistance() {
  if (!multipleTargets) return;
  const float d = Vector3::distance(transform().position(), multipleTargets->GetDefaultTargetPosition());
  const float limit = targetDistance.Value();
  // A distance equal to the limit changes nothing. With a limit of 10, a target at 9.9 joins, one
  // at 10.1 leaves, and one at exactly 10 stays as it was.
  if (d < limit)
    multipleTargets->OnRegisterAsTarget(&transform());
  else if (d > limit)
    multipleTargets->OnRemoveAsTarget(&transform());
}

// ---- G_AddCameraAspect ------------------------------------------------------------------------

void G_AddCameraAspect::Start() {
  mainCamera = Camera::main(engine());
  if (!mainCamera) return;
  // The aspect is width over height: a 1080 by 2400 screen gives 0.45 and is adjusted, 1080 by
  // 1920 gives 0.56 and is not. The new values are set before the event list fires, so its
  // handlers already see them.
  if (!mainCamera->orthographic && mainCamera->aspect() < 0.5f) {
    mainCamera->fieldOfView = newFieldOfView;
    projection = CameraProjection::Perspactive;
    triggerEvent.invoke();
  }
  // The event list may have switched the projection: the second test reads it afresh.
  if (mainCamera && mainCamera->orthographic && mainCamera->aspect() < 0.5f) {
    mainCamera->orthographicSize = newOrthographSize;
    projection = CameraProjection::Orthographic;
    triggerEvent.invoke();
  }
}

}  // namespace Tesslar::CameraController

TESSLAR_TYPES(kit_cameras_framing) {
  using namespace Tesslar;
  using namespace Tesslar::CameraController;
  using M = G_AddCameraMultipleTargets;
  registerEnum<M::CameraProjection>(reg, "G_AddCameraMultipleTargets.CameraProjection");
  registerComponent<M>(reg, "G_AddCameraMultipleTargets", "Tesslar::CameraController",
                       "_Tesslar/CameraController/G_AddCameraMultipleTargets")
      .summary("Frames a group: the main camera moves to the centre of the targets and zooms by their x-spread.")
      .field("projection", &M::projection).header("HINT: Select camera projection!")
      .field("targetList", &M::targetList).header("HINT: Select targets type!")
      .field("offset", &M::offset).header("HINT: Input offset!").reads()
      .field("maxDistance", &M::maxDistance).header("HINT: Input max move world distance!").reads()
      .field("moveSmooth", &M::moveSmooth).header("HINT: Input move smooth!").range(0, 100)
      .field("minZoom", &M::minZoom).header("HINT: Input min zoom!").reads()
      .field("maxZoom", &M::maxZoom).header("HINT: Input max zoom!").reads()
      .field("zoomLimiter", &M::zoomLimiter).header("HINT: Input zoom limiter!").reads()
      .field("mainCamera", &M::mainCamera).runtime()
      .field("smoothVelocity", &M::smoothVelocity).runtime()
      .field("defaultTarget", &M::defaultTarget).runtime()
      .field("centerPoint", &M::centerPoint).runtime()
      .method("OnRegisterAsTarget", &M::OnRegisterAsTarget)
      .method("OnRemoveAsTarget", &M::OnRemoveAsTarget)
      .method("SetAsDefaultTarget", &M::SetAsDefaultTarget);

  using T = G_AddCameraTarget;
  registerEnum<T::TargetType>(reg, "G_AddCameraTarget.TargetType");
  registerComponent<T>(reg, "G_AddCameraTarget", "Tesslar::CameraController",
                       "_Tesslar/CameraController/G_AddCameraTarget")
      .summary("Joins or leaves the scene's framing by its distance to the default target, or becomes that target.")
      .field("selectTargetType", &T::selectTargetType).header("HINT: Select camera targetType!")
      .field("targetDistance", &T::targetDistance).header("HINT: Input min target distance!").reads()
      .field("frequency", &T::frequency).header("HINT: Input checking time frequency!").reads()
      .field("multipleTargets", &T::multipleTargets).runtime();

  using A = G_AddCameraAspect;
  // Both camera components have a CameraProjection of their own; the owner's name in front keeps
  // the two registered names apart.
  registerEnum<A::CameraProjection>(reg, "G_AddCameraAspect.CameraProjection");
  // projection is a result here: Start writes it and does not read it, whereas the framing
  // component takes its projection as an input.
  registerComponent<A>(reg, "G_AddCameraAspect", "Tesslar::CameraController",
                       "_Tesslar/CameraController/G_AddCameraAspect")
      .summary("On the first frame, widens the main camera for screens narrower than 1:2 and fires its list.")
      .field("projection", &A::projection).header("HINT: Detected camera projection!")
      .field("newFieldOfView", &A::newFieldOfView).header("HINT: Input new perspective size!")
      .field("newOrthographSize", &A::newOrthographSize).header("HINT: Input new orthograph size!")
      .field("triggerEvent", &A::triggerEvent).header("HINT:Input large device events!")
      .field("mainCamera", &A::mainCamera).runtime();
}
