/*
 * Builds the two looping hints and their fade-outs. TutorialPanel starts its loop in Awake and is
 * dismissed through the hideTutorial hook; HandTutorialControl is started and dismissed by
 * GameplayPanelControl. The loops change position, scale and rotation while the fades change
 * alpha, so a fade can run over a loop that is still playing.
 */
#include "game/screens/tutorial_panel.hpp"
#include "platform/io/reflect.hpp"

#include "game/flow/singleton.hpp"
#include "platform/tween/tween_system.hpp"
#include "platform/ui/ui_tween.hpp"

namespace game {

using namespace tesslar;

TutorialPanel* TutorialPanel::instance(Engine& engine) { return sceneInstance(Instance, engine); }

void TutorialPanel::Awake() {
  Instance = this;
  Sequencer& seq = sequencer(engine());
  animation_ = seq.sequence();
  // Part of the sequence, so this wait is repeated in every loop. With startInterval 1,
  // transationTime 0.5 and loopInterval 2, the characters move from 1 to 1.5 s, the heart from 1.5
  // to 2 s, and the loop restarts at 4 s.
  animation_.appendInterval(startInterval);
  // A missing element leaves its tween out; the one beside it then starts the step.
  bool stepStarted = false;
  auto place = [&](Tween t) {
    if (stepStarted)
      animation_.join(t);
    else
      animation_.append(t);
    stepStarted = true;
  };
  if (Transform* male = player_male.get()) place(seq.moveLocalX(*male, kMaleX, transationTime));
  if (Transform* female = player_female.get()) place(seq.moveLocalX(*female, kFemaleX, transationTime));
  // Without this reset the heart's scale would join the characters' step instead of starting after
  // it.
  stepStarted = false;
  if (Transform* h = heart.get()) {
    place(seq.scale(*h, kHeartScale, transationTime));
    place(seq.moveLocalY(*h, kHeartY, transationTime));
  }
  animation_.appendInterval(loopInterval).setLoops(kEndless, LoopType::Restart).linkTo(*this);
}

void TutorialPanel::DisableTutorialPanel() {
  CanvasGroup* group = canvas.get();
  // Without a CanvasGroup there is nothing to fade, and the overlay stays as it is.
  if (!group) return;
  Ref<GameObject> self(&gameObject());
  sequencer(engine()).fade(alphaOf(*group), 0, fadeOutTime).onComplete([self] {
    if (GameObject* o = self.get()) o->setActive(false);
  });
}

void HandTutorialControl::EnableHandAnimation() {
  Image* hand = Hand.get();
  if (!hand) return;
  Sequencer& seq = sequencer(engine());
  // In one loop the first turn runs from 0 to 0.5 s and the move left from 0.2 to 1.2 s; the turn
  // back runs from 1.2 to 1.7 s and the move right from 1.55 to 2.55 s, where the loop restarts.
  // Changing a duration shifts the appended turn but not the inserted moves.
  RectTransform& rt = hand->rectTransform();
  // Rotations are appended (the second after the first move ends, at 1.2 s); moves are inserted.
  seq.sequence()
      .append(seq.rotate(uiRotationOf(rt), {0, 0, -kSwingAngle}, 0.5).setEase(TweenEaseType::InOutQuad))
      .insert(0.2, seq.anchorPosX(anchoredPositionOf(rt), -kSwingX, 1.0).setEase(TweenEaseType::InSine))
      .append(seq.rotate(uiRotationOf(rt), {0, 0, kSwingAngle}, 0.5).setEase(TweenEaseType::InOutQuad))
      .insert(1.55, seq.anchorPosX(anchoredPositionOf(rt), kSwingX, 1.0).setEase(TweenEaseType::InSine))
      .setLoops(kEndless, LoopType::Restart)
      .linkTo(*this);
}

void HandTutorialControl::DisablePanel() {
  Sequencer& seq = sequencer(engine());
  if (Image* hand = Hand.get()) seq.fade(alphaOf(*hand), 0, kFadeTime);
  // The slider's fade is the one that switches the object off; without a slider the hand fades but
  // the object stays active.
  if (Image* slider = HandSlider.get()) {
    Ref<GameObject> self(&gameObject());
    seq.fade(alphaOf(*slider), 0, kFadeTime).onComplete([self] {
      if (GameObject* o = self.get()) o->setActive(false);
    });
  }
}

}  // namespace game

TESSLAR_TYPES(game_screens_tutorial_panel) {
  using namespace tesslar;
  using namespace game;
  registerComponent<HandTutorialControl>(reg, "HandTutorialControl", "", "Game/HandTutorialControl")
      .summary("The hand swinging along a slider until the first touch.")
      .field("Hand", &HandTutorialControl::Hand)
      .field("HandSlider", &HandTutorialControl::HandSlider)
      .method("EnableHandAnimation", &HandTutorialControl::EnableHandAnimation)
      .method("DisablePanel", &HandTutorialControl::DisablePanel);
  registerComponent<TutorialPanel>(reg, "TutorialPanel", "", "Game/TutorialPanel")
      .summary("The looping overlay of the two characters and a heart; fades out when the level starts.")
      .field("startInterval", &TutorialPanel::startInterval)
      .field("transationTime", &TutorialPanel::transationTime)
      .field("loopInterval", &TutorialPanel::loopInterval)
      .field("fadeOutTime", &TutorialPanel::fadeOutTime)
      .field("player_male", &TutorialPanel::player_male)
      .field("player_female", &TutorialPanel::player_female)
      .field("heart", &TutorialPanel::heart)
      .field("canvas", &TutorialPanel::canvas)
      .method("DisableTutorialPanel", &TutorialPanel::DisableTutorialPanel);
}
