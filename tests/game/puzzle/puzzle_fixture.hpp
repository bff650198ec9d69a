#pragma once
// A level scene built from a level text with the bundled prefabs, loaded headless and played
// through the pointer, as the demo plays the bundled levels.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/level_play.hpp"
#include "app/session.hpp"
#include "game/puzzle/ground.hpp"
#include "game/puzzle/level_scene.hpp"
#include "game/puzzle/moving_box.hpp"
#include "game/puzzle/player.hpp"
#include "game/puzzle/player_body.hpp"
#include "game/puzzle/player_controller.hpp"

namespace puzzletest {

using game::OrderedJson;
using game::puzzle::Cell;

// A project directory with the bundled prefabs and assets whose one level scene is built from the
// level text; removed by the caller.
std::filesystem::path writeProject(const std::string& levelText,
                                   const std::function<void(OrderedJson&)>& edit = {});

class PuzzleScene {
 public:
  // `edit` may change the scene file before it loads.
  explicit PuzzleScene(const std::string& levelText, const std::function<void(OrderedJson&)>& edit = {});
  ~PuzzleScene();
  PuzzleScene(const PuzzleScene&) = delete;

  tesslar::Engine& engine() { return session_->engine(); }
  tesslar::PuzzleDriver& driver() { return *driver_; }
  void frames(int n) { driver_->frames(n); }

  game::PlayerController& pc(int who);
  game::Player& swiper(int who);
  game::Ground& tile(int x, int z);
  game::MovingBox* crateAt(int x, int z);
  tesslar::Vector3 world(int x, int z) { return {static_cast<float>(x), 0, static_cast<float>(z)}; }
  Cell cellOf(const tesslar::Transform& t) { return driver_->cellOf(t); }

  // Presses on the character, holds the pointer over each cell for `hold` frames, releases.
  void drag(int who, const std::vector<Cell>& path, int hold = 12);
  game::PlayerBody& segment(int who, int index);
  bool completed();
  // The scene's state in the dump's form.
  OrderedJson dump();

 private:
  std::filesystem::path dir_;
  std::unique_ptr<tesslar::AppSession> session_;
  std::unique_ptr<tesslar::PuzzleDriver> driver_;
};

}  // namespace puzzletest
