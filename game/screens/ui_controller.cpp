#include "game/screens/ui_controller.hpp"

#include "game/flow/level_manager.hpp"
#include "platform/core/text.hpp"

namespace game {

using namespace tesslar;

void UI_Controller::Start() {
  Instance = this;
  Enable_gamePlay_UI();
}

void UI_Controller::Enable_gamePlay_UI() {
  if (GameObject* g = gameplay_UI.get()) g->setActive(true);
  if (GameObject* c = levelComplete_UI.get()) c->setActive(false);
  if (Text* t = display_text.get())
    if (LevelManager* lm = LevelManager::instance(engine())) t->text = "LEVEL " + formatInt(lm->currentSceneIndex);
}

void UI_Controller::Enable_gameComplete_UI() {
  if (GameObject* g = gameplay_UI.get()) g->setActive(false);
  if (GameObject* c = levelComplete_UI.get()) c->setActive(true);
}

}  // namespace game
