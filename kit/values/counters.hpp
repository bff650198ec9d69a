/*
 * Declares component classes whose public members hold both the settings and the state kept
 * between calls. Registration takes pointers to those members, so renaming one means changing its
 * table entry too. Selectors start at Nothing, which the counters, the switch and the
 * interpolation treat as an order to do nothing. Private methods are the delayed half of a
 * trigger: the public method changes the value, and the private one fires the list later.
 */
#pragma once
// Counters, the two-state switch, the random integer, the timed float interpolation and the
// percentage helper.
#include "platform/core/enum_table.hpp"
#include <cstdint>

#include "kit/core/variables.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::GetSet {

// One shape for both counters; each instantiation nests its own enumerations.
template <class Num, class Var, class Ref>
class CounterBase : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(CounterType, Nothing = 0, Increment = 1, Decrement = 2)
  TESSLAR_MEMBER_ENUM(VariableType, Nothing = 0, UseLocal = 1, UseReference = 2)

  CounterType selectCounterType = CounterType::Nothing;
  VariableType selectUseVariable = VariableType::Nothing;
  // Tested for null before each step; a null pointer leaves counter unchanged and the list
  // unfired.
  Var* targetVariable = nullptr;
  // The step size, not a goal: 5 with Decrement turns 12 into 7.
  Ref targetValue;
  tesslar::EventList targetEvents;
  // Running total of UseLocal, kept between triggers; UseReference neither reads nor changes it.
  Num counter = 0;

  void OnTriggerSetCounter();
};

class G_AddSetCounterInteger final
    : public CounterBase<int32_t, Variables::Var_Integer, Variables::Reference_Integer> {};
class G_AddSetCounterFloat final : public CounterBase<float, Variables::Var_Float, Variables::Reference_Float> {};

class G_AddSetSwitchBoolean final : public tesslar::Component {
 public:
  // VariableType below numbers its modes the other way round from CounterBase: 1 is UseReference
  // here and UseLocal there.
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnTrigger = 1)
  TESSLAR_MEMBER_ENUM(VariableType, Nothing = 0, UseReference = 1, UseLocal = 2)

  TimerEvent selectTriggerEvent = TimerEvent::Nothing;
  VariableType selectVariableType = VariableType::Nothing;
  Variables::Reference_Boolean targetVariable;
  // The state reached by enabling the component, not the one stored just before the flip.
  bool initialValue = false;
  // Read at the moment of the switch and handed to the scheduler as a number.
  Variables::Reference_Float delayTime;
  tesslar::EventList targetPositiveEvents;
  tesslar::EventList targetNegativeEvents;
  tesslar::EventList targetPositiveGroupEvents;
  tesslar::EventList targetNegativeGroupEvents;
  // The state in UseLocal mode; enabling overwrites it, so a value set beforehand is lost.
  bool isActive = false;

  void OnEnable() override;
  void OnTriggerSwitchValue();
  void OnTriggerGroupOffEvents();

 private:
  void TriggerPositiveEvents();
  void TriggerNegativeEvents();
};

class G_AddSetRandomInteger final : public tesslar::Component {
 public:
  Variables::Reference_Integer minValue;
  Variables::Reference_Integer maxValue;
  Variables::Reference_Integer targetInteger;
  // A plain number, whereas the switch takes its delay through a reference.
  float delayTime = 0;
  tesslar::EventList targetEvents;

  // An empty range (maxValue not above minValue) draws minValue.
  void OnTriggerSetRandomInteger();

 private:
  void TriggerEvents();
};

class G_AddSetMathLerpFloat final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TriggerEvent, Nothing = 0, OnTrigger = 1)

  TriggerEvent selectTriggerEvent = TriggerEvent::Nothing;
  Variables::Reference_Float targetVariable;
  Variables::Reference_Float currentValue;
  Variables::Reference_Float targetValue;
  Variables::Reference_Float lerpTime;
  tesslar::EventList targetEvents;
  // True from an accepted trigger until the frame that ends the run.
  bool isEnableLerp = false;
  // Progress along the path and not seconds: 0.5 is halfway, reached after one second.
  float targetTime = 0;

  void OnTriggerLerpValue();
  void Update() override;
};

class G_AddSetNumberToPercent final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TriggerEvent, Nothing = 0, OnTrigger = 1)

  TriggerEvent selectTriggerEvent = TriggerEvent::Nothing;
  Variables::Reference_Float currentValue;
  Variables::Reference_Float maximumValue;
  Variables::Reference_Float devidedValue;
  Variables::Reference_Float calculatedValue;

  void OnTriggerCalculatePercentage();
};

// Fields only.
class G_AddSetPointToPercentage final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TriggerEvent, Nothing = 0, OnUpdate = 1)

  TriggerEvent selectTriggerEvent = TriggerEvent::Nothing;
  Variables::Reference_Float lerpTime;
  Variables::Reference_Float minValue;
  Variables::Reference_Float maxValue;
};

}  // namespace Tesslar::GetSet

// Placeholders kept so that scenes naming them load; they do nothing.
class G_AddSetAngle final : public tesslar::Component {};
class G_AddSetMathLerpInteger final : public tesslar::Component {};
class G_AddSetTransfrom final : public tesslar::Component {};
