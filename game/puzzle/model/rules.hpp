#pragma once
// The rules of the path puzzle as plain logic, one step at a time: what the tiles, crates and the
// path-drawing characters of the scenes do when the pointer is held over a tile long enough for the
// character (and any crate it pushes) to settle. The solver searches these steps; the scene
// components are tested against the same cases.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/puzzle/model/level.hpp"

namespace game::puzzle {

// The static part of a level on a grid padded with holes, so that a crate pushed off the board
// lands on a cell, where it drops out of play as it does into a hole.
class Board {
 public:
  explicit Board(const LevelData& level);

  int cellCount() const { return paddedWidth_ * paddedHeight_; }
  int index(Cell c) const { return (c.z + margin_) * paddedWidth_ + (c.x + margin_); }
  Cell cell(int index) const { return {index % paddedWidth_ - margin_, index / paddedWidth_ - margin_}; }
  // The neighbouring index, or -1 past the padding.
  int step(int index, Dir d) const;

  bool isTile(int i) const { return squares_[static_cast<size_t>(i)] == Square::Tile; }
  bool isObstacle(int i) const { return puzzle::isObstacle(squares_[static_cast<size_t>(i)]); }
  TileKind kind(int i) const { return kinds_[static_cast<size_t>(i)]; }
  bool adjacent(int a, int b) const;

  int start(int who) const { return start_[static_cast<size_t>(who)]; }
  Seed seed(int who) const { return seed_[static_cast<size_t>(who)]; }
  int capacity(int who) const { return capacity_[static_cast<size_t>(who)]; }  // steps the trail holds
  const std::vector<uint16_t>& initialCrates() const { return crates_; }
  const LevelData& level() const { return level_; }

 private:
  LevelData level_;
  int margin_ = 1;
  int paddedWidth_ = 0;
  int paddedHeight_ = 0;
  std::vector<Square> squares_;
  std::vector<TileKind> kinds_;
  std::array<int, 2> start_{};
  std::array<Seed, 2> seed_{};
  std::array<int, 2> capacity_{};
  std::vector<uint16_t> crates_;
};

struct State {
  // trails[who][0] is the starting tile; the last entry is where the character stands.
  std::array<std::vector<uint16_t>, 2> trails;
  std::vector<uint16_t> crates;  // sorted
  bool completed = false;

  static State initial(const Board& board);
  int at(int who) const { return trails[static_cast<size_t>(who)].back(); }
  int steps(int who) const { return static_cast<int>(trails[static_cast<size_t>(who)].size()) - 1; }
  bool hasCrate(int i) const;
  bool operator==(const State&) const = default;
};

// Why a step did not happen, in the order the step check meets them.
enum class Refusal : uint8_t {
  None,
  Completed,     // the level is over: input is ignored
  NoTile,        // no floor tile under the pointer
  NotNeighbour,  // diagonal or farther
  SameKind,      // the own tile, or a neighbour of the same kind
  BackAtStart,   // against the seed with an empty trail: a step back with nothing to take back
  TrailFull,     // the trail already holds the budget; nothing changes, no crate is pushed
  CrateBlocked,  // a crate (or a row of them) that cannot move
  Occupied,      // the other character stands there
  StartTile,     // either character's starting tile
  OwnTrail,      // a tile of the own trail
};
std::string_view refusalName(Refusal r);

struct StepResult {
  Refusal refusal = Refusal::None;
  bool back = false;       // a step back along the last step
  int pushed = 0;          // crates moved by this step
  bool completed = false;  // this step brought the characters together
  bool ok() const { return refusal == Refusal::None; }
};

// The pointer held over `target` while `who` is dragged.
StepResult pointerOver(const Board& board, State& state, int who, int target);
// The same for the neighbour in direction d (the solver's moves).
StepResult stepToward(const Board& board, State& state, int who, Dir d);

// The direction of a character's last step, or its seed before the first step.
std::optional<Dir> lastDirection(const Board& board, const State& state, int who);

// A text picture of the state in the level format's characters plus trails: '+' for a tile under
// a segment (for tests and the solver's report).
std::string drawState(const Board& board, const State& state);

}  // namespace game::puzzle
