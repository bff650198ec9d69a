/*
 * Reads, writes and animates object transforms for scene components. Setters and getters work in
 * two steps: a public trigger checks the selected event and schedules a private method, which
 * reads its inputs only when it runs. The list picker skips the delay and acts at once at its
 * chosen moment. The other components work in Update, using what they captured earlier, such as a
 * look-at transform, a running angle or a layer's start position. When a needed object reference
 * is empty, the step is skipped and the last value or pose stays.
 */
#include "kit/transforms/transforms.hpp"

#include <cmath>

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/render_components.hpp"

namespace Tesslar::GetSet {

using tesslar::Quaternion;
using tesslar::Transform;
using tesslar::Vector3;

namespace {
// Names handed to scheduleAction for the delayed calls; the setters share the first and the
// getters the second.
constexpr const char* kSet = "TriggerSetValue";
constexpr const char* kGet = "TriggerGetValue";

// An empty tag gives null without a search, so callers treat "no tag" and "nothing found" alike.
GameObject* taggedObject(tesslar::Engine& e, const Variables::Reference_String& tag) {
  const std::string& t = tag.Value();
  return t.empty() ? nullptr : e.findWithTag(t);
}
}  // namespace

// ---- setters

void G_AddSetPosition::OnTriggerSetPosition() {
  // The selection is tested now, while target, source and values are read when the delayed call
  // runs. Changes made during the delay therefore count.
  if (selectTriggerEvent == TimerEvent::OnTrigger)
    scheduleAction(*this, kSet, delayTime, &G_AddSetPosition::TriggerSetValue);
}

// Builds the position first and writes it last, so an incomplete selection leaves the target where
// it was. For example, value (1, 2, 0) with offset (0, 1, 0) gives (1, 3, 0). The offset is added
// along the axes of the space being written and is not turned by the source's rotation.
void G_AddSetPosition::TriggerSetValue() {
  if (!target) return;
  Vector3 p;
  if (selectPositionInputType == PositionInputType::UseValue)
    p = newValue.Value() + offset.Value();
  else if (selectPositionInputType == PositionInputType::UseTarget && targetObject)
    p = targetObject->transform().position() + offset.Value();
  else
    return;
  // A source's world position may be written as the local one: the parent's pose is not applied.
  Transform& t = target->transform();
  // With neither space selected, the computed position is dropped.
  if (selectSetPositionType == SetPositionType::WorldPosition) t.setPosition(p);
  else if (selectSetPositionType == SetPositionType::LocalPosition) t.setLocalPosition(p);
}

void G_AddSetPosition2D::OnTriggerSetPosition() {
  if (selectTriggerEvent == TimerEvent::OnTrigger)
    scheduleAction(*this, kSet, delayTime, &G_AddSetPosition2D::TriggerSetValue);
}

// Differs from G_AddSetPosition in having no offset and in its treatment of z, which depends on
// the input type.
void G_AddSetPosition2D::TriggerSetValue() {
  if (!target) return;
  Vector3 p;
  // A value input forces z to 0, so (3, 4) becomes (3, 4, 0). An object input keeps the source's
  // own z.
  if (selectPositionInputType == PositionInputType::UseValue)
    p = Vector3(newValue.Value().x, newValue.Value().y, 0);
  else if (selectPositionInputType == PositionInputType::UseTarget && targetObject)
    p = targetObject->transform().position();
  else
    return;
  Transform& t = target->transform();
  // The same p serves both spaces: under a parent at x = 10 with no rotation or scale, a local x
  // of 3 ends up at world x 13.
  if (selectSetPositionType == SetPositionType::WorldPosition) t.setPosition(p);
  else if (selectSetPositionType == SetPositionType::LocalPosition) t.setLocalPosition(p);
}

void G_AddSetRotation::OnTriggerSetRotation() {
  // Needs the OnTrigger selection; otherwise the call is ignored and nothing is scheduled.
  if (selectTriggerEvent == TriggerEvent::OnTrigger)
    scheduleAction(*this, kSet, delayTime, &G_AddSetRotation::TriggerSetValue);
}

// Unlike the position setters, this reads an object source in the same space it writes: local
// angles go to local angles, world to world.
void G_AddSetRotation::TriggerSetValue() {
  if (!target) return;
  const bool world = selectSetRotationType == SetRotationType::WorldRotation;
  const bool local = selectSetRotationType == SetRotationType::LocalRotation;
  Vector3 e;
  // A source is required for UseTarget; without one the method returns and the target keeps its
  // rotation.
  if (selectRotationInputType == RotationInputType::UseValue)
    e = newValue.Value();
  else if (selectRotationInputType == RotationInputType::UseTarget && targetObject)
    e = local ? targetObject->transform().localEulerAngles() : targetObject->transform().eulerAngles();
  else
    return;
  // The space decides which setter gets the angles. If neither is selected, e has been read but is
  // not used.
  if (world) target->transform().setEulerAngles(e);
  else if (local) target->transform().setLocalEulerAngles(e);
}

void G_AddSetScale::OnTriggerSetScale() {
  if (selectTriggerEvent == TimerEvent::OnTrigger)
    scheduleAction(*this, kSet, delayTime, &G_AddSetScale::TriggerSetValue);
}

// Scale has no world variant here. The value replaces the local scale and does not multiply it, so
// applying (2, 2, 2) twice still gives (2, 2, 2).
void G_AddSetScale::TriggerSetValue() {
  if (target) target->transform().setLocalScale(newValue.Value());
}

// ---- getters

void G_AddGetPosition::OnTriggerGetPosition() {
  // The variable keeps its old content until the delayed call has run, so a reader straight after
  // the trigger sees the previous position.
  if (selectTriggerEvent == TimerEvent::OnTrigger)
    scheduleAction(*this, kGet, delayTime, &G_AddGetPosition::TriggerGetValue);
}

// Resolves the source anew on each run, so a tag can lead to a different object from one trigger
// to the next.
void G_AddGetPosition::TriggerGetValue() {
  if (!targetVariable) return;
  GameObject* src = nullptr;
  if (selectPositionInputType == PositionInputType::UseTag) src = taggedObject(engine(), targetTag);
  else if (selectPositionInputType == PositionInputType::UseTarget) src = targetObject.get();
  // No source means no write: the variable keeps its last value, which readers cannot tell from a
  // fresh one.
  if (!src) return;
  // Writes straight into the referenced variable, so everything that shares it sees the new
  // position.
  if (selectGetPositionType == SetPositionType::WorldPosition) targetVariable->Value = src->transform().position();
  else if (selectGetPositionType == SetPositionType::LocalPosition)
    targetVariable->Value = src->transform().localPosition();
}

void G_AddGetRotation::OnTriggerGetRotation() {
  if (selectTriggerEvent == TimerEvent::OnTrigger)
    scheduleAction(*this, kGet, delayTime, &G_AddGetRotation::TriggerGetValue);
}

// Same path as G_AddGetPosition, with Euler angles in place of coordinates. Check the variable
// first, then find the source, then write in the selected space.
void G_AddGetRotation::TriggerGetValue() {
  if (!targetVariable) return;
  GameObject* src = nullptr;
  if (selectPositionInputType == PositionInputType::UseTag) src = taggedObject(engine(), targetTag);
  else if (selectPositionInputType == PositionInputType::UseTarget) src = targetObject.get();
  if (!src) return;
  // World angles include the rotation of the parents, local angles do not; for an object without a
  // parent the two describe the same rotation.
  if (selectGetRotationType == SetPositionType::WorldRotation) targetVariable->Value = src->transform().eulerAngles();
  else if (selectGetRotationType == SetPositionType::LocalRotation)
    targetVariable->Value = src->transform().localEulerAngles();
}

// ---- list picker

void G_AddGetPositionFromList::Awake() {
  // The four handlers each compare against a single selected moment, so one setting makes just one
  // of them act.
  if (selectEventType == CreateEventType::OnAwake) TriggerSetNewPosition();
}
// Runs at each enable, so in linear mode switching the object off and on moves one entry further.
void G_AddGetPositionFromList::OnEnable() {
  if (selectEventType == CreateEventType::OnEnable) TriggerSetNewPosition();
}
void G_AddGetPositionFromList::Start() {
  if (selectEventType == CreateEventType::OnStart) TriggerSetNewPosition();
}
void G_AddGetPositionFromList::OnTriggerGetNewPosition() {
  if (selectEventType == CreateEventType::OnTrigger) TriggerSetNewPosition();
}

// Linear mode walks the list once and then stops; it does not wrap. With 3 entries, the calls use
// 0, 1 and 2, and from then on the counter stays at 3 and the variable keeps its last position.
void G_AddGetPositionFromList::TriggerSetNewPosition() {
  const auto n = static_cast<int32_t>(targetPositionList.size());
  if (n == 0) return;
  if (selectPositionType == PositionIndex::RandomPosition) {
    // The result indexes the list directly, so n has to act as the exclusive end. Draws are
    // independent, so the same entry can come up twice running.
    const int32_t i = engine().random().range(0, n);
    GameObject* o = targetPositionList[static_cast<size_t>(i)].get();
    // An empty entry is not redrawn; this call then changes nothing.
    if (o && newPosition.isSet()) newPosition.setValue(o->transform().position());
  } else if (selectPositionType == PositionIndex::LinearPosition) {
    // Checked before the counter moves, so calls made without a variable do not use up entries.
    if (!newPosition.isSet() || indexCounter < 0 || indexCounter >= n) return;
    GameObject* o = targetPositionList[static_cast<size_t>(indexCounter)].get();
    if (o) newPosition.setValue(o->transform().position());
    // Also counts past an empty entry, since the walk would otherwise stay stuck on it.
    ++indexCounter;
  }
}

// ---- every frame

void G_AddSetLookAtTarget::OnEnable() {
  // The search happens only on enable. An object that gets the tag later is picked up at the next
  // enable.
  GameObject* found = nullptr;
  if (selectTargetType == targetType::UseObject) found = targetObject.get();
  else if (selectTargetType == targetType::UseTag) found = taggedObject(engine(), targetTag);
  // A search that finds nothing leaves the earlier transform in place instead of clearing it.
  if (found) targetToLookAt = &found->transform();
}

void G_AddSetLookAtTarget::Update() {
  if (!target || !targetToLookAt) return;
  Transform& t = target->transform();
  // Recomputed each frame from world positions, so movement of either object is followed.
  const Vector3 d = targetToLookAt->position() - t.position();
  // No facing is defined toward the same point or straight along the up axis: keep the rotation.
  if (d.sqrMagnitude() < 1e-10f) return;
  // Unit length makes the next test depend on direction alone: the squared cross product is then
  // the squared sine of the angle to the up axis, whatever the distance.
  const Vector3 n = d / d.magnitude();
  if (Vector3::cross(n, Vector3::up()).sqrMagnitude() < 1e-10f) return;
  t.setRotation(Quaternion::lookRotation(n, Vector3::up()));
}

// Moves from current toward target by the share t of the shorter arc, without wrapping the result
// into 0 to 360. From 350 to 10 the raw difference is -340; adding a full turn gives 20, so t =
// 0.5 returns 360 and t = 1 returns 370, the same direction as 10.
float lerpAngleUnwrapped(float current, float target, float t) {
  float d = target - current;
  // Brings the difference into 0 up to 360 for negative input too, because floor rounds down: -340
  // / 360 floors to -1.
  d = d - 360.0f * std::floor(d / 360.0f);
  // Takes the other way round when it is shorter: 340 becomes -20. Exactly 180 stays positive.
  if (d > 180.0f) d -= 360.0f;
  // Clamping keeps a large step from overshooting the target.
  return current + d * tesslar::mathf::clamp01(t);
}

// Only loads the starting angles; the easing itself runs in Update. Without this call, easing
// starts from whatever currentAngle already holds and not from the target's present pose.
void G_AddSetLerpAngle::OnTriggerLerpAngle() {
  if (target) currentAngle = target->transform().eulerAngles();
}

void G_AddSetLerpAngle::Update() {
  if (selectTriggerEvent != TriggerEvent::OnUpdate) return;
  // Acts as a rate, not a duration: 5 with a frame of 0.02 s gives 0.1, a tenth of the remaining
  // arc. Steps shrink as the goal nears, and from 1 upward the goal is reached in a single frame.
  const float f = transitionTime * engine().time().dt();
  Vector3 goal;
  if (selectInputVariable == VariableType::SingleVariable) {
    if (!targetAngle.isSet()) return;
    goal = targetAngle.Value();
  } else if (selectInputVariable == VariableType::SeperateVariable) {
    // All three parts must be set; with one missing, the frame is skipped and no angle is written.
    if (!targetAngleX.isSet() || !targetAngleY.isSet() || !targetAngleZ.isSet()) return;
    goal = {targetAngleX.Value(), targetAngleY.Value(), targetAngleZ.Value()};
  }
  // Each axis eases on its own, so x may turn one way while y turns the other. The unwrapped
  // results stay in currentAngle for the next frame.
  if (selectInputVariable != VariableType::Nothing)
    for (int a = 0; a < 3; ++a) currentAngle[a] = lerpAngleUnwrapped(currentAngle[a], goal[a], f);
  // Also reached with no input selected: currentAngle is then written unchanged, which holds the
  // target at that rotation. In each case currentAngle replaces any rotation made elsewhere since
  // the last frame.
  if (target) target->transform().setEulerAngles(currentAngle);
}

void G_AddSetRotationRepeat::Update() {
  if (!target) return;
  Vector3 axis;
  switch (selectRotatoinDirection) {
    case RotatoinDirection::DirectionX: axis = {1, 0, 0}; break;
    case RotatoinDirection::DirectionY: axis = {0, 1, 0}; break;
    // Z uses the negative axis, so the same swing runs in the opposite sense about z.
    case RotatoinDirection::DirectionZ: axis = {0, 0, -1}; break;
    case RotatoinDirection::Nothing: return;
  }
  // Runs between 1 and -1 with time in radians, one full swing in about 6.28 s. The direction
  // first reverses near 1.57 s, where the cosine passes zero.
  const auto w = static_cast<float>(std::cos(engine().time().timeSinceLevelLoad()));
  // An increment on the present rotation, applied once per frame. With rotationSmooth at 2, the
  // step is 2 degrees at time 0 and -2 degrees about 3.14 s later.
  target->transform().rotate(axis * (w * rotationSmooth.Value()), Transform::Space::Self);
}

// Records the layer's resting x and its width once. The sprite is looked up on this component's
// own object, while the position comes from target, so the two belong together only if target is
// this object or has the same width.
void G_AddSetParallax_2D::Awake() {
  auto* sprite = gameObject().getComponent<tesslar::SpriteRenderer>();
  hasSprite_ = sprite != nullptr;
  if (target) startPosition = target->transform().position().x;
  if (sprite) targetLength = sprite->bounds().size().x;
}

// Guards Update, which uses target and mainCam without further tests. The sprite result dates from
// Awake, so a renderer added later does not count, whereas the object references are tested afresh
// at each call.
bool G_AddSetParallax_2D::ready() {
  if (target && mainCam && hasSprite_) return true;
  // Logs once per component; the test runs every frame and would otherwise repeat the message.
  if (!reported_) {
    reported_ = true;
    engine().log().info(this, "Target not found on: " + gameObject().name());
  }
  return false;
}

void G_AddSetParallax_2D::Update() {
  if (!ready()) return;
  // The camera's absolute x is used, not its movement since the start, so the layer sits at
  // startPosition only while the camera is at x = 0.
  const float x = mainCam->transform().position().x;
  const float e = parallaxEffect.Value();
  Transform& t = target->transform();
  const Vector3 p = t.position();
  // Only x follows the camera; y and z are written back as read. An effect of 1 moves the layer
  // along with the camera, and 0 leaves it still.
  t.setPosition({startPosition + x * e, p.y, p.z});
  // The part of the camera's x that the layer does not follow, which tells how far the view has
  // slid across it.
  const float travelled = x * (1 - e);
  // With start 0, length 10 and effect 0.5, a camera at 22 gives 11, which exceeds 10, so start
  // becomes 20. The new lower limit, 20 - 10, equals the old upper one, so moving back across 10
  // undoes the jump. The position was set above, so the jump shows in the next Update. One jump at
  // most is made per frame.
  if (travelled > startPosition + targetLength) startPosition += 2 * targetLength;
  else if (travelled < startPosition - targetLength) startPosition -= 2 * targetLength;
}

}  // namespace Tesslar::GetSet

