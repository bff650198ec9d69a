/*
 * Reads a loaded scene into a SceneBoard. Tiles, crates, obstacles and characters are first
 * gathered as Items in scene coordinates; once their extent is known, a grid is allocated and they
 * are written into its cells. A failure returns nothing and leaves the reason in problem, which
 * stays untouched on success.
 */
#include "game/puzzle/scene_model.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/puzzle/ground.hpp"
#include "game/puzzle/moving_box.hpp"
#include "game/puzzle/player.hpp"
#include "game/puzzle/player_body.hpp"
#include "game/puzzle/player_controller.hpp"
#include "platform/core/text.hpp"
#include "platform/physics/physics.hpp"

namespace game {

using namespace tesslar;
using namespace puzzle;

namespace {

// place fills in x and z; of the fields after kind, only those that belong to that kind count.
struct Item {
  int x, z;
  enum Kind { Tile, Obstacle, Crate, Character } kind;
  Square square = Square::Tile;
  TileKind tile = TileKind::Dark;
  int who = 0;
  Seed seed = Seed::Nothing;
  int budget = 0;
};

// Rounds to the nearest unit and accepts an offset below 0.05: 2.96 becomes 3, while 2.9 is
// refused.
bool onGrid(Vector3 p, int& x, int& z) {
  x = static_cast<int>(std::lround(p.x));
  z = static_cast<int>(std::lround(p.z));
  return std::fabs(p.x - static_cast<float>(x)) < 0.05f && std::fabs(p.z - static_cast<float>(z)) < 0.05f;
}

// Relies on Seed having the same numbers as MoveDirection, from 0 for nothing to 4 for left.
Seed seedOf(PlayerController::MoveDirection d) {
  return static_cast<Seed>(static_cast<int>(d));
}

}  // namespace

std::optional<SceneBoard> boardFromScene(Engine& engine, std::string& problem) {
  std::vector<Item> items;
  auto place = [&](const Transform& t, Item item) {
    if (!onGrid(t.localPosition(), item.x, item.z)) {
      problem = "\"" + t.gameObject().path() + "\" is not on the board's grid of one unit";
      return false;
    }
    items.push_back(item);
    return true;
  };
  for (Ground* g : engine.findObjectsOfType<Ground>())
    if (!place(g->transform(),
               {0, 0, Item::Tile, Square::Tile,
                g->groundType == Ground::GroundType::dark ? TileKind::Dark : TileKind::Light}))
      return std::nullopt;
  for (MovingBox* b : engine.findObjectsOfType<MovingBox>())
    if (!place(b->transform(), {0, 0, Item::Crate})) return std::nullopt;
  for (Collider* c : engine.findObjectsOfType<Collider>()) {
    GameObject& o = c->gameObject();
    int layer = o.layer();
    // Colliders of trail segments, and those directly under a tile, are not obstacles of the
    // board.
    if ((layer != 8 && layer != 10 && layer != 13) || o.getComponentInParent<PlayerBody>()) continue;
    if (c->transform().parent() && c->transform().parent()->gameObject().getComponent<Ground>()) continue;
    Square s = layer == 8 ? Square::Rock : layer == 10 ? Square::Fence : Square::Bush;
    if (!place(o.transform(), {0, 0, Item::Obstacle, s})) return std::nullopt;
  }
  int drag = 0, swipe = 0;
  for (PlayerController* p : engine.findObjectsOfType<PlayerController>()) {
    Item i{0, 0, Item::Character};
    i.who = p->selectPlayerType == PlayerController::PlayerType::player_1 ? 0 : 1;
    i.seed = seedOf(p->swipeDirection);
    // Entry 0 of the trail is the start, so a count of 5 leaves four steps; a count of 0 leaves
    // none rather than -1.
    i.budget = std::max(p->playerMoveCount - 1, 0);
    if (!place(p->transform(), i)) return std::nullopt;
    ++drag;
  }
  for (Player* p : engine.findObjectsOfType<Player>()) {
    Item i{0, 0, Item::Character};
    i.who = p->selectPlayerType == Player::PlayerType::player_1 ? 0 : 1;
    i.budget = std::max(p->playerMoveCount - 1, 0);
    if (!place(p->transform(), i)) return std::nullopt;
    ++swipe;
  }
  // One character of each kind also adds up to two, hence the second test. Getting past it means
  // items is not empty, so the extents below are real.
  if (drag + swipe != 2 || (drag && swipe)) {
    problem = "the scene has " + formatInt(drag) + " path-drawing and " + formatInt(swipe) +
              " swipe-steered characters; a level has two of one kind";
    return std::nullopt;
  }
  int minX = INT_MAX, minZ = INT_MAX, maxX = INT_MIN, maxZ = INT_MIN;
  for (const Item& i : items) {
    minX = std::min(minX, i.x), maxX = std::max(maxX, i.x);
    minZ = std::min(minZ, i.z), maxZ = std::max(maxZ, i.z);
  }
  SceneBoard out;
  out.originX = minX;
  out.originZ = minZ;
  LevelData& l = out.level;
  l.name = engine.activeScene().name();
  l.title = l.name;
  l.kind = swipe ? CharacterKind::Swipe : CharacterKind::Drag;
  // Scene x from -2 to 3 gives a width of 6; x = -2 becomes column 0, and worldOf adds originX =
  // -2 back.
  l.width = maxX - minX + 1;
  l.height = maxZ - minZ + 1;
  // Cells that no tile or obstacle covers stay holes.
  l.squares.assign(static_cast<size_t>(l.width * l.height), Square::Hole);
  l.kinds.assign(l.squares.size(), TileKind::Dark);
  bool seen[2] = {false, false};
  for (const Item& i : items) {
    Cell c{i.x - minX, i.z - minZ};
    // Cells are stored row by row: with width 6, cell (2, 1) is entry 8.
    size_t at = static_cast<size_t>(c.z * l.width + c.x);
    switch (i.kind) {
      case Item::Tile:
        if (l.squares[at] != Square::Hole) break;  // an obstacle on a tile stays an obstacle
        l.squares[at] = Square::Tile;
        l.kinds[at] = i.tile;
        break;
      case Item::Obstacle:
        l.squares[at] = i.square;
        break;
      case Item::Crate:
        // Crates are kept in a list of their own and leave the square beneath unchanged.
        l.crates.push_back(c);
        break;
      case Item::Character:
        if (seen[i.who]) {
          problem = std::string("the scene has two of ") + (i.who == 0 ? "player_1" : "player_2");
          return std::nullopt;
        }
        seen[i.who] = true;
        l.characters[static_cast<size_t>(i.who)] = {c, i.seed, i.budget};
        break;
    }
  }
  if (!seen[0] || !seen[1]) {
    problem = "the scene lacks player_1 or player_2";
    return std::nullopt;
  }
  // Checked once the grid is complete, so a start on a hole and a start on an obstacle both fail.
  for (int who = 0; who < 2; ++who)
    if (l.square(l.characters[static_cast<size_t>(who)].start) != Square::Tile) {
      problem = std::string(who == 0 ? "player_1" : "player_2") + " does not stand on a tile";
      return std::nullopt;
    }
  return out;
}

}  // namespace game
