#pragma once
// Conditions: compare two values on request and, when the comparison holds, fire after a delay.
#include "platform/core/enum_table.hpp"
#include <cstdint>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::Conditions {

class G_AddConditionFloat final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(ConditionType, Less_Than_Target_2 = 0, Greater_Than_Target_2 = 1, Equals_Target_2 = 2, Less_Or_Equals_Target_2 = 3, Greater_Or_Equals_Target_2 = 4)

  Variables::Reference_Float target_1;
  ConditionType selectCondition = ConditionType::Less_Than_Target_2;
  Variables::Reference_Float target_2;
  Variables::Reference_Float delayTime;
  tesslar::EventList targetEvents;
  std::vector<int32_t> selectedEnum;

  // The stored choice read as bits, logged once at creation.
  void Awake() override;
  void OnTriggerCheckFloat();

 private:
  void TriggerEvents();
};

// One component registered under a second name.
using G_AddConditionIF = G_AddConditionFloat;

class G_AddConditionInteger final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(ConditionType, LessThan_Target_2 = 0, GreaterThan_Target_2 = 1, Equals_Target_2 = 2, LessOrEquals_Target_2 = 3, GreaterOrEquals_Target_2 = 4)

  Variables::Reference_Integer target_1;
  ConditionType selectCondition = ConditionType::LessThan_Target_2;
  Variables::Reference_Integer target_2;
  Variables::Reference_Float delayTime;
  tesslar::EventList targetEvents;

  void OnTriggerCheckInteger();

 private:
  void TriggerEvents();
};

class G_AddConditionBoolean final : public tesslar::Component {
 public:
  Variables::Reference_Boolean target_1;
  Variables::Reference_Boolean target_2;
  Variables::Reference_Float delayTime;
  tesslar::EventList targetEvents;

  void OnTriggerCheckBoolean();

 private:
  void TriggerEvents();
};

}  // namespace Tesslar::Conditions

// Placeholder kept so that scenes naming it load; it does nothing.
class G_AddConditionString final : public tesslar::Component {};
