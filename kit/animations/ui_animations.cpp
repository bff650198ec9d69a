/*
 * Runs five UI effects of two kinds. The move, the turn and the scale resolve the target's rect,
 * check that the chosen curve starts a tween, and leave the motion to the per-call library, so
 * they do no work per frame. The image and text fades use no tween: a trigger resets a clock and
 * raises a flag, and Update then derives the alpha from the elapsed time until a fade reaches
 * zero. Stopping differs as well, since the scale cancels by a kept tween id while the move and
 * the turn cancel by object.
 */
#include "kit/animations/ui_animations.hpp"

#include <algorithm>

#include "kit/animations/tween_start.hpp"
#include "kit/core/kit_types.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/ui_tween.hpp"

namespace Tesslar::Animations {

using tesslar::startsTween;

namespace {

// A UI element's rect; a graphic whose rect is not made yet (its object wakes later) gets it now.
tesslar::RectTransform* rectOf(tesslar::GameObject* object) {
  if (!object) return nullptr;
  if (auto* rect = object->getComponent<tesslar::RectTransform>()) return rect;
  // Only an object with a graphic is given a rect. A plain object yields null, which the move, the
  // turn and the scale all take as nothing to animate.
  return object->getComponent<tesslar::Graphic>() ? &tesslar::rectTransformOf(*object) : nullptr;
}

// The alpha after `activeTime` of a fade lasting `time`; a time of 0 or less lands at once.
float fadeAlpha(bool fadeIn, float activeTime, float time) {
  // The change is linear in time: with a time of 2 and an activeTime of 0.5 the fraction is 0.25,
  // so a fade-in stands at 0.25 and a fade-out at 0.75.
  const float from = fadeIn ? 0.0f : 1.0f;
  const float to = fadeIn ? 1.0f : 0.0f;
  // Testing the time first keeps a zero out of the division. The clamp stops the alpha from
  // running past its end value when a frame overshoots, so a fade-out lands on exactly 1 + (0 - 1)
  // * 1 = 0, the value that ends the timer in both Update methods.
  const float fraction = time > 0 ? std::min(1.0f, std::max(0.0f, activeTime / time)) : 1.0f;
  return from + (to - from) * fraction;
}

}  // namespace

// ---- UI_AddAnimationMoveLinear ------------------------------------------------------------------

bool UI_AddAnimationMoveLinear::targetActive() const {
  // Looks at the whole hierarchy, so a target that is itself on but sits under an inactive parent
  // counts as inactive. A missing target gives false as well.
  const tesslar::GameObject* t = target.get();
  return t && t->activeInHierarchy();
}

void UI_AddAnimationMoveLinear::OnEnable() {
  // A target that is inactive at this moment loses the start: nothing here tries again when it
  // wakes later.
  if (selectTriggerEvent == eventType::OnEnable && targetActive()) TriggerMove();
}

void UI_AddAnimationMoveLinear::OnTriggerPlayAnim() {
  if (selectTriggerEvent == eventType::OnTrigger && targetActive()) TriggerMove();
}

void UI_AddAnimationMoveLinear::TriggerMove() {
  tesslar::RectTransform* rect = rectOf(target.get());
  if (!rect) return;
  // The curve is stored in this component's own order, so it has to be mapped to the shared type
  // before startsTween and passOptions can take it.
  const tesslar::TweenEaseType ease = tesslar::easeOf(selectAnimType);
  // Tested ahead of both moves, so a selection that starts nothing also leaves the element in
  // place instead of putting it on the start position.
  if (!startsTween(ease)) return;
  tesslar::Tweens& tw = perCallTweens(*this);
  // The move of zero time puts the element on startPosition. It is issued first so that the timed
  // move runs from there, wherever the element stood before.
  tw.uiMove(tesslar::anchoredPosition3Of(*rect), startPosition.Value(), 0);
  // One pass: this component has no loop count.
  tw.uiMove(tesslar::anchoredPosition3Of(*rect), endPosition.Value(), animTransitionTime,
            passOptions(ease, 1, animDelayTime));
}

void UI_AddAnimationMoveLinear::OnTriggerStopAnimation() {
  // The test is on the component's own object, while the cancel goes to the target. TriggerMove
  // keeps no tween id, so the target's tweens are cancelled together rather than one by one.
  if (!gameObject().activeInHierarchy()) return;
  if (tesslar::GameObject* t = target.get()) perCallTweens(*this).cancelAll(*t);
}

// ---- UI_AddAnimationRotate ----------------------------------------------------------------------

void UI_AddAnimationRotate::OnTriggerPlayAnimation() {
  // No playing state is kept, unlike in the scale, so every accepted trigger goes straight on to
  // TriggerMove.
  if (selectTriggerEvent == eventType::OnTrigger) TriggerMove();
}

// The angle is relative to the present rotation: an element standing at 30 degrees with a
// targetRotation of 90 is turned to 120, and a repeated run adds to that instead of returning to a
// fixed angle.
void UI_AddAnimationRotate::TriggerMove() {
  tesslar::RectTransform* rect = rectOf(target.get());
  if (!rect || !startsTween(selectAnimType)) return;
  // About the screen's axis (world z) even under a parent tilted out of the screen plane.
  perCallTweens(*this).uiRotate(tesslar::uiWorldRotationOf(*rect), targetRotation.Value(), animTransitionTime,
                                passOptions(selectAnimType, loopCount, animDelayTime));
}

void UI_AddAnimationRotate::OnTriggerStopAnimation() {
  if (!gameObject().activeInHierarchy()) return;
  perCallTweens(*this).cancelAll(gameObject());
}

// ---- UI_AddAnimationScale -----------------------------------------------------------------------

void UI_AddAnimationScale::Awake() { rectTransform = rectOf(target.get()); }

void UI_AddAnimationScale::OnEnable() {
  // A start on enabling leaves the state idle: a stop then cancels nothing.
  if (selectTriggerEvent == eventType::OnEnable) TriggerScale();
}

void UI_AddAnimationScale::OnTriggerPlayAnimation() {
  // Refuses a second start while one counts as playing. It would overwrite tween_ID, and the
  // earlier tween could then no longer be cancelled by its id.
  if (selectTriggerEvent != eventType::OnTrigger || isPlayingAnim) return;
  isPlayingAnim = true;
  TriggerScale();
}

void UI_AddAnimationScale::TriggerScale() {
  // Works on the rect that Awake stored, so giving the component another target later does not
  // redirect the scaling.
  tesslar::RectTransform* rect = rectTransform.get();
  if (!target || !rect || !startsTween(selectAnimType)) return;
  const tesslar::Vector3 start = startLocalScale.Value();
  // Takes effect at once, ahead of animDelayTime, so the element already shows its start scale
  // while the tween waits.
  rect->transform().setLocalScale(start);
  const float factor = targetScale.Value();
  // One factor multiplies all three axes and keeps the proportions: a start of (1, 2, 1) with a
  // targetScale of 1.5 ends at (1.5, 3, 1.5). The returned id is what a later stop needs.
  tween_ID = perCallTweens(*this).uiScale(tesslar::uiScaleOf(*rect), start * factor, animTransitionTime,
                                          passOptions(selectAnimType, loopCount, animDelayTime));
}

void UI_AddAnimationScale::OnTriggerStopAnimation() {
  // Deactivating the object while playing skips this, so the state stays playing.
  if (!gameObject().activeInHierarchy() || !isPlayingAnim) return;
  isPlayingAnim = false;
  // Cancels by id, so other tweens on the same target, such as a move, are not touched.
  perCallTweens(*this).cancel(tween_ID);
}

// ---- UI_AddAnimationFadingImage -----------------------------------------------------------------

void UI_AddAnimationFadingImage::Start() {
  // Only the red, green and blue of this color are used later. Each fade step writes them back, so
  // a tint set on the image after this point is overwritten while a fade runs.
  if (tesslar::Image* image = targetImage.get()) tempColor = image->color;
}

void UI_AddAnimationFadingImage::OnTriggerFadingImage() {
  // Resets the clock but not the image, whose color changes with the next Update. The fade runs
  // from full or zero alpha, whatever alpha the image has now.
  ActiveTime = 0;
  isEnableTimer = true;
}

void UI_AddAnimationFadingImage::Update() {
  tesslar::Image* image = targetImage.get();
  // A missing image or a type of Nothing pauses the fade instead of ending it: the flag stays up
  // and the clock stands still, so it goes on from the same point once both are set.
  if (!isEnableTimer || !image || selectFadingType == FadingType::Nothing) return;
  // Time is added before the alpha is worked out, so the first frame already shows a step. With a
  // time of 1 and frames of 0.25, a fade-out writes 0.75, 0.5, 0.25 and 0, and ends in the fourth
  // frame.
  ActiveTime += static_cast<float>(engine().time().deltaTime);
  alpha = fadeAlpha(selectFadingType == FadingType::FadeIn, ActiveTime, time.Value());
  image->color = {tempColor.r, tempColor.g, tempColor.b, alpha};
  // Only a fade-out ends: a fade-in keeps writing full alpha.
  if (alpha <= 0) {
    // Lowered so that the finish is scheduled once per fade and not again in each later frame.
    isEnableTimer = false;
    invoke("TriggerEvents", delayTime, &UI_AddAnimationFadingImage::TriggerEvents);
  }
}

void UI_AddAnimationFadingImage::TriggerEvents() { targetEvents.invoke(); }

// ---- UI_AddAnimationFadingText ------------------------------------------------------------------

void UI_AddAnimationFadingText::Start() {
  // As with the image, the hue is taken once here and the stored alpha is not used.
  if (tesslar::Text* text = targetText.get()) tempColor = text->color;
}

void UI_AddAnimationFadingText::OnTriggerFadingText() {
  // The message is read at each trigger, so a changed variable shows from the next trigger on. The
  // new words carry the old alpha until Update writes the first step.
  if (tesslar::Text* text = targetText.get()) text->text = textMessage.Value();
  ActiveTime = 0;
  isEnableTimer = true;
}

void UI_AddAnimationFadingText::Update() {
  tesslar::Text* text = targetText.get();
  // The clock advances only past this test, so a fade without a text or a type waits rather than
  // runs out unseen.
  if (!isEnableTimer || !text || selectFadingType == FadingType::Nothing) return;
  ActiveTime += static_cast<float>(engine().time().deltaTime);
  alpha = fadeAlpha(selectFadingType == FadingType::FadeIn, ActiveTime, time.Value());
  text->color = {tempColor.r, tempColor.g, tempColor.b, alpha};
  if (alpha <= 0) {
    // Must come before the list is fired: a listener may call OnTriggerFadingText to start the
    // next fade, and lowering the flag afterwards would undo that start.
    isEnableTimer = false;
    targetEvents.invoke();
  }
}

}  // namespace Tesslar::Animations

