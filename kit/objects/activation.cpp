/*
 * Switches listed objects on and off and builds pools of hidden copies that are shown later in
 * turn. For the two list switches, a public trigger checks its preconditions and schedules a
 * private action, which does the work and fires the events after the delay; their resets act at
 * once. Spawning runs immediately, and its passes share one guard per engine, because creating a
 * copy can start another pass before the first has ended. The registration block at the end
 * publishes the fields and triggers under string names.
 */
#include "kit/objects/activation.hpp"

#include <memory>
#include <string>

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"
#include "platform/core/engine.hpp"

namespace Tesslar::GetSet {

using tesslar::GameObject;

namespace {
constexpr const char* kActivate = "TriggerActivateAllTargets";
// Both scheduleAction and cancelAction receive this name, so a cancel finds the pending
// deactivation just as long as the two calls use the same constant.
constexpr const char* kDeactivate = "TriggerDeactivateAllTargets";

// Null entries are skipped, so a list may hold empty slots or objects destroyed since it was
// filled.
void activateIfInactive(GameObject* o) {
  if (o && !o->activeInHierarchy()) o->setActive(true);
}
// The test looks at the whole hierarchy: an object already hidden by an inactive parent is skipped
// and keeps its own flag.
void deactivateIfActive(GameObject* o) {
  if (o && o->activeInHierarchy()) o->setActive(false);
}

// Nested passes and the copies of one frame, per engine.
struct SpawnGuard {
  // Counts the spawn passes now on the call stack, not the passes made in a frame.
  int depth = 0;
  // Starts at -1 so that the first pass sees a new frame and resets the counts.
  int64_t frame = -1;
  int copies = 0;
  // Shared by the spawners of the engine, so one refusal silences further reports until the frame
  // changes.
  bool reported = false;
};
// Creates the guard on first use and finds the same one afterwards. Keeping it as an engine
// service instead of a static stops two engines from sharing their counts.
SpawnGuard& guardOf(tesslar::Engine& e) {
  if (auto* g = e.service<SpawnGuard>()) return *g;
  return e.setService(std::make_shared<SpawnGuard>());
}
}  // namespace

// ---- G_AddSetActive

void G_AddSetActive::OnTriggerActivateTargets() {
  // The choice is read when the action runs: Nothing still takes the turn.
  if (targetObjectList.empty()) return;
  scheduleAction(*this, kActivate, delayTime, &G_AddSetActive::TriggerActivateAllTargets);
}

// Runs after the delay and works on the list and settings as they are by then. The events fire
// even if the chosen entry was null, already active or out of range; they stay silent for Nothing
// and for an empty list in turn mode.
void G_AddSetActive::TriggerActivateAllTargets() {
  const auto n = static_cast<int32_t>(targetObjectList.size());
  switch (selectActivateType) {
    case ActivateType::ActivateAll:
      for (auto& o : targetObjectList) activateIfInactive(o.get());
      break;
    case ActivateType::ActivateOneByOne:
      // The list had entries when the action was scheduled but may have been emptied during the
      // delay. Without this return, index 0 would be read from an empty vector.
      if (n == 0) return;
      if (activateIndex < 0 || activateIndex >= n) activateIndex = 0;  // the list shrank since
      activateIfInactive(targetObjectList[static_cast<size_t>(activateIndex)].get());
      // The turn moves on even when the entry was null or already active. With three targets the
      // index runs 0, 1, 2 and then 0 again.
      if (++activateIndex >= n) activateIndex = 0;
      break;
    case ActivateType::ActivateByIndex: {
      const int32_t i = targetIndex.Value();
      // With three targets the valid indexes are 0 to 2. Another value activates nothing but still
      // reaches the events below.
      if (i >= 0 && i < n) activateIfInactive(targetObjectList[static_cast<size_t>(i)].get());
      break;
    }
    case ActivateType::Nothing:
      return;
  }
  targetEvents.invoke();
}

// Acts at once, without delay or events. If two of three targets were activated in turn before the
// reset, the next turn still goes to index 2.
void G_AddSetActive::OnTriggerResetTargets() {
  for (auto& o : targetObjectList) deactivateIfActive(o.get());
}

// ---- G_AddSetDeactive

void G_AddSetDeactive::OnTriggerDeactivateTargets() {
  if (targetObjectList.empty() || selectTriggerEvent != TimerEvent::OnTrigger) return;
  // The delay is read from its variable at this moment, while the target list is read when the
  // action runs.
  scheduleAction(*this, kDeactivate, delayTime.Value(), &G_AddSetDeactive::TriggerDeactivateAllTargets);
}

void G_AddSetDeactive::TriggerDeactivateAllTargets() {
  // The events go first so that listeners still find the targets active; G_AddSetActive uses the
  // opposite order.
  targetEvents.invoke();
  for (auto& o : targetObjectList) deactivateIfActive(o.get());
}

// Brings the targets back at once but leaves a scheduled deactivation pending, which can hide them
// again. OnTriggerCancelInvoke is the call that withdraws it.
void G_AddSetDeactive::OnTriggerResetTargets() {
  for (auto& o : targetObjectList) activateIfInactive(o.get());
}

void G_AddSetDeactive::OnTriggerCancelInvoke() { cancelAction(*this, kDeactivate); }

// ---- G_AddSetInstantiate

void G_AddSetInstantiate::Awake() {
  // Awake, OnEnable and OnTriggerInstantiateList each test for their own event type, so one choice
  // opens one way into spawnPass and Nothing opens none.
  if (selectEventType == CreateEventType::OnAwake) spawnPass();
}

void G_AddSetInstantiate::OnEnable() {
  if (selectEventType == CreateEventType::OnEnable) spawnPass();
}

void G_AddSetInstantiate::OnTriggerInstantiateList() {
  if (selectEventType == CreateEventType::OnTrigger) spawnPass();
}

// Appends up to listSize hidden copies to the pool. Earlier copies are kept, so two passes with a
// size of 5 leave 10 entries; with the OnEnable choice the pool grows at each enabling.
void G_AddSetInstantiate::spawnPass() {
  if (selectTransformType == TransformType::Nothing) return;
  tesslar::Engine& e = engine();
  SpawnGuard& g = guardOf(e);
  const int64_t frame = e.time().frameCount;
  // A new frame renews the copy budget and the right to report. The depth is left alone because it
  // follows the call stack, not the frame.
  if (g.frame != frame) {
    g.frame = frame;
    g.copies = 0;
    g.reported = false;
  }
  auto refuse = [&](const char* why) {
    if (g.reported) return;
    g.reported = true;
    // The depth refusal comes before the loop has checked the template, so a null target is
    // possible here and is logged as a question mark.
    const GameObject* t = target.get();
    e.log().error("G_AddSetInstantiate on " + gameObject().name() + ": stopped copying \"" +
                  (t ? t->name() : std::string("?")) + "\": " + why);
  };
  // Tested before the increment, so this early return leaves the depth balanced. Passes entered at
  // depths 0 to 7 run, and one entered at depth 8 is refused.
  if (g.depth >= kMaxSpawnDepth) return refuse("the template makes copies of itself");
  ++g.depth;
  for (int32_t i = 0; i < listSize.Value(); ++i) {
    // The template and the size are fetched anew for each copy, since code started by instantiate
    // may have changed or destroyed them.
    GameObject* templ = target.get();
    if (!templ) break;
    if (g.copies >= kMaxCopiesPerFrame) {
      refuse("too many copies in one frame");
      break;
    }
    // Counted before instantiate so that a nested pass already sees this copy in the shared total.
    // A failed copy uses up budget too.
    ++g.copies;
    const tesslar::Vector3 at = transform().position() + positionOffset.Value();
    GameObject* copy = e.instantiate(*templ, at, tesslar::Quaternion::identity());
    // A failed copy adds no entry, so the pool can end up smaller than listSize.
    if (!copy) continue;
    objectList.push_back(copy);
    if (selectTransformType == TransformType::ParantSpace) copy->transform().setParent(&transform(), true);
    // Hidden copies are the ones free to be shown: OnTriggerActivateOneByOne refuses a copy that
    // is still active.
    copy->setActive(false);
  }
  --g.depth;
}

// Treats the pool as a ring and shows at most one copy per call. With three copies the turn goes
// 0, 1, 2, 0, and a copy becomes available again once something hides it.
void G_AddSetInstantiate::OnTriggerActivateOneByOne() {
  const auto n = static_cast<int32_t>(objectList.size());
  if (n == 0 || counter < 0 || counter >= n) return;
  GameObject* copy = objectList[static_cast<size_t>(counter)].get();
  if (!copy) {
    // A destroyed copy would hold the turn for ever; pass it by.
    if (++counter >= n) counter = 0;
    return;
  }
  // The turn stays on a copy that is still visible, so the call does nothing even if a later copy
  // is free.
  if (copy->activeInHierarchy()) return;
  // A copy made in world space has no parent: it shows at the spawner's pose instead.
  tesslar::Transform* anchor = copy->transform().parent();
  if (!anchor) anchor = &transform();
  // The pose is set while the copy is still hidden, so it does not appear at its old place first.
  copy->transform().setPositionAndRotation(anchor->position(), anchor->rotation());
  copy->setActive(true);
  if (++counter >= n) counter = 0;
}

// Hides the pool but keeps the counter, so the next showing continues from the same turn.
void G_AddSetInstantiate::OnTriggerDeactivateList() {
  for (auto& o : objectList)
    if (o) o->setActive(false);
}

// ---- G_AddSetDontDestroy

void G_AddSetDontDestroy::TriggerSetDontDestroy() {
  // The engine keeps whole trees: a child target keeps its root and everything under it.
  if (target) engine().dontDestroyOnLoad(target.get());
}

}  // namespace Tesslar::GetSet

