/*
 * Switches between two UI objects, activating one and deactivating the other, and begins with the
 * gameplay one. Either reference may be empty; the other is still switched.
 */
#include "game/screens/ui_controller.hpp"
#include "platform/io/reflect.hpp"

#include "game/flow/level_manager.hpp"
#include "platform/core/text.hpp"

namespace game {

using namespace tesslar;

void UI_Controller::Start() {
  // Set in Start, not in Awake as the other screens do, so Instance is not available as early as
  // theirs.
  Instance = this;
  Enable_gamePlay_UI();
}

void UI_Controller::Enable_gamePlay_UI() {
  if (GameObject* g = gameplay_UI.get()) g->setActive(true);
  if (GameObject* c = levelComplete_UI.get()) c->setActive(false);
  // The text is refreshed only on switching to the gameplay UI, and keeps its old content when
  // there is no LevelManager.
  if (Text* t = display_text.get())
    if (LevelManager* lm = LevelManager::instance(engine())) t->text = "LEVEL " + formatInt(lm->currentSceneIndex);
}

void UI_Controller::Enable_gameComplete_UI() {
  if (GameObject* g = gameplay_UI.get()) g->setActive(false);
  if (GameObject* c = levelComplete_UI.get()) c->setActive(true);
}

}  // namespace game

TESSLAR_TYPES(game_screens_ui_controller) {
  using namespace tesslar;
  using namespace game;
  registerComponent<UI_Controller>(reg, "UI_Controller", "", "Game/UI_Controller")
      .summary("A plain switcher between a gameplay UI and a level-complete UI.")
      .field("display_text", &UI_Controller::display_text)
      .field("gameplay_UI", &UI_Controller::gameplay_UI)
      .field("levelComplete_UI", &UI_Controller::levelComplete_UI)
      .method("Enable_gamePlay_UI", &UI_Controller::Enable_gamePlay_UI)
      .method("Enable_gameComplete_UI", &UI_Controller::Enable_gameComplete_UI);
}