TESSLAR_TYPES(kit_animations_ui_animations) {
  using namespace Tesslar;
  using namespace Tesslar::Animations;
  // Shared so that the move, the turn and the scale show the same wording. The loop hint serves
  // only the last two, as the linear move has no loop count.
  constexpr const char* kTypeHint = "HINT: Select animation type!";
  constexpr const char* kTimeHint = "HINT: Input move animation transation time!";
  constexpr const char* kAnimDelayHint = "HINT: Input animation delay time!";
  constexpr const char* kLoopHint = "HINT: Input animation loop count [Loop = 0 = Infinite]!";

  using M = UI_AddAnimationMoveLinear;
  registerEnum<M::eventType>(reg, "UI_AddAnimationMoveLinear.eventType");
  // Registered here because this component stores its curve in an order of its own. The turn and
  // the scale use the shared TweenEaseType and so add only their event enum.
  registerEnum<M::animType>(reg, "UI_AddAnimationMoveLinear.animType");
  registerComponent<M>(reg, "UI_AddAnimationMoveLinear", "Tesslar::Animations",
                       "_Tesslar/Animations/UI_AddAnimationMoveLinear")
      .summary("Places a UI element on a start anchored position and tweens it once to an end position.")
      .field("selectTriggerEvent", &M::selectTriggerEvent).header("HINT: Select animation trigger event!")
      .field("selectAnimType", &M::selectAnimType).header(kTypeHint)
      .field("target", &M::target).header("HINT: Input target ui object!")
      .field("animDelayTime", &M::animDelayTime).header(kAnimDelayHint).range(0, 100)
      .field("startPosition", &M::startPosition).header("HINT: Input target start position!").reads()
      .field("endPosition", &M::endPosition).header("HINT: Input rect end position values!").reads()
      .field("animTransitionTime", &M::animTransitionTime).header(kTimeHint).range(0, 100)
      .method("OnTriggerPlayAnim", &M::OnTriggerPlayAnim)
      .method("OnTriggerStopAnimation", &M::OnTriggerStopAnimation);

  using R = UI_AddAnimationRotate;
  // The numbers differ between components: OnTrigger is 1 here but 2 in the move and the scale, so
  // each eventType is entered under its component's name.
  registerEnum<R::eventType>(reg, "UI_AddAnimationRotate.eventType");
  registerComponent<R>(reg, "UI_AddAnimationRotate", "Tesslar::Animations", "_Tesslar/Animations/UI_AddAnimationRotate")
      .summary("Turns a UI element about the screen axis by a number of degrees from where it stands.")
      .field("selectAnimType", &R::selectAnimType).header(kTypeHint)
      .field("selectTriggerEvent", &R::selectTriggerEvent).header("HINT: Select trigger event!")
      .field("target", &R::target).header("HINT: Input target animation object!")
      .field("targetRotation", &R::targetRotation).header("HINT: Input target rotation!").reads()
      .field("loopCount", &R::loopCount).header(kLoopHint).range(0, 100)
      .field("animTransitionTime", &R::animTransitionTime).header(kTimeHint).range(0.1f, 100)
      .field("animDelayTime", &R::animDelayTime).header(kAnimDelayHint).range(0, 100)
      .method("OnTriggerPlayAnimation", &R::OnTriggerPlayAnimation)
      .method("OnTriggerStopAnimation", &R::OnTriggerStopAnimation);

  using S = UI_AddAnimationScale;
  registerEnum<S::eventType>(reg, "UI_AddAnimationScale.eventType");
  // The fields marked runtime are filled by the component itself: the rect in Awake, the flag and
  // the tween id as it starts and stops.
  registerComponent<S>(reg, "UI_AddAnimationScale", "Tesslar::Animations", "_Tesslar/Animations/UI_AddAnimationScale")
      .summary("Sets a UI element to a start scale and tweens it to a multiple of it.")
      .field("selectAnimType", &S::selectAnimType).header(kTypeHint)
      .field("selectTriggerEvent", &S::selectTriggerEvent).header("HINT: Select animation event!")
      .field("target", &S::target).header("HINT: Input target animation object!")
      .field("startLocalScale", &S::startLocalScale).header("HINT: Input start local scale!").reads()
      .field("targetScale", &S::targetScale).header("HINT: Input target scale!").reads()
      .field("loopCount", &S::loopCount).header(kLoopHint).range(0, 1000)
      .field("animTransitionTime", &S::animTransitionTime).header(kTimeHint).range(0.1f, 1000)
      .field("animDelayTime", &S::animDelayTime).header(kAnimDelayHint).range(0, 100)
      .field("isPlayingAnim", &S::isPlayingAnim).runtime()
      .field("rectTransform", &S::rectTransform).runtime()
      .field("tween_ID", &S::tween_ID).runtime()
      .method("OnTriggerPlayAnimation", &S::OnTriggerPlayAnimation)
      .method("OnTriggerStopAnimation", &S::OnTriggerStopAnimation);

  using FI = UI_AddAnimationFadingImage;
  registerEnum<FI::FadingType>(reg, "UI_AddAnimationFadingImage.FadingType");
  // TriggerEvents is left out of the method list, as it is reached through the delayed call in
  // Update.
  registerComponent<FI>(reg, "UI_AddAnimationFadingImage", "Tesslar::Animations",
                        "_Tesslar/Animations/UI_AddAnimationFadingImage")
      .summary("Fades an image in or out frame by frame; a finished fade-out fires its list after a delay.")
      .field("selectFadingType", &FI::selectFadingType).header("HINT: Select fading type!")
      .field("targetImage", &FI::targetImage).header("HINT: Input target image!")
      .field("time", &FI::time).header("HINT: Input text fadein time!").reads()
      .field("delayTime", &FI::delayTime).header("HINT: Input delay time!")
      .field("targetEvents", &FI::targetEvents).header("HINT: Input fading finish trigger events!")
      .field("alpha", &FI::alpha).runtime()
      .field("ActiveTime", &FI::ActiveTime).runtime()
      .field("isEnableTimer", &FI::isEnableTimer).runtime()
      .field("tempColor", &FI::tempColor).runtime()
      .method("OnTriggerFadingImage", &FI::OnTriggerFadingImage);

  using FT = UI_AddAnimationFadingText;
  // Has the same values as the image's FadingType but is a separate C++ type, so it needs its own
  // entry.
  registerEnum<FT::FadingType>(reg, "UI_AddAnimationFadingText.FadingType");
  registerComponent<FT>(reg, "UI_AddAnimationFadingText", "Tesslar::Animations",
                        "_Tesslar/Animations/UI_AddAnimationFadingText")
      .summary("Sets a text and fades it in or out frame by frame; a finished fade-out fires its list at once.")
      .field("selectFadingType", &FT::selectFadingType).header("HINT: Select fading type!")
      .field("targetText", &FT::targetText).header("HINT: Input target text!")
      .field("textMessage", &FT::textMessage).header("HINT: Input text message!").reads()
      .field("time", &FT::time).header("HINT: Input text fadein time!").reads()
      .field("targetEvents", &FT::targetEvents).header("HINT: Input fading finish trigger events!")
      .field("alpha", &FT::alpha).runtime()
      .field("ActiveTime", &FT::ActiveTime).runtime()
      .field("isEnableTimer", &FT::isEnableTimer).runtime()
      .field("tempColor", &FT::tempColor).runtime()
      .method("OnTriggerFadingText", &FT::OnTriggerFadingText);
}
