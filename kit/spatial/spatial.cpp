/*
 * Measures angles, directions and distances, and picks the nearest object from a list. The three
 * measuring components work alike: a trigger method takes its points from objects or from vector
 * references, depending on the selected input type, and writes the result into a reference. If an
 * input is missing they write nothing, so the reference keeps its earlier value. Direction and
 * angle share the same unit-vector helper, which returns zero instead of dividing by a zero
 * length. The nearest-object search is separate and static, and needs no component.
 */
#include "kit/spatial/spatial.hpp"

#include <cmath>
#include <limits>

#include "kit/core/kit_types.hpp"

namespace Tesslar::GetSet {

using tesslar::Vector3;

// From (0,0,0) to (3,0,4) the length is 5 and the result (0.6, 0, 0.8). A length that overflows to
// infinity or is not a number also gives the zero vector, so no bad components reach the caller.
Vector3 unitFromTo(Vector3 a, Vector3 b) {
  const Vector3 d = b - a;
  const float m = d.magnitude();
  return m > 0 && std::isfinite(m) ? d / m : Vector3::zero();
}

float angleBetween(Vector3 a, Vector3 b) {
  // One square root of the product of both squared lengths replaces two separate ones. For (1,0,0)
  // and (1,1,0) that is the root of 2, about 1.414; the dot product 1 divided by it is 0.707,
  // which gives 45 degrees.
  const float m = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  // Written as a negation so that a length that is not a number is caught here too.
  if (!(m > 0)) return 0;
  // Rounding may push the cosine just past ±1.
  const float c = tesslar::mathf::clamp(Vector3::dot(a, b) / m, -1.0f, 1.0f);
  return std::acos(c) * tesslar::kRad2Deg;
}

// The angle is measured at the "to" point: between the line from there to the "from" point and a
// facing direction. With objects, toObject supplies that facing; with positions, fromTarget does.
// If toObject at the origin faces (0,0,1) and fromObject stands at (1,0,0), the result is 90.
void G_AddGetAngle::OnTriggerGetAngle() {
  if (selectInputType == InputType::InputObjects) {
    if (!fromObject || !toObject) return;
    // Two objects in the same place give a zero direction and so an angle of 0, the same as
    // standing straight ahead.
    const Vector3 d = unitFromTo(toObject->transform().position(), fromObject->transform().position());
    angle.setValue(angleBetween(d, toObject->transform().forward()));
  } else if (selectInputType == InputType::InputVector3) {
    const Vector3 from = fromPosition.Value(), to = toPosition.Value();
    // A position at the origin counts as missing here, so a real point there leaves the angle
    // unchanged. Object positions have no such limit.
    if (isUnset(from) || isUnset(to) || !fromTarget) return;
    angle.setValue(angleBetween(unitFromTo(to, from), fromTarget->transform().forward()));
  }
}

// Stores a direction, despite its name. Callers bind to the name as it is registered below.
void G_AddGetDirection::OnTriggerGetDistance() {
  if (!direction.isSet()) return;
  if (selectInputType == InputType::InputObjects) {
    // Objects in the same place still write a result, the zero vector; only a missing object
    // leaves the old one.
    if (fromObject && toObject)
      direction.setValue(unitFromTo(fromObject->transform().position(), toObject->transform().position()));
  } else if (selectInputType == InputType::InputVector3) {
    const Vector3 from = fromPosition.Value(), to = toPosition.Value();
    if (!isUnset(from) && !isUnset(to)) direction.setValue(unitFromTo(from, to));
  }
}

// The result is never negative and has no direction, so swapping the two inputs changes nothing.
void G_AddGetDistance::OnTriggerGetCurrentDistance() {
  if (!currentDistance.isSet()) return;
  if (selectInputType == InputType::InputObjects) {
    if (fromObject && toObject)
      currentDistance.setValue(Vector3::distance(fromObject->transform().position(), toObject->transform().position()));
  } else if (selectInputType == InputType::InputValues) {
    const Vector3 from = fromPosition.Value(), to = toPosition.Value();
    // Both points must lie off the origin, so the distance from (0,0,0) to any point is not stored
    // in this mode.
    if (!isUnset(from) && !isUnset(to)) currentDistance.setValue(Vector3::distance(from, to));
  }
}

}  // namespace Tesslar::GetSet

