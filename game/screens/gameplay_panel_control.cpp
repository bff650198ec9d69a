/*
 * Prepares the play panel and turns the first touch into a level start. Awake hides the elements
 * whose flags are off, OnEnable fills in the number and bar and starts one hint, GameStarted fades
 * the hints and tells GameManager to begin, and HidePanel clears the panel when the level-end
 * panel appears.
 */
#include "game/screens/gameplay_panel_control.hpp"
#include "platform/io/reflect.hpp"

#include "game/flow/constants.hpp"
#include "game/flow/game_manager.hpp"
#include "game/flow/level_loader.hpp"
#include "game/flow/singleton.hpp"
#include "game/screens/tutorial_panel.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"
#include "platform/tween/tween_system.hpp"
#include "platform/ui/ui_tween.hpp"

namespace game {

using namespace tesslar;

namespace {
void hide(GameObject* o) {
  if (o) o->setActive(false);
}
template <class C>
GameObject* objectOf(const Ref<C>& c) {
  C* p = c.get();
  return p ? &p->gameObject() : nullptr;
}
}  // namespace

GameplayPanelControl* GameplayPanelControl::instance(Engine& engine) { return sceneInstance(Instance, engine); }

void GameplayPanelControl::Awake() {
  Instance = this;
  // The hand has no such line: OnEnable only activates it, so the scene must keep it inactive
  // where useHandSliderTutorial is off.
  if (!useLevelNumber) hide(objectOf(levelNumberText));
  if (!useProgressBar) hide(progressBar.get());
  if (!useTapControlTutorial) hide(objectOf(tapToPlayText));
  LevelLoader& loader = LevelLoader::Instance(engine());
  if (!loader.isInitScene) loader.SetLevelIndexForDirectPlay();
}

void GameplayPanelControl::OnEnable() {
  // The stored number is shown unchanged, so with nothing stored the text reads "level 0".
  if (useLevelNumber)
    if (Label* l = levelNumberText.get()) l->text = "level " + formatInt(engine().prefs().getInt(Constants::CurrentLevel, 0));
  if (useProgressBar)
    if (Image* fill = progressFillBar.get()) fill->setFillAmount(0);
  if (useTapControlTutorial) {
    Constants::FadeInOutAnimation(tapToPlayText.get(), kTapPulseAlpha, kTapPulseTime);
  } else if (useHandSliderTutorial) {
    if (HandTutorialControl* hand = handTutorialControl.get()) {
      hand->gameObject().setActive(true);
      hand->EnableHandAnimation();
    }
  }
}

void GameplayPanelControl::GameStarted() {
  Sequencer& seq = sequencer(engine());
  if (Label* tap = tapToPlayText.get()) {
    // The pulse started in OnEnable works on the same alpha as the fade below, so it is killed
    // first, by the name of the label's object.
    seq.kill(tap->gameObject().name());
    Ref<GameObject> tapObject(&tap->gameObject());
    seq.fade(alphaOf(*tap), 0, kHintFadeTime).onComplete([tapObject] { hide(tapObject.get()); });
  }
  if (HandTutorialControl* hand = handTutorialControl.get()) hand->DisablePanel();
  // The level starts at once and does not wait for the 0.25 s hint fade. Without a GameManager
  // only the hints go away.
  if (GameManager* gm = GameManager::instance(engine())) gm->Level_start_actions();
}

// Hides at once, without a fade. OnEnable reactivates only the hand's object, so the number and
// the bar do not come back by enabling the panel again.
void GameplayPanelControl::HidePanel() {
  hide(objectOf(levelNumberText));
  hide(objectOf(tapToPlayText));
  hide(objectOf(handTutorialControl));
  hide(progressBar.get());
}

}  // namespace game

TESSLAR_TYPES(game_screens_gameplay_panel_control) {
  using namespace tesslar;
  using namespace game;
  registerComponent<GameplayPanelControl>(reg, "GameplayPanelControl", "", "Game/GameplayPanelControl")
      .summary("The panel during play: level number, progress bar and the start hint.")
      .field("useLevelNumber", &GameplayPanelControl::useLevelNumber)
      .field("useProgressBar", &GameplayPanelControl::useProgressBar)
      .field("useTapControlTutorial", &GameplayPanelControl::useTapControlTutorial)
      .field("useHandSliderTutorial", &GameplayPanelControl::useHandSliderTutorial)
      .field("levelNumberText", &GameplayPanelControl::levelNumberText)
      .field("progressBar", &GameplayPanelControl::progressBar)
      .field("progressFillBar", &GameplayPanelControl::progressFillBar)
      .field("tapToPlayText", &GameplayPanelControl::tapToPlayText)
      .field("handTutorialControl", &GameplayPanelControl::handTutorialControl)
      .method("GameStarted", &GameplayPanelControl::GameStarted)
      .method("HidePanel", &GameplayPanelControl::HidePanel);
}
