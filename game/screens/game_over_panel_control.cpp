/*
 * Runs the level-end panel through three stages. ResetPanel puts the elements into their hidden
 * start pose, EnablePanel picks texts and sprites for the result and schedules the entrance, and
 * Appear plays the tweens from that pose to full size and opacity. Reset therefore has to come
 * before an opening, or the tweens have nothing to travel. The button then asks LevelLoader for a
 * level, the same way for next and retry.
 */
#include "game/screens/game_over_panel_control.hpp"
#include "platform/io/reflect.hpp"

#include "game/flow/level_loader.hpp"
#include "game/flow/singleton.hpp"
#include "game/screens/gameplay_panel_control.hpp"
#include "platform/device/haptics.hpp"
#include "platform/tween/tween_system.hpp"
#include "platform/ui/ui_tween.hpp"

namespace game {

using namespace tesslar;

namespace {
template <class C>
void show(const Ref<C>& c, bool on) {
  if (C* p = c.get()) {
    // A GameObject is switched itself, a component through its object; if constexpr compiles only
    // the branch that fits C.
    if constexpr (std::is_same_v<C, GameObject>)
      p->setActive(on);
    else
      p->gameObject().setActive(on);
  }
}
void setSprite(Image* image, Sprite* sprite) {
  if (image) image->sprite = sprite;
}
void setText(const Ref<Label>& label, const char* text) {
  if (Label* l = label.get()) l->text = text;
}
}  // namespace

GameOverPanelControl* GameOverPanelControl::instance(Engine& engine) { return sceneInstance(Instance, engine); }

void GameOverPanelControl::ResetPanel() {
  if (Image* bg = BGImage.get()) {
    // Only the image component is switched off here, not its object, and Appear enables it again
    // when useBGColor is set.
    bg->setEnabled(false);
    bg->color = BGColor;
  }
  show(HiddenNextButton, false);
  // Appear fades from the current alpha to 1, so the text must start at 0 for the fade to be seen.
  if (Label* tap = tapToNextText.get()) tap->setAlpha(0);
  if (Button* next = NextButton.get()) {
    next->transform().setLocalScale(Vector3::zero());
    next->gameObject().setActive(false);
  }
  if (Image* banner = LevelStatePanel.get()) {
    banner->transform().setLocalScale(Vector3::one() * kBannerStartScale);
    banner->gameObject().setActive(false);
  }
  if (GameObject* fail = FailBanner.get()) {
    fail->transform().setLocalScale(Vector3::zero());
    fail->setActive(false);
  }
  // Comes last and hides the whole panel; EnablePanel switches this object on again.
  gameObject().setActive(false);
}

void GameOverPanelControl::EnablePanel(GameState gameState, float appearDelay) {
  Button* next = NextButton.get();
  Image* nextImage = next ? next->image() : nullptr;
  if (gameState == GameState::LevelCompleted) {
    // Runs on every call with LevelCompleted, so open the panel once per finished level. It is
    // also the whole difference between next and retry: a failed level leaves the stored number
    // alone, and the button's LoadLevel then loads the same level again.
    LevelLoader::Instance(engine()).LevelCompleted();
    setText(tapToNextText, "tap to continue");
    setSprite(nextImage, CompleteButtonSprite);
    setText(NextButtonText, "next");
    setSprite(LevelStatePanel.get(), CompleteBannerSprite);
    setText(LevelStateText, "level \n completed!");
  } else {
    setText(tapToNextText, "tap to retry");
    setSprite(nextImage, FailButtonSprite);
    setText(NextButtonText, "retry");
    setSprite(LevelStatePanel.get(), FailBannerSprite);
    setText(LevelStateText, "level \n failed!");
  }
  // The callback holds a Ref rather than this and tests it after the delay, when the panel may no
  // longer be there.
  Ref<GameOverPanelControl> self(this);
  sequencer(engine())
      .delayedCall(appearDelay,
                   [self, gameState] {
                     if (GameOverPanelControl* p = self.get()) p->Appear(gameState);
                   })
      .setRealTime()
      .linkTo(*this);
  // The root becomes active at once, but after a reset its elements stay hidden until Appear runs.
  gameObject().setActive(true);
}

void GameOverPanelControl::Appear(GameState gameState) {
  Sequencer& seq = sequencer(engine());
  if (GameplayPanelControl* gameplay = GameplayPanelControl::instance(engine())) gameplay->HidePanel();
  if (useBGColor)
    if (Image* bg = BGImage.get()) bg->setEnabled(true);
  double lead = 0;
  // The fail banner has priority for a failed level; without useFailBanner a failure falls through
  // to the ordinary banner, which already carries the fail sprite. The lead follows the flags,
  // even if the banner reference is empty. On completion, the banner grows from 0.7 to 1 in 0.35 s
  // and the text starts at 0.2 s, overlapping it; the fail banner takes 0.5 s and the text waits
  // until 0.6 s.
  if (useFailBanner && gameState == GameState::LevelFailed) {
    if (GameObject* fail = FailBanner.get()) {
      seq.scale(fail->transform(), 1.0f, kFailBannerTime).setEase(TweenEaseType::Linear);
      fail->setActive(true);
    }
    lead = kFailBannerLead;
  } else if (useBanner) {
    if (Image* banner = LevelStatePanel.get()) {
      seq.scale(banner->transform(), 1.0f, kBannerTime).setEase(TweenEaseType::OutBack);
      banner->gameObject().setActive(true);
    }
    lead = kBannerLead;
  }
  if (useTextUI) {
    if (Label* tap = tapToNextText.get()) {
      // With useTextUI, NextButton stays hidden and HiddenNextButton takes the press. It is
      // activated only once the fade ends, at 0.45 s after a normal banner (0.2 + 0.25).
      Ref<GameObject> hidden = HiddenNextButton;
      seq.fade(alphaOf(*tap), 1, kTextFadeTime).setDelay(lead).onComplete([hidden] {
        if (GameObject* h = hidden.get()) h->setActive(true);
      });
      tap->gameObject().setActive(true);
    }
  } else if (Button* next = NextButton.get()) {
    seq.scale(next->transform(), 1.0f, kButtonGrowTime).setDelay(lead).setEase(TweenEaseType::OutBack);
    next->gameObject().setActive(true);
  }
}

void GameOverPanelControl::OnNextButtonPressed() {
  haptics(engine()).plugin(HapticFeedback::Light);
  LevelLoader::Instance(engine()).LoadLevel();
}

}  // namespace game

