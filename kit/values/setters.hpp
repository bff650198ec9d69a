/*
 * Declares five components that share one shape: a choice of moments, a delay, a target and a new
 * value. Awake must run before the other callbacks in the four that keep selectedEnums, because
 * they consult that list and not the raw selection. The private TriggerSetValue does the write and
 * is reached only through scheduling.
 */
#pragma once
// Value setters: write a shared variable at the moments a designer ticks, after a delay.
#include "platform/core/enum_table.hpp"
#include <cstdint>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::GetSet {

class G_AddSetBoolean final : public tesslar::Component {
 public:
  // OnTrigger is 2 here but 3 in the integer, string and vector setters, where 2 is OnDisable. A
  // selection copied between the types would change its meaning.
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnEnable = 1, OnTrigger = 2)

  int32_t selectTriggerEvent = 0;
  float delayTime = 0.1f;
  // Not owned: the setter only writes through it, and null skips the write.
  Variables::Var_Boolean* targetVariable = nullptr;
  Variables::Reference_Boolean newValue;
  // Filled from selectTriggerEvent in Awake; change the selection, not this list.
  std::vector<int32_t> selectedEnums;

  void Awake() override;
  void OnEnable() override;
  void OnTriggerSetBoolean();

 private:
  void TriggerSetValue();
};

class G_AddSetInteger final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnEnable = 1, OnDisable = 2, OnTrigger = 3)

  int32_t selectTriggerEvent = 0;
  float delayTime = 0.1f;
  Variables::Var_Integer* targetVariable = nullptr;
  Variables::Reference_Integer newValue;
  std::vector<int32_t> selectedEnums;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerSetInteger();

 private:
  void TriggerSetValue();
};

class G_AddSetString final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnEnable = 1, OnDisable = 2, OnTrigger = 3)

  int32_t selectTriggerEvent = 0;
  // Unlike the pointer targets of the other setters, this can hold the text itself as a constant.
  Variables::Reference_String targetVariable;
  Variables::Reference_String newValue;
  float triggerTime = 0.1f;
  std::vector<int32_t> selectedEnums;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerSetString();

 private:
  void TriggerSetValue();
};

class G_AddSetVector3 final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnEnable = 1, OnDisable = 2, OnTrigger = 3)

  int32_t selectTriggerEvent = 0;
  Variables::Var_Vector3* targetVariable = nullptr;
  Variables::Reference_Vector3 newValue;
  float triggerTime = 0.1f;
  std::vector<int32_t> selectedEnums;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerSetValue();

 private:
  void TriggerSetValue();
};

// Acts on every trigger; its moment choice is kept for the inspector only.
class G_AddSetFloat final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TriggerEvent, Nothing = 0, OnTrigger = 1)

  TriggerEvent selectTriggerEvent = TriggerEvent::Nothing;
  Variables::Var_Float* targetVariable = nullptr;
  Variables::Reference_Float newValue;
  // Starts at 0, where the other setters start at 0.1.
  float triggerTime = 0;

  void OnTriggerSetValue();

 private:
  void TriggerSetValue();
};

}  // namespace Tesslar::GetSet
