// A level played through `tesslar run` as a designer would: an input script of pointer events on
// world points, and the state dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/runner.hpp"
#include "tests/game/puzzle/puzzle_fixture.hpp"

namespace puzzletest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json pointer(double t, const char* type, double x, double z) {
  return {{"t", t}, {"type", type}, {"world", {x, 0.45, z}}};
}

const Json& object(const Json& dump, const std::string& id) {
  for (const Json& o : dump["objects"])
    if (o.value("id", "") == id) return o;
  static const Json none;
  ADD_FAILURE() << "no object " << id;
  return none;
}

const Json& field(const Json& o, const std::string& type, const std::string& name) {
  for (const Json& c : o["components"])
    if (c["type"] == type) return c["fields"][name];
  static const Json none;
  ADD_FAILURE() << "no " << type;
  return none;
}

TEST(Runner, ADragTurnsACornerAndPushesACrate) {
  // Player one (seed right) goes right twice, up, then pushes the crate above it.
  fs::path dir = writeProject("budget: 6\nboard:\n.......\n..$....\n.......\nE.....a\n");
  Json script = {pointer(0.3, "pointer_down", 0, 0), pointer(0.5, "pointer_move", 1, 0),
                 pointer(0.8, "pointer_move", 2, 0), pointer(1.1, "pointer_move", 2, 1),
                 pointer(1.4, "pointer_move", 2, 2), {{"t", 1.9}, {"type", "snapshot"}, {"label", "held"}},
                 pointer(2.0, "pointer_up", 2, 2)};
  tesslar::RunOptions o;
  o.projectDir = dir.string();
  o.seconds = 2.5;
  o.fps = 50;
  o.dumpFile = "-";
  o.inputFile = (dir / "input.json").string();
  std::ofstream(o.inputFile) << script.dump();
  std::ostringstream out, err;
  ASSERT_EQ(tesslar::runProject(o, out, err), 0) << err.str();
  Json dump = Json::parse(out.str());
  fs::remove_all(dir);

  const Json& p1 = object(dump, "p1");
  EXPECT_EQ(field(p1, "PlayerController", "_move_Index"), 4);
  EXPECT_EQ(field(p1, "PlayerController", "isSelectedPlayer"), false);
  EXPECT_EQ(field(p1, "PlayerController", "lastGround"), Json({{"ref", "t_2_2"}, {"component", "Ground"}}));
  EXPECT_EQ(p1["position"], Json({2, 0.45, 2}));
  EXPECT_EQ(field(object(dump, "crate_1"), "MovingBox", "isMoving"), false);
  EXPECT_EQ(object(dump, "crate_1")["position"], Json({2, 0.45, 3}));
  EXPECT_EQ(field(object(dump, "t_0_0"), "Ground", "isStartGround"), true);
  EXPECT_EQ(field(object(dump, "t_2_2"), "Ground", "isGroundMoveable"), false);
  for (const Json& snap : dump["snapshots"])
    EXPECT_EQ(field(object(snap, "p1"), "PlayerController", "isSelectedPlayer"), true);
  // The segments, made at run time: straight, straight, the corner where the path turned, straight.
  std::vector<std::string> kinds;
  for (const Json& obj : dump["objects"])
    for (const Json& c : obj["components"])
      if (c["type"] == "PlayerBody" && obj["activeInHierarchy"] == true &&
          obj["path"].get<std::string>().starts_with("Board/_player_body_"))
        kinds.push_back(c["fields"]["bodyType"].get<std::string>());
  EXPECT_EQ(kinds, (std::vector<std::string>{"straight", "straight", "angle", "straight"}));
  ASSERT_EQ(dump["haptics"].size(), 4u);  // a light pulse a step
  EXPECT_EQ(dump["haptics"][0]["kind"], "light");
}

}  // namespace
}  // namespace puzzletest
