/*
 * Plays move, rotate and scale tweens on a target through the engine's shared tween library. An
 * enabling or a trigger call is compared with the selected event, then TriggerMove checks the
 * target and curve, packs the options and starts the tween. The move first copies positions from
 * its reference objects and places the target on the start, while the others begin from the
 * target's present state. Stopping goes two ways: the move clears the whole target, whereas rotate
 * and scale cancel the one id they kept. The block at the end registers fields and methods by
 * name.
 */
#include "kit/animations/tween_animations.hpp"

#include "kit/animations/tween_start.hpp"
#include "kit/core/kit_types.hpp"
#include "platform/tween/tween_system.hpp"

namespace Tesslar::Animations {

using tesslar::startsTween;

// The library belongs to the engine, so components of one engine share a set of tweens, and
// cancelling by target can reach those of another component.
tesslar::Tweens& perCallTweens(const tesslar::Component& self) { return tesslar::tweens(self.engine()); }

// ---- G_AddAnimationMoveLinear -------------------------------------------------------------------

void G_AddAnimationMoveLinear::OnEnable() {
  // Positions are refreshed before the move, because TriggerMove reads them back through
  // startPosition and endPosition.
  if (selectTriggerEvent == eventType::OnEnable) {
    OnTriggerGetCurrentPosition();
    TriggerMove();
  }
}

void G_AddAnimationMoveLinear::OnTriggerPlayAnimation() {
  if (selectTriggerEvent == eventType::OnTrigger) {
    OnTriggerGetCurrentPosition();
    TriggerMove();
  }
}

void G_AddAnimationMoveLinear::OnTriggerGetCurrentPosition() {
  // Parent-relative in both spaces, and written through the reference, so a shared variable
  // behind it changes for every holder.
  if (selectStartInputType == StartInputType::InputObject && startPositionObject)
    startPosition.setValue(startPositionObject->transform().localPosition());
  // Each end is decided separately, so a start taken from an object can go with a typed-in end.
  // With InputObject chosen but no object set, the value already in the reference stays in use.
  if (selectEndInputType == EndInputType::InputObject && endPositionObject)
    endPosition.setValue(endPositionObject->transform().localPosition());
}

void G_AddAnimationMoveLinear::TriggerMove() {
  tesslar::GameObject* t = target.get();
  // These checks come before the placing, so a curve that starts no tween leaves the target where
  // it is. The position variables may already have been rewritten by then.
  if (!t || !startsTween(selectAnimType)) return;
  // Without this test an unset space would fall into the local branch, since global is merely
  // false for it.
  if (selectMoveSpace != spaceType::MoveLocal && selectMoveSpace != spaceType::MoveGlobal) return;
  const bool global = selectMoveSpace == spaceType::MoveGlobal;
  tesslar::Tweens& tw = perCallTweens(*this);
  // The placing lands during the call, so the main tween (without a delay) reads the start from it.
  tesslar::TweenOptions place;
  // A move of duration 0 with default options puts the target on the start at once. With a start
  // of (0, 0, 0), an end of (10, 0, 0), a time of 1 and a delay of 2, the target jumps to the
  // origin, waits 2 and then travels for 1.
  if (global)
    tw.move(*t, startPosition.Value(), 0, place);
  else
    tw.moveLocal(*t, startPosition.Value(), 0, place);
  auto options = passOptions(selectAnimType, loopCount, animDelayTime);
  if (global)
    tw.move(*t, endPosition.Value(), animTransitionTime, std::move(options));
  else
    tw.moveLocal(*t, endPosition.Value(), animTransitionTime, std::move(options));
}

// OnDisable calls this too, so switching off just the component on an active object also ends the
// motion.
void G_AddAnimationMoveLinear::OnTriggerStopAnimation() {
  // While the object is being deactivated it already reads inactive: its tweens run on.
  if (!gameObject().activeInHierarchy()) return;
  // No id is stored for the move, so the target itself is the only handle for stopping it.
  if (tesslar::GameObject* t = target.get()) perCallTweens(*this).cancelAll(*t);
}

// ---- G_AddAnimationRotate -----------------------------------------------------------------------

void G_AddAnimationRotate::OnTriggerPlayAnimation() {
  if (selectTriggerEvent == eventType::OnTrigger) TriggerMove();
}

void G_AddAnimationRotate::TriggerMove() {
  tesslar::GameObject* t = target.get();
  if (!t || !startsTween(selectAnimType)) return;
  tesslar::Tweens& tw = perCallTweens(*this);
  auto options = passOptions(selectAnimType, loopCount, animDelayTime);
  // A shake turns the world rotation; it differs from the local one only under a turned parent.
  tweenID = selectAnimType == TweenEaseType::Shake
                ? tw.rotate(*t, targetRotation.Value(), animTransitionTime, std::move(options))
                : tw.rotateLocal(*t, targetRotation.Value(), animTransitionTime, std::move(options));
}

void G_AddAnimationRotate::OnTriggerStopAnimation() {
  // Deactivating the object returns here and lets the turn run on; disabling only the component
  // goes through to the cancel.
  if (!gameObject().activeInHierarchy()) return;
  perCallTweens(*this).cancel(tweenID);
}

// ---- G_AddAnimationScale ------------------------------------------------------------------------

void G_AddAnimationScale::OnEnable() {
  if (selectTriggerEvent == eventType::OnEnable) TriggerMove();
}

void G_AddAnimationScale::OnTriggerPlayAnimation() {
  if (selectTriggerEvent == eventType::OnTrigger) TriggerMove();
}

void G_AddAnimationScale::TriggerMove() {
  tesslar::GameObject* t = target.get();
  if (!t || !startsTween(selectAnimType)) return;
  // No start scale is set first, so a second play continues from the size reached. It also
  // overwrites tweenID: with two plays in flight, a stop cancels the second only.
  tweenID = perCallTweens(*this).scale(*t, targetScale.Value(), animTransitionTime,
                                       passOptions(selectAnimType, loopCount, animDelayTime));
}

void G_AddAnimationScale::OnTriggerStopAnimation() {
  if (!gameObject().activeInHierarchy()) return;
  // Unlike the move's stop, this leaves other tweens on the same target alone.
  perCallTweens(*this).cancel(tweenID);
}

}  // namespace Tesslar::Animations

