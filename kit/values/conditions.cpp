#include "kit/values/conditions.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/text.hpp"

namespace Tesslar::Conditions {

namespace {
// Members 0 to 4 in the order less, greater, equal, less-or-equal, greater-or-equal; any other
// value never holds. IEEE comparisons: a NaN operand fails every one.
template <class T>
bool compare(int32_t condition, T a, T b) {
  switch (condition) {
    case 0: return a < b;
    case 1: return a > b;
    case 2: return a == b;
    case 3: return a <= b;
    case 4: return a >= b;
    default: return false;
  }
}
}  // namespace

template <int Tag>
void ConditionFloatBase<Tag>::Awake() {
  selectedEnum.clear();
  const auto bits = static_cast<uint32_t>(selectCondition);
  for (int32_t n = 0; n <= 6; ++n)
    if (bits & (1u << n)) {
      selectedEnum.push_back(n);
      engine().log().info("Selected: " + tesslar::formatInt(n));
    }
}

template <int Tag>
void ConditionFloatBase<Tag>::OnTriggerCheckFloat() {
  if (!target_1.isSet() || !target_2.isSet()) return;
  const float a = target_1.Value();
  const float b = target_2.Value();
  if (compare(static_cast<int32_t>(selectCondition), a, b))
    this->invoke("TriggerEvents", delayTime.Value(), &ConditionFloatBase::TriggerEvents);
}

template <int Tag>
void ConditionFloatBase<Tag>::TriggerEvents() {
  targetEvents.invoke();
}

template class ConditionFloatBase<0>;
template class ConditionFloatBase<1>;

void G_AddConditionInteger::OnTriggerCheckInteger() {
  if (!target_1.isSet() || !target_2.isSet()) return;
  const int32_t a = target_1.Value();
  const int32_t b = target_2.Value();
  if (compare(static_cast<int32_t>(selectCondition), a, b))
    invoke("TriggerEvents", delayTime.Value(), &G_AddConditionInteger::TriggerEvents);
}

void G_AddConditionInteger::TriggerEvents() { targetEvents.invoke(); }

void G_AddConditionBoolean::OnTriggerCheckBoolean() {
  if (!target_1.isSet() || !target_2.isSet()) return;
  if (target_1.Value() == target_2.Value())
    invoke("TriggerEvents", delayTime.Value(), &G_AddConditionBoolean::TriggerEvents);
}

void G_AddConditionBoolean::TriggerEvents() { targetEvents.invoke(); }

}  // namespace Tesslar::Conditions
