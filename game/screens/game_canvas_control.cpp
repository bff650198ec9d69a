#include "game/screens/game_canvas_control.hpp"

#include "game/screens/game_over_panel_control.hpp"
#include "game/screens/gameplay_panel_control.hpp"

namespace game {

void GameCanvasControl::OnEnable() {
  if (GameOverPanelControl* panel = gameOverPanelControl.get()) panel->ResetPanel();
}

void GameCanvasControl::OnTouched() {
  if (GameplayPanelControl* panel = gameplayPanelControl.get()) panel->GameStarted();
}

}  // namespace game
