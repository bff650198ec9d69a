#include "game/screens/flow_hooks.hpp"

#include "game/flow/game_manager.hpp"
#include "game/screens/game_over_panel_control.hpp"
#include "game/screens/tutorial_panel.hpp"
#include "platform/io/reflect.hpp"

namespace game {

using namespace tesslar;

void connectScreensToFlow() {
  GameManager::screens.hideTutorial = [](Engine& e) {
    if (TutorialPanel* overlay = TutorialPanel::instance(e)) overlay->DisableTutorialPanel();
  };
  GameManager::screens.openCompletedPanel = [](Engine& e) {
    if (GameOverPanelControl* panel = GameOverPanelControl::instance(e))
      panel->EnablePanel(GameState::LevelCompleted, 0);
  };
}

}  // namespace game

// Registering the game connects its screens: every process that can load a game scene has them answer.
TESSLAR_TYPES(game_screens_flow_hooks) {
  (void)reg;
  game::connectScreensToFlow();
}
