// Nothing a scene file sets up (or leaves out) can crash the game's components.
#include "platform/io/type_groups.hpp"
#include "platform/core/registry.hpp"
#include "tests/game/flow/flow_fixture.hpp"

namespace flowtest {
namespace {

TEST(Unconfigured, EveryGameComponentBareAndEveryMethodCalledTwice) {
  const char* types[] = {"LevelLoader",          "Level_init",         "GameManager",          "LevelManager",
                         "BackgroundController", "LevelDebugControl",  "GameCanvasControl",    "GameplayPanelControl",
                         "GameOverPanelControl", "UI_Controller",      "TutorialPanel",        "HandTutorialControl"};
  tesslar::ensureAllTypesRegistered();
  TestProject p(2);
  OJ level = {{"objects", OJ::array()}};
  json script = json::array();
  int i = 0;
  for (const char* type : types) {
    if (std::string(type) == "Level_init") continue;  // it would only load scene 1 again and again
    std::string id = "bare" + std::to_string(i++);
    level["objects"].push_back({{"id", id}, {"components", {{{"type", type}}}}});
    const tesslar::TypeInfo* info = tesslar::Registry::global().findType(type);
    ASSERT_TRUE(info) << type;
    for (const tesslar::MethodInfo* m : info->allMethods()) {
      if (m->name == "LoadLevel" || m->name.starts_with("Load_") || m->name == "OnLevelLoadButtonPressed" ||
          m->name == "OnNextButtonPressed")
        continue;  // scene loads end the scene under test; they are covered elsewhere
      json arg;
      switch (m->arg) {
        case tesslar::ArgKind::Int: arg = 2; break;
        case tesslar::ArgKind::Float: arg = 0.0; break;
        case tesslar::ArgKind::Bool: arg = true; break;
        case tesslar::ArgKind::String: arg = "x"; break;
        default: break;
      }
      for (double t : {0.1, 0.2}) script.push_back(arg.is_null() ? call(t, id, type, m->name) : call(t, id, type, m->name, arg));
    }
  }
  p.writeScene(1, level);
  RunOptions o;
  o.scene = "1";
  o.seconds = 3;
  RunResult r = run(p, script, o);
  ASSERT_EQ(r.code, 0) << r.err;
  // The bare game manager still ran its states: two completions, each after a start.
  EXPECT_EQ(r.reports("game_finished"), 2u);
  EXPECT_EQ(r.dump["analytics"][0]["report"], "game_started");
}

}  // namespace
}  // namespace flowtest
