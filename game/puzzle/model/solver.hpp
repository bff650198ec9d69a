#pragma once
// Finds the shortest winning sequence of steps of a level: A* over whole-board states (both
// trails and the crates), every step costing one, either character dragged at any time. The
// heuristic (board distance until the two can be side by side) never overestimates, so the first
// win taken from the queue is a shortest one.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/puzzle/model/rules.hpp"

namespace game::puzzle {

struct Move {
  uint8_t who = 0;  // 0 player one, 1 player two
  Dir dir = Dir::Forward;
  bool operator==(const Move&) const = default;
};

struct SolveOptions {
  uint64_t maxStates = 30'000'000;  // explored states before giving up
  uint64_t progressEvery = 1'000'000;
  // Called every `progressEvery` explored states with the count and the current bound.
  std::function<void(uint64_t explored, int bound)> progress;
};

struct Solution {
  enum class Status { Won, Unwinnable, GaveUp };
  Status status = Status::Unwinnable;
  std::vector<Move> moves;
  uint64_t explored = 0;  // states taken from the queue and expanded: the difficulty figure
  uint64_t distinct = 0;  // distinct states seen
  bool won() const { return status == Status::Won; }
};

Solution solve(const Board& board, const SolveOptions& options = {});

// "A:RRU B:LL": moves grouped by character, U D R L for forward, back, right, left.
std::string formatMoves(const std::vector<Move>& moves);
// The reverse of formatMoves; false on anything else.
bool parseMoves(std::string_view text, std::vector<Move>& out);
// Replays moves from the start; false (with the failing index) if one is refused or a move
// follows the win.
bool replay(const Board& board, const std::vector<Move>& moves, State& out, size_t* failedAt = nullptr);

}  // namespace game::puzzle
