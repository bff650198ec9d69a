/*
 * Links the level canvas to its two panels: enabling the canvas resets the level-end panel, and a
 * touch is passed on to the gameplay panel.
 */
#include "game/screens/game_canvas_control.hpp"
#include "platform/io/reflect.hpp"

#include "game/screens/game_over_panel_control.hpp"
#include "game/screens/gameplay_panel_control.hpp"

namespace game {

void GameCanvasControl::OnEnable() {
  if (GameOverPanelControl* panel = gameOverPanelControl.get()) panel->ResetPanel();
}

void GameCanvasControl::OnTouched() {
  // Later touches get through as well as the first, so GameStarted has to bear repeated calls.
  // Without a panel the touch does nothing.
  if (GameplayPanelControl* panel = gameplayPanelControl.get()) panel->GameStarted();
}

}  // namespace game

TESSLAR_TYPES(game_screens_game_canvas_control) {
  using namespace tesslar;
  using namespace game;
  registerComponent<GameCanvasControl>(reg, "GameCanvasControl", "", "Game/GameCanvasControl")
      .summary("The level canvas's root; its touch area calls OnTouched, which starts the level.")
      .field("gameplayPanelControl", &GameCanvasControl::gameplayPanelControl)
      .field("gameOverPanelControl", &GameCanvasControl::gameOverPanelControl)
      .method("OnTouched", &GameCanvasControl::OnTouched);
}
