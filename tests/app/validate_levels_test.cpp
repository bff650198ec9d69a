// `tesslar validate` on start-up loaders that can open the scene they sit in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/commands/validate.hpp"
#include "platform/core/text.hpp"

namespace tesslar {
namespace {

namespace fs = std::filesystem;

// A build of `count` scenes; scene i holds the object entries given for it.
class LevelBuild {
 public:
  // Writes the whole build to disk: one file per scene, the project file listing them, a shared
  // asset file, then the extra files by relative path. The process id and the counter in the
  // folder name keep builds apart, both within one run and between test processes running at once.
  LevelBuild(int count, std::map<int, std::string> objects, std::map<std::string, std::string> files = {}) {
    static int n = 0;
    dir_ = fs::temp_directory_path() / ("validate-levels-" + formatInt(getpid()) + "-" + formatInt(n++));
    // An earlier process with the same id may have left this folder behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "scenes");
    std::string list;
    for (int i = 0; i < count; ++i) {
      const std::string file = "scenes/s" + formatInt(i) + ".scene.json";
      list += (i ? ", \"" : "\"") + file + "\"";
      std::ofstream(dir_ / file) << "{\"objects\": [\n" << objects[i] << "\n]}\n";
    }
    std::ofstream(dir_ / "project.json") << R"({"name": "levels", "scenes": [)" << list
                                         << R"(], "assets": ["a.assets.json"]})";
    // Holds the same text as the default key, so a loader that names this variable and a
    // controller that names the key directly meet on K_Level.
    std::ofstream(dir_ / "a.assets.json")
        << R"({"variables": [{"name": "S_Key", "type": "Var_String", "value": "K_Level"}]})";
    for (auto& [path, text] : files) {
      fs::create_directories((dir_ / path).parent_path());
      std::ofstream(dir_ / path) << text;
    }
  }
  // The error code overload keeps a failed removal from throwing out of the destructor.
  ~LevelBuild() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  int validate() {
    // Both streams are emptied first, so they hold the text of the latest run only.
    out.str("");
    err.str("");
    return validateProject(dir_.string(), out, err);
  }
  std::ostringstream out, err;

 private:
  fs::path dir_;
};

// The key goes in as raw JSON, quotes included, so that it can be a string or an asset reference;
// controller() takes bare text and adds the quotes itself.
std::string initializer(const std::string& key = R"("K_Level")") {
  return R"({"id": "init", "components": [{"type": "G_AddLevel_Initializer", "loadIndexName": )" + key +
         R"(, "displayIndexName": "K_Shown"}]})";
}
// Must stay above kCases, which copies it while the file's globals are initialized in order.
const std::string kInitializeScenes =
    R"({"id": "init", "components": [{"type": "G_AddSetInitializeScenes", "currentSceneIndexName": "K_Level"}]})";
std::string controller(const std::string& key = "K_Level") {
  return R"({"id": "ctl", "components": [{"type": "G_AddLevel_Controller", "loadIndexName": ")" + key +
         R"(", "displayIndexName": "K_Shown"}]})";
}

struct Case {
  const char* name;
  std::map<int, std::string> objects;
  const char* warning;  // nullptr: validate says nothing
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SelfLoadingInitializer : public ::testing::TestWithParam<Case> {};

TEST_P(SelfLoadingInitializer, WarnsAtTheComponentAndStillPasses) {
  const Case& c = GetParam();
  LevelBuild b(4, c.objects);
  EXPECT_EQ(b.validate(), 0) << b.err.str();
  EXPECT_NE(b.out.str().find("4 scenes"), std::string::npos);
  const std::string e = b.err.str();
  if (!c.warning) {
    EXPECT_EQ(e, "");
    return;
  }
  EXPECT_NE(e.find(c.warning), std::string::npos) << e;
  EXPECT_NE(e.find("The scene is reopened once, then its loader stays still"), std::string::npos) << e;
  // Each message ends in one line break, so the count also catches a second warning for the same
  // loader.
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << "one warning: " << e;
}

// In the positions, 2:31 is the opening brace of the first component after an id of four letters,
// as in "init"; a longer id would shift the column. Scene numbers are list indices: a controller
// in scene 2 advances to 3.
const Case kCases[] = {
    {"StartUpSceneWithControllersInTheLevels", {{0, initializer()}, {1, controller()}, {2, controller()}}, nullptr},
    {"FirstLevel",
     {{1, initializer()}},
     "scenes/s1.scene.json:2:31: /objects/0/components/0: warning: G_AddLevel_Initializer can open its own scene 1 "
     "(scenes/s1.scene.json): a first start opens level 1."},
    {"ALevelItsControllerRecords",
     {{2, initializer() + ",\n" + controller()}},
     "scenes/s2.scene.json:2:31: /objects/0/components/0: warning: G_AddLevel_Initializer can open its own scene 2 "
     "(scenes/s2.scene.json): the G_AddLevel_Controller there records it under \"K_Level\""},
    {"TheLevelAControllerAdvancesTo",
     {{2, controller()}, {3, kInitializeScenes}},
     "scenes/s3.scene.json:2:31: /objects/0/components/0: warning: G_AddSetInitializeScenes can open its own scene 3 "
     "(scenes/s3.scene.json): the G_AddLevel_Controller of scene 2 advances to it under \"K_Level\""},
    {"AKeyReadThroughAVariable",
     {{2, initializer(R"({"asset": "S_Key"})") + ",\n" + controller()}},
     "G_AddLevel_Initializer can open its own scene 2"},
    {"AControllerOfAnotherKey", {{2, initializer() + ",\n" + controller("K_Other")}, {1, controller("K_Other")}}, nullptr},
    {"AControllerInTheStartUpScene",
     {{0, initializer() + ",\n" + controller()}},
     "can open its own scene 0 (scenes/s0.scene.json): the G_AddLevel_Controller there records it under "
     "\"K_Level\". The scene is reopened once, then its loader stays still; the start-up scene needs no "
     "G_AddLevel_Controller"},
};

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SelfLoadingInitializer, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SelfLoadingInitializer, InAPrefabWarnsAtThePrefabsComponentNamingTheScene) {
  LevelBuild b(2, {{1, R"({"prefab": "prefabs/boot.prefab.json"})"}},
               {{"prefabs/boot.prefab.json", "{\"name\": \"Boot\",\n \"components\": [{\"type\": "
                                             "\"G_AddLevel_Initializer\", \"loadIndexName\": \"K_Level\"}]}\n"}});
  EXPECT_EQ(b.validate(), 0) << b.err.str();
  // The position and the path are those of the prefab file, counted from its own root, while the
  // message names the scene that uses it.
  EXPECT_NE(b.err.str().find("prefabs/boot.prefab.json:2:17: /components/0: warning: G_AddLevel_Initializer can "
                             "open its own scene 1 (scenes/s1.scene.json)"),
            std::string::npos)
      << b.err.str();
}

}  // namespace
}  // namespace tesslar
