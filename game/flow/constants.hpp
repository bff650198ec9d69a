#pragma once
// The game's shared names and the level-end outcome.
#include "platform/core/enum_table.hpp"
#include "platform/tween/sequencer.hpp"
#include "platform/ui/ui.hpp"

namespace game {

// The outcome handed to the level-end panel.
TESSLAR_ENUM(GameState, LevelStarted = 0, LevelFailed = 1, LevelCompleted = 2)

struct Constants {
  // The preference-store key of the level number.
  static constexpr const char* CurrentLevel = "CurrentLevel";

  // The label's alpha swings between its current value and `to`, `time` seconds each way, for
  // ever; the tween's id is the label's object name, so callers stop it by that name.
  static tesslar::Tween FadeInOutAnimation(tesslar::Label* label, float to, float time);
};

}  // namespace game
