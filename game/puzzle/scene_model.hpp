#pragma once
// The board of a loaded level scene as the rules model sees it: tiles, obstacles, crates and the
// two characters read from their components, so that the solver works on what the scene holds.
#include <optional>
#include <string>

#include "game/puzzle/model/level.hpp"
#include "platform/core/engine.hpp"

namespace game {

struct SceneBoard {
  puzzle::LevelData level;
  // Board cell (0, 0) sits at this local position of the board's parent space.
  int originX = 0;
  int originZ = 0;
  tesslar::Vector3 worldOf(puzzle::Cell c, float height) const {
    return {static_cast<float>(c.x + originX), height, static_cast<float>(c.z + originZ)};
  }
};

// Nothing, with the reason, when the scene holds no board of two path-drawing or two
// swipe-steered characters on a grid of one unit.
std::optional<SceneBoard> boardFromScene(tesslar::Engine& engine, std::string& problem);

}  // namespace game
