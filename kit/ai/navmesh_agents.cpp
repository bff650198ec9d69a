/*
 * Moves navmesh agents: one component walks an agent to a position and stops it on arrival,
 * another draws its path as a line, and a third puts its object on a random mesh point. The walker
 * sends the destination again each frame until the agent is stopped, so a target that moves is
 * followed. The agent's stopped flag links the parts: the stop operation sets it, Update rests
 * while it is set, and the start operation clears it. Agent parameters are copied over on request,
 * when the chosen condition allows.
 */
#include "kit/ai/navmesh_agents.hpp"

#include "kit/core/kit_types.hpp"

namespace Tesslar::AI::Navmesh {

using tesslar::NavMeshAgent;
using tesslar::Vector3;

// Raises no events, unlike OnTriggerStopMoveAgent. The velocity is cleared too, so that a
// rigidbody, if there is one, doesn't carry the object past the goal.
void G_AddNavmeshAgentController::halt(NavMeshAgent& a) {
  a.setStopped(true);
  if (tesslar::Rigidbody* rb = rigidBody.get()) rb->setVelocity(Vector3::zero());
}

// Has an effect just when the agent already has a path; then the stop events are raised on
// enabling as well.
void G_AddNavmeshAgentController::OnEnable() { OnTriggerStopMoveAgent(); }

// Does nothing for another destination type or for a disabled agent, so OnTriggerSetDisableAgent
// also pauses this.
void G_AddNavmeshAgentController::Update() {
  NavMeshAgent* a = agent.get();
  if (!a || !a->isActiveAndEnabled() || selectDestinationType != destinationType::SetDestination) return;
  // Distances are measured from this component's object, which need not be the agent's.
  Vector3 here = transform().position();
  if (selectCondition == conditionType::NoCondition) {
    // Once stopped, the agent stays so even if the goal moves away, until OnTriggerStartMoveAgent
    // is called.
    if (a->isStopped) return;
    Vector3 goal = targetMovePosition.Value();
    float d = Vector3::distance(here, goal);
    // With a stopping distance of 2, the agent walks on at 2.1 and halts at exactly 2.
    if (d > a->stoppingDistance)
      a->SetDestination(goal);
    else
      halt(*a);  // arrival here stops quietly: the stop events are the stop operation's
  } else if (selectCondition == conditionType::UseCondition) {
    // A condition that turns false does not stop the agent: it just ends the updates, and the
    // agent keeps the destination it was last given.
    if (!responseCondition.Value() || a->isStopped) return;
    // This branch keeps the goal and distance in fields, which can be read from outside; the
    // branch without a condition uses locals and leaves the fields as they were.
    targetPosition = targetMovePosition.Value();
    distance = Vector3::distance(here, targetPosition);
    // Arrival goes through the stop operation and so raises its events. That sets the stopped
    // flag, and the check above then keeps the next frames from raising them again.
    if (distance > a->stoppingDistance)
      a->SetDestination(targetPosition);
    else
      OnTriggerStopMoveAgent();
  }
}

// Lets the agent move before the events run, so listeners find it started. No destination is sent
// here: Update does that, or OnTriggerSetDestination.
void G_AddNavmeshAgentController::OnTriggerStartMoveAgent() {
  NavMeshAgent* a = agent.get();
  if (!a) return;
  a->setStopped(false);
  startMoveEvents.invoke();
}

// Without a path nothing happens, not even the events. The stopped flag isn't checked, so a second
// call while the path remains raises the events again.
void G_AddNavmeshAgentController::OnTriggerStopMoveAgent() {
  NavMeshAgent* a = agent.get();
  if (!a || !a->hasPath) return;
  a->setStopped(true);
  stopMoveEvents.invoke();
  if (tesslar::Rigidbody* rb = rigidBody.get()) rb->setVelocity(Vector3::zero());
}

// Sends the position once, whatever the condition, and without a check for arrival. For a
// destination type that Update skips, this is how the agent gets its goal.
void G_AddNavmeshAgentController::OnTriggerSetDestination() {
  if (NavMeshAgent* a = agent.get()) a->SetDestination(targetMovePosition.Value());
}

// Just stores the position; Update or OnTriggerSetDestination passes it on to the agent.
void G_AddNavmeshAgentController::OnTriggerSetTargetMovePosition(Vector3 position) {
  targetMovePosition.setValue(position);
}

void G_AddNavmeshAgentController::OnTriggerSetEnableAgent() {
  if (NavMeshAgent* a = agent.get()) a->setEnabled(true);
}

void G_AddNavmeshAgentController::OnTriggerSetDisableAgent() {
  if (NavMeshAgent* a = agent.get()) a->setEnabled(false);
}

// Gives the agent when its parameters may be changed, else null, so each setter below needs a
// single test. Without a condition the response value is not looked at.
NavMeshAgent* G_AddNavmeshAgentController::settable() const {
  NavMeshAgent* a = agent.get();
  if (!a) return nullptr;
  if (selectCondition == conditionType::NoCondition) return a;
  if (selectCondition == conditionType::UseCondition && responseCondition.Value()) return a;
  return nullptr;
}

// Like the setters after it, this copies the value once; a later change of the value reaches the
// agent at the next call.
void G_AddNavmeshAgentController::OnTriggerSetAgentSpeed() {
  if (NavMeshAgent* a = settable()) a->speed = speed.Value();
}
void G_AddNavmeshAgentController::OnTriggerSetAgentAngularSpeed() {
  if (NavMeshAgent* a = settable()) a->angularSpeed = angularSpeed.Value();
}
void G_AddNavmeshAgentController::OnTriggerSetAgentAcceleration() {
  if (NavMeshAgent* a = settable()) a->acceleration = acceleration.Value();
}
// This also moves the point of arrival, since Update compares its distance with the agent's own
// stopping distance.
void G_AddNavmeshAgentController::OnTriggerSetAgentStopingDistance() {
  if (NavMeshAgent* a = settable()) a->stoppingDistance = stoppingDistance.Value();
}
void G_AddNavmeshAgentController::OnTriggerSetAgentAvoidanceRadious() {
  if (NavMeshAgent* a = settable()) a->radius = radius.Value();
}
void G_AddNavmeshAgentController::OnTriggerSetAgentAvoidanceHeight() {
  if (NavMeshAgent* a = settable()) a->height = height.Value();
}
void G_AddNavmeshAgentController::OnTriggerSetAgentAvoidancePriority() {
  if (NavMeshAgent* a = settable()) a->avoidancePriority = priority.Value();
}

// Without a path the line is hidden but keeps its old points; they are replaced before it is shown
// again.
void G_AddNavmeshAgentPath::Update() {
  NavMeshAgent* a = targetAgent.get();
  tesslar::LineRenderer* line = lineRenderer.get();
  if (!a || !line) return;
  if (!a->hasPath) {
    line->setEnabled(false);
    return;
  }
  // The count comes first, so that each index set below exists and no points are left over from a
  // longer path.
  line->setPositionCount(static_cast<int>(a->corners.size()));
  for (size_t i = 0; i < a->corners.size(); ++i) line->setPosition(static_cast<int>(i), a->corners[i]);
  line->setEnabled(true);
}

// The chosen event type lets one of the two entry points through; the other does nothing.
void G_AddAgentRandomSpawn::OnEnable() {
  if (selectEvent == EventType::OnEnable) spawn();
}

void G_AddAgentRandomSpawn::OnTriggerSpawnAtRandomPos() {
  if (selectEvent == EventType::OnTrigger) spawn();
}

// Picks a point within the radius, then looks for the mesh within the same radius of that point.
// With a radius of 10 the object can therefore land up to 20 from where it stood. If no mesh is
// found, it doesn't move.
void G_AddAgentRandomSpawn::spawn() {
  float r = radius.Value();
  // A uniform point in the unit ball, by rejection from the cube around it (from the seeded source).
  tesslar::Random& rnd = engine().random();
  Vector3 u;
  // About half of the cube lies inside the ball, so a few tries are normally enough; the limit
  // guarantees an end. The number of draws varies, and with it how far the shared random source
  // advances.
  for (int i = 0; i < 64; ++i) {
    u = {rnd.range(-1.0f, 1.0f), rnd.range(-1.0f, 1.0f), rnd.range(-1.0f, 1.0f)};
    // For example (0.9, 0.9, 0) has a squared length of 1.62 and is drawn again.
    if (u.sqrMagnitude() <= 1) break;
    // Clears the rejected point, so that if every try fails the search starts from the object's
    // own position.
    u = Vector3::zero();
  }
  Vector3 p = transform().position() + u * r;
  tesslar::NavMeshHit hit;
  if (tesslar::NavMesh::SamplePosition(engine(), p, hit, r, 1)) transform().setPosition(hit.position);
}

}  // namespace Tesslar::AI::Navmesh

