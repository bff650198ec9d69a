/*
 * Looks for targets in a cone on a repeating timer and, independently, redraws that cone as a mesh
 * every frame. The search adds what it finds to a list that grows until ClearVisibleTarget empties
 * it. The drawing casts rays across the opening, refines the places where neighbouring rays
 * disagree and turns the world points into a fan in local space. Start has to run before either,
 * since it creates the mesh that the drawing fills.
 */
#include "kit/ai/field_of_view.hpp"

#include <algorithm>
#include <cmath>

#include "kit/core/kit_types.hpp"
#include "platform/io/add_component.hpp"
#include "platform/physics/physics.hpp"

namespace Tesslar::GetSet {

using tesslar::Physics;
using tesslar::Ray;
using tesslar::Vector3;

// Existing mesh components are reused, but their mesh is replaced by an empty one that the drawing
// rewrites. An existing renderer keeps its material when no effect material is set.
void G_AddSetFieldOfView::Start() {
  tesslar::GameObject& o = gameObject();
  viewMeshFilter = tesslar::Ref<tesslar::MeshFilter>(tesslar::getOrAddComponent<tesslar::MeshFilter>(o));
  viewMeshRenderer = tesslar::Ref<tesslar::MeshRenderer>(tesslar::getOrAddComponent<tesslar::MeshRenderer>(o));
  viewMeshRenderer->castShadows = false;
  viewMeshRenderer->receiveShadows = false;
  viewMeshFilter->mesh = tesslar::MeshData::empty("View Mesh");
  if (viewEffectMaterial) viewMeshRenderer->material = viewEffectMaterial;
  invokeRepeating("FindVisibleTargets", 0, searchingRepeatRete, &G_AddSetFieldOfView::FindVisibleTargets);
}

void G_AddSetFieldOfView::LateUpdate() {
  if (viewMeshFilter) drawFieldOfView();
}

// Angles run from +z toward +x: 0 gives (0, 0, 1) and 90 gives (1, 0, 0). A local angle first gets
// the object's yaw added. The result is level even when the object is tilted.
Vector3 G_AddSetFieldOfView::DirectionFromAngle(float angleInDegress, bool isAngleGlobal) const {
  if (!isAngleGlobal) angleInDegress += transform().eulerAngles().y;
  float a = angleInDegress * tesslar::kDeg2Rad;
  return {std::sin(a), 0, std::cos(a)};
}

// The one place that takes entries off the list, so call it to let the search report the same
// targets again.
void G_AddSetFieldOfView::ClearVisibleTarget() {
  visibleTargets.clear();
  currentTarget = tesslar::Ref<tesslar::Transform>();
}

// Null when nothing has been found since the last clear, so callers must check.
tesslar::GameObject* G_AddSetFieldOfView::GetVisibleTarget() const {
  return currentTarget ? &currentTarget->gameObject() : nullptr;
}

// A target is judged by its transform's position, not its collider's extent, and must lie less
// than half the view angle off forward: under 45 degrees for an angle of 90. The angle is measured
// in 3D, so a difference in height counts too.
void G_AddSetFieldOfView::FindVisibleTargets() {
  Vector3 here = transform().position();
  Vector3 forward = transform().forward();
  float half = viewAngle.Value() / 2;
  for (tesslar::Collider* c : Physics::overlapSphere(engine(), here, viewRadius.Value(), targetMask)) {
    tesslar::Transform& t = c->transform();
    Vector3 to = t.position() - here;
    Vector3 d = to.normalized();
    // Written as a negated "less than" so that an angle that is not a number is rejected as well.
    if (!(Vector3::angle(forward, d) < half)) continue;
    // The ray ends at the target's position, so an obstacle behind the target doesn't hide it.
    if (Physics::raycast(engine(), Ray(here, d), to.magnitude(), blockMask)) continue;
    // As the search was designed: a target already listed ends this run, and nothing is removed.
    if (std::any_of(visibleTargets.begin(), visibleTargets.end(), [&](auto& r) { return r.get() == &t; })) return;
    visibleTargets.push_back(tesslar::Ref<tesslar::Transform>(&t));
    // The target added last becomes the current one, whatever its distance.
    currentTarget = tesslar::Ref<tesslar::Transform>(&t);
  }
}

// A miss still gives a usable point, at full radius along the ray, so the fan's rim needs no
// special case.
G_AddSetFieldOfView::ViewCastInfo G_AddSetFieldOfView::ViewCast(float globalAngle) {
  Vector3 d = DirectionFromAngle(globalAngle, true);
  Vector3 here = transform().position();
  float r = viewRadius.Value();
  tesslar::RaycastHit hit;
  if (Physics::raycast(engine(), Ray(here, d), r, blockMask, hit)) return {true, hit.point, hit.distance, globalAngle};
  return {false, here + d * r, r, globalAngle};
}

// Narrows an obstacle's edge by halving the angle between two rays that disagree. Between 10 and
// 20 degrees with the edge at 13, it tries 15, 12.5 and 13.75, and three rounds shrink the gap to
// 1.25. A side that no sample fell on keeps a zero point, which the caller skips.
G_AddSetFieldOfView::EdgeInfo G_AddSetFieldOfView::FindEdge(const ViewCastInfo& minViewCast,
                                                            const ViewCastInfo& maxViewCast) {
  float lo = minViewCast.angle, hi = maxViewCast.angle;
  EdgeInfo e;
  for (int32_t i = 0; i < edgeResolveIterations; ++i) {
    float m = (lo + hi) / 2;
    ViewCastInfo s = ViewCast(m);
    // Depth is compared as well, so the edge between two obstacles at different distances is found
    // too.
    bool sameDepth = !(std::fabs(minViewCast.distance - s.distance) > edgeDistanceThreashold);
    if (s.hit == minViewCast.hit && sameDepth) {
      lo = m;
      e.pointA = s.point;
    } else {
      hi = m;
      e.pointB = s.point;
    }
  }
  return e;
}

void G_AddSetFieldOfView::drawFieldOfView() {
  float a = viewAngle.Value();
  // The number of gaps between rays: an angle of 90 at a resolution of 0.5 gives 45, so 46 rays 2
  // degrees apart.
  long n = std::lround(a * effectResolution);
  points_.clear();
  // Zero would divide by zero below, and the upper bound limits the casts per frame. Outside the
  // range the mesh is left empty.
  if (n > 0 && n <= 100000) {
    float step = a / static_cast<float>(n);
    float yaw = transform().eulerAngles().y;
    // n + 1 rays, so that the fan spans the whole opening from −a/2 to +a/2.
    ViewCastInfo prev;
    for (long i = 0; i <= n; ++i) {
      ViewCastInfo s = ViewCast(yaw - a / 2 + step * static_cast<float>(i));
      if (i > 0) {
        bool jump = std::fabs(prev.distance - s.distance) > edgeDistanceThreashold;
        if (prev.hit != s.hit || (prev.hit && s.hit && jump)) {
          EdgeInfo e = FindEdge(prev, s);
          if (!(e.pointA == Vector3::zero())) points_.push_back(e.pointA);
          if (!(e.pointB == Vector3::zero())) points_.push_back(e.pointB);
        }
      }
      points_.push_back(s.point);
      prev = s;
    }
  }
  tesslar::MeshData& mesh = viewMeshFilter->mesh;
  mesh.clear();
  if (!points_.empty()) {
    mesh.vertices.reserve(points_.size() + 1);
    // Vertex 0 is the fan's tip at the object's own origin; the rim points are converted from
    // world to local space to match it.
    mesh.vertices.push_back(Vector3::zero());
    for (Vector3 p : points_) mesh.vertices.push_back(transform().inverseTransformPoint(p));
    const int32_t count = static_cast<int32_t>(mesh.vertices.size());
    // Neighbouring rim points share the tip: four points make (0,1,2), (0,2,3) and (0,3,4). A
    // single point makes no triangle.
    for (int32_t k = 0; k + 3 <= count; ++k) mesh.triangles.insert(mesh.triangles.end(), {0, k + 1, k + 2});
  }
  mesh.recalculateNormals();
}

}  // namespace Tesslar::GetSet

