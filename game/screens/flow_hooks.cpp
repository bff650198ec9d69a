#include "game/screens/flow_hooks.hpp"

#include "game/flow/game_manager.hpp"
#include "game/screens/game_over_panel_control.hpp"
#include "game/screens/tutorial_panel.hpp"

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
