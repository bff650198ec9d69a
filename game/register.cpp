/*
 * Gives the registry the game's enums first, then the flow components, then the screen components,
 * pairing a string name with each listed field and method. The strings are separate from the C++
 * identifiers: renaming a member leaves its entry unchanged, and a few entries deliberately differ
 * from the method they are bound to. The chains for the screen components are repeated in the
 * TESSLAR_TYPES blocks of the screens' own sources, so a change has to go into both places to keep
 * them equal. Engine callbacks such as Awake and the screens' k constants are not listed.
 */
#include "game/register.hpp"

#include "game/flow/background_controller.hpp"
#include "game/flow/game_manager.hpp"
#include "game/flow/level_debug_control.hpp"
#include "game/flow/level_loader.hpp"
#include "game/flow/level_manager.hpp"
#include "game/screens/flow_hooks.hpp"
#include "game/screens/game_canvas_control.hpp"
#include "game/screens/game_over_panel_control.hpp"
#include "game/screens/gameplay_panel_control.hpp"
#include "game/screens/tutorial_panel.hpp"
#include "game/screens/ui_controller.hpp"
#include "platform/io/reflect.hpp"

namespace game {

using namespace tesslar;

// The order keeps game types ahead of the ones whose Ref fields name them: HandTutorialControl
// comes before GameplayPanelControl, and both panels come before GameCanvasControl. Put a new
// component after the types it refers to.
void registerGameTypes(Registry& reg) {
  // Stores two lambdas in the static GameManager::screens. No scene has to exist yet, because each
  // lambda looks its panel up when it is called. The TESSLAR_TYPES block next to
  // connectScreensToFlow makes the same call, and repeating it only stores the same lambdas again.
  connectScreensToFlow();

  // The names are tied to literal numbers, not to the enumerators, so the compiler does not notice
  // when an enum is reordered; change these tables together with their enums. The numbers are not
  // interchangeable between tables: 1 is gameStart here but LevelFailed in GameState.
  registerEnum<GameManager::GameStates>(reg, "GameManager.GameStates",
                                        {{"gamePause", 0}, {"gameStart", 1}, {"levelCompleted", 2}});
  // These are the numbers an event list passes to the registered EnablePanel: 2 opens the
  // completed variant, while 1 and also 0 open the failed one, since the panel tests only for
  // LevelCompleted.
  registerEnum<GameState>(reg, "GameState", {{"LevelStarted", 0}, {"LevelFailed", 1}, {"LevelCompleted", 2}});
  registerEnum<BackgroundController::Background>(reg, "BackgroundController.Background", {{"color", 0}, {"gray", 1}});

  // ---- flow
  registerComponent<LevelLoader>(reg, "LevelLoader", "", "Game/LevelLoader")
      .summary("Loads the level scene of the stored level number; one for the whole run, kept across loads.")
      .field("isInitScene", &LevelLoader::isInitScene)
      .field("initialLevels", &LevelLoader::initialLevels).runtime()
      .method("LoadLevel", &LevelLoader::LoadLevel)
      .method("Actual_Level_Index", &LevelLoader::CallActual_Level_Index)
      .method("LevelCompleted", &LevelLoader::LevelCompleted)
      .method("SetLevelIndexForDirectPlay", &LevelLoader::CallSetLevelIndexForDirectPlay);
  // No field or method is listed, so there is nothing to set or call by name on this component.
  registerComponent<Level_init>(reg, "Level_init", "", "Game/Level_init")
      .summary("Loads build index 1 when created, whatever the level number.");
  // The hooks in GameManager::screens are not part of the chain; code sets them, not scene data.
  // Level_start_actions is also called directly, by GameplayPanelControl::GameStarted.
  registerComponent<GameManager>(reg, "GameManager", "", "Game/GameManager")
      .summary("The running level's state; sends the analytics reports and opens the level-end panel.")
      .field("gameState", &GameManager::gameState)
      .method("Level_start_actions", &GameManager::Level_start_actions)
      .method("Level_complete_actions", &GameManager::Level_complete_actions);
  // UI_Controller prints currentSceneIndex as its level number, whereas GameplayPanelControl
  // prints the stored Constants::CurrentLevel, so the two screens take their number from different
  // sources.
  registerComponent<LevelManager>(reg, "LevelManager", "", "Game/LevelManager")
      .summary("Reloads the level scene or loads the next build index, for buttons and event lists.")
      .field("currentSceneIndex", &LevelManager::currentSceneIndex)
      .field("totalSceneCount", &LevelManager::totalSceneCount).runtime()
      .field("levelComplete_VFX", &LevelManager::levelComplete_VFX)
      .method("Load_CurrentLevel", &LevelManager::Load_CurrentLevel)
      .method("Load_NextLevel", &LevelManager::Load_NextLevel)
      .method("EnableLevelComplete_VFX", &LevelManager::EnableLevelComplete_VFX);
  // Depth, ground and props each have a _color and a _gray field, matching the two Background
  // values. A third look would need another field of each kind as well as another row in the enum
  // table.
  registerComponent<BackgroundController>(reg, "BackgroundController", "", "Game/BackgroundController")
      .summary("Puts the colour or the grey look on the shared floor and props materials.")
      .field("backgroundType", &BackgroundController::backgroundType)
      .field("mat_ground", &BackgroundController::mat_ground)
      .field("mat_props", &BackgroundController::mat_props)
      .field("depth_color", &BackgroundController::depth_color)
      .field("depth_gray", &BackgroundController::depth_gray)
      .field("ground_color", &BackgroundController::ground_color)
      .field("ground_gray", &BackgroundController::ground_gray)
      .field("props_color", &BackgroundController::props_color)
      .field("props_gray", &BackgroundController::props_gray)
      .field("background_ID", &BackgroundController::background_ID).runtime()
      .method("LoadBackground", &BackgroundController::LoadBackground);
  registerComponent<LevelDebugControl>(reg, "LevelDebugControl", "", "Game/LevelDebugControl")
      .summary("The testers' panel: load any level number, choose the look of the next levels.")
      .field("permitDebugging", &LevelDebugControl::permitDebugging)
      .field("levelInput", &LevelDebugControl::levelInput)
      .field("bottomPanel", &LevelDebugControl::bottomPanel)
      .method("OnPanelActivateButtonPressed", &LevelDebugControl::OnPanelActivateButtonPressed)
      .method("OnLevelLoadButtonPressed", &LevelDebugControl::OnLevelLoadButtonPressed)
      .method("OnLoadColorBackground", &LevelDebugControl::OnLoadColorBackground)
      .method("OnLoadGrayBackground", &LevelDebugControl::OnLoadGrayBackground);

  // ---- screens
  registerComponent<HandTutorialControl>(reg, "HandTutorialControl", "", "Game/HandTutorialControl")
      .summary("The hand swinging along a slider until the first touch.")
      .field("Hand", &HandTutorialControl::Hand)
      .field("HandSlider", &HandTutorialControl::HandSlider)
      .method("EnableHandAnimation", &HandTutorialControl::EnableHandAnimation)
      .method("DisablePanel", &HandTutorialControl::DisablePanel);
  // The four times are set per panel, but the target positions and the heart's scale are constants
  // in TutorialPanel and cannot be changed from here.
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
  // If both tutorial flags are set, useTapControlTutorial wins and the hand is not started. The
  // flags default to false, so a panel with none set shows no hint, number or bar of its own.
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
  // The name EnablePanel is bound to EnablePanelState, because the real EnablePanel takes two
  // arguments and an event list passes one. With all four use flags left at false the panel shows
  // no banner and goes straight to growing NextButton, without a lead time.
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
  // OnTouched is the one method listed, as the touch area has to reach it by name; the reset of
  // the level-end panel runs from OnEnable and needs no entry.
  registerComponent<GameCanvasControl>(reg, "GameCanvasControl", "", "Game/GameCanvasControl")
      .summary("The level canvas's root; its touch area calls OnTouched, which starts the level.")
      .field("gameplayPanelControl", &GameCanvasControl::gameplayPanelControl)
      .field("gameOverPanelControl", &GameCanvasControl::gameOverPanelControl)
      .method("OnTouched", &GameCanvasControl::OnTouched);
  // The hooks set by connectScreensToFlow go to TutorialPanel and GameOverPanelControl, not to
  // this component, so the end of a level does not switch it by that route; something has to call
  // Enable_gameComplete_UI.
  registerComponent<UI_Controller>(reg, "UI_Controller", "", "Game/UI_Controller")
      .summary("A plain switcher between a gameplay UI and a level-complete UI.")
      .field("display_text", &UI_Controller::display_text)
      .field("gameplay_UI", &UI_Controller::gameplay_UI)
      .field("levelComplete_UI", &UI_Controller::levelComplete_UI)
      .method("Enable_gamePlay_UI", &UI_Controller::Enable_gamePlay_UI)
      .method("Enable_gameComplete_UI", &UI_Controller::Enable_gameComplete_UI);
}

}  // namespace game
