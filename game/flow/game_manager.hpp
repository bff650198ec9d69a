#pragma once
// The state of the running level: its start, its completion, the reports and the pulses.
#include <functional>

#include "platform/core/enum_table.hpp"
#include "platform/core/engine.hpp"

namespace game {

class GameManager final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(GameStates, gamePause = 0, gameStart = 1, levelCompleted = 2)

  // The holder of the current level scene.
  static inline tesslar::Ref<GameManager> Instnce;
  static GameManager* instance(tesslar::Engine& engine);

  GameStates gameState = GameStates::gamePause;

  void Awake() override;

  // Ignored while the level runs; sends the game-started report and hides the tutorial overlay.
  void Level_start_actions();
  // Ignored once completed; sends the game-finished report, pulses, and opens the level-end
  // panel 1.5 s later in real time.
  void Level_complete_actions();

  static constexpr double kPanelDelay = 1.5;

  // The screens the level's start and end drive. The screens fill these in when the game's types
  // are registered, so that the flow names none of them; an empty hook is skipped.
  struct Screens {
    std::function<void(tesslar::Engine&)> hideTutorial;
    std::function<void(tesslar::Engine&)> openCompletedPanel;
  };
  static inline Screens screens;
};

}  // namespace game
