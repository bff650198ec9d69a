/*
 * Pushes rigid bodies along an axis of a target object, in four variants: one 3D body, one 2D
 * body, a whole list at once, and a list taken one body per call. The bodies are looked up first,
 * in OnEnable for the single variants and in Start for the lists, and a trigger call then works on
 * those stored references. Each push is the axis times forceSmooth times the frame's time step.
 * The single variants also hold a speed limit and schedule their event list after a push; the list
 * variants share pushBody and fire no events.
 */
#include "kit/physics/forces.hpp"

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/text.hpp"

namespace Tesslar::Physicses {

using namespace tesslar;

namespace {
constexpr const char* kEvents = "TriggerEvents";

// Directions share their ordinals across the four classes (the 2D one stops at Right).
Vector3 axisOf(const Transform& t, int32_t direction) {
  // The numbers are the enum ordinals, so reordering a ForceDirectionType would silently turn the
  // pushes. Callers refuse ordinals outside their range first, which keeps the default from being
  // reached through them.
  switch (direction) {
    case 1: return t.up();
    case 2: return -t.up();
    case 3: return -t.right();
    case 4: return t.right();
    case 5: return t.forward();
    case 6: return -t.forward();
    default: return {};
  }
}

// Takes the ordinal because each class nests its own ApplyForceMode. Ordinal 1 is plain Force and
// goes through the default; callers turn away ordinals below 1 or above 4, or a mode of Nothing,
// before they get here.
ForceMode engineMode(int32_t mode) {
  switch (mode) {
    case 2: return ForceMode::Impulse;
    case 3: return ForceMode::VelocityChange;
    case 4: return ForceMode::Acceleration;
    default: return ForceMode::Force;
  }
}

// Builds the body list for the two list classes. It works for any component type B that
// getComponent can find.
template <class B>
void collectBodies(Component& self, const std::vector<Ref<GameObject>>& targets, std::vector<Ref<B>>& out) {
  for (const Ref<GameObject>& entry : targets) {
    // Unset entries are passed over without a log line; only an object that exists but has no body
    // is reported.
    if (!entry) continue;
    // Found bodies are appended in target order and nothing is cleared first, so a second run on
    // the same list would add every body again.
    if (B* body = entry->getComponent<B>())
      out.emplace_back(body);
    else
      self.engine().log().error(&self, "Rigidbody missing on: " + entry->name());
  }
}

// Body i takes the axis of list entry i, which is not its own object once an earlier entry had no
// body. An entry that is unset or gone is skipped rather than read.
bool pushBody(Component& self, const std::vector<Ref<GameObject>>& targets, const std::vector<Ref<Rigidbody>>& bodies,
              size_t i, int32_t direction, int32_t mode, float amount) {
  if (i >= bodies.size() || i >= targets.size() || !bodies[i] || !targets[i]) return false;
  // With an amount of 50 and a step of 0.02 s, a unit axis gives a push of length 1. The axis is
  // read at the moment of the call, so turning the target object turns the next push.
  Vector3 push = axisOf(targets[i]->transform(), direction) * amount * self.engine().time().dt();
  bodies[i]->addForce(push, engineMode(mode));
  // True means that a force was handed to the body. Both callers in this file ignore the result.
  return true;
}
}  // namespace

// ---- G_AddForceTarget -------------------------------------------------------------------------

void G_AddForceTarget::OnEnable() {
  if (!target) return;
  // The body is stored only when one is found. If the lookup fails, rigidBody keeps what it held
  // before, and while that is empty OnTriggerAddingForce does nothing.
  if (Rigidbody* body = target->getComponent<Rigidbody>())
    rigidBody = body;
  else
    engine().log().error(this, "Rigidbody missing on: " + target->name());
}

// One call gives one push. Every early return also skips OnTriggerEvents, so the event list is not
// scheduled for a call that was refused.
void G_AddForceTarget::OnTriggerAddingForce() {
  if (!isEnableAddingForce || !rigidBody || !target) return;
  // The limit is tested before the push and does not clamp its result: with a limit of 10, a body
  // at exactly 10 is still pushed and may end up faster, while one at 10.1 is left alone. Only
  // speed counts, so a push against the motion is refused as well.
  if (rigidBody->velocity.magnitude() > maxVelocity.Value()) return;
  const int32_t mode = static_cast<int32_t>(selectForceMode);
  const int32_t direction = static_cast<int32_t>(selectForceDirection);
  // Ordinals outside these ranges would otherwise fall into the defaults of engineMode and axisOf,
  // giving a plain Force or an empty push followed by events.
  if (mode < 1 || mode > 4 || direction < 1 || direction > 6) return;
  const Vector3 push = axisOf(target->transform(), direction) * forceSmooth.Value() * engine().time().dt();
  switch (selectForceType) {
    case ForceType::AddForce: rigidBody->addForce(push, engineMode(mode)); break;
    // The world-space axis is handed over as local components, so the body turns it once more.
    case ForceType::AddRelativeForce: rigidBody->addRelativeForce(push, engineMode(mode)); break;
    // This branch pushes with plain Force whichever mode is selected, though the mode must still
    // have passed the range check above. targetPosition is the point of application; the direction
    // still comes from the target's axes.
    case ForceType::AddForceAtPosition:
      rigidBody->addForceAtPosition(push, targetPosition.Value(), ForceMode::Force);
      break;
    // No push is made, but control still reaches OnTriggerEvents, unlike the early returns.
    case ForceType::Nothing: break;
  }
  OnTriggerEvents();
}

void G_AddForceTarget::OnTriggerSetVelocityToZero() {
  // Does not ask isEnableAddingForce, so a body can be stopped while pushing is switched off.
  if (rigidBody) rigidBody->setVelocity({});
}

// Schedules the list through delayTime, and TriggerEvents is the step that invokes it when the
// delay is over.
void G_AddForceTarget::OnTriggerEvents() { scheduleAction(*this, kEvents, delayTime, &G_AddForceTarget::TriggerEvents); }
void G_AddForceTarget::TriggerEvents() { targetEvents.invoke(); }

// ---- G_AddForceTarget_2D ----------------------------------------------------------------------

void G_AddForceTarget_2D::OnEnable() {
  if (!target) return;
  if (Rigidbody2D* body = target->getComponent<Rigidbody2D>())
    rigidBody = body;
  else
    engine().log().error(this, "Rigidbody missing on: " + target->name());
}

// Same flow as the 3D version, with the narrower set of modes and directions that 2D offers.
void G_AddForceTarget_2D::OnTriggerAddingForce() {
  if (!isEnableAddingForce || !rigidBody || !target) return;
  if (rigidBody->velocity.magnitude() > maxVelocity.Value()) return;
  const int32_t direction = static_cast<int32_t>(selectForceDirection);
  // The 2D engine mode is either Force or Impulse, so any other selection is refused here and not
  // mapped to one of them.
  if (selectForceMode != ApplyForceMode::Force && selectForceMode != ApplyForceMode::Impulse) return;
  if (direction < 1 || direction > 4) return;
  // The axis is computed in 3D and then cut down to x and y. A target tilted out of the plane gets
  // a weaker push: an up axis of (0, 0.6, 0.8) keeps only (0, 0.6).
  const Vector2 push = (axisOf(target->transform(), direction) * forceSmooth.Value() * engine().time().dt()).xy();
  const ForceMode2D mode = selectForceMode == ApplyForceMode::Impulse ? ForceMode2D::Impulse : ForceMode2D::Force;
  switch (selectForceType) {
    case ForceType::AddForce: rigidBody->addForce(push, mode); break;
    case ForceType::AddRelativeForce: rigidBody->addRelativeForce(push, mode); break;
    case ForceType::AddForceAtPosition:
      rigidBody->addForceAtPosition(push, targetPosition.Value().xy(), ForceMode2D::Force);
      break;
    case ForceType::Nothing: break;
  }
  OnTriggerEvents();
}

void G_AddForceTarget_2D::OnTriggerSetVelocityToZero() {
  // Clears the linear velocity only through this call; the enable flag and the speed limit play no
  // part.
  if (rigidBody) rigidBody->setVelocity({});
}

// Picks the direction for later pushes and does not push by itself. The drawn number is logged
// before it is mapped.
void G_AddForceTarget_2D::OnTriggerChangeForceDirection() {
  const int32_t n = engine().random().range(1, 4);
  engine().log().info(this, gameObject().name() + ": " + formatInt(n));
  // 1 gives Up, 2 gives Left and every other number gives Down. Right is not among the outcomes,
  // so it is used only when selected elsewhere.
  selectForceDirection = n == 1 ? ForceDirectionType::Up : (n == 2 ? ForceDirectionType::Left : ForceDirectionType::Down);
}

void G_AddForceTarget_2D::OnTriggerEvents() {
  scheduleAction(*this, kEvents, delayTime, &G_AddForceTarget_2D::TriggerEvents);
}
void G_AddForceTarget_2D::TriggerEvents() { targetEvents.invoke(); }

// ---- lists ------------------------------------------------------------------------------------

void G_AddForceTargets::Start() { collectBodies(*this, targetList, rigidBodyList); }

// Pushes all stored bodies within one call. There is no speed limit and no event list here, so
// repeated calls keep adding force.
void G_AddForceTargets::OnTriggerAddingForce() {
  if (!isEnableAddingForce) return;
  Log& log = engine().log();
  log.info("AddingForce!");
  // Apart from the log lines, this switch filters the mode: Nothing leaves before any body is
  // touched. Force passes without a line of its own.
  switch (selectForceMode) {
    case ApplyForceMode::Impulse: log.info("Impulse!"); break;
    case ApplyForceMode::VelocityChange: log.info("VelocityChange!"); break;
    case ApplyForceMode::Acceleration: log.info("Acceleration!"); break;
    case ApplyForceMode::Force: break;
    case ApplyForceMode::Nothing: return;
  }
  const int32_t direction = static_cast<int32_t>(selectForceDirection);
  // Checked after the logging, so a log line naming the mode does not prove that a body was
  // pushed.
  if (direction < 1 || direction > 6) return;
  // Read once before the loop, so every body in this call gets the same amount even if the
  // variable changes later.
  const float amount = forceSmooth.Value();
  for (size_t i = 0; i < rigidBodyList.size(); ++i)
    pushBody(*this, targetList, rigidBodyList, i, direction, static_cast<int32_t>(selectForceMode), amount);
}

void G_AddForceCycle::Start() { collectBodies(*this, targetList, rigidBodyList); }

// Pushes the body at counter and moves on by one, so a list of three bodies needs three calls for
// a full round.
void G_AddForceCycle::OnTriggerAddingForce() {
  if (!isEnableAddingForce) return;
  engine().log().info(this, "AddingForce!");
  const int32_t mode = static_cast<int32_t>(selectForceMode);
  const int32_t direction = static_cast<int32_t>(selectForceDirection);
  // Stands before the counter is used, so a call refused for its mode or direction does not cost a
  // body its turn.
  if (mode < 1 || mode > 4 || direction < 1 || direction > 6) return;
  const int32_t count = static_cast<int32_t>(rigidBodyList.size());
  if (counter >= 0 && counter < count) {
    // The result is ignored: when pushBody skips a missing body or target, the turn is used up all
    // the same and the round cannot get stuck on that entry.
    pushBody(*this, targetList, rigidBodyList, static_cast<size_t>(counter), direction, mode, forceSmooth.Value());
    ++counter;
  }
  // Wraps in the same call that served the last body: with three bodies the counter goes 0, 1, 2,
  // and the step to 3 is set back to 0 at once. An empty list has a count of 0 and leaves the
  // counter at 0.
  if (counter == count) counter = 0;
}

}  // namespace Tesslar::Physicses

