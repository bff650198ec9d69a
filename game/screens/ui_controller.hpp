#pragma once
// A plain in-level switcher between a gameplay UI and a level-complete UI, for scenes built
// without the panels.
#include "platform/core/engine.hpp"
#include "platform/ui/ui.hpp"

namespace game {

class UI_Controller final : public tesslar::Component {
 public:
  static inline tesslar::Ref<UI_Controller> Instance;

  tesslar::Ref<tesslar::Text> display_text;
  tesslar::Ref<tesslar::GameObject> gameplay_UI;
  tesslar::Ref<tesslar::GameObject> levelComplete_UI;

  void Start() override;
  // Shows "LEVEL " and the scene index (not the level number).
  void Enable_gamePlay_UI();
  void Enable_gameComplete_UI();
};

}  // namespace game
