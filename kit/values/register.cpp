/*
 * Fills a type registry with entries for the value components: setters, counters and their
 * relatives, conditions, timers and preference storage. registerKitValueTypes is the single way in
 * and runs one file-local helper per group; templates serve the classes that share a set of
 * fields. An entry ties text names to member pointers, and the chain order matters, because a
 * header or range belongs to the field named just before it. The enum tables are written out by
 * hand and must agree with the enumerators in the classes. Apart from the registry, the helpers
 * share only constant tables and hint texts.
 */
#include "kit/values/register.hpp"

#include "kit/values/conditions.hpp"
#include "kit/values/counters.hpp"
#include "kit/values/setters.hpp"
#include "kit/values/storage.hpp"
#include "kit/values/timers.hpp"
#include "platform/io/reflect.hpp"

namespace Tesslar {

namespace {

using namespace GetSet;
using namespace Conditions;
using namespace DB;
using tesslar::registerComponent;
using tesslar::registerEnum;
using Members = std::vector<std::pair<std::string, int32_t>>;

// These vectors are built during static initialisation, so registration has to run after that; a
// call from another source's static initialiser could find them still empty.
const Members kSetMoments4 = {{"Nothing", 0}, {"OnEnable", 1}, {"OnDisable", 2}, {"OnTrigger", 3}};
// OnTrigger is 2 here, 3 in the table with OnDisable and 1 in the shortest one. The tables cannot
// be exchanged between types, as a number would then name another moment: 2 is OnDisable in the
// longer table.
const Members kSetMoments3 = {{"Nothing", 0}, {"OnEnable", 1}, {"OnTrigger", 2}};
const Members kOnTrigger = {{"Nothing", 0}, {"OnTrigger", 1}};

// Constant pointers to literals, usable at any time, unlike the vectors above, which need
// construction at start-up.
constexpr const char* kTriggerHint = "HINT: Select trigger events!";
constexpr const char* kDelayHint = "HINT: Input trigger events delay time!";

// Registers the five components that write a value. They are spelled out one by one because their
// members differ: the delay is delayTime in the boolean and integer setters but triggerTime in the
// other three, and the method names vary as well.
void setters(tesslar::Registry& reg) {
  // The boolean setter takes the three-moment table, so it offers no OnDisable, which the integer,
  // string and vector setters do.
  registerEnum<G_AddSetBoolean::TimerEvent>(reg, "G_AddSetBoolean.TimerEvent", kSetMoments3);
  // With flags, several moments can be ticked together, so selectTriggerEvent stands for a set and
  // not for one enumerator. The modifier has to follow its own field directly, before the next
  // field call opens another.
  registerComponent<G_AddSetBoolean>(reg, "G_AddSetBoolean", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetBoolean")
      .summary("Writes a Var_Boolean at the ticked moments, after a delay.")
      .field("selectTriggerEvent", &G_AddSetBoolean::selectTriggerEvent).flags<G_AddSetBoolean::TimerEvent>()
      .header(kTriggerHint)
      .field("delayTime", &G_AddSetBoolean::delayTime).header(kDelayHint).range(0, 1000)
      .field("targetVariable", &G_AddSetBoolean::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetBoolean::newValue).header("HINT: Input new value!").reads()
      .field("selectedEnums", &G_AddSetBoolean::selectedEnums).runtime()
      .method("OnTriggerSetBoolean", &G_AddSetBoolean::OnTriggerSetBoolean);

  registerEnum<G_AddSetInteger::TimerEvent>(reg, "G_AddSetInteger.TimerEvent", kSetMoments4);
  // The same range of 0 to 1000 is given to the delay of all five setters, so a new limit has to
  // be repeated in each entry.
  registerComponent<G_AddSetInteger>(reg, "G_AddSetInteger", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetInteger")
      .summary("Writes a Var_Integer at the ticked moments, after a delay.")
      .field("selectTriggerEvent", &G_AddSetInteger::selectTriggerEvent).flags<G_AddSetInteger::TimerEvent>()
      .header(kTriggerHint)
      .field("delayTime", &G_AddSetInteger::delayTime).header(kDelayHint).range(0, 1000)
      .field("targetVariable", &G_AddSetInteger::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetInteger::newValue).header("HINT: Input new value!").reads()
      .field("selectedEnums", &G_AddSetInteger::selectedEnums).runtime()
      .method("OnTriggerSetInteger", &G_AddSetInteger::OnTriggerSetInteger);

  registerEnum<G_AddSetFloat::TriggerEvent>(reg, "G_AddSetFloat.TriggerEvent", kOnTrigger);
  // The one setter without flags: its table has a single moment besides Nothing, so there is
  // nothing to combine, and no selectedEnums field is listed.
  registerComponent<G_AddSetFloat>(reg, "G_AddSetFloat", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetFloat")
      .summary("Writes a Var_Float on every trigger, after a delay.")
      .field("selectTriggerEvent", &G_AddSetFloat::selectTriggerEvent).header(kTriggerHint)
      .field("targetVariable", &G_AddSetFloat::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetFloat::newValue).header("HINT: Input new value!").reads()
      .field("triggerTime", &G_AddSetFloat::triggerTime).header(kDelayHint).range(0, 1000)
      .method("OnTriggerSetValue", &G_AddSetFloat::OnTriggerSetValue);

  registerEnum<G_AddSetString::TimerEvent>(reg, "G_AddSetString.TimerEvent", kSetMoments4);
  // The delay key is triggerTime because it follows the member of this class; an entry copied from
  // the integer setter would need that name changed in the string and in the pointer.
  registerComponent<G_AddSetString>(reg, "G_AddSetString", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetString")
      .summary("Writes a string reference at the ticked moments, after a delay.")
      .field("selectTriggerEvent", &G_AddSetString::selectTriggerEvent).flags<G_AddSetString::TimerEvent>()
      .header(kTriggerHint)
      .field("targetVariable", &G_AddSetString::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetString::newValue).header("HINT: Input new value!").reads()
      .field("triggerTime", &G_AddSetString::triggerTime).header(kDelayHint).range(0, 1000)
      .field("selectedEnums", &G_AddSetString::selectedEnums).runtime()
      .method("OnTriggerSetString", &G_AddSetString::OnTriggerSetString);

  registerEnum<G_AddSetVector3::TimerEvent>(reg, "G_AddSetVector3.TimerEvent", kSetMoments4);
  // OnTriggerSetValue is the method name of the float setter too, while the boolean, integer and
  // string setters put their type into it.
  registerComponent<G_AddSetVector3>(reg, "G_AddSetVector3", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetVector3")
      .summary("Writes a Var_Vector3 at the ticked moments, after a delay.")
      .field("selectTriggerEvent", &G_AddSetVector3::selectTriggerEvent).flags<G_AddSetVector3::TimerEvent>()
      .header(kTriggerHint)
      .field("targetVariable", &G_AddSetVector3::targetVariable).header("HINT: Input target variable!").writes()
      .field("newValue", &G_AddSetVector3::newValue).header("HINT: Input new value!").reads()
      .field("triggerTime", &G_AddSetVector3::triggerTime).header(kDelayHint).range(0, 1000)
      .field("selectedEnums", &G_AddSetVector3::selectedEnums).runtime()
      .method("OnTriggerSetValue", &G_AddSetVector3::OnTriggerSetValue);
}

// Builds its keys from the type text. For G_AddSetCounterInteger this gives the enum key
// G_AddSetCounterInteger.CounterType and the menu path _Tesslar/GetSet/G_AddSetCounterInteger, so
// the text passed in has to match the class given as C.
template <class C>
void counter(tesslar::Registry& reg, const std::string& type, const char* summary) {
  // The typename keyword is required because CounterType depends on the template parameter.
  registerEnum<typename C::CounterType>(reg, type + ".CounterType", {{"Nothing", 0}, {"Increment", 1}, {"Decrement", 2}});
  // UseLocal is 1 and UseReference is 2, as CounterBase declares them; the switch has these two
  // the other way round, so the list is not shared with it.
  registerEnum<typename C::VariableType>(reg, type + ".VariableType", {{"Nothing", 0}, {"UseLocal", 1}, {"UseReference", 2}});
  // Covers both number types with one body, since member pointers such as the one to counter take
  // their type from C: int32_t in one case, float in the other.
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

// Registers the components declared in counters.hpp. The local aliases only shorten the member
// pointers; the registered names are the quoted strings, so changing an alias changes no entry.
void numbers(tesslar::Registry& reg) {
  counter<G_AddSetCounterInteger>(reg, "G_AddSetCounterInteger", "Steps a Var_Integer up or down, then fires its list.");
  counter<G_AddSetCounterFloat>(reg, "G_AddSetCounterFloat", "Steps a Var_Float up or down, then fires its list.");

  registerEnum<G_AddSetSwitchBoolean::TimerEvent>(reg, "G_AddSetSwitchBoolean.TimerEvent", kOnTrigger);
  // Number 1 is UseReference here. With the counter's list in its place, picking UseLocal would
  // store 1, and the switch would flip the variable instead of isActive.
  registerEnum<G_AddSetSwitchBoolean::VariableType>(reg, "G_AddSetSwitchBoolean.VariableType",
                                                    {{"Nothing", 0}, {"UseReference", 1}, {"UseLocal", 2}});
  using Sw = G_AddSetSwitchBoolean;
  // isActive is marked runtime: enabling overwrites it with the opposite of initialValue before
  // the first flip, so initialValue is the field to set. targetVariable has neither a reads nor a
  // writes mark, and the switch does both to it in UseReference mode.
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
  // The two bound hints mirror the half-open draw: 0 and 3 can give 0, 1 or 2. Equal bounds give
  // minValue.
  registerComponent<Rnd>(reg, "G_AddSetRandomInteger", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetRandomInteger")
      .summary("Writes a random integer in [minValue, maxValue), then fires its list after a delay.")
      .field("minValue", &Rnd::minValue).header("HINT: Input minimum value (included)!")
      .field("maxValue", &Rnd::maxValue).header("HINT: Input maximum value (excluded)!")
      .field("targetInteger", &Rnd::targetInteger).header("HINT: Input target variable!").writes()
      .field("delayTime", &Rnd::delayTime).header(kDelayHint)
      .field("targetEvents", &Rnd::targetEvents).header("HINT: Input trigger events!")
      .method("OnTriggerSetRandomInteger", &Rnd::OnTriggerSetRandomInteger);

  using Lerp = G_AddSetMathLerpFloat;
  registerEnum<Lerp::TriggerEvent>(reg, "G_AddSetMathLerpFloat.TriggerEvent", kOnTrigger);
  // Two of the fields are progress and not settings: isEnableLerp is true during a run, and
  // targetTime climbs from 0. Both are set by OnTriggerLerpValue and changed by Update, hence the
  // runtime marks.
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
  registerEnum<Pct::TriggerEvent>(reg, "G_AddSetNumberToPercent.TriggerEvent", kOnTrigger);
  // The marks match the calculation, which takes three inputs and stores one result; the inputs
  // themselves are never changed by it.
  registerComponent<Pct>(reg, "G_AddSetNumberToPercent", "Tesslar::GetSet", "_Tesslar/GetSet/Set/G_AddSetNumberToPercent")
      .summary("Stores currentValue × 100 ÷ maximumValue ÷ devidedValue.")
      .field("selectTriggerEvent", &Pct::selectTriggerEvent).header(kTriggerHint)
      .field("currentValue", &Pct::currentValue).header("HINT: Input current value!").reads()
      .field("maximumValue", &Pct::maximumValue).header("HINT: Input maximum value!").reads()
      .field("devidedValue", &Pct::devidedValue).header("HINT: Input divided value!").reads()
      .field("calculatedValue", &Pct::calculatedValue).header("HINT: Input calculated value variable!").writes()
      .method("OnTriggerCalculatePercentage", &Pct::OnTriggerCalculatePercentage);

  using Ptp = G_AddSetPointToPercentage;
  // Written inline because no other type here pairs Nothing with OnUpdate; kOnTrigger has the same
  // numbers but would register the wrong name for 1.
  registerEnum<Ptp::TriggerEvent>(reg, "G_AddSetPointToPercentage.TriggerEvent", {{"Nothing", 0}, {"OnUpdate", 1}});
  registerComponent<Ptp>(reg, "G_AddSetPointToPercentage", "Tesslar::GetSet",
                         "_Tesslar/GetSet/Set/G_AddSetPointToPercentage")
      .summary("Settings only; no behaviour.")
      .field("selectTriggerEvent", &Ptp::selectTriggerEvent).header(kTriggerHint)
      .field("lerpTime", &Ptp::lerpTime).header("HINT: Input lerp time!")
      .field("minValue", &Ptp::minValue).header("HINT: Input minimum value!")
      .field("maxValue", &Ptp::maxValue).header("HINT: Input maximum value!");

  // This class and the two after it are declared at global scope, unlike the rest of the group;
  // name lookup from inside Tesslar still reaches them without a prefix.
  registerComponent<G_AddSetAngle>(reg, "G_AddSetAngle", "", "").summary("Placeholder; no fields, no behaviour.");
  registerComponent<G_AddSetMathLerpInteger>(reg, "G_AddSetMathLerpInteger", "", "")
      .summary("Placeholder; no fields, no behaviour.");
  registerComponent<G_AddSetTransfrom>(reg, "G_AddSetTransfrom", "", "").summary("Placeholder; no fields, no behaviour.");
}

// There is no Nothing entry: 0 is already a real comparison, less-than, so it cannot stand for an
// unset choice as it does in the moment tables.
const Members kFloatConditions = {{"Less_Than_Target_2", 0}, {"Greater_Than_Target_2", 1}, {"Equals_Target_2", 2},
                                  {"Less_Or_Equals_Target_2", 3}, {"Greater_Or_Equals_Target_2", 4}};

// Serves two classes that offer the same member names. The enum is looked up through C and keyed
// by the type text, so each class gets an entry of its own; a class lacking one of the members
// used here would fail to compile.
template <class C>
void floatCondition(tesslar::Registry& reg, const std::string& type, const char* summary) {
  registerEnum<typename C::ConditionType>(reg, type + ".ConditionType", kFloatConditions);
  registerComponent<C>(reg, type, "Tesslar::Conditions", "_Tesslar/Conditions/" + type)
      .summary(summary)
      .field("target_1", &C::target_1).header("HINT: Input target 1 value!").reads()
      .field("selectCondition", &C::selectCondition).header("HINT: Select condition!")
      .field("target_2", &C::target_2).header("HINT: Input target 2 value!").reads()
      .field("delayTime", &C::delayTime).header(kDelayHint)
      .field("targetEvents", &C::targetEvents).header("HINT: Input events when, condition = True!")
      .field("selectedEnum", &C::selectedEnum).runtime()
      .method("OnTriggerCheckFloat", &C::OnTriggerCheckFloat);
}

// Registers the comparisons. Only the two float classes go through the template: the integer class
// differs in its enumerator texts and its method name, and the boolean class has no selector.
void conditions(tesslar::Registry& reg) {
  floatCondition<G_AddConditionFloat>(reg, "G_AddConditionFloat",
                                      "Compares two floats on request; fires its list after a delay when it holds.");
  floatCondition<G_AddConditionIF>(reg, "G_AddConditionIF", "G_AddConditionFloat under a second name.");

  using CI = G_AddConditionInteger;
  // Same numbers and order as the float table, but with other texts: LessThan_Target_2 against
  // Less_Than_Target_2. Passing kFloatConditions here would register names that differ from this
  // list.
  registerEnum<CI::ConditionType>(reg, "G_AddConditionInteger.ConditionType",
                                  {{"LessThan_Target_2", 0}, {"GreaterThan_Target_2", 1}, {"Equals_Target_2", 2},
                                   {"LessOrEquals_Target_2", 3}, {"GreaterOrEquals_Target_2", 4}});
  // Lists no selectedEnum, which the float entries have; the remaining fields carry the same
  // names.
  registerComponent<CI>(reg, "G_AddConditionInteger", "Tesslar::Conditions", "_Tesslar/Conditions/G_AddConditionInteger")
      .summary("Compares two integers on request; fires its list after a delay when it holds.")
      .field("target_1", &CI::target_1).header("HINT: Input target 1 value!").reads()
      .field("selectCondition", &CI::selectCondition).header("HINT: Select condition!")
      .field("target_2", &CI::target_2).header("HINT: Input target 2 value!").reads()
      .field("delayTime", &CI::delayTime).header(kDelayHint)
      .field("targetEvents", &CI::targetEvents).header("HINT: Input events when, condition = True!")
      .method("OnTriggerCheckInteger", &CI::OnTriggerCheckInteger);

  using CB = G_AddConditionBoolean;
  // Needs no enum or selectCondition because equality is the one test: two true values match, and
  // so do two false ones.
  registerComponent<CB>(reg, "G_AddConditionBoolean", "Tesslar::Conditions", "_Tesslar/Conditions/G_AddConditionBoolean")
      .summary("Fires its list after a delay when two booleans are equal.")
      .field("target_1", &CB::target_1).header("HINT: Input target 1 value!").reads()
      .field("target_2", &CB::target_2).header("HINT: Input target 2 value!").reads()
      .field("delayTime", &CB::delayTime).header(kDelayHint)
      .field("targetEvents", &CB::targetEvents).header("HINT: Input events when, target 1 = target 2!")
      .method("OnTriggerCheckBoolean", &CB::OnTriggerCheckBoolean);

  registerComponent<G_AddConditionString>(reg, "G_AddConditionString", "", "").summary("Placeholder; no fields, no behaviour.");
}

// Registers a one-shot and a repeating timer. Both use the three-moment table but differently: the
// first as flags, so that OnEnable and OnTrigger can be ticked together, the second as a single
// start event.
void timers(tesslar::Registry& reg) {
  using T = G_AddSetTimer;
  registerEnum<T::TimerEvent>(reg, "G_AddSetTimer.TimerEvent", kSetMoments3);
  // triggerTime is the countdown itself and not a delay added to some other action, so it has its
  // own hint instead of kDelayHint.
  registerComponent<T>(reg, "G_AddSetTimer", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetTimer")
      .summary("Fires its list once, a countdown after a ticked moment; disabling cancels it.")
      .field("selectTriggerEvent", &T::selectTriggerEvent).flags<T::TimerEvent>().header(kTriggerHint)
      .field("triggerTime", &T::triggerTime).header("HINT: Input timer countdown time!").range(0, 1000)
      .field("targetEvents", &T::targetEvents).header("HINT: Input events when the timer ends!")
      .field("selectedEnums", &T::selectedEnums).runtime()
      .method("OnTriggerActivateTimer", &T::OnTriggerActivateTimer)
      .method("OnTriggerDeactivateTimer", &T::OnTriggerDeactivateTimer);

  using R = G_AddSetTimerRepeat;
  registerEnum<R::TimerType>(reg, "G_AddSetTimerRepeat.TimerType", kSetMoments3);
  // triggerDelay concerns the first tick alone, and repeatRate the ticks that follow. Only the
  // delay has a range; the rate carries a reads mark instead. The selector is named
  // selectTimerType here, so its key differs from the one-shot timer's.
  registerComponent<R>(reg, "G_AddSetTimerRepeat", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetTimerRepeat")
      .summary("Fires its list at a fixed rate until stopped or disabled.")
      .field("selectTimerType", &R::selectTimerType).header("HINT: Select timer start event!")
      .field("triggerDelay", &R::triggerDelay).header("HINT: Input delay before the first tick!").range(0, 1000)
      .field("repeatRate", &R::repeatRate).header("HINT: Input repeat rate!").reads()
      .field("targetEvents", &R::targetEvents).header("HINT: Input events at every tick!")
      .method("OnTriggerStartRepeatTimer", &R::OnTriggerStartRepeatTimer)
      .method("OnTriggerStopRepeatTimer", &R::OnTriggerStopRepeatTimer);
}

// Registers a component that copies between a reference and the preference store. The menu path is
// a parameter and is not built from the type text as in the counter helper, so each caller decides
// it.
template <class C>
void stored(tesslar::Registry& reg, const std::string& type, const std::string& menu, const char* summary) {
  // The builder is kept in a variable instead of one long chain, so that a further method can be
  // added conditionally after the common part.
  auto b = registerComponent<C>(reg, type, "Tesslar::DB", menu);
  // targetVariable is marked neither reads nor writes, since the copying goes in both directions.
  b.summary(summary)
      .field("targetKey", &C::targetKey).header("HINT: Input preference key!").reads()
      .field("targetVariable", &C::targetVariable).header("HINT: Input target variable!")
      .method("OnTriggerSetValue", &C::OnTriggerSetValue)
      .method("OnTriggerGetValue", &C::OnTriggerGetValue);
  // This has to be if constexpr: the branch is then discarded for the float and string classes,
  // which need not declare OnTriggerClearDB. With a plain if, the member would have to exist in
  // all three.
  if constexpr (std::is_same_v<C, G_AddDBInteger>) b.method("OnTriggerClearDB", &C::OnTriggerClearDB);
}

// Registers three key and value components through the template, then the deleting component and
// two clock types, whose members do not fit it.
void storage(tesslar::Registry& reg) {
  stored<G_AddDBInteger>(reg, "G_AddDBInteger", "_Tesslar/DB/G_AddDBInteger",
                         "Copies an integer between a reference and the preference store.");
  stored<G_AddDBFloat>(reg, "G_AddDBFloat", "_Tesslar/DB/G_AddDBFloat",
                       "Copies a float between a reference and the preference store.");
  stored<G_AddDBString>(reg, "G_AddDBString", "", "Copies a string between a reference and the preference store.");

  using D = G_AddDBDeleteValue;
  registerEnum<D::deleteType>(reg, "G_AddDBDeleteValue.deleteType", {{"Nothing", 0}, {"DeleteKey", 1}, {"DeketeAll", 2}});
  // One method covers both kinds of deletion, with selectDeleteType choosing between them;
  // targetKey names the key for the single kind.
  registerComponent<D>(reg, "G_AddDBDeleteValue", "Tesslar::DB", "_Tesslar/DB/G_AddDBDeleteValue")
      .summary("Deletes one preference key, or every key.")
      .field("selectDeleteType", &D::selectDeleteType).header("HINT: Select delete type!")
      .field("targetKey", &D::targetKey).header("HINT: Input preference key!").reads()
      .method("OnTriggerDeleteValue", &D::OnTriggerDeleteValue);

  // The one field is a runtime result and no method is listed, since the reading happens by itself
  // on the first frame and not on request.
  registerComponent<G_AddGetRealTime>(reg, "G_AddGetRealTime", "", "")
      .summary("Reads the hour of the device clock on its first frame and logs it.")
      .field("ReatTime", &G_AddGetRealTime::ReatTime).runtime();
  registerComponent<G_AddGetSystemTime>(reg, "G_AddGetSystemTime", "", "").summary("Placeholder; no fields, no behaviour.");
}

}  // namespace

// Adds the whole set to the given registry. The helpers pass nothing to each other, and they are
// invisible outside this source, so a new group has to be called here or its types never reach the
// registry.
void registerKitValueTypes(tesslar::Registry& reg) {
  setters(reg);
  numbers(reg);
  conditions(reg);
  timers(reg);
  storage(reg);
}

}  // namespace Tesslar