// Binds names to members for the four classes. The fields marked as read are those fetched through
// Value() at the time of a push, and the runtime ones are state the components fill or change
// themselves.
TESSLAR_TYPES(kit_physics_forces) {
  using namespace Tesslar;
  using namespace Tesslar::Physicses;
  using F = G_AddForceTarget;
  registerEnum<F::ForceDirectionType>(reg, "G_AddForceTarget.ForceDirectionType");
  registerEnum<F::ApplyForceMode>(reg, "G_AddForceTarget.ApplyForceMode");
  registerEnum<F::ForceType>(reg, "G_AddForceTarget.ForceType");
  registerComponent<F>(reg, "G_AddForceTarget", "Tesslar::Physicses", "_Tesslar/Physics/G_AddForceTarget")
      .summary("Pushes one 3D body along an axis of its target, below a velocity limit, then fires its list.")
      .field("target", &F::target).header("HINT: Input target object!")
      .field("selectForceType", &F::selectForceType).header("HINT: Select force type!")
      .field("selectForceMode", &F::selectForceMode).header("HINT: Select force mode!")
      .field("selectForceDirection", &F::selectForceDirection).header("HINT: Select force direction!")
      .field("forceSmooth", &F::forceSmooth).header("HINT: Input force smooth value!").reads()
      .field("maxVelocity", &F::maxVelocity).header("HINT: Input maximum velocity limit!").reads()
      .field("targetPosition", &F::targetPosition).header("HINT: Input force at position target!").reads()
      .field("delayTime", &F::delayTime).header(kDelayHint)
      .field("targetEvents", &F::targetEvents).header("HINT: Select trigger event!")
      .field("rigidBody", &F::rigidBody).runtime()
      .field("isEnableAddingForce", &F::isEnableAddingForce).runtime()
      .method("OnTriggerAddingForce", &F::OnTriggerAddingForce)
      .method("OnTriggerEnableAddingForce", &F::OnTriggerEnableAddingForce)
      .method("OnTriggerDisableAddingForce", &F::OnTriggerDisableAddingForce)
      .method("OnTriggerSetVelocityToZero", &F::OnTriggerSetVelocityToZero);

  using G = G_AddForceTarget_2D;
  registerEnum<G::ForceDirectionType>(reg, "G_AddForceTarget_2D.ForceDirectionType");
  registerEnum<G::ApplyForceMode>(reg, "G_AddForceTarget_2D.ApplyForceMode");
  registerEnum<G::ForceType>(reg, "G_AddForceTarget_2D.ForceType");
  registerComponent<G>(reg, "G_AddForceTarget_2D", "Tesslar::Physicses", "_Tesslar/Physics/G_AddForceTarget_2D")
      .summary("Pushes one 2D body along an axis of its target, below a velocity limit, then fires its list.")
      .field("target", &G::target).header("HINT: Input target object!")
      .field("selectForceType", &G::selectForceType).header("HINT: Select force type!")
      .field("selectForceMode", &G::selectForceMode).header("HINT: Select force mode!")
      .field("selectForceDirection", &G::selectForceDirection).header("HINT: Select force direction!")
      .field("forceSmooth", &G::forceSmooth).header("HINT: Input force smooth value!").reads()
      .field("maxVelocity", &G::maxVelocity).header("HINT: Input maximum velocity limit!").reads()
      .field("targetPosition", &G::targetPosition).header("HINT: Input force at position target!").reads()
      .field("delayTime", &G::delayTime).header(kDelayHint)
      .field("targetEvents", &G::targetEvents).header("HINT: Select trigger event!")
      .field("rigidBody", &G::rigidBody).runtime()
      .field("isEnableAddingForce", &G::isEnableAddingForce).runtime()
      .method("OnTriggerAddingForce", &G::OnTriggerAddingForce)
      .method("OnTriggerEnableAddingForce", &G::OnTriggerEnableAddingForce)
      .method("OnTriggerDisableAddingForce", &G::OnTriggerDisableAddingForce)
      .method("OnTriggerSetVelocityToZero", &G::OnTriggerSetVelocityToZero)
      .method("OnTriggerChangeForceDirection", &G::OnTriggerChangeForceDirection);

  using L = G_AddForceTargets;
  // The enum names repeat from class to class, so each is registered under its class name. Their
  // ordinals must stay in step, since axisOf and engineMode serve all of them.
  registerEnum<L::ForceDirectionType>(reg, "G_AddForceTargets.ForceDirectionType");
  registerEnum<L::ApplyForceMode>(reg, "G_AddForceTargets.ApplyForceMode");
  registerComponent<L>(reg, "G_AddForceTargets", "Tesslar::Physicses", "_Tesslar/Physics/G_AddForceTargets")
      .summary("Pushes every body of a list at once, each along an axis of its list entry.")
      .field("targetList", &L::targetList).header("HINT: Input target object list!")
      .field("selectForceDirection", &L::selectForceDirection).header("HINT: Select force direction!")
      .field("selectForceMode", &L::selectForceMode).header("HINT: Select force mode!")
      .field("forceSmooth", &L::forceSmooth).header("HINT: Input force smooth value!").reads()
      .field("rigidBodyList", &L::rigidBodyList).runtime()
      .field("isEnableAddingForce", &L::isEnableAddingForce).runtime()
      .method("OnTriggerAddingForce", &L::OnTriggerAddingForce)
      .method("OnTriggerEnableAddingForce", &L::OnTriggerEnableAddingForce)
      .method("OnTriggerDisableAddingForce", &L::OnTriggerDisableAddingForce);

  using Y = G_AddForceCycle;
  registerEnum<Y::ForceDirectionType>(reg, "G_AddForceCycle.ForceDirectionType");
  registerEnum<Y::ApplyForceMode>(reg, "G_AddForceCycle.ApplyForceMode");
  // counter is registered as runtime state next to the body list, because it is an index into that
  // list and means nothing without it.
  registerComponent<Y>(reg, "G_AddForceCycle", "Tesslar::Physicses", "_Tesslar/Physics/G_AddForceCycle")
      .summary("Pushes one body of a list per call, taking the bodies in turn.")
      .field("targetList", &Y::targetList).header("HINT: Input target object list!")
      .field("selectForceDirection", &Y::selectForceDirection).header("HINT: Select force direction!")
      .field("selectForceMode", &Y::selectForceMode).header("HINT: Select force mode!")
      .field("forceSmooth", &Y::forceSmooth).header("HINT: Input force smooth value!").reads()
      .field("rigidBodyList", &Y::rigidBodyList).runtime()
      .field("counter", &Y::counter).runtime()
      .field("isEnableAddingForce", &Y::isEnableAddingForce).runtime()
      .method("OnTriggerAddingForce", &Y::OnTriggerAddingForce)
      .method("OnTriggerEnableAddingForce", &Y::OnTriggerEnableAddingForce)
      .method("OnTriggerDisableAddingForce", &Y::OnTriggerDisableAddingForce);
}
