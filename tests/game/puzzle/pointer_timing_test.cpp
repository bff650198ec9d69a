// Whatever the pointer's pace and the frame rate, a crate moves only when the character tries to
// step onto the crate's tile. Played through the command's runner on the bundled level 16, where the
// boy's row runs E . . . $ . w (crate at x = 4).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/runner.hpp"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct Pace {
  std::string name;
  double fps;
  double perTile;    // seconds the pointer spends on each tile
  int substeps;      // pointer moves per tile (1: one jump per tile; more: a smooth drag)
  int lastX;         // the tile the drag ends over
  float crateX;      // where the crate must end
};

json runLevel16(const Pace& p) {
  json script = json::array();
  double t = 0.5;
  script.push_back({{"t", t}, {"type", "pointer_down"}, {"world", {0, 0.45, 1}}});
  for (int x = 1; x <= p.lastX; ++x)
    for (int s = 1; s <= p.substeps; ++s) {
      t += p.perTile / p.substeps;
      double px = x - 1 + static_cast<double>(s) / p.substeps;
      script.push_back({{"t", t}, {"type", "pointer_move"}, {"world", {px, 0.45, 1}}});
    }
  t += 1.0;
  script.push_back({{"t", t}, {"type", "pointer_up"}, {"world", {p.lastX, 0.45, 1}}});

  fs::path dir = fs::temp_directory_path() / ("tesslar-pace-" + std::to_string(::getpid()) + "-" + p.name);
  fs::create_directories(dir);
  std::ofstream(dir / "input.json") << script.dump();
  tesslar::RunOptions o;
  o.projectDir = (fs::path(TESSLAR_SOURCE_DIR) / "assets").string();
  o.scene = "level16";
  o.fps = p.fps;
  o.seconds = t + 1.0;
  o.inputFile = (dir / "input.json").string();
  o.dumpFile = (dir / "dump.json").string();
  std::ostringstream out, err;
  int code = tesslar::runProject(o, out, err);
  json dump = code == 0 ? json::parse(std::ifstream(dir / "dump.json")) : json{{"error", err.str()}};
  fs::remove_all(dir);
  return dump;
}

std::vector<float> positionOf(const json& dump, const std::string& name) {
  for (const json& o : dump["objects"])
    if (o.value("name", "") == name) return o["position"].get<std::vector<float>>();
  return {};
}

class PointerTiming : public ::testing::TestWithParam<Pace> {};

TEST_P(PointerTiming, NoCrateMovesWithoutAStepIntoIt) {
  const Pace& p = GetParam();
  json dump = runLevel16(p);
  ASSERT_FALSE(dump.contains("error")) << dump["error"];
  std::vector<float> crate = positionOf(dump, "Crate");
  std::vector<float> boy = positionOf(dump, "Player_1");
  ASSERT_EQ(crate.size(), 3u);
  ASSERT_EQ(boy.size(), 3u);
  EXPECT_FLOAT_EQ(crate[0], p.crateX) << p.name;
  EXPECT_FLOAT_EQ(crate[2], 1) << p.name;
  // A step into the crate pushes it; the boy follows on a later frame, once the tile is free.
  EXPECT_FLOAT_EQ(boy[0], static_cast<float>(p.lastX)) << p.name;
}

// One jump per tile at the paces where a crate used to move by itself, smooth drags at three speeds,
// each at four frame rates; and the step into the crate, which must still push it.
std::string tenths(double v) { return std::to_string(static_cast<int>(v * 10 + 0.5)); }

std::vector<Pace> paces() {
  std::vector<Pace> out;
  for (double fps : {30.0, 60.0, 120.0, 240.0}) {
    for (double perTile : {0.2, 0.5, 0.6, 0.8, 1.0}) {
      out.push_back({"jump" + tenths(perTile) + "at" + tenths(fps / 10), fps, perTile, 1, 3, 4});
    }
    for (double perTile : {0.1, 0.3, 0.7}) {
      out.push_back({"smooth" + tenths(perTile) + "at" + tenths(fps / 10), fps, perTile, 8, 3, 4});
    }
    out.push_back({"pushat" + tenths(fps / 10), fps, 0.5, 1, 4, 5});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, PointerTiming, ::testing::ValuesIn(paces()),
                         [](const auto& p) { return p.param.name; });

}  // namespace