namespace {
// The get function turns an entry into a plain pointer, so one loop serves both list types. The
// origin object isn't left out: if it is in the list and active, its distance of 0 wins. The
// result is null when there is no origin or no entry qualifies.
template <class Entries, class Get>
tesslar::GameObject* nearest(const tesslar::GameObject* origing, const Entries& list, Get get) {
  if (!origing) return nullptr;
  const tesslar::Vector3 o = origing->transform().position();
  tesslar::GameObject* best = nullptr;
  // Starting at infinity lets the first usable entry win at any finite distance.
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const auto& entry : list) {
    tesslar::GameObject* g = get(entry);
    // Objects already marked for destruction are passed over, so the caller isn't handed a target
    // that is about to go.
    if (!g || g->markedForDestroy()) continue;
    // Squared distances keep the same order as real ones and spare the root: 3 and 4 units away
    // compare as 9 and 16.
    const float q = (g->transform().position() - o).sqrMagnitude();
    if (q < bestDistance && g->activeInHierarchy()) {
      best = g;
      bestDistance = q;
    }
  }
  return best;
}
}  // namespace

tesslar::GameObject* G_AddGetNearestTarget::GetNearestTarget(const tesslar::GameObject* origing,
                                                             const std::vector<tesslar::Ref<tesslar::GameObject>>& list) {
  return nearest(origing, list, [](const tesslar::Ref<tesslar::GameObject>& r) { return r.get(); });
}

// The span only refers to the caller's array, which has to stay valid during the call. Nothing is
// copied, and the returned pointer carries no ownership.
tesslar::GameObject* G_AddGetNearestTarget::GetNearestTarget(const tesslar::GameObject* origing,
                                                             std::span<tesslar::GameObject* const> list) {
  return nearest(origing, list, [](tesslar::GameObject* g) { return g; });
}

TESSLAR_TYPES(kit_spatial_spatial) {
  using namespace Tesslar;
  using namespace Tesslar::GetSet;
  using A = G_AddGetAngle;
  // Each component registers its own InputType under its own name. They aren't interchangeable:
  // value 2 is InputVector3 here and for directions, but InputValues for distances.
  registerEnum<A::InputType>(reg, "G_AddGetAngle.InputType");
  registerComponent<A>(reg, "G_AddGetAngle", "Tesslar::GetSet", "_Tesslar/GetSet/Get/G_AddGetAngle")
      .summary("Stores how many degrees one point lies off the direction another object faces.")
      .field("selectInputType", &A::selectInputType).header("HINT: Select input type!")
      .field("fromObject", &A::fromObject).header("HINT: Input from object!")
      .field("toObject", &A::toObject).header("HINT: Input to object!")
      .field("fromTarget", &A::fromTarget).header("HINT: Input facing object!")
      .field("fromPosition", &A::fromPosition).header("HINT: Input from position!").reads()
      .field("toPosition", &A::toPosition).header("HINT: Input to position!").reads()
      .field("angle", &A::angle).header("HINT: Input angle variable!").writes()
      .method("OnTriggerGetAngle", &A::OnTriggerGetAngle);

  using D = G_AddGetDirection;
  registerEnum<D::InputType>(reg, "G_AddGetDirection.InputType");
  registerComponent<D>(reg, "G_AddGetDirection", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddGetDirection")
      .summary("Stores the unit vector from one point or object to another.")
      .field("selectInputType", &D::selectInputType).header("HINT: Select input type!")
      .field("fromObject", &D::fromObject).header("HINT: Input from object!")
      .field("toObject", &D::toObject).header("HINT: Input to object!")
      .field("fromPosition", &D::fromPosition).header("HINT: Input from position!").reads()
      .field("toPosition", &D::toPosition).header("HINT: Input to position!").reads()
      .field("direction", &D::direction).header("HINT: Input direction variable!").writes()
      .method("OnTriggerGetDistance", &D::OnTriggerGetDistance);

  using S = G_AddGetDistance;
  registerEnum<S::InputType>(reg, "G_AddGetDistance.InputType");
  registerComponent<S>(reg, "G_AddGetDistance", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddGetDistance")
      .summary("Stores the distance between two points or objects.")
      .field("selectInputType", &S::selectInputType).header("HINT: Select input type!")
      .field("fromObject", &S::fromObject).header("HINT: Input from object!")
      .field("toObject", &S::toObject).header("HINT: Input to object!")
      .field("fromPosition", &S::fromPosition).header("HINT: Input from position!").reads()
      .field("toPosition", &S::toPosition).header("HINT: Input to position!").reads()
      .field("currentDistance", &S::currentDistance).header("HINT: Input distance variable!").writes()
      .method("OnTriggerGetCurrentDistance", &S::OnTriggerGetCurrentDistance);

  // Both searches are static, so code can call them without adding this component to an object.
  registerComponent<G_AddGetNearestTarget>(reg, "G_AddGetNearestTarget", "", "")
      .summary("No fields: code asks it for the nearest active object of a list.");
}