TESSLAR_TYPES(game_screens_game_over_panel_control) {
  using namespace tesslar;
  using namespace game;
  registerComponent<GameOverPanelControl>(reg, "GameOverPanelControl", "", "Game/GameOverPanelControl")
      .summary("The level-end panel: completed or failed, with its banner and its next or retry button.")
      .field("useBGColor", &GameOverPanelControl::useBGColor)
      .field("useFailBanner", &GameOverPanelControl::useFailBanner)
      .field("useBanner", &GameOverPanelControl::useBanner)
      .field("useTextUI", &GameOverPanelControl::useTextUI)
      .field("BGImage", &GameOverPanelControl::BGImage)
      .field("BGColor", &GameOverPanelControl::BGColor)
      .field("HiddenNextButton", &GameOverPanelControl::HiddenNextButton)
      .field("tapToNextText", &GameOverPanelControl::tapToNextText)
      .field("NextButton", &GameOverPanelControl::NextButton)
      .field("NextButtonText", &GameOverPanelControl::NextButtonText)
      .field("CompleteButtonSprite", &GameOverPanelControl::CompleteButtonSprite)
      .field("FailButtonSprite", &GameOverPanelControl::FailButtonSprite)
      .field("LevelStatePanel", &GameOverPanelControl::LevelStatePanel)
      .field("CompleteBannerSprite", &GameOverPanelControl::CompleteBannerSprite)
      .field("FailBannerSprite", &GameOverPanelControl::FailBannerSprite)
      .field("LevelStateText", &GameOverPanelControl::LevelStateText)
      .field("FailBanner", &GameOverPanelControl::FailBanner)
      .method("EnablePanel", &GameOverPanelControl::EnablePanelState)
      .method("EnablePanelCompleted", &GameOverPanelControl::EnablePanelCompleted)
      .method("EnablePanelFailed", &GameOverPanelControl::EnablePanelFailed)
      .method("ResetPanel", &GameOverPanelControl::ResetPanel)
      .method("OnNextButtonPressed", &GameOverPanelControl::OnNextButtonPressed);
}
