// The bundled game's flow, played headless through the runner with the real pointer path.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/runner.hpp"
#include "tests/game/flow/flow_fixture.hpp"

namespace flowtest {
namespace {

json pointer(double t, const std::string& type, double x, double y) {
  return {{"t", t}, {"type", type}, {"screen", {x, y}}};
}

TEST(BundledGame, AFreshStorePlaysTheFirstLevelThroughToTheSecond) {
  json script = {
      snapshot(0.2, "loaded"),
      {{"t", 0.5}, {"type", "touch"}, {"id", 0}, {"phase", "began"}, {"screen", {540, 700}}},
      {{"t", 0.6}, {"type", "touch"}, {"id", 0}, {"phase", "ended"}, {"screen", {540, 700}}},
      complete(1.0),
      snapshot(2.4, "waiting"),
      snapshot(2.6, "panel"),
      // The next button stands 100 above the bottom of the 1080 × 1920 canvas, 175 tall.
      pointer(3.2, "pointer_down", 540, 190),
      pointer(3.3, "pointer_up", 540, 190),
  };
  tesslar::RunOptions o;
  o.projectDir = std::string(TESSLAR_SOURCE_DIR) + "/assets";
  o.seconds = 3.5;
  o.dumpFile = "-";
  o.inputFile = (std::filesystem::temp_directory_path() / ("bundled-" + std::to_string(getpid()) + ".json")).string();
  std::ofstream(o.inputFile) << script.dump();
  std::ostringstream out, err;
  ASSERT_EQ(tesslar::runProject(o, out, err), 0) << err.str();
  std::filesystem::remove(o.inputFile);
  RunResult r;
  r.dump = json::parse(out.str());

  const json& loaded = r.snapshot("loaded");
  EXPECT_EQ(loaded["activeScene"]["index"], 1);
  EXPECT_EQ(loaded["prefs"]["CurrentLevel"], 1);
  auto byName = [](const json& state, const std::string& name) -> const json& {
    for (const json& o2 : state["objects"])
      if (o2["name"] == name) return o2;
    static const json none;
    ADD_FAILURE() << "no " << name;
    return none;
  };
  EXPECT_EQ(RunResult::field(byName(loaded, "LevelNumber"), "Label", "text"), "level 1");
  // One start report for the touch; the completion sends one finish report and pulses heavy.
  ASSERT_EQ(r.dump["analytics"].size(), 2u);
  EXPECT_EQ(r.dump["analytics"][0], json({{"frame", 30}, {"report", "game_started"}, {"level", "1"}}));
  EXPECT_EQ(r.dump["analytics"][1]["report"], "game_finished");
  EXPECT_EQ(r.dump["analytics"][1]["level"], "1");
  ASSERT_EQ(r.dump["haptics"].size(), 3u);
  EXPECT_EQ(r.dump["haptics"][0], json({{"frame", 60}, {"service", "plugin"}, {"kind", "heavy"}}));
  // 1.5 s later the panel opens, the success pattern plays and the number is 2 at once.
  EXPECT_EQ(r.dump["haptics"][1], json({{"frame", 149}, {"service", "library"}, {"kind", "success"}}));
  EXPECT_FALSE(byName(r.snapshot("waiting"), "GameOverPanel")["active"]);
  EXPECT_EQ(r.snapshot("waiting")["prefs"]["CurrentLevel"], 1);
  EXPECT_TRUE(byName(r.snapshot("panel"), "GameOverPanel")["active"]);
  EXPECT_EQ(r.snapshot("panel")["prefs"]["CurrentLevel"], 2);
  // Its button: a light pulse, and the next level.
  EXPECT_EQ(r.dump["haptics"][2], json({{"frame", 198}, {"service", "plugin"}, {"kind", "light"}}));
  EXPECT_EQ(r.dump["sceneLoads"].back(), json({{"frame", 198}, {"index", 2}, {"mode", "single"}}));
  EXPECT_EQ(RunResult::field(byName(r.dump, "LevelNumber"), "Label", "text"), "level 2");
  EXPECT_EQ(r.dump["materials"]["mat_ground"]["textures"]["_MainTex"], "tex_ground_color");
}

}  // namespace
}  // namespace flowtest
