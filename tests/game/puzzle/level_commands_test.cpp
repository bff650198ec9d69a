// `tesslar level build` and `tesslar level solve` on small folders of level files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands/demo.hpp"
#include "app/commands/level.hpp"
#include "platform/core/text.hpp"

namespace puzzletest {
namespace {

namespace fs = std::filesystem;
using tesslar::formatInt;

// A missing file reads as an empty string, so a test fails at its text check instead of on an
// exception.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a fresh directory with a "levels" folder for its input and a "project" folder to
// build into. The prefabs are copied from the real assets because a build adds prefab files of its
// own, such as the hand-hint canvas, and these must not land in the source tree.
class LevelFolder : public testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = fs::temp_directory_path() / ("levels-" + formatInt(getpid()) + "-" + formatInt(counter++));
    fs::create_directories(dir_ / "levels");
    fs::path assets = fs::path(TESSLAR_SOURCE_DIR) / "assets";
    fs::create_directories(dir_ / "project" / "scenes");
    fs::copy(assets / "prefabs", dir_ / "project" / "prefabs", fs::copy_options::recursive);
    std::ofstream(dir_ / "project" / "project.json")
        << R"({"name": "t", "scenes": ["scenes/startup.scene.json", "scenes/level07.scene.json"], "assets": ["game.assets.json"]})";
    // Stands for a scene left by an earlier build, and project.json lists it. A successful build
    // must delete it; a failed one must leave it alone.
    std::ofstream(dir_ / "project" / "scenes" / "level07.scene.json") << "{}";
  }
  // Also runs when an ASSERT ended the test early, so no folder is left behind.
  void TearDown() override { fs::remove_all(dir_); }
  void level(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / "levels" / name) << text;
  }
  fs::path dir_;
};

TEST_F(LevelFolder, BuildWritesScenesInOrderAndTheSceneList) {
  // Written in reverse order on purpose: 01-a must still become level01, which shows that the
  // scene order doesn't follow the order of creation.
  level("02-b.level", "budget: 2\nboard:\nE...w\n");
  level("01-a.level", "budget: 2\nhint: hand\ntutorial: yes\nboard:\nA.$.a\n");
  std::ostringstream out, err;
  ASSERT_EQ(tesslar::buildLevels((dir_ / "levels").string(), (dir_ / "project").string(), out, err), 0)
      << err.str();
  fs::path p = dir_ / "project";
  std::string project = slurp(p / "project.json");
  EXPECT_NE(
      project.find(
          R"("scenes": ["scenes/startup.scene.json", "scenes/level01.scene.json", "scenes/level02.scene.json"])"),
      std::string::npos)
      << project;
  // The project's own asset file must stay in the list, with the puzzle assets added after it.
  EXPECT_NE(project.find(R"("assets": ["game.assets.json", "puzzle.assets.json"])"), std::string::npos)
      << project;
  EXPECT_FALSE(fs::exists(p / "scenes" / "level07.scene.json"));  // an earlier build's scene
  std::string first = slurp(p / "scenes" / "level01.scene.json");
  // Level 01 asks for the hand hint; the canvas prefab shows the tap label.
  EXPECT_NE(first.find(R"({"prefab": "prefabs/canvas_hint-hand.prefab.json", "id": "canvas"})"),
            std::string::npos);
  EXPECT_NE(first.find(R"("id": "crate_1")"), std::string::npos);
  // The level's budget is 2 while the expected playerMoveCount is 3, one more than the budget.
  EXPECT_NE(
      first.find(R"("override": {"PlayerController": {"swipeDirection": "nothing", "playerMoveCount": 3}})"),
      std::string::npos)
      << first;
  EXPECT_TRUE(fs::exists(p / "prefabs" / "canvas_hint-hand.prefab.json"));
  // A second build changes nothing.
  auto stamp = fs::last_write_time(p / "scenes" / "level01.scene.json");
  ASSERT_EQ(tesslar::buildLevels((dir_ / "levels").string(), p.string(), out, err), 0);
  EXPECT_EQ(slurp(p / "scenes" / "level01.scene.json"), first);
  // Equal text alone would also pass if the file were rewritten with the same content; the
  // unchanged write time shows that it was left untouched.
  EXPECT_EQ(fs::last_write_time(p / "scenes" / "level01.scene.json"), stamp);
}

TEST_F(LevelFolder, BuildReportsEveryFaultyFileAndWritesNothing) {
  level("01-a.level", "budget: 2\nboard:\nA.x.a\n");
  level("02-b.level", "budget: 0\nboard:\nE...w\n");
  std::ostringstream out, err;
  EXPECT_EQ(tesslar::buildLevels((dir_ / "levels").string(), (dir_ / "project").string(), out, err), 3);
  EXPECT_NE(err.str().find("01-a.level:3:3: unknown cell 'x'"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("02-b.level:1:9: 'budget' takes whole numbers"), std::string::npos) << err.str();
  // The old scene survives, so a faulty level must be found before any cleaning up starts.
  EXPECT_TRUE(fs::exists(dir_ / "project" / "scenes" / "level07.scene.json"));
}

// In the first level three cells lie between E and w, matching the expected three steps RRR within
// a budget of 3. The second has four cells between them and a budget of only 1. One unwinnable
// level is enough to make the result 1, though the other is still solved and reported.
TEST_F(LevelFolder, SolveReportsLevelsThatCannotBeWon) {
  level("01-ok.level", "budget: 3\nboard:\nE...w\n");
  level("02-short.level", "budget: 1\nboard:\nE....w\n");
  std::ostringstream out, err;
  tesslar::SolveRequest r;
  r.paths = {(dir_ / "levels").string()};
  r.docFile = (dir_ / "levels.md").string();
  EXPECT_EQ(tesslar::solveLevels(r, out, err), 1);
  // The padding is part of the match, so changing the column widths of the report breaks this
  // check.
  EXPECT_NE(out.str().find("01-ok     budget 3        steps   3  explored        3  A:RRR"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("02-short  budget 1        CANNOT BE WON within its budget"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("level solve: 1 of 2 levels can be won"), std::string::npos);
  std::string doc = slurp(dir_ / "levels.md");
  EXPECT_NE(doc.find("| 1 | 01-ok | 01-ok | 3 | 3 | 3 | `A:RRR` |"), std::string::npos) << doc;
}

}  // namespace
}  // namespace puzzletest
