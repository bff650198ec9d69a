#include <gtest/gtest.h>

#include "game/puzzle/model/rules.hpp"
#include "game/puzzle/model/solver.hpp"

namespace game::puzzle {
namespace {

LevelData levelOf(const std::string& text) {
  auto p = parseLevel(text, "t");
  if (!p.level) ADD_FAILURE() << formatLevelError("t", p.errors.at(0));
  return p.level.value_or(LevelData{});
}

// A board, a state and the moves that set it up.
struct Play {
  Board board;
  State state;
  explicit Play(const std::string& text, const char* setup = "")
      : board(levelOf(text)), state(State::initial(board)) {
    std::vector<Move> moves;
    EXPECT_TRUE(parseMoves(setup, moves));
    for (const Move& m : moves) EXPECT_TRUE(stepToward(board, state, m.who, m.dir).ok()) << setup;
  }
  StepResult over(int who, Cell c) { return pointerOver(board, state, who, board.index(c)); }
  Cell at(int who) const { return board.cell(state.at(who)); }
  std::string picture() const { return drawState(board, state); }
};

// Board of the refusal table (z counts up from the bottom row):
//   z=4  . . . . . .
//   z=3  . . . . . .
//   z=2  . . A . - .
//   z=1  : . . . . .
//   z=0  . . . . . a
const char* kField = "budget: 10\nboard:\n......\n......\n..A.-.\n:.....\n.....a\n";

struct RefusalCase {
  const char* name;
  const char* setup;
  int who;
  Cell target;
  Refusal expected;
};

class StepRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(StepRefusals, LeaveTheBoardAsItWas) {
  const RefusalCase& c = GetParam();
  Play p(kField, c.setup);
  State before = p.state;
  StepResult r = p.over(c.who, c.target);
  EXPECT_EQ(r.refusal, c.expected) << refusalName(r.refusal);
  EXPECT_EQ(p.state, before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StepRefusals,
    testing::Values(RefusalCase{"own_tile", "", 0, {2, 2}, Refusal::SameKind},
                    RefusalCase{"diagonal", "", 0, {3, 3}, Refusal::NotNeighbour},
                    RefusalCase{"two_away", "", 0, {2, 0}, Refusal::NotNeighbour},
                    RefusalCase{"hole", "A:R", 0, {4, 2}, Refusal::NoTile},
                    RefusalCase{"outside_the_board", "", 1, {6, 0}, Refusal::NoTile},
                    RefusalCase{"same_kind_neighbour", "A:LD", 0, {0, 1}, Refusal::SameKind},
                    RefusalCase{"own_trail", "A:DRUULLDD", 0, {2, 1}, Refusal::OwnTrail},
                    RefusalCase{"own_start", "A:DRUUL", 0, {2, 2}, Refusal::StartTile},
                    RefusalCase{"other_start", "B:UU A:DDRR", 0, {5, 0}, Refusal::StartTile},
                    RefusalCase{"player_two_too", "A:UU B:LLUU", 1, {2, 2}, Refusal::StartTile}));

// Standing on the other character's tile needs the two side by side without a meeting, which
// only a scene whose characters start next to each other gives; set the trails by hand.
TEST(StepRules, TheOtherCharactersTileIsRefused) {
  Play p(kField);
  auto at = [&](Cell c) { return static_cast<uint16_t>(p.board.index(c)); };
  p.state.trails[0] = {at({2, 2}), at({2, 3}), at({3, 3})};
  p.state.trails[1] = {at({5, 0}), at({5, 1}), at({5, 2}), at({5, 3}), at({4, 3})};
  EXPECT_EQ(p.over(0, {4, 3}).refusal, Refusal::Occupied);
  p.state.trails[1] = {at({5, 0}), at({2, 3})};
  EXPECT_EQ(p.over(0, {2, 3}).refusal, Refusal::Occupied);  // a step back too
}

// With the seed "nothing" every direction is a forward step; with a seed, the reverse of the seed
// is a step back that has nothing to take back.
TEST(StepRules, SeedDecidesTheFirstBackStep) {
  const char* seeded = "budget: 3\nboard:\n...\n.N.\n...\n-a-\n";
  const char* plain = "budget: 3\nboard:\n...\n.A.\n...\n-a-\n";
  EXPECT_EQ(Play(seeded).over(0, {1, 1}).refusal, Refusal::BackAtStart);
  for (Cell c : {Cell{1, 3}, Cell{0, 2}, Cell{2, 2}}) EXPECT_TRUE(Play(seeded).over(0, c).ok());
  for (Cell c : {Cell{1, 1}, Cell{1, 3}, Cell{0, 2}, Cell{2, 2}}) EXPECT_TRUE(Play(plain).over(0, c).ok());
}

TEST(StepRules, StepBackRestoresThePreviousState) {
  Play p(kField, "A:RUL");
  StepResult r = p.over(0, {3, 3});
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.back);
  EXPECT_EQ(p.state, Play(kField, "A:RU").state);
  // Back to the start, then a fresh first step in any direction.
  EXPECT_TRUE(p.over(0, {3, 2}).back);
  EXPECT_TRUE(p.over(0, {2, 2}).back);
  EXPECT_EQ(p.state, State::initial(p.board));
  EXPECT_TRUE(p.over(0, {1, 2}).ok());
}

// A full trail refuses a forward step before anything else: no crate moves either.
TEST(StepRules, FullTrailChangesNothing) {
  Play p("budget: 2\nboard:\nA..$..\n......\n.....a\n", "A:RR");
  State before = p.state;
  EXPECT_EQ(p.over(0, {3, 2}).refusal, Refusal::TrailFull);
  EXPECT_EQ(p.over(0, {2, 1}).refusal, Refusal::TrailFull);
  EXPECT_EQ(p.state, before);
  EXPECT_TRUE(p.over(0, {1, 2}).back);  // stepping back still works
}

struct PushCase {
  const char* name;
  const char* board;
  Refusal expected;
  int pushed;
  std::vector<Cell> cratesAfter;
};

class CratePushes : public testing::TestWithParam<PushCase> {};

// Player one at (0,1) steps right into the crate at (1,1).
TEST_P(CratePushes, MoveTheRowOrNothing) {
  const PushCase& c = GetParam();
  Play p(std::string("budget: 5\nboard:\n") + c.board);
  StepResult r = p.over(0, {1, 1});
  EXPECT_EQ(r.refusal, c.expected) << refusalName(r.refusal);
  EXPECT_EQ(r.pushed, c.pushed);
  std::vector<uint16_t> want;
  for (Cell cell : c.cratesAfter) want.push_back(static_cast<uint16_t>(p.board.index(cell)));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(p.state.crates, want);
  EXPECT_EQ(p.at(0), c.expected == Refusal::None ? (Cell{1, 1}) : (Cell{0, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CratePushes,
    testing::Values(
        PushCase{"free", ".....\nA$...\n....a\n", Refusal::None, 1, {{2, 1}}},
        // Into a hole or off the board the crate drops out of play.
        PushCase{"into_a_hole", ".....\nA$-..\n....a\n", Refusal::None, 1, {}},
        PushCase{"off_the_edge", "..\nA$\n.a\n", Refusal::None, 1, {}},
        PushCase{"row_into_a_hole", "......\nA$$-..\n.....a\n", Refusal::None, 2, {{2, 1}}},
        PushCase{"against_a_character", "...\nA$a\n...\n", Refusal::CrateBlocked, 0, {{1, 1}}},
        PushCase{"against_a_rock", "....\nA$#.\n...a\n", Refusal::CrateBlocked, 0, {{1, 1}}},
        PushCase{"against_a_fence", "....\nA$=.\n...a\n", Refusal::CrateBlocked, 0, {{1, 1}}},
        PushCase{"against_a_bush", "....\nA$*.\n...a\n", Refusal::CrateBlocked, 0, {{1, 1}}},
        PushCase{"two_in_a_row", "......\nA$$...\n.....a\n", Refusal::None, 2, {{2, 1}, {3, 1}}},
        PushCase{"three_in_a_row", "......\nA$$$..\n.....a\n", Refusal::None, 3, {{2, 1}, {3, 1}, {4, 1}}},
        PushCase{
            "two_against_a_rock", "......\nA$$#..\n.....a\n", Refusal::CrateBlocked, 0, {{1, 1}, {2, 1}}},
        PushCase{"gap_between_crates", "......\nA$.$..\n.....a\n", Refusal::None, 1, {{2, 1}, {3, 1}}}));

TEST(CratePushes, CharactersAndTrailSegmentsStopCrates) {
  // Player one at (0,2) pushes the crate at (1,2) towards (2,2), where player two walks.
  const char* board = "budget: 6\nboard:\n....\nA$..\n....\n..a.\n";
  struct Case {
    const char* setup;
    Refusal expected;
  };
  for (Case c : {Case{"B:UU", Refusal::CrateBlocked},    // player two stands there
                 Case{"B:UUR", Refusal::CrateBlocked},   // its segment lies there
                 Case{"B:UURL", Refusal::CrateBlocked},  // back on it
                 Case{"B:UURLD", Refusal::None}}) {      // the segment went with the step back
    Play p(board, c.setup);
    EXPECT_EQ(p.over(0, {1, 2}).refusal, c.expected) << c.setup;
  }
}

TEST(Meeting, EitherCharacterCompletesByStepping) {
  for (int who = 0; who < 2; ++who) {
    Play p("budget: 4\nboard:\nA.a\n...\n");
    StepResult r = p.over(who, {1, 1});
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(p.state.completed);
    // After completion every input is refused and the board stays.
    State done = p.state;
    EXPECT_EQ(p.over(0, {0, 0}).refusal, Refusal::Completed);
    EXPECT_EQ(p.over(1, {2, 0}).refusal, Refusal::Completed);
    EXPECT_EQ(p.state, done);
  }
}

TEST(Meeting, AStepBackCanComplete) {
  // A goes right and up; B comes beside A's previous tile; A steps back beside B.
  Play p("budget: 6\nboard:\n.....\nA...a\n", "A:RU B:LL");
  EXPECT_FALSE(p.state.completed);
  StepResult r = p.over(0, {1, 0});
  EXPECT_TRUE(r.back);
  EXPECT_TRUE(r.completed);
}

}  // namespace
}  // namespace game::puzzle
