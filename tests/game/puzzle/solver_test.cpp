/*
 * Checks the puzzle solver in several ways: a table of small levels with known answers, random
 * boards whose shortest win is compared with a plain breadth-first search, a run cut short by its
 * state limit, and the progress callback. Levels are written as text and go through parseLevel
 * into a Board before they are solved. A won solution is played back with replay, so a move list
 * of the right length that does not reach the end still fails. The last test covers the text form
 * of move lists, which the table relies on for its expected moves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/puzzle/model/solver.hpp"

namespace game::puzzle {
namespace {

// A level that does not parse is reported as a test failure and gives an empty Solution, so the
// caller's own checks still run on a defined value.
Solution solveText(const std::string& text, uint64_t maxStates = 5'000'000) {
  auto p = parseLevel(text, "t");
  if (!p.level) {
    ADD_FAILURE() << formatLevelError("t", p.errors.at(0));
    return {};
  }
  Board board(*p.level);
  SolveOptions o;
  o.maxStates = maxStates;
  Solution s = solve(board, o);
  if (s.won()) {
    State end;
    EXPECT_TRUE(replay(board, s.moves, end));
    EXPECT_TRUE(end.completed);
  }
  return s;
}

struct SolveCase {
  const char* name;
  const char* level;
  Solution::Status status;
  const char* moves;  // the expected shortest solution, or its length as "#n"
};

class Solver : public testing::TestWithParam<SolveCase> {};

TEST_P(Solver, FindsTheShortestWin) {
  const SolveCase& c = GetParam();
  Solution s = solveText(c.level);
  ASSERT_EQ(s.status, c.status) << formatMoves(s.moves);
  // With "#n" only the length is compared, since a level can have several shortest wins; the + 1
  // skips the '#'. For an unwinnable level "#0" also demands that the move list is empty.
  if (c.moves[0] == '#')
    EXPECT_EQ(s.moves.size(), static_cast<size_t>(std::stoi(c.moves + 1)));
  else
    EXPECT_EQ(formatMoves(s.moves), c.moves);
}

// The players win by standing next to each other, so the open cells between them give the length:
// "corridor" has five and takes 5 steps. In "budgets_share_the_walk" neither budget of 3 covers
// five steps, but together they do; in "budget_too_small" six cells face a total of 2 + 2.
INSTANTIATE_TEST_SUITE_P(
    Table, Solver,
    testing::Values(
        SolveCase{"one_step", "budget: 1\nboard:\nA.a\n", Solution::Status::Won, "#1"},
        SolveCase{"corridor", "budget: 9\nboard:\nE.....w\n", Solution::Status::Won, "#5"},
        // Player one cannot go right (its seed points left); player two may.
        SolveCase{"seed_forces_the_other", "budget: 9\nboard:\nW...a\n", Solution::Status::Won, "B:LLL"},
        SolveCase{"budgets_share_the_walk", "budget: 3\nboard:\nA.....a\n", Solution::Status::Won, "#5"},
        SolveCase{"budget_too_small", "budget: 2 2\nboard:\nA......a\n", Solution::Status::Unwinnable, "#0"},
        SolveCase{"no_way_across", "budget: 9\nboard:\nA.-.a\n", Solution::Status::Unwinnable, "#0"},
        SolveCase{"around_the_hole", "budget: 9\nboard:\nA-a\n...\n", Solution::Status::Won, "#3"},
        SolveCase{"crates_against_a_rock", "budget: 8\nboard:\nA$$#a\n", Solution::Status::Unwinnable, "#0"},
        // Pushing the crate along is the only way; the row of two moves as one.
        SolveCase{"push_a_row_off_the_board", "budget: 4 1\nboard:\nA$$...\n----a-\n", Solution::Status::Won,
                  "A:RRRR"}));

// An independent breadth-first search over the same steps: the optimum must agree.
size_t bfsOptimum(const Board& board, bool& won) {
  std::vector<State> frontier{State::initial(board)};
  std::vector<State> seen = frontier;
  // A linear search that needs nothing but State's equality, so the check shares no hashing or
  // ordering with the solver. It is only fit for tiny boards.
  auto known = [&](const State& s) { return std::find(seen.begin(), seen.end(), s) != seen.end(); };
  for (size_t depth = 1; !frontier.empty(); ++depth) {
    std::vector<State> next;
    for (const State& s : frontier)
      for (int who = 0; who < 2; ++who)
        for (Dir d : kDirs) {
          // The step is tried on a copy, because the same state s is the starting point for the
          // other directions and the other player.
          State t = s;
          if (!stepToward(board, t, who, d).ok() || known(t)) continue;
          if (t.completed) {
            won = true;
            // States are expanded one depth at a time, so the first completed state found lies at
            // the smallest possible depth.
            return depth;
          }
          // Marked as seen when found, not when expanded, so a state reached by two routes enters
          // the next frontier once.
          seen.push_back(t);
          next.push_back(t);
        }
    frontier = std::move(next);
  }
  won = false;
  return 0;
}

TEST(SolverCases, AgreesWithBreadthFirstSearchOnRandomBoards) {
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    // Dropping the low eight bits matters: in a generator that wraps at a power of two they repeat
    // after few draws, and a small n would show it.
    return (seed >> 8) % n;
  };
  int wins = 0;
  for (int round = 0; round < 60; ++round) {
    int w = 3 + static_cast<int>(next(2)), h = 3 + static_cast<int>(next(2));
    std::string rows;
    std::vector<char> cells(static_cast<size_t>(w * h), '.');
    for (char& c : cells) {
      uint32_t r = next(10);
      c = r == 0 ? '-' : r == 1 ? '$' : r == 2 ? '#' : '.';
    }
    size_t a = next(static_cast<uint32_t>(cells.size()));
    size_t b = next(static_cast<uint32_t>(cells.size()));
    // Turns a list index into a cell, row by row: on a board 3 wide, index 5 is x 2, z 1.
    int ax = static_cast<int>(a) % w, az = static_cast<int>(a) / w, bx = static_cast<int>(b) % w,
        bz = static_cast<int>(b) / w;
    if (a == b || std::abs(ax - bx) + std::abs(az - bz) == 1) continue;
    cells[a] = "ANSEW"[next(5)];
    cells[b] = "answ"[next(4)];
    for (int z = 0; z < h; ++z)
      rows += std::string(cells.begin() + z * w, cells.begin() + (z + 1) * w) + "\n";
    std::string text =
        "budget: " + std::to_string(2 + next(4)) + " " + std::to_string(1 + next(4)) + "\nboard:\n" + rows;
    auto p = parseLevel(text, "r");
    ASSERT_TRUE(p.level) << text;
    Board board(*p.level);
    bool bfsWon = false;
    size_t optimum = bfsOptimum(board, bfsWon);
    Solution s = solve(board);
    ASSERT_EQ(s.won(), bfsWon) << text;
    if (!bfsWon) continue;
    ++wins;
    EXPECT_EQ(s.moves.size(), optimum) << text << formatMoves(s.moves);
    State end;
    EXPECT_TRUE(replay(board, s.moves, end)) << text;
    EXPECT_TRUE(end.completed);
  }
  // Boards without a win skip the length check, so this makes sure that enough rounds really
  // compared two optimal lengths.
  EXPECT_GT(wins, 10);
}

TEST(SolverCases, GivesUpPastTheStateLimit) {
  Solution s = solveText("budget: 3\nboard:\nA....\n.....\n.....\n.....\n....a\n", 10);
  // Running out of states proves nothing about the level, so the answer must be GaveUp and not
  // Unwinnable.
  EXPECT_EQ(s.status, Solution::Status::GaveUp);
}

TEST(SolverCases, ReportsProgress) {
  auto p = parseLevel("budget: 12\nboard:\n.......\n.A.....\n.......\n.......\n......$\n-----$a\n", "t");
  ASSERT_TRUE(p.level);
  Board board(*p.level);
  SolveOptions o;
  o.progressEvery = 50;
  int calls = 0;
  o.progress = [&](uint64_t explored, int) {
    ++calls;
    EXPECT_EQ(explored % 50, 0u);
  };
  Solution s = solve(board, o);
  EXPECT_TRUE(s.won());
  // One call for each full 50 states, with the rest dropped by the integer division: 149 explored
  // states would mean 2 calls.
  EXPECT_EQ(static_cast<uint64_t>(calls), s.explored / 50);
}

TEST(SolverCases, MovesRoundTripAsText) {
  std::vector<Move> moves;
  ASSERT_TRUE(parseMoves("A:RRU B:LD A:L", moves));
  EXPECT_EQ(moves.size(), 6u);
  EXPECT_EQ(formatMoves(moves), "A:RRU B:LD A:L");
  // Moves need a player before them, and X in the next line is no direction; both texts must be
  // refused as a whole.
  EXPECT_FALSE(parseMoves("RRU", moves));
  EXPECT_FALSE(parseMoves("A:RXU", moves));
}

}  // namespace
}  // namespace game::puzzle
