// Frames of every bundled level and example against the reference frames in data/frames, drawn
// when offscreen frames came from OSMesa: EGL and the shared renderer must draw the same pictures,
// through desktop GL 3.3 and through GL ES 3.0 (the browser's API) alike. After a deliberate
// change of a picture, write its reference anew with `tesslar run PROJECT [--scene levelNN]
// --frames N --screen 216x384 --screenshot tests/app/data/frames/NAME.png` (N as below).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner.hpp"
#include "platform/draw/gl.hpp"
#include "platform/draw/image.hpp"
#include "platform/draw/offscreen.hpp"
#include "platform/draw/offscreen_context.hpp"

namespace tesslar {
namespace {

namespace fs = std::filesystem;

const fs::path kFrames = fs::path(TESSLAR_TEST_DIR) / "data" / "frames";
const fs::path kSource = fs::path(TESSLAR_SOURCE_DIR);

struct Frame {
  std::string name;  // levelNN, or an example's folder
  std::string project, scene, screen;
  int frames = 0;
};

void PrintTo(const Frame& f, std::ostream* os) { *os << f.name; }

std::vector<Frame> referenceFrames() {
  std::vector<Frame> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kFrames, ec)) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".png") continue;
    if (name == "level14_1080x1920")
      out.push_back({name, (kSource / "assets").string(), "level14", "", 3});
    else if (name.size() == 7 && name.starts_with("level") && std::isdigit(static_cast<unsigned char>(name[5])))
      out.push_back({name, (kSource / "assets").string(), name, "216x384", 3});
    else
      out.push_back({name, (kSource / "examples" / name).string(), "", "216x384", 30});
  }
  std::sort(out.begin(), out.end(), [](const Frame& a, const Frame& b) { return a.name < b.name; });
  return out;
}

// What two drawings of one frame may differ by: rounding in the rasteriser, nothing one can see.
struct Difference {
  double meanPerChannel = 0;  // 0..255
  double visibleShare = 0;    // pixels with a channel off by more than 24
};

Difference compare(const RgbaImage& a, const RgbaImage& b) {
  Difference d;
  size_t visible = 0;
  uint64_t sum = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) {
      const int off = std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]});
      sum += static_cast<uint64_t>(off);
      worst = std::max(worst, off);
    }
    if (worst > 24) ++visible;
  }
  const double pixels = static_cast<double>(a.rgba.size() / 4);
  d.meanPerChannel = static_cast<double>(sum) / (pixels * 3);
  d.visibleShare = static_cast<double>(visible) / pixels;
  return d;
}

// The frame drawn now, through the runner as `tesslar run --screenshot` draws it.
RgbaImage drawNow(const Frame& f) {
  const fs::path shot = fs::temp_directory_path() / ("tesslar-frame-" + std::to_string(::getpid()) + "-" + f.name + ".png");
  RunOptions o;
  o.projectDir = f.project;
  o.scene = f.scene;
  o.frames = f.frames;
  o.screen = f.screen;
  o.screenshotFile = shot.string();
  std::ostringstream out, err;
  EXPECT_EQ(runProject(o, out, err), 0) << err.str();
  RgbaImage img;
  std::string why;
  EXPECT_TRUE(loadImage(shot, img, why)) << why;
  fs::remove(shot);
  return img;
}

void expectLikeReference(const Frame& f) {
  RgbaImage reference, now = drawNow(f);
  std::string why;
  ASSERT_TRUE(loadImage(kFrames / (f.name + ".png"), reference, why)) << why;
  ASSERT_EQ(now.width, reference.width);
  ASSERT_EQ(now.height, reference.height);
  const Difference d = compare(now, reference);
  EXPECT_LE(d.meanPerChannel, 0.5) << f.name;
  EXPECT_LE(d.visibleShare, 0.002) << f.name;
}

class ReferenceFrames : public ::testing::TestWithParam<Frame> {};

TEST_P(ReferenceFrames, AreDrawnAsBefore) { expectLikeReference(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Bundled, ReferenceFrames, ::testing::ValuesIn(referenceFrames()),
                         [](const auto& param) { return param.param.name; });

bool mapped(const char* library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

// A run that draws nothing maps neither EGL nor Mesa; the first offscreen frame brings both.
TEST(OffscreenContext, EglAndTheDriverComeWithTheFirstFrame) {
  if (mapped("libEGL"))
    GTEST_SKIP() << "a frame was drawn earlier in this process (the shuffled run); the check needs a fresh one";
  RunOptions o;
  o.projectDir = (kSource / "assets").string();
  o.frames = 3;
  std::ostringstream out, err;
  ASSERT_EQ(runProject(o, out, err), 0) << err.str();
  EXPECT_FALSE(mapped("libEGL"));
  EXPECT_FALSE(mapped("_dri.so"));
  const Frame level1{"level01", o.projectDir, "level01", "216x384", 3};
  expectLikeReference(level1);
  EXPECT_TRUE(mapped("libEGL_mesa"));
  EXPECT_TRUE(mapped("_dri.so"));
}

// The browser's API draws the same frames: a level with its floor, characters, crates and labels,
// and an example with a UI.
TEST(GlEs30, DrawsTheSameFramesAsDesktopGl) {
  releaseOffscreenDrawing();
  OffscreenContext::useApi(GlApi::Es30);
  for (const Frame& f : referenceFrames())
    if (f.name == "level14" || f.name == "level21" || f.name == "health_bar") expectLikeReference(f);
  std::string why;
  EXPECT_TRUE(OffscreenContext::makeCurrent(why)) << why;
  EXPECT_NE(std::string(reinterpret_cast<const char*>(gl::GetString(GL_VERSION))).find("OpenGL ES 3"),
            std::string::npos);
  releaseOffscreenDrawing();
  OffscreenContext::useApi(GlApi::Desktop33);
}

}  // namespace
}  // namespace tesslar
