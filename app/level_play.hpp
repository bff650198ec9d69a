#pragma once
// Plays a loaded level through the real input path: the pointer is pressed on a character, moved
// over each tile of a sequence of steps and released, frame by frame, as a player's finger would.
#include <optional>
#include <string>
#include <vector>

#include "game/puzzle/model/solver.hpp"
#include "game/puzzle/scene_model.hpp"
#include "platform/core/engine.hpp"

namespace game {
class Ground;
class PlayerController;
}  // namespace game

namespace tesslar {

class PuzzleDriver {
 public:
  explicit PuzzleDriver(Engine& engine) : engine_(engine) {}

  // Frames last one physics step, so that a tile has reported the character standing on it before
  // the next drag frame (at 60 frames a second over 0.02 s steps, one frame in six comes first,
  // and a step that ends in front of a crate may push it once more).
  double frameTime() const;
  // Another frame length, e.g. 1/60 s (0: one physics step).
  void setFrameTime(double seconds) { frameTime_ = seconds; }

  // Steps frames until the active scene holds a board whose characters know their tiles.
  bool waitForBoard(int maxFrames, std::string& why);
  const game::SceneBoard& board() const { return *board_; }

  // Drags each run of steps of one character; false, with the reason, when a step does not land.
  bool play(const std::vector<game::puzzle::Move>& moves, std::string& why);

  // The pieces of play, for tests.
  Vector2 screenOf(Vector3 world) const;
  Vector3 worldOf(game::puzzle::Cell c) const;
  void pointerDown(Vector3 world);
  void pointerMove(Vector3 world);
  void pointerUp();
  void frames(int n);
  game::PlayerController* character(int who) const;
  game::Ground* tileAt(game::puzzle::Cell c) const;
  game::puzzle::Cell cellOf(const Transform& t) const;

  // The level-end panel's next button once it can be pressed, or nothing after maxFrames.
  GameObject* waitForNextButton(int maxFrames);
  // A press and release on the middle of a UI element.
  void tap(GameObject& element);

 private:
  Engine& engine_;
  std::optional<game::SceneBoard> board_;
  Vector2 last_;
  double frameTime_ = 0;
};

}  // namespace tesslar
