/*
 * Finds an animator on a target object once, at creation, and later sets a trigger on it each time
 * the event method is called.
 */
#include "kit/animations/animation_trigger.hpp"

#include "kit/core/kit_types.hpp"

namespace Tesslar::Animations {

void UI_AddAnimationTrigger::Awake() {
  // Nothing else here fills animator, so a target assigned after Awake is not looked up, and
  // without an animator OnTriggerTargetAnimation does nothing.
  if (tesslar::GameObject* t = target.get()) animator = t->getComponent<tesslar::Animator>();
}

void UI_AddAnimationTrigger::OnTriggerTargetAnimation() {
  // The name is read now, so a shared variable can pick the trigger.
  if (tesslar::Animator* a = animator.get()) a->SetTrigger(triggerName.Value());
}

}  // namespace Tesslar::Animations

TESSLAR_TYPES(kit_animations_animation_trigger) {
  using namespace Tesslar;
  using T = Animations::UI_AddAnimationTrigger;
  registerComponent<T>(reg, "UI_AddAnimationTrigger", "Tesslar::Animations", "_Tesslar/Animations/UI_AddAnimationTrigger")
      .summary("Sets the named trigger on the target's animator.")
      .field("target", &T::target).header("HINT: Input animator target!")
      .field("triggerName", &T::triggerName).header("HINT: Input trigger name!").reads()
      .field("animator", &T::animator).runtime()
      .method("OnTriggerTargetAnimation", &T::OnTriggerTargetAnimation);
}
