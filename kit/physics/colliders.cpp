/*
 * Turns one chosen kind of physics contact into a delayed firing of an event list, once for 3D and
 * once for 2D. Awake expands the layer mask into a list of layer numbers. The engine callbacks
 * then hand their kind and the other object to contact, which drops what does not match. The 3D
 * class also records the other object's pose before it schedules. When the delay has run,
 * OnTriggerCollisionEvents invokes the list.
 */
#include "kit/physics/colliders.hpp"

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"

namespace Tesslar::Physicses {

using namespace tesslar;

namespace {
constexpr const char* kAction = "OnTriggerCollisionEvents";

// A linear search; an empty list matches no layer, so a component with an empty mask lets no
// contact through.
bool onLayer(const std::vector<int32_t>& layers, int layer) {
  for (int32_t l : layers)
    if (l == layer) return true;
  return false;
}
}  // namespace

// Lists the set bits of the mask in rising order. Or-ing in a bit that is already set leaves the
// mask unchanged: for mask 5, bit 0 gives 5 and is kept, bit 1 gives 7 and is not, bit 2 gives 5
// and is kept, so the result is {0, 2}.
std::vector<int32_t> layersOf(uint32_t mask) {
  std::vector<int32_t> out;
  for (int i = 0; i < 32; ++i)
    if ((mask | (1u << i)) == mask) out.push_back(i);
  return out;
}

// ---- 3D ---------------------------------------------------------------------------------------

void G_AddCollider::Awake() {
  // A missing target is only reported. The contact path tests the other object and never reads
  // target, so the component keeps working.
  if (!target) engine().log().error(this, "Target not found on: " + gameObject().name());
  // The list is worked out once here, and contact reads the list and not the mask. A change to
  // selectLayers after Awake therefore has no effect on the filter until the list is rebuilt.
  selectedLayers = layersOf(selectLayers);
}

// Runs at the end of the delay. It does not look at isEnableCollider again; that flag is tested
// when the contact arrives.
void G_AddCollider::OnTriggerCollisionEvents() { triggerEvents.invoke(); }

// The common gate for all six callbacks. colliderType holds a single kind, so one component
// answers to enter, stay or exit, not to a mix of them.
void G_AddCollider::contact(ColliderList kind, GameObject* other) {
  if (!isEnableCollider.Value() || colliderType != kind || !other) return;
  if (!onLayer(selectedLayers, other->layer())) return;
  // A contact while a firing is pending still rewrites the pose: the firing reports the latest.
  const Transform& t = other->transform();
  // This is the position of the other object itself, not the point where the two surfaces touched.
  // The three values are set before scheduling, so they are in place whenever the list runs.
  hitPosition.setValue(t.position());
  hitRotation.setValue(t.eulerAngles());
  hitScale.setValue(t.localScale());
  scheduleAction(*this, kAction, delayTime, &G_AddCollider::OnTriggerCollisionEvents);
}

// A collision's object may be absent and then arrives as null, which contact refuses before it
// asks for the layer.
void G_AddCollider::OnCollisionEnter(const Collision& c) { contact(ColliderList::OnCollisionEnter, c.gameObject.get()); }
void G_AddCollider::OnCollisionStay(const Collision& c) { contact(ColliderList::OnCollisionStay, c.gameObject.get()); }
void G_AddCollider::OnCollisionExit(const Collision& c) { contact(ColliderList::OnCollisionExit, c.gameObject.get()); }
// Trigger callbacks receive a reference, so the pointer passed on here is never null.
void G_AddCollider::OnTriggerEnter(Collider& other) { contact(ColliderList::OnTriggerEnter, &other.gameObject()); }
void G_AddCollider::OnTriggerStay(Collider& other) { contact(ColliderList::OnTriggerStay, &other.gameObject()); }
void G_AddCollider::OnTriggerExit(Collider& other) { contact(ColliderList::OnTriggerExit, &other.gameObject()); }

// ---- 2D ---------------------------------------------------------------------------------------

void G_AddCollider_2D::Awake() {
  if (!target) engine().log().error(this, "Target not found on: " + gameObject().name());
  selectedLayers = layersOf(selectLayers);
}

void G_AddCollider_2D::OnTriggerCollisionEvents() { triggerEvents.invoke(); }

// Same gate and order of tests as in 3D, but no pose is stored: listeners learn that a contact
// happened, not where.
void G_AddCollider_2D::contact(ColliderList kind, GameObject* other) {
  if (!isEnableCollider.Value() || colliderType != kind || !other) return;
  if (!onLayer(selectedLayers, other->layer())) return;
  scheduleAction(*this, kAction, delayTime, &G_AddCollider_2D::OnTriggerCollisionEvents);
}

// The 2D callbacks reuse the kinds without a suffix, so OnCollisionEnter in colliderType stands
// for OnCollisionEnter2D here.
void G_AddCollider_2D::OnCollisionEnter2D(const Collision2D& c) {
  contact(ColliderList::OnCollisionEnter, c.gameObject.get());
}
void G_AddCollider_2D::OnCollisionStay2D(const Collision2D& c) {
  contact(ColliderList::OnCollisionStay, c.gameObject.get());
}
void G_AddCollider_2D::OnCollisionExit2D(const Collision2D& c) {
  contact(ColliderList::OnCollisionExit, c.gameObject.get());
}
void G_AddCollider_2D::OnTriggerEnter2D(Collider2D& other) { contact(ColliderList::OnTriggerEnter, &other.gameObject()); }
void G_AddCollider_2D::OnTriggerStay2D(Collider2D& other) { contact(ColliderList::OnTriggerStay, &other.gameObject()); }
void G_AddCollider_2D::OnTriggerExit2D(Collider2D& other) { contact(ColliderList::OnTriggerExit, &other.gameObject()); }

}  // namespace Tesslar::Physicses

