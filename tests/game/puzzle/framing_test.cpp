// The board in view on every screen shape: the framing's arithmetic over a table of boards and
// aspects, and the bundled levels drawn offscreen with nothing of the board on the frame's edge.
#include <gtest/gtest.h>

#include <sstream>

#include "app/runner.hpp"
#include "game/puzzle/board_framing.hpp"
#include "game/puzzle/level_scene.hpp"
#include "platform/draw/image.hpp"

namespace puzzletest {
namespace {

using tesslar::Vector2;

struct Screen {
  const char* name;
  float w, h;
};
// Against the 1080 x 1920 reference, the 3:4 and landscape screens are wider, so height sets the
// texts' scale there; on the taller phones width does.
const Screen kScreens[] = {{"3:4", 1536, 2048},     {"9:16", 1080, 1920}, {"9:20", 1080, 2400},
                           {"1170x2532", 1170, 2532}, {"9:21", 1080, 2520}, {"landscape", 1920, 1080}};

// Corners lo and hi are tile centres and both belong to the board, so {0, 0} to {0, 5} is six
// tiles. The y of these vectors holds the board's z.
struct Board {
  const char* name;
  Vector2 lo, hi;
  game::puzzle::LevelOptions options;
};

TEST(Framing, EveryBoardFitsInsideTheBandTheTextsLeaveOnEveryScreen) {
  game::puzzle::LevelOptions tutorial;
  tutorial.hint = game::puzzle::StartHint::Hand;
  tutorial.tutorial = true;
  const Board boards[] = {{"one column of six", {0, 0}, {0, 5}, tutorial},
                          {"seven by nine", {0, 0}, {6, 8}, {}},
                          {"wide row", {0, 0}, {15, 0}, {}},
                          {"largest", {0, 0}, {15, 15}, {}},
                          {"off the origin", {2, 3}, {5, 4}, {}}};
  for (const Board& b : boards)
    for (const Screen& s : kScreens) {
      SCOPED_TRACE(std::string(b.name) + " at " + s.name);
      game::Reserves r = game::reservesFor(b.options);
      // The 0.5 is the margin around the outer tiles; with the half tile beyond a centre it makes
      // the 1 added on each side below.
      game::Framing f = game::frameBoard(b.lo, b.hi, 0.5f, {s.w, s.h}, {1080, 1920}, r.top, r.bottom);
      // The framing's size is half the visible height in world units, so a size of 10 on a 1920
      // pixel screen gives 96 pixels per unit.
      float ppu = s.h / (2 * f.size);
      // Reserves are in pixels of the reference screen and scale by the smaller ratio: 1170 x 2532
      // gives min(1.083, 1.319) = 1.083.
      float scale = std::min(s.w / 1080, s.h / 1920);
      // The board's outer edges in pixels from the bottom-left corner, margin included.
      float left = s.w / 2 + (b.lo.x - 1 - f.centerX) * ppu, right = s.w / 2 + (b.hi.x + 1 - f.centerX) * ppu;
      float bottom = s.h / 2 + (b.lo.y - 1 - f.centerZ) * ppu, top = s.h / 2 + (b.hi.y + 1 - f.centerZ) * ppu;
      const float eps = 0.5f;
      EXPECT_GE(left, -eps);
      EXPECT_LE(right, s.w + eps);
      EXPECT_GE(bottom, r.bottom * scale - eps);
      EXPECT_LE(top, s.h - r.top * scale + eps);
      // Tight on one side at least: the board is as large as the band allows.
      float freeH = s.h - (r.top + r.bottom) * scale;
      // The wide row is 17 units by 2 with its margins, so on 1080 x 1920 its width fills the
      // screen and its height stays slack. Which side is tight depends on board and screen.
      EXPECT_TRUE(std::abs((right - left) - s.w) < 1 || std::abs((top - bottom) - freeH) < 1);
    }
}

bool sky(const tesslar::RgbaImage& img, int x, int y) {
  // The tolerance of 3 per channel takes in rounding: 0.55 * 255 is 140.25, compared with 140.
  // Alpha is not looked at.
  const uint8_t* p = img.pixel(x, y);
  // The camera's clear colour (0.55, 0.78, 0.95).
  return std::abs(p[0] - 140) <= 3 && std::abs(p[1] - 199) <= 3 && std::abs(p[2] - 242) <= 3;
}

struct Shot {
  const char* scene;
  const char* screen;
};

TEST(Framing, NoBundledBoardTouchesTheFrameEdge) {
  const Shot shots[] = {{"level16", "1080x2400"}, {"level12", "1170x2532"}, {"level16", "1920x1080"},
                        {"level02", "768x1024"},  {"level33", "540x1260"},  {"level02", "1920x1080"}};
  for (const Shot& s : shots) {
    SCOPED_TRACE(std::string(s.scene) + " at " + s.screen);
    std::filesystem::path png = std::filesystem::temp_directory_path() /
                                (std::string("framing-") + s.scene + "-" + s.screen + ".png");
    tesslar::RunOptions o;
    o.projectDir = std::string(TESSLAR_SOURCE_DIR) + "/assets";
    o.scene = s.scene;
    o.frames = 3;
    o.screen = s.screen;
    o.screenshotFile = png.string();
    std::ostringstream out, err;
    ASSERT_EQ(tesslar::runProject(o, out, err), 0) << err.str();
    tesslar::RgbaImage img;
    std::string why;
    ASSERT_TRUE(tesslar::loadImage(png, img, why)) << why;
    std::filesystem::remove(png);
    int edge = 0;
    // A corner pixel is counted here and again in the loop over x, which does no harm because the
    // sum must be zero.
    for (int y = 0; y < img.height; ++y) edge += !sky(img, 0, y) + !sky(img, img.width - 1, y);
    for (int x = 0; x < img.width; ++x) edge += !sky(img, x, 0) + !sky(img, x, img.height - 1);
    EXPECT_EQ(edge, 0) << "pixels of the board on the frame's edge";
    // A frame of bare sky would pass the edge check, so something other than sky must show on the
    // middle row, sampled at every fourth pixel.
    int board = 0;
    for (int x = 0; x < img.width; x += 4) board += !sky(img, x, img.height / 2);
    EXPECT_GT(board, 0) << "the board is not drawn across the middle";
  }
}

}  // namespace
}  // namespace puzzletest