TESSLAR_TYPES(kit_ai_field_of_view) {
  using namespace Tesslar;
  using namespace Tesslar::GetSet;
  using F = G_AddSetFieldOfView;
  registerComponent<F>(reg, "G_AddSetFieldOfView", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetFieldOfView")
      .summary("Finds targets inside a horizontal view cone at a fixed rate and draws the cone as a fan mesh.")
      .field("targetMask", &F::targetMask).layerMask().header("HINT: Input target detect layers!")
      .field("blockMask", &F::blockMask).layerMask().header("HINT: Input view block layers!")
      .field("viewEffectMaterial", &F::viewEffectMaterial).header("HINT: Input view effect material!")
      .field("searchingRepeatRete", &F::searchingRepeatRete).header("HINT: Input target search repeat rate!").range(0, 5)
      .field("viewRadius", &F::viewRadius).header("HINT: Input view radius!").reads()
      .field("viewAngle", &F::viewAngle).header("HINT: Input view angle!").reads()
      .field("effectResolution", &F::effectResolution).header("HINT: Input view effect resolution!").range(0, 5)
      .field("edgeResolveIterations", &F::edgeResolveIterations).header("HINT: Input edge resolve iterations!").range(0, 50)
      .field("edgeDistanceThreashold", &F::edgeDistanceThreashold).header("HINT: Input edge distance threashold!").range(0, 5)
      .field("currentTarget", &F::currentTarget).runtime()
      .field("viewMeshFilter", &F::viewMeshFilter).runtime()
      .field("viewMeshRenderer", &F::viewMeshRenderer).runtime()
      .field("visibleTargets", &F::visibleTargets).runtime()
      .method("ClearVisibleTarget", &F::ClearVisibleTarget)
      .method("FindVisibleTargets", &F::FindVisibleTargets);
}