TESSLAR_TYPES(kit_animations_tween_animations) {
  using namespace Tesslar;
  using namespace Tesslar::Animations;
  constexpr const char* kTypeHint = "HINT: Select animation type!";
  constexpr const char* kTargetHint = "HINT: Input target animation object!";
  constexpr const char* kLoopHint = "HINT: Input animation loop count [Loop = 0 = Infinite]!";
  constexpr const char* kTimeHint = "HINT: Input move animation transation time!";
  constexpr const char* kAnimDelayHint = "HINT: Input animation delay time!";
  // The curve enum is shared by the three components, so it is registered once, apart from the
  // enums each class owns.
  registerEnum<tesslar::TweenEaseType>(reg, "TweenEaseType");

  using M = G_AddAnimationMoveLinear;
  registerEnum<M::eventType>(reg, "G_AddAnimationMoveLinear.eventType");
  registerEnum<M::spaceType>(reg, "G_AddAnimationMoveLinear.spaceType");
  registerEnum<M::StartInputType>(reg, "G_AddAnimationMoveLinear.StartInputType");
  registerEnum<M::EndInputType>(reg, "G_AddAnimationMoveLinear.EndInputType");
  // startPosition and endPosition lack the reads mark that targetRotation and targetScale carry:
  // the move can also write through them when an input object is chosen.
  registerComponent<M>(reg, "G_AddAnimationMoveLinear", "Tesslar::Animations",
                       "_Tesslar/Animations/G_AddAnimationMoveLinear")
      .summary("Places the target on a start position and tweens it to an end position, locally or in the world.")
      .field("selectTriggerEvent", &M::selectTriggerEvent).header("HINT: Select animation trigger event!")
      .field("selectAnimType", &M::selectAnimType).header(kTypeHint)
      .field("selectMoveSpace", &M::selectMoveSpace).header("HINT: Select animation move space!")
      .field("target", &M::target).header(kTargetHint)
      .field("selectStartInputType", &M::selectStartInputType).header("HINT: Select start position Input type!")
      .field("startPositionObject", &M::startPositionObject).header("HINT: Input start position object!")
      .field("selectEndInputType", &M::selectEndInputType).header("HINT: Select end position Input type!")
      .field("endPositionObject", &M::endPositionObject).header("HINT: Input end position object!")
      .field("startPosition", &M::startPosition).header("HINT: Input start position!")
      .field("endPosition", &M::endPosition).header("HINT: Input end position!")
      .field("loopCount", &M::loopCount).header("HINT: Input animation loop count [Loop Count = 0 = Infinite]!").range(0, 1000)
      .field("animTransitionTime", &M::animTransitionTime).header(kTimeHint).range(0.1f, 1000)
      .field("animDelayTime", &M::animDelayTime).header(kAnimDelayHint).range(0, 100)
      .method("OnTriggerPlayAnimation", &M::OnTriggerPlayAnimation)
      .method("OnTriggerStopAnimation", &M::OnTriggerStopAnimation);

  using R = G_AddAnimationRotate;
  registerEnum<R::eventType>(reg, "G_AddAnimationRotate.eventType");
  registerComponent<R>(reg, "G_AddAnimationRotate", "Tesslar::Animations", "_Tesslar/Animations/G_AddAnimationRotate")
      .summary("Turns the target's local rotation to Euler angles, each the shorter way.")
      .field("selectAnimType", &R::selectAnimType).header(kTypeHint)
      .field("selectTriggerEvent", &R::selectTriggerEvent).header("HINT: Select trigger event!")
      .field("target", &R::target).header(kTargetHint)
      .field("targetRotation", &R::targetRotation).header("HINT: Input target rotation!").reads()
      .field("loopCount", &R::loopCount).header(kLoopHint).range(0, 100)
      .field("animTransitionTime", &R::animTransitionTime).header(kTimeHint).range(0.1f, 100)
      .field("animDelayTime", &R::animDelayTime).header(kAnimDelayHint).range(0, 100)
      .field("tweenID", &R::tweenID).runtime()
      .method("OnTriggerPlayAnimation", &R::OnTriggerPlayAnimation)
      .method("OnTriggerStopAnimation", &R::OnTriggerStopAnimation);

  using S = G_AddAnimationScale;
  registerEnum<S::eventType>(reg, "G_AddAnimationScale.eventType");
  registerComponent<S>(reg, "G_AddAnimationScale", "Tesslar::Animations", "_Tesslar/Animations/G_AddAnimationScale")
      .summary("Tweens the target's local scale to a target scale.")
      .field("selectTriggerEvent", &S::selectTriggerEvent).header("HINT: Select animation trigger event!")
      .field("selectAnimType", &S::selectAnimType).header(kTypeHint)
      .field("target", &S::target).header(kTargetHint)
      .field("targetScale", &S::targetScale).header("HINT: Input target scale!").reads()
      .field("loopCount", &S::loopCount).header(kLoopHint).range(0, 100)
      .field("animTransitionTime", &S::animTransitionTime).header(kTimeHint).range(0.1f, 100)
      .field("animDelayTime", &S::animDelayTime).header(kAnimDelayHint).range(0, 100)
      .field("tweenID", &S::tweenID).runtime()
      .method("OnTriggerPlayAnimation", &S::OnTriggerPlayAnimation)
      .method("OnTriggerStopAnimation", &S::OnTriggerStopAnimation);
}
