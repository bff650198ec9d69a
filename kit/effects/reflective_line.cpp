/*
 * Traces an aiming path after each frame's updates and copies it to a line renderer. LateUpdate
 * picks a ray or sphere cast and calls shoot, which rebuilds points_ from the start point. In each
 * pass cast looks for the first non-trigger collider on the blocking and on the reflective layers,
 * and the nearer one either ends the path or turns the ray for the next pass. The detector object
 * follows the latest contact, and the ray and hit fields keep the results for others to read.
 */
#include "kit/effects/reflective_line.hpp"

#include "kit/core/kit_types.hpp"

namespace Tesslar::Advanced {

using tesslar::Physics;
using tesslar::RaycastHit;
using tesslar::Vector3;

void G_AddReflectiveLine::LateUpdate() {
  // Either switch being off hides both the line and the detector; shoot turns them on again, so
  // they recover on the next frame that casts.
  if (!isDrawLine.Value() || !isEnableGameplayMode.Value()) {
    if (lineRenderer) lineRenderer->setEnabled(false);
    if (hiddenDetector) hiddenDetector->setActive(false);
    return;
  }
  // Any other cast type does no casting and leaves the line and detector as they were.
  if (selectRayCastType == RayCastType::RayCast) shoot(false);
  if (selectRayCastType == RayCastType::SphereCast) shoot(true);
}

// The ray comes in by value, so stepping past triggers does not move the caller's ray, which is
// used for two casts in a row.
bool G_AddReflectiveLine::cast(bool sphere, tesslar::Ray r, float length, tesslar::LayerMask mask, RaycastHit& out) {
  float travelled = 0;
  // A cast that starts on a collider does not report it, so each trigger met is stepped past by
  // casting again from where it was hit.
  for (int i = 0; i < 16 && length - travelled >= 0; ++i) {
    bool got = sphere ? Physics::sphereCast(engine(), r, shootingSphereRadius, length - travelled, mask, out)
                      : Physics::raycast(engine(), r, length - travelled, mask, out);
    if (!got) return false;
    if (!out.collider || !out.collider->isTrigger) {
      // Makes the distance count from the original origin: a trigger at 3 and a wall 5 beyond it
      // give 8. Without this, shoot would compare block and mirror distances measured from
      // different points.
      out.distance += travelled;
      return true;
    }
    travelled += out.distance;
    r.origin = r.getPoint(out.distance);
  }
  // Reached when sixteen triggers in a row were met or the length is used up; the caller sees it
  // as a miss.
  return false;
}

void G_AddReflectiveLine::setDetector(Vector3 at) {
  if (hiddenDetector) hiddenDetector->transform().setPosition(at);
}

void G_AddReflectiveLine::shoot(bool sphere) {
  if (lineRenderer) lineRenderer->setEnabled(true);
  if (hiddenDetector) hiddenDetector->setActive(true);
  points_.clear();
  tesslar::Ray r;
  if (rayStartPoint) r = tesslar::Ray(rayStartPoint->transform().position(), rayStartPoint->transform().forward());
  ray.origin = r.origin;
  ray.direction = r.direction;
  // The drawn line may begin somewhere other than the cast, for instance at a muzzle, while the
  // later points still come from the ray.
  points_.push_back(lineStartPoint ? lineStartPoint->transform().position() : r.origin);
  if (reflectionCount > 0 && rayStartPoint) {
    // One length budget covers the whole path: with lineLength 10 and a mirror 4 away, the next
    // pass may reach only 6.
    float remaining = static_cast<float>(lineLength);
    // reflectionCount counts passes, including the first: with 1 the line ends at the first
    // mirror, and with 2 it gets one segment beyond it.
    for (int32_t pass = 0; pass < reflectionCount; ++pass) {
      RaycastHit block, mirror;
      bool blocked = cast(sphere, r, remaining, blockLayers, block);
      bool reflected = cast(sphere, r, remaining, reflectiveLayers, mirror);
      // The nearer surface decides: a wall behind a mirror must not cut through the mirror.
      if (blocked && (!reflected || block.distance <= mirror.distance)) {
        // For a sphere the path ends where its centre would stop: radius 0.5 against a wall at x
        // 10 facing back along x ends at 9.5. The hit field keeps the contact point itself.
        Vector3 end = sphere ? block.point + block.normal * shootingSphereRadius : block.point;
        hit.point = block.point;
        hit.normal = block.normal;
        hit.distance = block.distance;
        points_.push_back(end);
        setDetector(end);
        break;
      }
      if (reflected) {
        hit.point = mirror.point;
        hit.normal = mirror.normal;
        hit.distance = mirror.distance;
        points_.push_back(mirror.point);
        // Must come before r is replaced, because it measures from the origin of the segment just
        // finished.
        remaining -= Vector3::distance(r.origin, mirror.point);
        // The new ray starts exactly on the mirror and relies on a cast not reporting the collider
        // it starts on. A direction of (1, -1, 0) on a floor with normal (0, 1, 0) becomes (1, 1,
        // 0).
        r = tesslar::Ray(mirror.point, Vector3::reflect(r.direction, mirror.normal));
        setDetector(mirror.point);
      } else {
        points_.push_back(r.getPoint(remaining));
      }
    }
    ray.origin = r.origin;
    ray.direction = r.direction;
  }
  // The path, ray, hit and detector are already updated by now, so the component still does its
  // work without a renderer.
  if (!lineRenderer) return;
  // The count is set first so that every index written below exists and points left from a longer
  // path are dropped.
  lineRenderer->setPositionCount(static_cast<int>(points_.size()));
  for (size_t i = 0; i < points_.size(); ++i) lineRenderer->setPosition(static_cast<int>(i), points_[i]);
}

}  // namespace Tesslar::Advanced