// Binds the string names to the members. selectedLayers is marked as runtime because Awake
// overwrites it, and the three hit fields are marked as written because contact sets them.
TESSLAR_TYPES(kit_physics_colliders) {
  using namespace Tesslar;
  using namespace Tesslar::Physicses;
  using C = G_AddCollider;
  registerEnum<C::ColliderList>(reg, "G_AddCollider.ColliderList");
  registerComponent<C>(reg, "G_AddCollider", "Tesslar::Physicses", "_Tesslar/Physics/G_AddCollider")
      .summary("Fires its list after a delay on one kind of 3D contact with an object on a chosen layer.")
      .field("target", &C::target).header("HINT: Input target object")
      .field("colliderType", &C::colliderType).header("HINT: Select collider type!")
      .field("selectLayers", &C::selectLayers).layerMask().header("HINT: Select OnCollision layer to trigger events!")
      .field("selectedLayers", &C::selectedLayers).runtime()
      .field("hitPosition", &C::hitPosition).header("HINT: Input hit position variable!").writes()
      .field("hitRotation", &C::hitRotation).header("HINT: Input hit rotation variable!").writes()
      .field("hitScale", &C::hitScale).header("HINT: Input hit scale variable!").writes()
      .field("delayTime", &C::delayTime).header(kDelayHint).range(0, 60)
      .field("isEnableCollider", &C::isEnableCollider).header("HINT: Events trigger when, IsEnableCollider = True!")
      .field("triggerEvents", &C::triggerEvents).header("HINT: Input trigger events when, hit with Collider!")
      .method("OnTriggerCollisionEvents", &C::OnTriggerCollisionEvents)
      .method("OnTriggerEnableCollider", &C::OnTriggerEnableCollider)
      .method("OnTriggerDisableCollider", &C::OnTriggerDisableCollider);

  using D = G_AddCollider_2D;
  // Both classes nest an enum called ColliderList, so the registered name carries the class name
  // to keep the two apart.
  registerEnum<D::ColliderList>(reg, "G_AddCollider_2D.ColliderList");
  registerComponent<D>(reg, "G_AddCollider_2D", "Tesslar::Physicses", "_Tesslar/Physics/G_AddCollider_2D")
      .summary("Fires its list after a delay on one kind of 2D contact with an object on a chosen layer.")
      .field("target", &D::target).header("HINT: Input target object")
      .field("colliderType", &D::colliderType).header("HINT: Select collider type!")
      .field("selectLayers", &D::selectLayers).layerMask().header("HINT: Select OnCollision layer to trigger events!")
      .field("selectedLayers", &D::selectedLayers).runtime()
      .field("delayTime", &D::delayTime).header(kDelayHint).range(0, 60)
      .field("isEnableCollider", &D::isEnableCollider).header("HINT: Events trigger when, IsEnableCollider = True!")
      .field("triggerEvents", &D::triggerEvents).header("HINT: Input trigger events when, hit with Collider!")
      .method("OnTriggerCollisionEvents", &D::OnTriggerCollisionEvents)
      .method("OnTriggerEnableCollider", &D::OnTriggerEnableCollider)
      .method("OnTriggerDisableCollider", &D::OnTriggerDisableCollider);
}
