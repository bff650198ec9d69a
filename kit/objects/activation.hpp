/*
 * Declares four components whose public fields carry the settings and whose OnTrigger methods are
 * the entry points, with the actual work in private methods. Objects are held through Ref, and the
 * code using the lists tests each entry for null before touching it. Turn positions are stored
 * beside their lists, so they outlast single calls and resets.
 */
#pragma once
// Switching lists of objects on and off, pooled copies of a template, keeping an object across loads.
#include <cstdint>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"
#include "platform/io/reflect.hpp"

namespace Tesslar::GetSet {

using ObjectList = std::vector<tesslar::Ref<tesslar::GameObject>>;

class G_AddSetActive final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(ActivateType, Nothing = 0, ActivateAll = 1, ActivateOneByOne = 2, ActivateByIndex = 3)

  ActivateType selectActivateType = ActivateType::Nothing;
  // Read just for ActivateByIndex, at the time the delayed action runs.
  Variables::Reference_Integer targetIndex;
  float delayTime = 0.1f;
  ObjectList targetObjectList;
  tesslar::EventList targetEvents;
  int32_t activateIndex = 0;  // never reset: a reset of the targets keeps the turn

  void OnTriggerActivateTargets();
  void OnTriggerResetTargets();

 private:
  void TriggerActivateAllTargets();
};

class G_AddSetDeactive final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnTrigger = 1)

  TimerEvent selectTriggerEvent = TimerEvent::Nothing;
  // A variable reference here, where G_AddSetActive has a plain float, so its value has to be
  // fetched with Value() when scheduling.
  Variables::Reference_Float delayTime;
  ObjectList targetObjectList;
  tesslar::EventList targetEvents;

  void OnTriggerDeactivateTargets();
  void OnTriggerResetTargets();
  void OnTriggerCancelInvoke();

 private:
  void TriggerDeactivateAllTargets();
};

class G_AddSetInstantiate final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(CreateEventType, Nothing = 0, OnEnable = 1, OnAwake = 2, OnTrigger = 3)
  TESSLAR_MEMBER_ENUM(TransformType, Nothing = 0, WorldSpace = 1, ParantSpace = 2)

  // A template nested in copies of itself would copy without end; these bound one frame's work.
  static constexpr int kMaxSpawnDepth = 8;
  // Counted across the spawners of one engine, not per component: copy 100001 of a frame is
  // refused, whichever spawner asks for it.
  static constexpr int kMaxCopiesPerFrame = 100000;

  CreateEventType selectEventType = CreateEventType::Nothing;
  // Nothing ends a spawn pass before it makes any copy, even if an event type is chosen.
  TransformType selectTransformType = TransformType::Nothing;
  tesslar::Prefab target;
  Variables::Reference_Integer listSize;
  Variables::Reference_Vector3 startPosition;
  Variables::Reference_Vector3 positionOffset;
  Variables::Reference_Vector3 startRotation;
  ObjectList objectList;
  // Index of the copy whose turn is next. It must stay inside objectList, because
  // OnTriggerActivateOneByOne does nothing for an index outside it.
  int32_t counter = 0;

  void Awake() override;
  void OnEnable() override;
  void OnTriggerInstantiateList();
  void OnTriggerActivateOneByOne();
  void OnTriggerDeactivateList();
  // Hands out the live list, not a copy. Callers that remove entries also shift which copy the
  // counter points at.
  ObjectList& GetObjectList() { return objectList; }

 private:
  void spawnPass();
};

class G_AddSetDontDestroy final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::GameObject> target;

  void Awake() override { TriggerSetDontDestroy(); }
  void OnTriggerSetDontDestroy() { TriggerSetDontDestroy(); }

 private:
  void TriggerSetDontDestroy();
};

}  // namespace Tesslar::GetSet
