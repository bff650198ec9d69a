// The swipe-steered character in real scenes: swipes fed through the pointer frame by frame.
#include <gtest/gtest.h>

#include "platform/input/input.hpp"
#include "platform/physics/physics.hpp"
#include "tests/game/puzzle/puzzle_fixture.hpp"

namespace puzzletest {
namespace {

using namespace tesslar;

const char* kRow = "kind: swipe\nbudget: 5\nboard:\n.....\nA..a.\n.....\n";
const char* kLong = "kind: swipe\nbudget: 5\nboard:\n......\nA....a\n......\n";

// Presses on the character and moves the pointer by (dx, dy) pixels a frame.
void swipe(PuzzleScene& s, int who, Vector2 step, int frames) {
  Input& in = Input::of(s.engine());
  Vector2 p = s.driver().screenOf(s.swiper(who).transform().position());
  in.pointerDown(p);
  s.frames(1);
  for (int i = 0; i < frames; ++i) {
    p += step;
    in.pointerMove(p);
    s.frames(1);
  }
  in.pointerUp(p);
  s.frames(1);
}

TEST(Swipe, StandsOnItsTileAndWaitsKinematic) {
  PuzzleScene s(kLong);
  game::Player& a = s.swiper(0);
  ASSERT_TRUE(a.currentGround);
  EXPECT_EQ(s.cellOf(*a.currentGround), (Cell{0, 1}));
  EXPECT_TRUE(a.rigidbody->isKinematic);
  EXPECT_EQ(a.directionList[0], -a.transform().right());
}

// Movement below the threshold leaves the last position where it was, so only a pointer that
// stays within the threshold of it never swipes; a slow but steady drag adds up.
TEST(Swipe, APointerWithinTheThresholdNeverSteps) {
  PuzzleScene s(kLong);
  game::Player& a = s.swiper(0);
  Input& in = Input::of(s.engine());
  Vector2 p = s.driver().screenOf(a.transform().position());
  in.pointerDown(p);
  s.frames(1);
  for (int i = 0; i < 80; ++i) {
    in.pointerMove(p + Vector2{i % 2 ? 4.0f : -1.0f, 0});
    s.frames(1);
  }
  in.pointerUp(p);
  s.frames(1);
  EXPECT_EQ(a.move_idex, 0);
  PuzzleScene slow(kLong);
  swipe(slow, 0, {4, 0}, 80);
  EXPECT_GE(slow.swiper(0).move_idex, 1);
}

TEST(Swipe, ADiagonalSwipeDoesNotStep) {
  PuzzleScene s(kLong);
  swipe(s, 0, {14, 14}, 20);
  EXPECT_EQ(s.swiper(0).move_idex, 0);
  EXPECT_EQ(s.cellOf(s.swiper(0).transform()), (Cell{0, 1}));
}

TEST(Swipe, ASwipeStepsOnceThePointerRunsAhead) {
  PuzzleScene s(kLong);
  game::Player& a = s.swiper(0);
  swipe(s, 0, {20, 0}, 10);
  EXPECT_EQ(a.move_idex, 1);
  EXPECT_EQ(s.cellOf(a.transform()), (Cell{1, 1}));
  EXPECT_EQ(a.directionList[1], Vector3::right());
  EXPECT_TRUE(a.playerBodyList[0]->gameObject().activeSelf());
  EXPECT_TRUE(a.rigidbody->isKinematic);  // released
  EXPECT_NEAR(a.transform().position().x, 1, 1e-4);
}

TEST(Swipe, BackIntoTheTrailStepsBack) {
  PuzzleScene s(kLong);
  game::Player& a = s.swiper(0);
  swipe(s, 0, {20, 0}, 10);
  ASSERT_EQ(a.move_idex, 1);
  swipe(s, 0, {-20, 0}, 10);
  EXPECT_EQ(a.move_idex, 0);
  EXPECT_EQ(s.cellOf(a.transform()), (Cell{0, 1}));
  EXPECT_FALSE(a.playerBodyList[0]->gameObject().activeSelf());
}

TEST(Swipe, BackWithoutASegmentIsAForwardStep) {
  PuzzleScene s(kLong, [](OrderedJson& scene) {
    for (auto& o : scene["objects"].back()["children"])
      if (o["id"] == "p1") o["override"]["Player"]["playerBodyPrefeb"] = nullptr;
  });
  game::Player& a = s.swiper(0);
  swipe(s, 0, {20, 0}, 10);
  ASSERT_EQ(a.move_idex, 1);
  swipe(s, 0, {-20, 0}, 10);
  EXPECT_EQ(a.move_idex, 2);
  EXPECT_EQ(s.cellOf(a.transform()), (Cell{0, 1}));
}

TEST(Swipe, MeetsOnlyFaceToFace) {
  for (bool facing : {true, false}) {
    PuzzleScene s(kRow, [facing](OrderedJson& scene) {
      for (auto& o : scene["objects"].back()["children"])
        if (o["id"] == "p2" && !facing) o["rotation"] = {0, 180, 0};
    });
    swipe(s, 0, {20, 0}, 30);
    EXPECT_EQ(s.cellOf(s.swiper(0).transform()), (Cell{2, 1})) << facing;
    EXPECT_EQ(s.completed(), facing);
  }
}

// A full trail takes no forward step: the index stays, the character stays.
TEST(Swipe, AFullTrailStaysAsItIs) {
  PuzzleScene s("kind: swipe\nbudget: 1\nboard:\n......\nA....a\n......\n");
  game::Player& a = s.swiper(0);
  swipe(s, 0, {20, 0}, 10);
  ASSERT_EQ(a.move_idex, 1);
  swipe(s, 0, {20, 0}, 10);
  EXPECT_EQ(a.move_idex, 1);
  EXPECT_EQ(s.cellOf(a.transform()), (Cell{1, 1}));
}

}  // namespace
}  // namespace puzzletest
