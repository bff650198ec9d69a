#include "kit/values/counters.hpp"

#include <algorithm>
#include <type_traits>

#include "platform/core/engine.hpp"

namespace Tesslar::GetSet {

namespace {
// Integers wrap (two's complement); floats stay single precision.
template <class Num>
Num step(Num a, Num s, bool up) {
  if constexpr (std::is_integral_v<Num>) {
    const auto ua = static_cast<uint32_t>(a), us = static_cast<uint32_t>(s);
    return static_cast<Num>(up ? ua + us : ua - us);
  } else {
    return up ? a + s : a - s;
  }
}
}  // namespace

template <class Num, class Var, class Ref>
void CounterBase<Num, Var, Ref>::OnTriggerSetCounter() {
  if (selectCounterType == CounterType::Nothing || selectUseVariable == VariableType::Nothing) return;
  if (!targetValue.isSet() || !targetVariable) return;
  const Num s = targetValue.Value();
  const bool up = selectCounterType == CounterType::Increment;
  if (selectUseVariable == VariableType::UseReference) {
    targetVariable->Value = step(targetVariable->Value, s, up);
  } else {
    // The local count never reads the variable: the first step overwrites it.
    counter = step(counter, s, up);
    targetVariable->Value = counter;
  }
  targetEvents.invoke();
}

template class CounterBase<int32_t, Variables::Var_Integer, Variables::Reference_Integer>;
template class CounterBase<float, Variables::Var_Float, Variables::Reference_Float>;

// ---- G_AddSetSwitchBoolean

void G_AddSetSwitchBoolean::OnEnable() {
  // Set to the inverse so that the switch below lands on initialValue and fires its list.
  isActive = !initialValue;
  if (targetVariable.isSet()) targetVariable.setValue(!initialValue);
  OnTriggerSwitchValue();
}

void G_AddSetSwitchBoolean::OnTriggerSwitchValue() {
  if (!targetVariable.isSet() || selectTriggerEvent != TimerEvent::OnTrigger) return;
  bool state = false;
  if (selectVariableType == VariableType::UseReference) {
    state = !targetVariable.Value();
    targetVariable.setValue(state);
  } else if (selectVariableType == VariableType::UseLocal) {
    isActive = !isActive;
    state = isActive;
  } else {
    return;
  }
  // No pending test: each switch schedules its own firing.
  if (state)
    invoke("TriggerPositiveEvents", delayTime.Value(), &G_AddSetSwitchBoolean::TriggerPositiveEvents);
  else
    invoke("TriggerNegativeEvents", delayTime.Value(), &G_AddSetSwitchBoolean::TriggerNegativeEvents);
}

void G_AddSetSwitchBoolean::OnTriggerGroupOffEvents() {
  bool state = false;
  if (selectVariableType == VariableType::UseReference)
    state = targetVariable.Value();
  else if (selectVariableType == VariableType::UseLocal)
    state = isActive;
  else
    return;
  (state ? targetPositiveGroupEvents : targetNegativeGroupEvents).invoke();
}

void G_AddSetSwitchBoolean::TriggerPositiveEvents() { targetPositiveEvents.invoke(); }
void G_AddSetSwitchBoolean::TriggerNegativeEvents() { targetNegativeEvents.invoke(); }

// ---- G_AddSetRandomInteger

void G_AddSetRandomInteger::OnTriggerSetRandomInteger() {
  if (!targetInteger.isSet()) return;
  targetInteger.setValue(engine().random().range(minValue.Value(), maxValue.Value()));
  if (!isInvoking("TriggerEvents")) invoke("TriggerEvents", delayTime, &G_AddSetRandomInteger::TriggerEvents);
}

void G_AddSetRandomInteger::TriggerEvents() { targetEvents.invoke(); }

// ---- G_AddSetMathLerpFloat

void G_AddSetMathLerpFloat::OnTriggerLerpValue() {
  if (selectTriggerEvent != TriggerEvent::OnTrigger || !targetVariable.isSet()) return;
  isEnableLerp = true;
  targetTime = 0;
}

void G_AddSetMathLerpFloat::Update() {
  if (!isEnableLerp) return;
  const float a = currentValue.Value(), b = targetValue.Value();
  targetVariable.setValue(a + (b - a) * std::clamp(targetTime, 0.0f, 1.0f));
  // Half a unit per second: the run takes 2 s whatever lerpTime says.
  targetTime += 0.5f * engine().time().dt();
  if (targetVariable.Value() == b || targetTime == lerpTime.Value()) {
    isEnableLerp = false;
    targetEvents.invoke();
  }
}

// ---- G_AddSetNumberToPercent

void G_AddSetNumberToPercent::OnTriggerCalculatePercentage() {
  if (!currentValue.isSet() || !maximumValue.isSet() || !devidedValue.isSet() || !calculatedValue.isSet()) return;
  const float v = currentValue.Value() * 100.0f / maximumValue.Value() / devidedValue.Value();
  calculatedValue.setValue(v);
}

}  // namespace Tesslar::GetSet
