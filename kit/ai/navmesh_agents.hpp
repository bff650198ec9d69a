/*
 * Declares three scene components around navigation agents. The controller pairs an agent and a
 * rigidbody with settings held in variable references, and its actions are separate void methods
 * that event lists can call, while the update and the private helpers work on the same references.
 * The path component ties an agent to a line renderer and works per frame. The spawner has two
 * public entries, enabling and a trigger call, next to one private step.
 */
#pragma once
// Navigation agents driven from event lists and shared values.
#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"
#include "platform/nav/nav.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render_components.hpp"

namespace Tesslar::AI::Navmesh {

class G_AddNavmeshAgentController final : public tesslar::Component {
 public:
  // Both choices start at Nothing, value 0, so a freshly added controller has neither a condition
  // nor a destination selected.
  TESSLAR_MEMBER_ENUM(conditionType, Nothing = 0, NoCondition = 1, UseCondition = 2)
  TESSLAR_MEMBER_ENUM(destinationType, Nothing = 0, SetDestination = 1)

  tesslar::Ref<tesslar::NavMeshAgent> agent;
  tesslar::Ref<tesslar::Rigidbody> rigidBody;
  conditionType selectCondition = conditionType::Nothing;
  Variables::Reference_Boolean responseCondition;
  destinationType selectDestinationType = destinationType::Nothing;
  Variables::Reference_Vector3 targetMovePosition;
  Variables::Reference_Float speed;
  Variables::Reference_Float angularSpeed;
  Variables::Reference_Float acceleration;
  Variables::Reference_Float stoppingDistance;
  Variables::Reference_Float radius;
  Variables::Reference_Float height;
  Variables::Reference_Integer priority;
  tesslar::EventList startMoveEvents;
  tesslar::EventList stopMoveEvents;
  float distance = 0;               // run-time
  tesslar::Vector3 targetPosition;  // run-time

  void OnEnable() override;
  void Update() override;

  void OnTriggerStartMoveAgent();
  void OnTriggerStopMoveAgent();
  void OnTriggerSetDestination();
  // Takes the position as an argument, unlike the parameterless methods around it, which have only
  // the component's fields to work from.
  void OnTriggerSetTargetMovePosition(tesslar::Vector3 position);
  // Hands back the stored field without measuring anything, so it reads 0 until something writes
  // distance.
  float GetDistance() const { return distance; }
  void OnTriggerSetEnableAgent();
  void OnTriggerSetDisableAgent();
  void OnTriggerSetAgentSpeed();
  void OnTriggerSetAgentAngularSpeed();
  void OnTriggerSetAgentAcceleration();
  void OnTriggerSetAgentStopingDistance();
  void OnTriggerSetAgentAvoidanceRadious();
  void OnTriggerSetAgentAvoidanceHeight();
  void OnTriggerSetAgentAvoidancePriority();

 private:
  // The agent whose parameters may be set now, or nullptr.
  tesslar::NavMeshAgent* settable() const;
  void halt(tesslar::NavMeshAgent& a);
};

class G_AddNavmeshAgentPath final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::NavMeshAgent> targetAgent;
  tesslar::Ref<tesslar::LineRenderer> lineRenderer;
  void Update() override;
};

class G_AddAgentRandomSpawn final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(EventType, Nothing = 0, OnEnable = 1, OnTrigger = 2)
  EventType selectEvent = EventType::Nothing;
  Variables::Reference_Float radius;

  void OnEnable() override;
  void OnTriggerSpawnAtRandomPos();

 private:
  void spawn();
};

}  // namespace Tesslar::AI::Navmesh
