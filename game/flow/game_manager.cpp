/*
 * Moves a level through its states and turns each change into reports, haptics and screen changes.
 * Awake records the component as the scene's holder and sets the frame rate. The two action
 * methods each compare gameState with their own target first, so a repeated call in the same state
 * does nothing. Screens are reached through static hooks, which must be filled before the actions
 * run for a screen to react.
 */
#include "game/flow/game_manager.hpp"
#include "platform/io/reflect.hpp"

#include "game/flow/constants.hpp"
#include "game/flow/singleton.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"
#include "platform/device/analytics.hpp"
#include "platform/device/haptics.hpp"
#include "platform/tween/tween_system.hpp"

namespace game {

using namespace tesslar;

GameManager* GameManager::instance(Engine& engine) { return sceneInstance(Instnce, engine); }

void GameManager::Awake() {
  Instnce = this;
  engine().time().targetFrameRate = 60;
}

void GameManager::Level_start_actions() {
  // A running level alone is refused: after levelCompleted the call passes, and a second start
  // report goes out.
  if (gameState == GameStates::gameStart) return;
  gameState = GameStates::gameStart;
  Engine& e = engine();
  analytics(e).gameStarted(formatInt(e.prefs().getInt(Constants::CurrentLevel, 0)));
  if (screens.hideTutorial) screens.hideTutorial(e);
}

void GameManager::Level_complete_actions() {
  if (gameState == GameStates::levelCompleted) return;
  gameState = GameStates::levelCompleted;
  Engine& e = engine();
  analytics(e).gameFinished(true, 0, formatInt(e.prefs().getInt(Constants::CurrentLevel, 0)));
  haptics(e).plugin(HapticFeedback::Heavy);
  // Not tied to this level: the success pulse comes even if the panel has gone meanwhile.
  Engine* ep = &e;
  // The callback captures the engine and not this, so it touches no member of a component that a
  // scene load may destroy within the delay.
  sequencer(e)
      .delayedCall(kPanelDelay,
                   [ep] {
                     if (screens.openCompletedPanel) screens.openCompletedPanel(*ep);
                     haptics(*ep).play(HapticPattern::Success);
                   })
      .setRealTime();
}

}  // namespace game

TESSLAR_TYPES(game_flow_game_manager) {
  using namespace tesslar;
  using namespace game;
  registerEnum<GameManager::GameStates>(reg, "GameManager.GameStates");
  registerComponent<GameManager>(reg, "GameManager", "", "Game/GameManager")
      .summary("The running level's state; sends the analytics reports and opens the level-end panel.")
      .field("gameState", &GameManager::gameState)
      .method("Level_start_actions", &GameManager::Level_start_actions)
      .method("Level_complete_actions", &GameManager::Level_complete_actions);
}
