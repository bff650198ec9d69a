#pragma once
// The level canvas's root: its touch area starts the level.
#include "platform/core/engine.hpp"

namespace game {

class GameplayPanelControl;
class GameOverPanelControl;

class GameCanvasControl final : public tesslar::Component {
 public:
  static inline tesslar::Ref<GameCanvasControl> Instance;

  tesslar::Ref<GameplayPanelControl> gameplayPanelControl;
  tesslar::Ref<GameOverPanelControl> gameOverPanelControl;

  void Awake() override { Instance = this; }
  void OnEnable() override;
  // Every touch on the canvas; the level start ignores those while the level runs.
  void OnTouched();
};

}  // namespace game
