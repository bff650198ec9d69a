#pragma once
// Sets a named trigger on a scene object's animator.
#include "kit/core/variables.hpp"
#include "platform/core/game_object.hpp"
// The one place the kit reaches the animator.
#include "platform/anim/animator.hpp"
#include "platform/render/render_components.hpp"

namespace Tesslar::Animations {

class UI_AddAnimationTrigger final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::GameObject> target;
  Variables::Reference_String triggerName;
  tesslar::Ref<tesslar::Animator> animator;  // found on the target at creation

  void Awake() override;
  void OnTriggerTargetAnimation();
};

}  // namespace Tesslar::Animations