// The nested enums are registered under their owner's name, which keeps names such as EventType
// apart from those of other components.
TESSLAR_TYPES(kit_ai_navmesh_agents) {
  using namespace Tesslar;
  using namespace Tesslar::AI::Navmesh;
  using C = G_AddNavmeshAgentController;
  registerEnum<C::conditionType>(reg, "G_AddNavmeshAgentController.conditionType");
  registerEnum<C::destinationType>(reg, "G_AddNavmeshAgentController.destinationType");
  registerComponent<C>(reg, "G_AddNavmeshAgentController", "Tesslar::AI::Navmesh", "_Tesslar/AI/G_AddNavmeshAgentController")
      .summary("Walks an agent to a shared position, stops it on arrival and sets its parameters on request.")
      .field("agent", &C::agent).header("HINT: Input target Navmesh ojbect!")
      .field("rigidBody", &C::rigidBody).header("HINT: Input target rigidbody!")
      .field("selectCondition", &C::selectCondition).header("HINT: Select control condition type!")
      .field("responseCondition", &C::responseCondition).header("HINT: Input control condition [execute when condition = True]").reads()
      .field("selectDestinationType", &C::selectDestinationType).header("HINT: Select move destination type!")
      .field("targetMovePosition", &C::targetMovePosition).header("HINT: Input target move position!")
      .field("speed", &C::speed).header("HINT: Input agent speed!").reads()
      .field("angularSpeed", &C::angularSpeed).header("HINT: Input agent angular speed!").reads()
      .field("acceleration", &C::acceleration).header("HINT: Input agent acceleration!").reads()
      .field("stoppingDistance", &C::stoppingDistance).header("HINT: Input agent stoping distance!").reads()
      .field("radius", &C::radius).header("HINT: Input agent avoidance radious!").reads()
      .field("height", &C::height).header("HINT: Input agent avoidance height!").reads()
      .field("priority", &C::priority).header("HINT: Input agent avoidance priority!").reads()
      .field("startMoveEvents", &C::startMoveEvents).header("HINT: Input start move events!")
      .field("stopMoveEvents", &C::stopMoveEvents).header("HINT: Input stop move events!")
      .field("distance", &C::distance).runtime()
      .field("targetPosition", &C::targetPosition).runtime()
      .method("OnTriggerStartMoveAgent", &C::OnTriggerStartMoveAgent)
      .method("OnTriggerStopMoveAgent", &C::OnTriggerStopMoveAgent)
      .method("OnTriggerSetDestination", &C::OnTriggerSetDestination)
      .method("OnTriggerSetTargetMovePosition", &C::OnTriggerSetTargetMovePosition)
      .method("OnTriggerSetEnableAgent", &C::OnTriggerSetEnableAgent)
      .method("OnTriggerSetDisableAgent", &C::OnTriggerSetDisableAgent)
      .method("OnTriggerSetAgentSpeed", &C::OnTriggerSetAgentSpeed)
      .method("OnTriggerSetAgentAngularSpeed", &C::OnTriggerSetAgentAngularSpeed)
      .method("OnTriggerSetAgentAcceleration", &C::OnTriggerSetAgentAcceleration)
      .method("OnTriggerSetAgentStopingDistance", &C::OnTriggerSetAgentStopingDistance)
      .method("OnTriggerSetAgentAvoidanceRadious", &C::OnTriggerSetAgentAvoidanceRadious)
      .method("OnTriggerSetAgentAvoidanceHeight", &C::OnTriggerSetAgentAvoidanceHeight)
      .method("OnTriggerSetAgentAvoidancePriority", &C::OnTriggerSetAgentAvoidancePriority);

  using P = G_AddNavmeshAgentPath;
  registerComponent<P>(reg, "G_AddNavmeshAgentPath", "Tesslar::AI::Navmesh", "_Tesslar/AI/G_AddNavmeshAgentPath")
      .summary("Draws an agent's current path with a line renderer; hides the line while it has none.")
      .field("targetAgent", &P::targetAgent).header("HINT: Input navmesh agent")
      .field("lineRenderer", &P::lineRenderer).header("HINT: Input line renderer");

  using S = G_AddAgentRandomSpawn;
  registerEnum<S::EventType>(reg, "G_AddAgentRandomSpawn.EventType");
  registerComponent<S>(reg, "G_AddAgentRandomSpawn", "Tesslar::AI::Navmesh", "_Tesslar/AI/G_AddAgentRandomSpawn")
      .summary("Moves its object to a random mesh point within a radius of where it stands.")
      .field("selectEvent", &S::selectEvent).header("HINT: Select trigger event type!")
      .field("radius", &S::radius).header("HINT: Input random spawn radius!").reads()
      .method("OnTriggerSpawnAtRandomPos", &S::OnTriggerSpawnAtRandomPos);
}