// The compiler checks the member pointers but not the strings beside them, so renaming a member
// does not change its published name. The private delayed actions are left out; callers reach them
// through the triggers.
TESSLAR_TYPES(kit_objects_activation) {
  using namespace Tesslar;
  using namespace Tesslar::GetSet;
  using A = G_AddSetActive;
  registerEnum<A::ActivateType>(reg, "G_AddSetActive.ActivateType");
  registerComponent<A>(reg, "G_AddSetActive", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetActive")
      .summary("Activates its objects after a delay: all, one per call in turn, or one by index; then fires its list.")
      .field("selectActivateType", &A::selectActivateType).header("HINT: Select activate type!")
      .field("targetIndex", &A::targetIndex).header("HINT: Input target index!").reads()
      .field("delayTime", &A::delayTime).header(kDelayHint).range(0, 1000)
      .field("targetObjectList", &A::targetObjectList).header("HINT: Input target objects!")
      .field("targetEvents", &A::targetEvents).header("HINT: Input target events!")
      .field("activateIndex", &A::activateIndex).runtime()
      .method("OnTriggerActivateTargets", &A::OnTriggerActivateTargets)
      .method("OnTriggerResetTargets", &A::OnTriggerResetTargets);

  using D = G_AddSetDeactive;
  registerEnum<D::TimerEvent>(reg, "G_AddSetDeactive.TimerEvent");
  registerComponent<D>(reg, "G_AddSetDeactive", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetDeactive")
      .summary("Fires its list and then deactivates its objects, after a delay.")
      .field("selectTriggerEvent", &D::selectTriggerEvent).header(kTriggerHint)
      .field("delayTime", &D::delayTime).header(kDelayHint).reads()
      .field("targetObjectList", &D::targetObjectList).header("HINT: Input target objects!")
      .field("targetEvents", &D::targetEvents).header("HINT: Input target events!")
      .method("OnTriggerDeactivateTargets", &D::OnTriggerDeactivateTargets)
      .method("OnTriggerResetTargets", &D::OnTriggerResetTargets)
      .method("OnTriggerCancelInvoke", &D::OnTriggerCancelInvoke);

  using I = G_AddSetInstantiate;
  // Both enums are registered under the component's name, which keeps them apart from equally
  // named enums of other components.
  registerEnum<I::CreateEventType>(reg, "G_AddSetInstantiate.CreateEventType");
  registerEnum<I::TransformType>(reg, "G_AddSetInstantiate.TransformType");
  registerComponent<I>(reg, "G_AddSetInstantiate", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetInstantiate")
      .summary("Makes a pool of hidden copies of a template and shows them one per call at the spawner's pose.")
      .field("selectEventType", &I::selectEventType).header("HINT: Select create event!")
      .field("selectTransformType", &I::selectTransformType).header("HINT: Select transform type!")
      .field("target", &I::target).header("HINT: Input template object!")
      .field("listSize", &I::listSize).header("HINT: Input list size!").reads()
      .field("startPosition", &I::startPosition).header("HINT: Input start position!").reads()
      .field("positionOffset", &I::positionOffset).header("HINT: Input position offset!").reads()
      .field("startRotation", &I::startRotation).header("HINT: Input start rotation!").reads()
      .field("objectList", &I::objectList).runtime()
      .field("counter", &I::counter).runtime()
      .method("OnTriggerInstantiateList", &I::OnTriggerInstantiateList)
      .method("OnTriggerActivateOneByOne", &I::OnTriggerActivateOneByOne)
      .method("OnTriggerDeactivateList", &I::OnTriggerDeactivateList);

  using K = G_AddSetDontDestroy;
  // The published trigger and Awake lead to the same private method, so a target assigned after
  // creation can still be kept by calling the trigger.
  registerComponent<K>(reg, "G_AddSetDontDestroy", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetDontDestroy")
      .summary("Keeps its target's whole tree across scene loads, at creation and on trigger.")
      .field("target", &K::target).header("HINT: Input target object!")
      .method("OnTriggerSetDontDestroy", &K::OnTriggerSetDontDestroy);
}
