// The tiles, crates and path-drawing characters in real scenes, driven through the pointer.
#include <gtest/gtest.h>

#include <cmath>

#include "game/puzzle/character_hop.hpp"
#include "platform/anim/animator.hpp"
#include "platform/core/records.hpp"
#include "platform/physics/physics.hpp"
#include "tests/game/puzzle/puzzle_fixture.hpp"

namespace puzzletest {
namespace {

using namespace tesslar;
using game::PlayerBody;

// z=4 . . . . . .      player one at (2,2), player two at (5,0),
// z=3 . . . . . .      a hole at (4,2), a tile of the "wrong" kind at (0,1)
// z=2 . . A . - .
// z=1 : . . . . .
// z=0 . . . . . a
const char* kField = "budget: 10\nboard:\n......\n......\n..A.-.\n:.....\n.....a\n";

// What a refused step must leave alone: the cell the character stands on, its step count and the
// number of tiles in its trail.
struct Trail {
  Cell at;
  int index;
  size_t tiles;
  bool operator==(const Trail&) const = default;
};
// The step count and the tile list are separate members of the character, so both are read; a step
// that changed just one of them would still show.
Trail trailOf(PuzzleScene& s, int who) {
  auto& pc = s.pc(who);
  return {s.cellOf(pc.transform()), pc._move_Index, pc._groundList.size()};
}

// The setup drags run in order and have to succeed; then character `who` is dragged to the single
// cell `target`, which must be refused.
struct Refused {
  const char* name;
  std::vector<std::pair<int, std::vector<Cell>>> setup;
  int who;
  Cell target;
};

class PointerRefusals : public testing::TestWithParam<Refused> {};

TEST_P(PointerRefusals, TheCharacterStays) {
  const Refused& c = GetParam();
  PuzzleScene s(kField);
  for (auto& [who, path] : c.setup) {
    int before = s.pc(who)._move_Index;
    s.drag(who, path);
    // Each setup cell has to be a forward step, since a step back would lower the index. Without
    // this check a setup that stopped early could make the refusal pass for the wrong reason.
    ASSERT_EQ(s.pc(who)._move_Index, before + static_cast<int>(path.size())) << "setup did not land";
  }
  Trail before = trailOf(s, c.who);
  s.drag(c.who, {c.target});
  EXPECT_EQ(trailOf(s, c.who), before);
  EXPECT_FALSE(s.completed());
}

// The longest setup takes eight of the ten budgeted steps, so no refusal comes from a full trail.
// In own_trail the ring ends at (1,1), beside (2,1), the first tile walked rather than the last,
// so it is no step back. In other_start player two has already left (5,0), yet its starting tile
// stays closed to player one.
INSTANTIATE_TEST_SUITE_P(
    Table, PointerRefusals,
    testing::Values(
        Refused{"own_tile", {}, 0, {2, 2}}, Refused{"diagonal", {}, 0, {3, 3}},
        Refused{"two_away", {}, 0, {2, 0}}, Refused{"hole", {{0, {{3, 2}}}}, 0, {4, 2}},
        Refused{"same_kind", {{0, {{1, 2}, {1, 1}}}}, 0, {0, 1}},
        Refused{
            "own_trail", {{0, {{2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {1, 2}, {1, 1}}}}, 0, {2, 1}},
        Refused{"own_start", {{0, {{2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}}}}, 0, {2, 2}},
        Refused{"other_start", {{1, {{5, 1}, {5, 2}}}, {0, {{2, 1}, {2, 0}, {3, 0}, {4, 0}}}}, 0, {5, 0}}),
    [](const auto& param) { return std::string(param.param.name); });

// Side by side from the start: the contact came while neither was dragged, so no meeting; the
// other character's tile is refused like any occupied tile.
TEST(Characters, SideBySideFromTheStartIsNoMeeting) {
  // Moves player two from (5,0) to (3,2), right beside player one at (2,2), before the scene runs.
  PuzzleScene s(kField, [](OrderedJson& scene) {
    for (auto& o : scene["objects"].back()["children"])
      if (o["id"] == "p2") o["position"] = {3, 0.45, 2};
  });
  // Gives physics time to report the contact of the two neighbours, so a wrongly counted meeting
  // would show by now.
  s.frames(10);
  EXPECT_FALSE(s.completed());
  EXPECT_FALSE(s.tile(3, 2).isGroundMoveable);
  Trail before = trailOf(s, 0);
  s.drag(0, {{3, 2}});
  EXPECT_EQ(trailOf(s, 0), before);
  EXPECT_FALSE(s.completed());
}

TEST(Characters, StraightSegmentsThenACorner) {
  PuzzleScene s("budget: 6\nboard:\n......\nE.....\n.....a\n");
  s.drag(0, {{1, 1}, {2, 1}, {3, 1}, {3, 2}});
  ASSERT_EQ(s.pc(0)._move_Index, 4);
  // Segment i lies on the tile that step i + 1 left, one behind the character: segments 0 to 2
  // cover (0,1) to (2,1), and the turn is drawn on (3,1).
  for (int i = 0; i < 3; ++i) {
    PlayerBody& b = s.segment(0, i);
    EXPECT_EQ(b.bodyType, PlayerBody::BodyType::straight) << i;
    EXPECT_TRUE(b.bodyStraight->activeSelf());
    EXPECT_FALSE(b.bodyAngle->activeSelf());
    EXPECT_EQ(s.cellOf(b.transform()), (Cell{i, 1}));
  }
  PlayerBody& corner = s.segment(0, 3);
  EXPECT_EQ(corner.bodyType, PlayerBody::BodyType::angle);
  EXPECT_TRUE(corner.bodyAngle->activeSelf());
  EXPECT_FALSE(corner.bodyStraight->activeSelf());
  EXPECT_NEAR(corner.bodyAngle->transform().localEulerAngles().y, 270, 1e-3);  // entering +x, leaving +z
  // The fourth step turns to +z, but its entry holds 90, the +x heading from before the turn.
  EXPECT_FLOAT_EQ(s.pc(0)._angleList[3].y, 90);
  // Four steps use the segments 0 to 3; the next one in the list is still hidden.
  EXPECT_FALSE(s.pc(0)._playerBodyList[4]->gameObject().activeSelf());
  EXPECT_EQ(s.pc(0).lastDirection, Vector3::forward());
  // direction is zero again once the step is over, while lastDirection keeps the heading of the
  // last step.
  EXPECT_EQ(s.pc(0).direction, Vector3::zero());
}

// The two boards differ only in the character's letter. E starts with a +x heading, so a first
// step to +z turns and gets the 270 of the +x to +z row; A starts without one, so the same step is
// straight.
TEST(Characters, FirstStepAcrossTheSeedLaysACorner) {
  PuzzleScene seeded("budget: 4\nboard:\n.....\nE....\n....a\n");
  seeded.drag(0, {{0, 2}});
  EXPECT_EQ(seeded.segment(0, 0).bodyType, PlayerBody::BodyType::angle);
  EXPECT_NEAR(seeded.segment(0, 0).bodyAngle->transform().localEulerAngles().y, 270, 1e-3);
  PuzzleScene plain("budget: 4\nboard:\n.....\nA....\n....a\n");
  plain.drag(0, {{0, 2}});
  EXPECT_EQ(plain.segment(0, 0).bodyType, PlayerBody::BodyType::straight);
}

// Every corner of the table, from the signs of the two directions.
TEST(Characters, CornerTable) {
  struct Row {
    Vector3 entering, leaving;
    float yaw;
  };
  Vector3 px{1, 0, 0}, nx{-1, 0, 0}, pz{0, 0, 1}, nz{0, 0, -1};
  // Seen from above with +z pointing up, the four clockwise turns give 180 and the four
  // counter-clockwise ones 270. For example +z to +x is clockwise, 180, and +x to +z is
  // counter-clockwise, 270.
  for (Row r : {Row{nz, nx, 180}, Row{pz, nx, 270}, Row{pz, px, 180}, Row{nz, px, 270}, Row{nx, pz, 180},
                Row{px, pz, 270}, Row{px, nz, 180}, Row{nx, nz, 270}})
    EXPECT_EQ(PlayerBody::cornerYaw(r.entering, r.leaving), r.yaw);
  // Going straight on, or having no direction at all, is no corner and gives no yaw.
  EXPECT_FALSE(PlayerBody::cornerYaw(px, px));
  EXPECT_FALSE(PlayerBody::cornerYaw(Vector3::zero(), Vector3::zero()));
}

TEST(Characters, StepBackRestoresPlaceAndRemovesTheLastSegment) {
  PuzzleScene s("budget: 6\nboard:\n......\nE.....\n.....a\n");
  auto& pc = s.pc(0);
  // Place and facing are noted before each step, so that each step back can be compared with the
  // exact state it has to restore.
  Vector3 startPos = pc.transform().localPosition();
  Quaternion startRot = pc.transform().localRotation();
  s.drag(0, {{1, 1}});
  Vector3 onePos = pc.transform().localPosition();
  Quaternion oneRot = pc.transform().localRotation();
  s.drag(0, {{1, 2}});
  ASSERT_EQ(pc._move_Index, 2);
  // Dragging onto the tile just left takes the last step back instead of being refused like other
  // trail tiles.
  s.drag(0, {{1, 1}});
  EXPECT_EQ(pc._move_Index, 1);
  EXPECT_EQ(pc._groundList.size(), 1u);
  EXPECT_EQ(pc.transform().localPosition(), onePos);
  EXPECT_EQ(pc.transform().localRotation(), oneRot);
  EXPECT_TRUE(pc._playerBodyList[0]->gameObject().activeSelf());
  EXPECT_FALSE(pc._playerBodyList[1]->gameObject().activeSelf());
  // The heading is again that of the first step, neither the +z of the step taken back nor the -z
  // of the way back.
  EXPECT_EQ(pc.lastDirection, Vector3::right());
  s.drag(0, {{0, 1}});  // back onto the starting tile
  EXPECT_EQ(pc._move_Index, 0);
  EXPECT_EQ(pc.transform().localPosition(), startPos);
  EXPECT_EQ(pc.transform().localRotation(), startRot);
  EXPECT_FALSE(pc._playerBodyList[0]->gameObject().activeSelf());
  EXPECT_TRUE(s.tile(0, 1).isStartGround);
  // With an empty trail, the reverse of the seed is a step back with nothing to take back.
  size_t pulses = s.engine().service<RunRecords>()->haptics.size();
  s.drag(0, {{0, 1}});
  EXPECT_EQ(pc._move_Index, 0);
  EXPECT_EQ(s.engine().service<RunRecords>()->haptics.size(), pulses);
}

TEST(Characters, StartingTilesStayMarked) {
  PuzzleScene s(kField);
  EXPECT_TRUE(s.tile(2, 2).isStartGround);
  EXPECT_TRUE(s.tile(5, 0).isStartGround);
  EXPECT_FALSE(s.tile(3, 2).isStartGround);
  s.drag(0, {{3, 2}, {3, 3}});
  EXPECT_TRUE(s.tile(2, 2).isStartGround);
  // The starting tile reads as moveable once its character has left, yet the own_start row shows
  // it is refused; this flag alone does not tell whether a step there is allowed.
  EXPECT_TRUE(s.tile(2, 2).isGroundMoveable);
  EXPECT_FALSE(s.tile(3, 3).isGroundMoveable);
  EXPECT_FALSE(s.tile(3, 3).isStartGround);
}

// A budget of 2 is used up by the two setup steps, which leave the character at (2,2), right
// beside the crate at (3,2).
TEST(Characters, FullTrailChangesNothing) {
  PuzzleScene s("budget: 2\nboard:\nE..$..\n......\n.....a\n");
  s.drag(0, {{1, 2}, {2, 2}});
  auto& pc = s.pc(0);
  ASSERT_EQ(pc._move_Index, 2);
  ASSERT_TRUE(pc.trailFull());
  game::MovingBox* crate = s.crateAt(3, 2);
  ASSERT_TRUE(crate);
  Trail before = trailOf(s, 0);
  // Tries the crate first and then a free tile. A full trail has to stop the push as well as the
  // step, or the crate would move away from a character that cannot follow.
  s.drag(0, {{3, 2}}, 30);
  s.drag(0, {{2, 1}}, 30);
  EXPECT_EQ(trailOf(s, 0), before);
  EXPECT_EQ(s.cellOf(crate->transform()), (Cell{3, 2}));
  EXPECT_FALSE(crate->isMoving);
  // Index 2 would be the third segment, one more than the budget allows.
  EXPECT_FALSE(pc._playerBodyList[2]->gameObject().activeSelf());
  s.drag(0, {{1, 2}});
  EXPECT_EQ(pc._move_Index, 1);  // stepping back still works
}

TEST(Crates, PushMovesOneUnitInATenthThenTheCharacterFollows) {
  PuzzleScene s("budget: 6\nboard:\n......\nE$....\n.....a\n");
  game::MovingBox* crate = s.crateAt(1, 1);
  ASSERT_TRUE(crate);
  auto& pc = s.pc(0);
  // The pointer is driven by hand instead of through drag(), so the test can look at the frames
  // between the start of the push and the character's step.
  s.driver().pointerDown(pc.transform().position());
  s.frames(1);
  s.driver().pointerMove(s.world(1, 1));
  s.frames(1);
  EXPECT_TRUE(crate->isMoving);
  EXPECT_EQ(pc._move_Index, 0);  // the character waits
  s.frames(6);                   // 0.1 s
  EXPECT_FALSE(crate->isMoving);
  Vector3 p = crate->transform().localPosition();
  EXPECT_NEAR(p.x, 2, 1e-4);
  EXPECT_NEAR(p.z, 1, 1e-4);
  EXPECT_NEAR(p.y, 0.45, 1e-4);
  // The pointer is still down over (1,1), so the character enters the vacated tile without a new
  // drag.
  s.frames(10);
  EXPECT_EQ(pc._move_Index, 1);
  EXPECT_EQ(s.cellOf(pc.transform()), (Cell{1, 1}));
  s.driver().pointerUp();
  s.frames(1);
}

TEST(Crates, CharactersAndObstaclesHoldThem) {
  // Player one at (0,1) steps into the crate at (1,1); behind it stands player two or an obstacle.
  for (const char* board :
       {"...\nE$a\n...\n", "....\nE$#.\n...a\n", "....\nE$=.\n...a\n", "....\nE$*.\n...a\n"}) {
    PuzzleScene s(std::string("budget: 6\nboard:\n") + board);
    game::MovingBox* crate = s.crateAt(1, 1);
    ASSERT_TRUE(crate) << board;
    // The crate would have to go to (2,1), which is taken on each of the boards, so neither it nor
    // the character may move.
    s.drag(0, {{1, 1}}, 30);
    EXPECT_EQ(s.cellOf(crate->transform()), (Cell{1, 1})) << board;
    EXPECT_FALSE(crate->isMoving);
    EXPECT_EQ(s.pc(0)._move_Index, 0) << board;
  }
}

TEST(Crates, TwoInARowFrontOneFirst) {
  PuzzleScene s("budget: 6\nboard:\n......\nE$$...\n.....a\n");
  game::MovingBox* nearCrate = s.crateAt(1, 1);
  game::MovingBox* farCrate = s.crateAt(2, 1);
  auto& pc = s.pc(0);
  s.driver().pointerDown(pc.transform().position());
  s.frames(1);
  s.driver().pointerMove(s.world(1, 1));
  // One frame after the pointer reaches the near crate, the far one is already moving and the near
  // one still waits, because its target tile has not been cleared yet.
  s.frames(1);
  EXPECT_TRUE(farCrate->isMoving);
  EXPECT_FALSE(nearCrate->isMoving);
  EXPECT_EQ(s.cellOf(nearCrate->transform()), (Cell{1, 1}));
  // Each push takes 6 frames, so 30 cover both pushes and the character's step. All three end one
  // tile further: 2 to 3, 1 to 2 and 0 to 1.
  s.frames(30);
  EXPECT_EQ(s.cellOf(farCrate->transform()), (Cell{3, 1}));
  EXPECT_EQ(s.cellOf(nearCrate->transform()), (Cell{2, 1}));
  EXPECT_EQ(s.cellOf(pc.transform()), (Cell{1, 1}));
  s.driver().pointerUp();
  s.frames(1);
}

TEST(Crates, PushedWhereNoTileHoldsThemTheyDropAndNoLongerBlock) {
  // Into a hole, and off the board's right edge.
  for (const char* board : {"......\nE$-...\n.....a\n", "......\n....E$\na.....\n"}) {
    PuzzleScene s(std::string("budget: 6\nboard:\n") + board);
    // The crate is at (1,1) on the first board and at (5,1), the last column, on the second; the
    // lookup falls through to the second place when the first is empty.
    game::MovingBox* crate = s.crateAt(1, 1) ? s.crateAt(1, 1) : s.crateAt(5, 1);
    ASSERT_TRUE(crate) << board;
    // Tells later whether the crate still exists, so the raw pointer is used again only after that
    // check. A fallen crate is switched off, not destroyed.
    tesslar::Ref<game::MovingBox> ref(crate);
    // Pushes the crate directly, with no character involved, so the tile behind it is the only
    // thing that decides.
    crate->Trigger_move(Vector3::right());
    // 12 frames are 0.2 s: six for the push itself and six more in which the fall must have begun
    // but need not be over.
    s.frames(12);  // the push settles
    EXPECT_TRUE(crate->isFallen) << board;
    EXPECT_NE(crate->gameObject().layer(), game::MovingBox::kLayer) << "a falling crate still blocks rays";
    EXPECT_LT(crate->transform().localPosition().y, 0.45f);
    s.frames(30);
    ASSERT_TRUE(ref) << board;
    EXPECT_FALSE(crate->gameObject().activeSelf()) << board;
  }
  // A crate that lands on a tile stays.
  PuzzleScene s("budget: 6\nboard:\n......\nE.$...\n.....a\n");
  game::MovingBox* crate = s.crateAt(2, 1);
  crate->Trigger_move(Vector3::right());
  s.frames(40);
  EXPECT_FALSE(crate->isFallen);
  EXPECT_TRUE(crate->gameObject().activeSelf());
  EXPECT_NEAR(crate->transform().localPosition().y, 0.45, 1e-4);
}

TEST(Crates, APushDuringTheMoveIsIgnored) {
  PuzzleScene s("budget: 6\nboard:\n......\nE.$...\n.....a\n");
  game::MovingBox* crate = s.crateAt(2, 1);
  crate->Trigger_move(Vector3::right());
  // Three of the six frames of the push have passed, so both further calls arrive in the middle of
  // the move.
  s.frames(3);
  crate->Trigger_move(Vector3::right());
  crate->Trigger_move(Vector3::forward());
  s.frames(20);
  // x is 3, not 4, and z is unchanged after 20 more frames: the extra pushes were dropped, not
  // queued for later.
  EXPECT_NEAR(crate->transform().localPosition().x, 3, 1e-4);
  EXPECT_NEAR(crate->transform().localPosition().z, 1, 1e-4);
}

// The characters stand at (0,0) and (2,0) with one tile between them. Whichever is dragged to
// (1,0) ends up beside the other, and that contact completes the level.
TEST(Meeting, EitherCharacterCompletesTheLevel) {
  for (int who = 0; who < 2; ++who) {
    PuzzleScene s("budget: 3\nboard:\n...\nE.w\n");
    auto& pc = s.pc(who);
    s.driver().pointerDown(pc.transform().position());
    s.frames(1);
    s.driver().pointerMove(s.world(1, 0));
    s.frames(4);
    EXPECT_TRUE(s.completed()) << who;
    // Both bodies become kinematic, the one that was not dragged as well, but only the dragged
    // character shows its effect.
    EXPECT_TRUE(s.pc(0).rigidbody->isKinematic);
    EXPECT_TRUE(s.pc(1).rigidbody->isKinematic);
    EXPECT_TRUE(pc.levelComplete_VFX->activeSelf());
    EXPECT_FALSE(s.pc(1 - who).levelComplete_VFX->activeSelf());
    // The drag goes on over more tiles: refused, the trails stay.
    Trail a = trailOf(s, 0), b = trailOf(s, 1);
    // One free neighbour tile, then the character's own starting tile. The second would otherwise
    // be a step back, so this shows that completion blocks both directions.
    for (Cell c : {Cell{1, 1}, Cell{who == 0 ? 0 : 2, 0}}) {
      s.driver().pointerMove(s.world(c.x, c.z));
      s.frames(10);
    }
    EXPECT_EQ(trailOf(s, 0), a);
    EXPECT_EQ(trailOf(s, 1), b);
    s.driver().pointerUp();
    s.frames(1);
    auto* records = s.engine().service<RunRecords>();
    // Two characters take part in the contact and the drag goes on after it, yet the level may
    // report its finish only once.
    EXPECT_EQ(std::count_if(records->analytics.begin(), records->analytics.end(),
                            [](const AnalyticsRecord& r) { return r.report == "game_finished"; }),
              1);
  }
}

TEST(Characters, HopAndTriggersShowInTheDump) {
  PuzzleScene s("budget: 3\nboard:\n.....\nE...w\n");
  auto* hop = s.pc(0).gameObject().getComponent<game::CharacterHop>();
  ASSERT_TRUE(hop && hop->model);
  float rest = hop->model->localPosition().y;
  s.driver().pointerDown(s.pc(0).transform().position());
  s.frames(1);
  s.driver().pointerMove(s.world(1, 0));
  // Five frames in, the model is in the air; 30 frames later it has to be back at its resting
  // height.
  s.frames(5);
  EXPECT_EQ(hop->hops, 1);
  EXPECT_GT(hop->model->localPosition().y, rest + 0.05f);
  s.frames(30);
  EXPECT_NEAR(hop->model->localPosition().y, rest, 1e-4);
  OrderedJson dump = s.dump();
  const OrderedJson* p1 = nullptr;
  for (const auto& o : dump["objects"])
    if (o.value("id", "") == "p1") p1 = &o;
  ASSERT_TRUE(p1);
  // Fields of all components go into one map by name, so where two components share a field name
  // the later one wins.
  std::map<std::string, OrderedJson> fields;
  for (const auto& c : (*p1)["components"])
    for (auto it = c["fields"].begin(); it != c["fields"].end(); ++it) fields[it.key()] = it.value();
  EXPECT_EQ(fields["_move_Index"], 1);
  EXPECT_EQ(fields["isSelectedPlayer"], true);
  // The log keeps call order: the trigger is reset before it is set, once for the single step.
  EXPECT_EQ(fields["triggerLog"], OrderedJson::array({"reset anim_move", "set anim_move"}));
  EXPECT_EQ(fields["_groundList"].size(), 1u);
  // One step was made, so the ground list has one entry, while the position list already has four,
  // one more than the budget of 3.
  EXPECT_EQ(fields["_positionList"].size(), 4u);
  s.driver().pointerUp();
  s.frames(1);
}

// The solver's steps, played through the pointer, win the level in the same number of steps.
TEST(Characters, TheSolversStepsWinThroughThePointer) {
  for (const char* level : {"budget: 1 6\nboard:\n- - . . - -\nA . . $ . w\n- - . - - -\n",
                            "budget: 6 2\nboard:\nE $ $ $ . - -\n- - - - . . w\n"}) {
    PuzzleScene s(level);
    // The solver gets the level held by the scene's own driver, so its moves are found on the same
    // board they are played on.
    game::puzzle::Solution sol = game::puzzle::solve(game::puzzle::Board(s.driver().board().level));
    ASSERT_TRUE(sol.won());
    std::string why;
    EXPECT_TRUE(s.driver().play(sol.moves, why)) << why;
    // The last step has to be followed by a few frames in which the contact is noticed and the
    // level completed.
    s.frames(3);
    EXPECT_TRUE(s.completed());
  }
}

}  // namespace
}  // namespace puzzletest

namespace puzzletest {
namespace {

// How far the active pieces of a segment reach from its tile's centre along a world direction.
float reach(game::PlayerBody& body, tesslar::Vector3 dir) {
  // Stays at -1 when no active piece has a renderer, which is below any real reach.
  float best = -1;
  std::vector<tesslar::Transform*> pieces;
  std::vector<tesslar::Transform*> walk{&body.transform()};
  while (!walk.empty()) {
    tesslar::Transform* t = walk.back();
    walk.pop_back();
    // Skipping an inactive object also skips its children, so the hidden one of the straight and
    // corner variants is not measured.
    if (!t->gameObject().activeInHierarchy()) continue;
    if (t->gameObject().getComponent<tesslar::MeshRenderer>()) pieces.push_back(t);
    for (tesslar::Transform* c : t->children()) walk.push_back(c);
  }
  const tesslar::Vector3 centre = body.transform().position();
  for (tesslar::Transform* p : pieces)
    for (float x : {-0.5f, 0.5f})
      for (float z : {-0.5f, 0.5f}) {
        // Takes the four corners of the piece's unit square in its own space, so its scale and
        // rotation are included; height plays no part.
        tesslar::Vector3 w = p->transformPoint({x, 0, z}) - centre;
        // For a unit direction this product is the distance from the tile's centre along it: a
        // corner at x = 0.5 measured along +x gives 0.5, the tile's edge.
        best = std::max(best, w.x * dir.x + w.z * dir.z);
      }
  return best;
}

// A spiral with three corners of different turns: each corner piece reaches the edges shared with
// the tile it came from and the tile it goes to, so the trail joins without gaps, and stays within
// the trail's width on the other two sides.
TEST(Characters, CornerPiecesJoinBothNeighbours) {
  PuzzleScene s("budget: 8\nboard:\n....a\n.....\n.....\nE....\n.....\n");
  // Seven steps: two right, two up, two left, one down. Segment k lies on the tile left by step k
  // + 1, which puts the corners on segments 2, 4 and 6 at (2,1), (2,3) and (0,3).
  s.drag(0, {{1, 1}, {2, 1}, {2, 2}, {2, 3}, {1, 3}, {0, 3}, {0, 2}});
  ASSERT_EQ(s.pc(0)._move_Index, 7);
  struct Corner {
    int segment;
    Cell from, at, to;
  };
  for (const Corner& c : {Corner{2, {1, 1}, {2, 1}, {2, 2}}, Corner{4, {2, 2}, {2, 3}, {1, 3}},
                          Corner{6, {1, 3}, {0, 3}, {0, 2}}}) {
    game::PlayerBody& b = s.segment(0, c.segment);
    ASSERT_EQ(b.bodyType, game::PlayerBody::BodyType::angle) << c.segment;
    ASSERT_EQ(s.cellOf(b.transform()), c.at);
    // Points from the corner to the tile before it. For segment 2 that is (1,1) - (2,1) = -x,
    // while the next tile gives +z; neighbours are one unit apart, so both have length 1.
    const tesslar::Vector3 back{static_cast<float>(c.from.x - c.at.x), 0, static_cast<float>(c.from.z - c.at.z)};
    const tesslar::Vector3 on{static_cast<float>(c.to.x - c.at.x), 0, static_cast<float>(c.to.z - c.at.z)};
    // Half a unit from the centre is the edge shared with the neighbour: less would leave a gap,
    // more would overlap the next segment.
    EXPECT_NEAR(reach(b, back), 0.5f, 0.02f) << "corner " << c.segment << " reaches the tile it came from";
    EXPECT_NEAR(reach(b, on), 0.5f, 0.02f) << "corner " << c.segment << " reaches the tile it goes to";
    // On the sides away from both neighbours the piece must stay close to the centre; a corner
    // turned the wrong way would reach 0.5 there.
    EXPECT_LT(reach(b, -back), 0.25f) << "corner " << c.segment;
    EXPECT_LT(reach(b, -on), 0.25f) << "corner " << c.segment;
  }
}

}  // namespace
}  // namespace puzzletest