TESSLAR_TYPES(kit_effects_reflective_line) {
  using namespace Tesslar;
  using namespace Tesslar::Advanced;
  using L = G_AddReflectiveLine;
  registerEnum<L::RayCastType>(reg, "G_AddReflectiveLine.RayCastType");
  // RayState and HitState are described field by field because the component's ray and hit
  // members, registered below, are made of them.
  tesslar::registerStruct<L::RayState>(reg, "G_AddReflectiveLine.Ray", "Tesslar::Advanced")
      .field("origin", &L::RayState::origin)
      .field("direction", &L::RayState::direction);
  tesslar::registerStruct<L::HitState>(reg, "G_AddReflectiveLine.Hit", "Tesslar::Advanced")
      .field("point", &L::HitState::point)
      .field("normal", &L::HitState::normal)
      .field("distance", &L::HitState::distance);
  registerComponent<L>(reg, "G_AddReflectiveLine", "Tesslar::Advanced", "_Tesslar/Destructions/G_AddReflectiveLine")
      .summary("Draws an aiming line that bounces off reflective layers and stops at blocking ones.")
      .field("isEnableGameplayMode", &L::isEnableGameplayMode).header("HINT: Input gameplay mode switch!").reads()
      .field("rayStartPoint", &L::rayStartPoint).header("HINT: Input ray start point!")
      .field("lineStartPoint", &L::lineStartPoint).header("HINT: Input line start point!")
      .field("hiddenDetector", &L::hiddenDetector).header("HINT: Input hidden detector!")
      .field("isDrawLine", &L::isDrawLine).header("HINT: Input draw line switch!").reads()
      .field("selectRayCastType", &L::selectRayCastType).header("HINT: Select ray cast type!")
      .field("shootingSphereRadius", &L::shootingSphereRadius).header("HINT: Input shooting sphere radius!")
      .field("reflectiveLayers", &L::reflectiveLayers).layerMask().header("HINT: Input reflective layers!")
      .field("blockLayers", &L::blockLayers).layerMask().header("HINT: Input block layers!")
      .field("lineRenderer", &L::lineRenderer).header("HINT: Input line renderer!")
      .field("reflectionCount", &L::reflectionCount).header("HINT: Input reflection count!")
      .field("lineLength", &L::lineLength).header("HINT: Input line length!")
      .field("ray", &L::ray).runtime()
      .field("hit", &L::hit).runtime();
}
