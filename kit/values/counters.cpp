/*
 * Runs small event-driven components that change a shared value, and lists their fields and
 * methods in a type table. A trigger method checks its references, writes the new value at once,
 * and then fires an event list directly or schedules it through a private method, so the write
 * comes before the firing. The float interpolation is the exception: its trigger arms a flag and
 * zeroes the progress, and Update does the writing frame by frame. The switch also acts on
 * enabling, by storing the opposite of the wanted state and flipping it through the normal path.
 */
#include "kit/values/counters.hpp"

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"

#include <algorithm>
#include <type_traits>

#include "platform/core/engine.hpp"

namespace Tesslar::GetSet {

namespace {
// Integers wrap (two's complement); floats stay single precision.
template <class Num>
Num step(Num a, Num s, bool up) {
  // The branch is picked at compile time, so a float never goes through the unsigned casts, which
  // would drop its fraction.
  if constexpr (std::is_integral_v<Num>) {
    // Unsigned arithmetic wraps by definition while signed overflow is undefined, hence the
    // detour. 2147483647 plus 1 becomes 2147483648 and is cast back to -2147483648; a step of -3
    // becomes 4294967293, so adding it to 5 wraps round to 2. The casts hold 32 bits, so a wider
    // integer type would lose its upper bits here.
    const auto ua = static_cast<uint32_t>(a), us = static_cast<uint32_t>(s);
    return static_cast<Num>(up ? ua + us : ua - us);
  } else {
    return up ? a + s : a - s;
  }
}
}  // namespace

// Steps one of two sources and leaves the result in the variable either way. With the variable at
// 10, counter at 0 and a step of 3 upwards, UseReference gives 13 and keeps counter at 0, while
// UseLocal gives 3, then 6 on the next call.
template <class Num, class Var, class Ref>
void CounterBase<Num, Var, Ref>::OnTriggerSetCounter() {
  // Either selector at Nothing ends the call before anything changes. Past this line a counter
  // type other than Increment is taken as Decrement, and a variable type other than UseReference
  // as UseLocal, so a further enumerator would fall into those branches.
  if (selectCounterType == CounterType::Nothing || selectUseVariable == VariableType::Nothing) return;
  // Without a step or a destination nothing is counted and the list stays silent. targetVariable
  // is a raw pointer, so this test also guards the dereferences below.
  if (!targetValue.isSet() || !targetVariable) return;
  const Num s = targetValue.Value();
  const bool up = selectCounterType == CounterType::Increment;
  if (selectUseVariable == VariableType::UseReference) {
    targetVariable->Value = step(targetVariable->Value, s, up);
  } else {
    // The local count never reads the variable: the first step overwrites it.
    counter = step(counter, s, up);
    // Mirrors the count outward, so a value that other code wrote to the variable lasts only until
    // the next step.
    targetVariable->Value = counter;
  }
  // Comes after the write in both modes; fired earlier, the list would find the old number in the
  // variable.
  targetEvents.invoke();
}

// The member body above is visible only in this source, so these lines generate it for the two
// base classes that the header derives from. A counter over another number type needs its own
// line, or it fails to link.
template class CounterBase<int32_t, Variables::Var_Integer, Variables::Reference_Integer>;
template class CounterBase<float, Variables::Var_Float, Variables::Reference_Float>;

// ---- G_AddSetSwitchBoolean

void G_AddSetSwitchBoolean::OnEnable() {
  // Set to the inverse so that the switch below lands on initialValue and fires its list.
  isActive = !initialValue;
  // Both stores are primed, since the variable type decides which of them the switch flips. With
  // initialValue true, both hold false here and the flip yields true, which picks the positive
  // list.
  if (targetVariable.isSet()) targetVariable.setValue(!initialValue);
  // The ordinary checks apply, so enabling schedules a list only when selectTriggerEvent is
  // OnTrigger and a variable type is chosen; delayTime counts here too.
  OnTriggerSwitchValue();
}

// Flips the state in one store and schedules the list for the new state, chosen now and not when
// the delay ends. With a delay of 2, a switch to true at time 0 and back at time 1 gives the
// positive list at 2 and the negative list at 3.
void G_AddSetSwitchBoolean::OnTriggerSwitchValue() {
  if (!targetVariable.isSet() || selectTriggerEvent != TimerEvent::OnTrigger) return;
  bool state = false;
  if (selectVariableType == VariableType::UseReference) {
    // The variable itself is the state in this mode, so a change made to it by other code decides
    // how the next flip turns out; isActive is left alone.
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

// Fires the group list for the present state at once: it flips nothing, ignores delayTime and does
// not consult selectTriggerEvent. The state comes from the same store that the switch flips, so a
// call right after a switch sees the new state even while the delayed list is still waiting.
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

// Targets for the delayed calls, which are given a method pointer and no state; the choice between
// the two methods carries the state instead.
void G_AddSetSwitchBoolean::TriggerPositiveEvents() { targetPositiveEvents.invoke(); }
void G_AddSetSwitchBoolean::TriggerNegativeEvents() { targetNegativeEvents.invoke(); }

// ---- G_AddSetRandomInteger

void G_AddSetRandomInteger::OnTriggerSetRandomInteger() {
  // With no destination, no number is drawn and no list is scheduled.
  if (!targetInteger.isSet()) return;
  // Both bounds are read at each call and the upper one is excluded: 1 and 7 give a number from 1
  // to 6.
  targetInteger.setValue(engine().random().range(minValue.Value(), maxValue.Value()));
  // Delays the list only, so code that reads targetInteger during the wait already gets the new
  // number.
  scheduleAction(*this, "TriggerEvents", delayTime, &G_AddSetRandomInteger::TriggerEvents);
}

void G_AddSetRandomInteger::TriggerEvents() { targetEvents.invoke(); }

// ---- G_AddSetMathLerpFloat

void G_AddSetMathLerpFloat::OnTriggerLerpValue() {
  // A rejected trigger leaves a run in progress as it is; an accepted one starts again from
  // progress 0, even midway.
  if (selectTriggerEvent != TriggerEvent::OnTrigger || !targetVariable.isSet()) return;
  isEnableLerp = true;
  targetTime = 0;
}

// Makes one move per frame while armed. The value is written before the progress advances, so the
// first frame writes the start value itself. From 10 to 20 with frames of 0.1 s, the progress
// grows by 0.05 and the writes are 10, 10.5, 11 and so on.
void G_AddSetMathLerpFloat::Update() {
  if (!isEnableLerp) return;
  // Both ends are read again in each frame, so changing either of them during a run alters the
  // rest of it.
  const float a = currentValue.Value(), b = targetValue.Value();
  // The clamp stops the value from running past the end when a frame carries the progress beyond
  // 1: 1.04 counts as 1.
  targetVariable.setValue(a + (b - a) * std::clamp(targetTime, 0.0f, 1.0f));
  // Half a unit per second: the run takes 2 s whatever lerpTime says.
  targetTime += 0.5f * engine().time().dt();
  // Equal start and end values finish on the first frame: with both at 5 the write gives 5 + 0,
  // and the list fires straight away.
  if (targetVariable.Value() == b || targetTime == lerpTime.Value()) {
    // Disarmed before the list runs. A handler that triggers the interpolation again sets the flag
    // to true, and clearing it afterwards would cancel that new run.
    isEnableLerp = false;
    targetEvents.invoke();
  }
}

// ---- G_AddSetNumberToPercent

void G_AddSetNumberToPercent::OnTriggerCalculatePercentage() {
  // All four references are needed; with one missing, the previous result stays in
  // calculatedValue.
  if (!currentValue.isSet() || !maximumValue.isSet() || !devidedValue.isSet() || !calculatedValue.isSet()) return;
  // Evaluated from left to right in single precision: 30 of 120 gives 3000 / 120 = 25, which a
  // devidedValue of 1 keeps and one of 100 turns into 0.25.
  const float v = currentValue.Value() * 100.0f / maximumValue.Value() / devidedValue.Value();
  calculatedValue.setValue(v);
}

}  // namespace Tesslar::GetSet

namespace Tesslar::GetSet {
namespace {
// Registers one counter class with its two nested enums. Each CounterBase instantiation has enums
// of its own, so the type name is put in front to keep the integer and float entries apart, as in
// G_AddSetCounterFloat.CounterType.
template <class C>
void counter(tesslar::Registry& reg, const std::string& type, const char* summary) {
  registerEnum<typename C::CounterType>(reg, type + ".CounterType");
  registerEnum<typename C::VariableType>(reg, type + ".VariableType");
  registerComponent<C>(reg, type, "Tesslar::GetSet", "_Tesslar/GetSet/" + type)
      .summary(summary)
      .field("selectCounterType", &C::selectCounterType).header("HINT: Select counter type!")
      .field("selectUseVariable", &C::selectUseVariable).header("HINT: Select variable type!")
      .field("targetVariable", &C::targetVariable).header("HINT: Input target variable!").writes()
      .field("targetValue", &C::targetValue).header("HINT: Input counter step value!").reads()
      .field("targetEvents", &C::targetEvents).header("HINT: Input trigger events!")
      .field("counter", &C::counter).runtime()
      .method("OnTriggerSetCounter", &C::OnTriggerSetCounter);
}
}  // namespace
}  // namespace Tesslar::GetSet

// Enums are registered ahead of the component whose fields use them. The string given to field or
// method repeats the member's name, so a rename has to change both halves of the pair.
TESSLAR_TYPES(kit_values_counters) {
  using namespace Tesslar;
  using namespace Tesslar::GetSet;
  counter<G_AddSetCounterInteger>(reg, "G_AddSetCounterInteger", "Steps a Var_Integer up or down, then fires its list.");
  counter<G_AddSetCounterFloat>(reg, "G_AddSetCounterFloat", "Steps a Var_Float up or down, then fires its list.");

  registerEnum<G_AddSetSwitchBoolean::TimerEvent>(reg, "G_AddSetSwitchBoolean.TimerEvent");
  registerEnum<G_AddSetSwitchBoolean::VariableType>(reg, "G_AddSetSwitchBoolean.VariableType");
  using Sw = G_AddSetSwitchBoolean;
  registerComponent<Sw>(reg, "G_AddSetSwitchBoolean", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetSwitchBoolean")
      .summary("Toggles a flag and fires the list of the new state after a delay.")
      .field("selectTriggerEvent", &Sw::selectTriggerEvent).header(kTriggerHint)
      .field("selectVariableType", &Sw::selectVariableType).header("HINT: Select variable type!")
      .field("targetVariable", &Sw::targetVariable).header("HINT: Input target variable!")
      .field("initialValue", &Sw::initialValue).header("HINT: Input initial value!")
      .field("delayTime", &Sw::delayTime).header(kDelayHint)
      .field("targetPositiveEvents", &Sw::targetPositiveEvents).header("HINT: Input events when, value = True!")
      .field("targetNegativeEvents", &Sw::targetNegativeEvents).header("HINT: Input events when, value = False!")
      .field("targetPositiveGroupEvents", &Sw::targetPositiveGroupEvents).header("HINT: Input group events when, value = True!")
      .field("targetNegativeGroupEvents", &Sw::targetNegativeGroupEvents).header("HINT: Input group events when, value = False!")
      .field("isActive", &Sw::isActive).runtime()
      .method("OnTriggerSwitchValue", &Sw::OnTriggerSwitchValue)
      .method("OnTriggerGroupOffEvents", &Sw::OnTriggerGroupOffEvents);

  using Rnd = G_AddSetRandomInteger;
  // No enum precedes this entry because the class has no selector: its trigger draws whenever
  // targetInteger is set.
  registerComponent<Rnd>(reg, "G_AddSetRandomInteger", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetRandomInteger")
      .summary("Writes a random integer in [minValue, maxValue), then fires its list after a delay.")
      .field("minValue", &Rnd::minValue).header("HINT: Input minimum value (included)!")
      .field("maxValue", &Rnd::maxValue).header("HINT: Input maximum value (excluded)!")
      .field("targetInteger", &Rnd::targetInteger).header("HINT: Input target variable!").writes()
      .field("delayTime", &Rnd::delayTime).header(kDelayHint)
      .field("targetEvents", &Rnd::targetEvents).header("HINT: Input trigger events!")
      .method("OnTriggerSetRandomInteger", &Rnd::OnTriggerSetRandomInteger);

  using Lerp = G_AddSetMathLerpFloat;
  registerEnum<Lerp::TriggerEvent>(reg, "G_AddSetMathLerpFloat.TriggerEvent");
  registerComponent<Lerp>(reg, "G_AddSetMathLerpFloat", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetMathLerpFloat")
      .summary("Moves a float from a start value to an end value over 2 s of game time.")
      .field("selectTriggerEvent", &Lerp::selectTriggerEvent).header(kTriggerHint)
      .field("targetVariable", &Lerp::targetVariable).header("HINT: Input target variable!").writes()
      .field("currentValue", &Lerp::currentValue).header("HINT: Input start value!").reads()
      .field("targetValue", &Lerp::targetValue).header("HINT: Input end value!").reads()
      .field("lerpTime", &Lerp::lerpTime).header("HINT: Input lerp time!").reads()
      .field("targetEvents", &Lerp::targetEvents).header("HINT: Input events when the lerp completes!")
      .field("isEnableLerp", &Lerp::isEnableLerp).runtime()
      .field("targetTime", &Lerp::targetTime).runtime()
      .method("OnTriggerLerpValue", &Lerp::OnTriggerLerpValue);

  using Pct = G_AddSetNumberToPercent;
  registerEnum<Pct::TriggerEvent>(reg, "G_AddSetNumberToPercent.TriggerEvent");
  registerComponent<Pct>(reg, "G_AddSetNumberToPercent", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetNumberToPercent")
      .summary("Stores currentValue × 100 ÷ maximumValue ÷ devidedValue.")
      .field("selectTriggerEvent", &Pct::selectTriggerEvent).header(kTriggerHint)
      .field("currentValue", &Pct::currentValue).header("HINT: Input current value!").reads()
      .field("maximumValue", &Pct::maximumValue).header("HINT: Input maximum value!").reads()
      .field("devidedValue", &Pct::devidedValue).header("HINT: Input divided value!").reads()
      .field("calculatedValue", &Pct::calculatedValue).header("HINT: Input calculated value variable!").writes()
      .method("OnTriggerCalculatePercentage", &Pct::OnTriggerCalculatePercentage);

  using Ptp = G_AddSetPointToPercentage;
  // The selector offers OnUpdate in place of OnTrigger, and no method is listed because the class
  // declares none.
  registerEnum<Ptp::TriggerEvent>(reg, "G_AddSetPointToPercentage.TriggerEvent");
  registerComponent<Ptp>(reg, "G_AddSetPointToPercentage", "Tesslar::GetSet",
                         "_Tesslar/GetSet/Set/G_AddSetPointToPercentage")
      .summary("Settings only; no behaviour.")
      .field("selectTriggerEvent", &Ptp::selectTriggerEvent).header(kTriggerHint)
      .field("lerpTime", &Ptp::lerpTime).header("HINT: Input lerp time!")
      .field("minValue", &Ptp::minValue).header("HINT: Input minimum value!")
      .field("maxValue", &Ptp::maxValue).header("HINT: Input maximum value!");

  registerComponent<G_AddSetAngle>(reg, "G_AddSetAngle", "", "").summary("Placeholder; no fields, no behaviour.");
  registerComponent<G_AddSetMathLerpInteger>(reg, "G_AddSetMathLerpInteger", "", "")
      .summary("Placeholder; no fields, no behaviour.");
  registerComponent<G_AddSetTransfrom>(reg, "G_AddSetTransfrom", "", "").summary("Placeholder; no fields, no behaviour.");
}
