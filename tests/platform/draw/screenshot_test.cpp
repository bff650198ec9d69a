// Screenshots without a display: the runner's --screenshot and the demo's per-level files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "app/runner.hpp"
#include "app/screenshots.hpp"
#include "platform/draw/image.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/io/headless.hpp"

namespace tesslar {
namespace {

namespace fs = std::filesystem;

// Makes real frames of the bundled game, writes them as PNG files and reads them back or looks for
// them on disk. One test goes through the runner's options and exit code, the other opens a
// session itself and calls the per-level writer. Both work in a folder named after the process id
// and the running test, so tests running at once do not share files, and it is removed when its
// owner leaves scope.
struct TempDir {
  fs::path path =
      fs::temp_directory_path() / ("tesslar-shots-" + std::to_string(::getpid()) + "-" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor,
    // which would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

TEST(Screenshots, TheRunnerWritesTheLastFrameOfTheBundledGame) {
  TempDir dir;
  RunOptions o;
  o.projectDir = std::string(TESSLAR_SOURCE_DIR) + "/assets";
  o.frames = 30;
  o.screen = "270x480";
  o.screenshotFile = (dir.path / "level1.png").string();
  std::ostringstream out, err;
  ASSERT_EQ(runProject(o, out, err), 0) << err.str();
  RgbaImage img;
  std::string why;
  ASSERT_TRUE(loadImage(o.screenshotFile, img, why)) << why;
  EXPECT_EQ(img.width, 270);
  EXPECT_EQ(img.height, 480);
  std::set<uint32_t> colours;
  // Takes every 37th pixel, about 3500 of the 129600. As 37 and the width 270 share no factor, the
  // samples do not keep to a few columns.
  for (size_t i = 0; i < img.rgba.size(); i += 4 * 37)
    colours.insert(img.rgba[i] | (img.rgba[i + 1] << 8) | (img.rgba[i + 2] << 16));
  EXPECT_GT(colours.size(), 20u) << "sky, tiles, characters and texts, not one flat colour";
  // The encoder trades file size for speed, never pixels: a real frame comes back exactly.
  const fs::path again = dir.path / "again.png";
  ASSERT_TRUE(writePng(again, img, why)) << why;
  RgbaImage back;
  ASSERT_TRUE(loadImage(again, back, why)) << why;
  EXPECT_EQ(back.width, img.width);
  EXPECT_TRUE(back.rgba == img.rgba);

  // The other options stay as they were, so the missing folder alone turns the exit code from 0 to
  // 1.
  o.screenshotFile = (dir.path / "missing" / "x.png").string();
  EXPECT_EQ(runProject(o, out, err), 1);
  EXPECT_NE(err.str().find("x.png: its folder does not exist"), std::string::npos) << err.str();
}

TEST(Screenshots, TheDemoNamesOneFilePerLevelInAFolderItMakes) {
  TempDir dir;
  ensureAllTypesRegistered();
  HeadlessSession session;
  ASSERT_TRUE(session.open(std::string(TESSLAR_SOURCE_DIR) + "/assets"));
  session.engine().setScreenSize({90, 160});
  ASSERT_TRUE(session.start(1));
  std::ostringstream err;
  EXPECT_TRUE(writeLevelScreenshot(session.engine(), (dir.path / "shots").string(), 7, err)) << err.str();
  // Level 7 is padded to two digits.
  EXPECT_TRUE(fs::exists(dir.path / "shots" / "level07.png"));
  EXPECT_TRUE(writeLevelScreenshot(session.engine(), "", 8, err)) << "no folder: nothing to do";
}

}  // namespace
}  // namespace tesslar