// Ties each component's registered names to its C++ members. A newly added field or trigger method
// also needs an entry here to be known by name.
TESSLAR_TYPES(kit_transforms_transforms) {
  using namespace Tesslar;
  using namespace Tesslar::GetSet;
  // Header texts shared by several components, kept in one place so the wording stays the same.
  constexpr const char* kTarget = "HINT: Input target object!";
  constexpr const char* kSource = "HINT: Input source object!";

  using P = G_AddSetPosition;
  // Enums are registered under the owning component's name because types such as SetPositionType
  // recur in several components with their own members.
  registerEnum<P::TimerEvent>(reg, "G_AddSetPosition.TimerEvent");
  registerEnum<P::SetPositionType>(reg, "G_AddSetPosition.SetPositionType");
  registerEnum<P::PositionInputType>(reg, "G_AddSetPosition.PositionInputType");
  registerComponent<P>(reg, "G_AddSetPosition", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetPosition")
      .summary("Writes its target's world or local position from a value or an object, after a delay.")
      .field("selectTriggerEvent", &P::selectTriggerEvent).header(kTriggerHint)
      .field("delayTime", &P::delayTime).header(kDelayHint).range(0, 1000)
      .field("target", &P::target).header(kTarget)
      .field("selectSetPositionType", &P::selectSetPositionType).header("HINT: Select position type!")
      .field("selectPositionInputType", &P::selectPositionInputType).header("HINT: Select position input type!")
      .field("newValue", &P::newValue).header("HINT: Input new position!").reads()
      .field("targetObject", &P::targetObject).header(kSource)
      .field("offset", &P::offset).header("HINT: Input position offset!").reads()
      .method("OnTriggerSetPosition", &P::OnTriggerSetPosition);

  using P2 = G_AddSetPosition2D;
  registerEnum<P2::TimerEvent>(reg, "G_AddSetPosition2D.TimerEvent");
  registerEnum<P2::SetPositionType>(reg, "G_AddSetPosition2D.SetPositionType");
  registerEnum<P2::PositionInputType>(reg, "G_AddSetPosition2D.PositionInputType");
  registerComponent<P2>(reg, "G_AddSetPosition2D", "Tesslar::GetSet", "_Tesslar/GetSet/Set/v")
      .summary("Writes its target's position from a 2D value (z 0) or an object, after a delay.")
      .field("selectTriggerEvent", &P2::selectTriggerEvent).header(kTriggerHint)
      .field("delayTime", &P2::delayTime).header(kDelayHint).range(0, 1000)
      .field("target", &P2::target).header(kTarget)
      .field("selectSetPositionType", &P2::selectSetPositionType).header("HINT: Select position type!")
      .field("selectPositionInputType", &P2::selectPositionInputType).header("HINT: Select position input type!")
      .field("newValue", &P2::newValue).header("HINT: Input new position!").reads()
      .field("targetObject", &P2::targetObject).header(kSource)
      .method("OnTriggerSetPosition", &P2::OnTriggerSetPosition);

  using R = G_AddSetRotation;
  // This component calls its moment enum TriggerEvent where the position setters use TimerEvent;
  // the registered name follows the class.
  registerEnum<R::TriggerEvent>(reg, "G_AddSetRotation.TriggerEvent");
  registerEnum<R::SetRotationType>(reg, "G_AddSetRotation.SetRotationType");
  registerEnum<R::RotationInputType>(reg, "G_AddSetRotation.RotationInputType");
  registerComponent<R>(reg, "G_AddSetRotation", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetRotation")
      .summary("Writes its target's world or local Euler angles from a value or an object, after a delay.")
      .field("selectTriggerEvent", &R::selectTriggerEvent).header(kTriggerHint)
      .field("delayTime", &R::delayTime).header(kDelayHint).range(0, 1000)
      .field("target", &R::target).header(kTarget)
      .field("selectSetRotationType", &R::selectSetRotationType).header("HINT: Select rotation type!")
      .field("selectRotationInputType", &R::selectRotationInputType).header("HINT: Select rotation input type!")
      .field("newValue", &R::newValue).header("HINT: Input new rotation!").reads()
      .field("targetObject", &R::targetObject).header(kSource)
      .method("OnTriggerSetRotation", &R::OnTriggerSetRotation);

  using S = G_AddSetScale;
  registerEnum<S::TimerEvent>(reg, "G_AddSetScale.TimerEvent");
  registerComponent<S>(reg, "G_AddSetScale", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetScale")
      .summary("Writes its target's local scale, after a delay.")
      .field("selectTriggerEvent", &S::selectTriggerEvent).header(kTriggerHint)
      .field("delayTime", &S::delayTime).header(kDelayHint).range(0, 1000)
      .field("target", &S::target).header(kTarget)
      .field("newValue", &S::newValue).header("HINT: Input new scale!").reads()
      .method("OnTriggerSetScale", &S::OnTriggerSetScale);

  using G = G_AddGetPosition;
  // The getter declares its own copies of the enums; they are separate types from the setter's, so
  // a change in one does not reach the other.
  registerEnum<G::TimerEvent>(reg, "G_AddGetPosition.TimerEvent");
  registerEnum<G::SetPositionType>(reg, "G_AddGetPosition.SetPositionType");
  registerEnum<G::PositionInputType>(reg, "G_AddGetPosition.PositionInputType");
  registerComponent<G>(reg, "G_AddGetPosition", "Tesslar::GetSet", "_Tesslar/GetSet/Get/G_AddGetPosition")
      .summary("Stores an object's world or local position in a vector variable, after a delay.")
      .field("selectTriggerEvent", &G::selectTriggerEvent).header(kTriggerHint)
      .field("selectGetPositionType", &G::selectGetPositionType).header("HINT: Select position type!")
      .field("delayTime", &G::delayTime).header(kDelayHint).range(0, 1000)
      .field("targetVariable", &G::targetVariable).header("HINT: Input target variable!").writes()
      .field("selectPositionInputType", &G::selectPositionInputType).header("HINT: Select position input type!")
      .field("targetTag", &G::targetTag).header("HINT: Input target tag!").reads()
      .field("targetObject", &G::targetObject).header(kSource)
      .method("OnTriggerGetPosition", &G::OnTriggerGetPosition);

  using GR = G_AddGetRotation;
  registerEnum<GR::TimerEvent>(reg, "G_AddGetRotation.TimerEvent");
  // Named SetPositionType, yet its members used above are WorldRotation and LocalRotation.
  registerEnum<GR::SetPositionType>(reg, "G_AddGetRotation.SetPositionType");
  registerEnum<GR::PositionInputType>(reg, "G_AddGetRotation.PositionInputType");
  registerComponent<GR>(reg, "G_AddGetRotation", "Tesslar::GetSet", "_Tesslar/GetSet/Get/G_AddGetRotation")
      .summary("Stores an object's world or local Euler angles in a vector variable, after a delay.")
      .field("selectTriggerEvent", &GR::selectTriggerEvent).header(kTriggerHint)
      .field("selectGetRotationType", &GR::selectGetRotationType).header("HINT: Select rotation type!")
      .field("delayTime", &GR::delayTime).header(kDelayHint).range(0, 1000)
      .field("targetVariable", &GR::targetVariable).header("HINT: Input target variable!").writes()
      .field("selectPositionInputType", &GR::selectPositionInputType).header("HINT: Select rotation input type!")
      .field("targetTag", &GR::targetTag).header("HINT: Input target tag!").reads()
      .field("targetObject", &GR::targetObject).header(kSource)
      .method("OnTriggerGetRotation", &GR::OnTriggerGetRotation);

  using L = G_AddGetPositionFromList;
  // No delay field here, since the picker acts directly in its event handlers.
  registerEnum<L::CreateEventType>(reg, "G_AddGetPositionFromList.CreateEventType");
  registerEnum<L::PositionIndex>(reg, "G_AddGetPositionFromList.PositionIndex");
  registerComponent<L>(reg, "G_AddGetPositionFromList", "Tesslar::GetSet", "_Tesslar/GetSet/Get/G_AddGetPositionFromList")
      .summary("Writes the position of the next or a random object of its list.")
      .field("selectEventType", &L::selectEventType).header(kTriggerHint)
      .field("selectPositionType", &L::selectPositionType).header("HINT: Select position pick!")
      .field("newPosition", &L::newPosition).header("HINT: Input new position variable!").writes()
      .field("targetPositionList", &L::targetPositionList).header("HINT: Input position objects!")
      .field("indexCounter", &L::indexCounter).runtime()
      .method("OnTriggerGetNewPosition", &L::OnTriggerGetNewPosition);

  using K = G_AddSetLookAtTarget;
  // No method is registered: the component is driven by OnEnable and Update alone.
  registerEnum<K::targetType>(reg, "G_AddSetLookAtTarget.targetType");
  registerComponent<K>(reg, "G_AddSetLookAtTarget", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetLookAtTarget")
      .summary("Turns its target every frame to face an object found when enabled.")
      .field("target", &K::target).header(kTarget)
      .field("selectTargetType", &K::selectTargetType).header("HINT: Select look-at target type!")
      .field("targetObject", &K::targetObject).header("HINT: Input object to look at!")
      .field("targetTag", &K::targetTag).header("HINT: Input tag to look at!").reads()
      .field("targetToLookAt", &K::targetToLookAt).runtime();

  using A = G_AddSetLerpAngle;
  // Easing needs OnUpdate selected; OnTriggerLerpAngle works whatever the selection.
  registerEnum<A::TriggerEvent>(reg, "G_AddSetLerpAngle.TriggerEvent");
  registerEnum<A::VariableType>(reg, "G_AddSetLerpAngle.VariableType");
  registerComponent<A>(reg, "G_AddSetLerpAngle", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetLerpAngle")
      .summary("Eases its target's world angles toward target angles every frame, along the shorter arc.")
      .field("selectTriggerEvent", &A::selectTriggerEvent).header(kTriggerHint)
      .field("transitionTime", &A::transitionTime).header("HINT: Input transition speed!").range(0, 1000)
      .field("target", &A::target).header(kTarget)
      .field("selectInputVariable", &A::selectInputVariable).header("HINT: Select angle input!")
      .field("targetAngle", &A::targetAngle).header("HINT: Input target angles!").reads()
      .field("targetAngleX", &A::targetAngleX).header("HINT: Input target angle x!").reads()
      .field("targetAngleY", &A::targetAngleY).header("HINT: Input target angle y!").reads()
      .field("targetAngleZ", &A::targetAngleZ).header("HINT: Input target angle z!").reads()
      .field("currentAngle", &A::currentAngle).runtime()
      .method("OnTriggerLerpAngle", &A::OnTriggerLerpAngle);

  using W = G_AddSetRotationRepeat;
  registerEnum<W::RotatoinDirection>(reg, "G_AddSetRotationRepeat.RotatoinDirection");
  registerComponent<W>(reg, "G_AddSetRotationRepeat", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetRotationRepeat")
      .summary("Swings its target about one of its own axes every frame.")
      .field("target", &W::target).header(kTarget)
      .field("rotationSmooth", &W::rotationSmooth).header("HINT: Input degrees per frame at full swing!").reads()
      .field("selectRotatoinDirection", &W::selectRotatoinDirection).header("HINT: Select rotation axis!");

  using X = G_AddSetParallax_2D;
  // The start position and width are registered too, although Awake overwrites them when a target
  // and a sprite are present.
  registerComponent<X>(reg, "G_AddSetParallax_2D", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetParallax_2D")
      .summary("Scrolls a 2D background layer with a share of the camera's movement, tiling it.")
      .field("target", &X::target).header(kTarget)
      .field("mainCam", &X::mainCam).header("HINT: Input camera object!")
      .field("parallaxEffect", &X::parallaxEffect).header("HINT: Input parallax effect!").reads()
      .field("startPosition", &X::startPosition).runtime()
      .field("targetLength", &X::targetLength).runtime();

  // Registered with neither fields nor methods; the name itself is what has to stay.
  registerComponent<G_AddGetPositionTarget>(reg, "G_AddGetPositionTarget", "", "")
      .summary("Does nothing; kept so that scenes naming it load.");
}
