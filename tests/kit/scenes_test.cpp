// Scene loading and the level bookkeeping, on projects of several scenes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <unistd.h>

#include "platform/core/prefs.hpp"
#include "kit/core/variables.hpp"
#include "platform/io/headless.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using tesslar::Engine;

namespace {

namespace fs = std::filesystem;

// A build of `count` scenes; scene i holds the objects given for it (none otherwise) and a marker.
class Build {
 public:
  // Writes a complete project to disk and opens it, but does not start it, so a test can seed
  // preferences in between. Each objects entry is the inside of a JSON array, one or more objects
  // without brackets or a leading comma. The map is taken by value because operator[] needs a
  // mutable one.
  Build(int count, std::map<int, std::string> objects, const std::string& variables = "[]") {
    ensureTypes();
    static int n = 0;
    // The process id separates test processes running side by side, and the static counter
    // separates builds within one process.
    dir_ = fs::temp_directory_path() / ("kit-scenes-" + tesslar::formatInt(getpid()) + "-" + tesslar::formatInt(n++));
    fs::create_directories(dir_ / "scenes");
    std::string list;
    for (int i = 0; i < count; ++i) {
      const std::string file = "scenes/s" + tesslar::formatInt(i) + ".scene.json";
      list += (i ? ", \"" : "\"") + file + "\"";
      std::string objs = R"({"id": "marker)" + tesslar::formatInt(i) + "\"}";
      if (objects.count(i)) objs += "," + objects[i];
      // The stream is a temporary, so the file is flushed and closed at the end of the statement,
      // before the session opens the folder.
      std::ofstream(dir_ / file) << R"({"objects": [)" + objs + "]}";
    }
    std::ofstream(dir_ / "project.json") << R"({"name": "b", "scenes": [)" + list + R"(], "assets": ["a.assets.json"]})";
    std::ofstream(dir_ / "a.assets.json") << R"({"variables": )" + variables + "}";
    session_ = std::make_unique<tesslar::HeadlessSession>();
    // ASSERT returns from its function and cannot be used in a constructor, so a failed open is
    // reported here and the test carries on to its own start check.
    EXPECT_TRUE(session_->open(dir_)) << session_->diagnostics().format();
  }
  ~Build() {
    // The session goes first, while its project folder still exists. The error_code form of
    // remove_all below reports trouble without throwing, which matters in a destructor.
    session_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool start(int scene = 0) { return session_->start(scene); }
  Engine& engine() { return session_->engine(); }
  tesslar::PreferenceStore& prefs() { return engine().prefs(); }
  int active() { return engine().activeScene().buildIndex(); }
  void frames(int n) { session_->stepFrames(n, kFrame); }
  template <class V>
  V* var(const std::string& name) {
    // Gives the session's own asset, so tests can change Value in mid-run and the components see
    // it.
    return session_->asset<V>(name);
  }
  // Texts of exactly one level, oldest first; entries of other levels are dropped, so an exact
  // comparison is not upset by them.
  std::vector<std::string> log(tesslar::LogLevel level) {
    std::vector<std::string> out;
    for (auto& e : engine().log().entries())
      if (e.level == level) out.push_back(e.text);
    return out;
  }

 private:
  fs::path dir_;
  std::unique_ptr<tesslar::HeadlessSession> session_;
};

// Builds the JSON for one load component. The mode is plain text and gets its quotes here, but
// sceneId, restart and moments are pasted as raw JSON: "2" is a constant and {"asset": "I_Scene"}
// a reference. An empty restart leaves the field out altogether.
std::string loader(const std::string& mode, const std::string& sceneId, const std::string& restart,
                   const std::string& moments = R"(["OnEnable"])") {
  return R"({"id": "loader", "components": [{"type": "G_AddSetLoadScene", "selectTriggerEvent": )" + moments +
         R"(, "selectSceneMode": ")" + mode + R"(", "delayTime": 0, "scene_ID": )" + sceneId +
         (restart.empty() ? "" : R"(, "restartScene_ID": )" + restart) + "}]}";
}

// One load request with the stored integers before and after it. The before values are written
// ahead of the start, and keys not listed in after are not checked.
struct LoadCase {
  const char* name;
  const char* mode;
  int sceneId;
  const char* restart;  // JSON, or "" for a missing reference
  std::map<std::string, int> before;
  int activeAfter;
  std::map<std::string, int> after;  // -1: absent
};

class LoadScene : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadScene, LoadsOrStartsOverWritingTheStoreKeys) {
  const LoadCase& c = GetParam();
  // Eleven scenes give valid indices 0 to 10. The loader sits in scene 3, so an expected active
  // scene of 3 means the load did not replace it. A missing restart is written as a reference with
  // useConstant off and no variable; I_Restart still exists then, but nothing points to it.
  Build b(11, {{3, loader(c.mode, R"({"asset": "I_Scene"})", *c.restart ? R"({"asset": "I_Restart"})" : R"({"useConstant": false})")}},
          R"([{"name": "I_Scene", "type": "Var_Integer", "value": )" + tesslar::formatInt(c.sceneId) +
              R"(}, {"name": "I_Restart", "type": "Var_Integer", "value": )" + (*c.restart ? c.restart : "0") + "}]");
  // Seeded before the start because the loader acts at OnEnable, which comes with the scene.
  for (auto& [k, v] : c.before) b.prefs().setInt(k, v);
  ASSERT_TRUE(b.start(3));
  b.frames(3);
  EXPECT_EQ(b.active(), c.activeAfter);
  for (auto& [k, v] : c.after) {
    // A negative value asks for the key to be absent, which is stricter than reading some default:
    // 0 means written as 0.
    if (v < 0) {
      EXPECT_FALSE(b.prefs().hasKey(k)) << k;
    } else {
      EXPECT_EQ(b.prefs().getInt(k), v) << k;
    }
  }
}

// Index 10 is the last scene and loads normally; 11 and up start over. In the formula below n is
// the scene count and k the completion count before the load: with n = 11, k = 0 gives 10 * 1 + 1
// = 11 and k = 1 gives 10 * 2 + 1 = 21. Single mode instead keeps a stored display number, 37 in
// the third case, and uses 1 when there is none.
INSTANTIATE_TEST_SUITE_P(
    Kit, LoadScene,
    ::testing::Values(
        LoadCase{"LastSceneLoadsNormally", "Single", 10, "1", {}, 10,
                 {{"GameStartedRecycle", 0}, {"gameCompletionCount", -1}, {"I_DisplayLevel-Index", -1}}},
        LoadCase{"SingleStartOverAbsentDisplay", "Single", 11, "1", {}, 1,
                 {{"GameStartedRecycle", 1}, {"gameCompletionCount", 1}, {"I_DisplayLevel-Index", 1},
                  {"I_CurrentLevel-Index", 1}}},
        LoadCase{"SingleStartOverKeepsDisplay", "Single", 11, "2",
                 {{"I_DisplayLevel-Index", 37}, {"gameCompletionCount", 4}}, 2,
                 {{"GameStartedRecycle", 1}, {"gameCompletionCount", 5}, {"I_DisplayLevel-Index", 37},
                  {"I_CurrentLevel-Index", 2}}},
        // Additive leaves the active scene; the number shown is (n − 1)(k + 1) + 1.
        LoadCase{"AdditiveFirstStartOver", "Additive", 11, "1", {}, 3,
                 {{"GameStartedRecycle", 1}, {"gameCompletionCount", 1}, {"I_DisplayLevel-Index", 11},
                  {"I_CurrentLevel-Index", -1}}},
        LoadCase{"AdditiveSecondStartOver", "Additive", 12, "1", {{"gameCompletionCount", 1}}, 3,
                 {{"gameCompletionCount", 2}, {"I_DisplayLevel-Index", 21}}},
        LoadCase{"NoRestartSceneStopsTheLoad", "Single", 11, "", {}, 3,
                 {{"GameStartedRecycle", -1}, {"gameCompletionCount", -1}}},
        LoadCase{"NothingModeWritesNothing", "Nothing", 5, "1", {}, 3, {{"GameStartedRecycle", -1}}},
        // Negative is below the count: passed on, and the engine refuses it with its logged error.
        LoadCase{"NegativeIndexIsTheEnginesError", "Single", -2, "1", {}, 3, {{"GameStartedRecycle", 0}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Index 9 is past the four scenes, so the constant restart index 1 is used. It must also be
// written into I_Scene, replacing the 9 for whatever reads that variable next.
TEST(LoadScene, SingleStartOverWritesTheRestartIndexThroughTheSceneReference) {
  Build b(4, {{2, loader("Single", R"({"asset": "I_Scene"})", "1")}}, R"([{"name": "I_Scene", "type": "Var_Integer", "value": 9}])");
  ASSERT_TRUE(b.start(2));
  b.frames(2);
  EXPECT_EQ(b.var<Tesslar::Variables::Var_Integer>("I_Scene")->Value, 1);
  EXPECT_EQ(b.active(), 1);
}

// The first call finds index 7 outside the four scenes and no restart scene, so nothing loads.
// I_Scene is then set to a valid 2, but the second call must still do nothing: the attempt was
// used up even though it failed.
TEST(LoadScene, OneAttemptPerLifeEvenWhenTheFirstFoundNoRestartScene) {
  Build b(4, {{1, loader("Single", R"({"asset": "I_Scene"})", R"({"useConstant": false})", R"(["OnTrigger"])")}},
          R"([{"name": "I_Scene", "type": "Var_Integer", "value": 7}])");
  ASSERT_TRUE(b.start(1));
  tesslar::Component* c = nullptr;
  for (auto* o : b.engine().sceneObjects())
    if (o->fileId() == "loader") c = o->components()[0].get();
  ASSERT_TRUE(c);
  // Invokes the method by its registered name, so the test needs no component header and also
  // proves that the name is registered.
  auto call = [&] { c->typeInfo()->method("OnTriggerLoadSceneByID")->invoke(*c, {}); };
  call();
  b.frames(2);
  b.var<Tesslar::Variables::Var_Integer>("I_Scene")->Value = 2;
  call();
  b.frames(2);
  EXPECT_EQ(b.active(), 1);
  auto* flag = c->typeInfo()->field("isSceneloadAlreadyTriggered");
  // access gives an untyped pointer, so the cast must match the declared type of the field; a
  // different type here would compile and read wrong bytes.
  EXPECT_TRUE(*static_cast<bool*>(flag->access(*c)));
}

TEST(LoadScene, ALoadAskedForAtDisableStillHappensAndTheCountIsReadAtCreation) {
  Build b(3, {{0, loader("Single", "2", "1", R"(["OnDisable"])")}});
  ASSERT_TRUE(b.start(0));
  for (auto* o : b.engine().sceneObjects())
    if (o->fileId() == "loader") {
      // Read before the object is disabled, so the count of 3 was already in place before any load
      // was requested.
      EXPECT_EQ(*static_cast<int32_t*>(o->components()[0]->typeInfo()->field("sceneBuildCount")->access(*o->components()[0])), 3);
      // Disabling is the trigger. The request must outlive the object's active state, since the
      // frames that carry it out come afterwards.
      o->setActive(false);
    }
  b.frames(2);
  EXPECT_EQ(b.active(), 2);
}

const char* kLevelVars = R"([{"name": "I_Level", "type": "Var_Integer"}, {"name": "I_Display", "type": "Var_Integer"}])";
// Gives both initializer types the same keys and variables under their different field names, so
// one set of tests can hold them to the same behaviour.
std::string initializer(const std::string& type) {
  if (type == "G_AddLevel_Initializer")
    return R"({"id": "init", "components": [{"type": "G_AddLevel_Initializer", "loadIndexName": "K_Level",
              "loadIndex": {"asset": "I_Level"}, "displayIndexName": "K_Display", "displayIndex": {"asset": "I_Display"}}]})";
  return R"({"id": "init", "components": [{"type": "G_AddSetInitializeScenes", "currentSceneIndexName": "K_Level",
            "currentSceneIndex": {"asset": "I_Level"}, "currentDisplayIndexName": "K_Display",
            "currentDisplayIndex": {"asset": "I_Display"}}]})";
}

class Initializers : public ::testing::TestWithParam<const char*> {};

// With nothing stored, scene 0 must move on to level 1. The level key stays absent, while the
// display number 1 goes to both its key and its variable.
TEST_P(Initializers, FirstStartOpensLevelOneAndWritesOnlyTheDisplayKey) {
  Build b(5, {{0, initializer(GetParam())}}, kLevelVars);
  ASSERT_TRUE(b.start(0));
  b.frames(1);
  EXPECT_EQ(b.active(), 1);
  EXPECT_FALSE(b.prefs().hasKey("K_Level"));
  EXPECT_EQ(b.prefs().getInt("K_Display"), 1);
  EXPECT_EQ(b.var<Tesslar::Variables::Var_Integer>("I_Display")->Value, 1);
  if (std::string(GetParam()) == "G_AddSetInitializeScenes") {
    // Only this type logs the index, and the comparison covers the whole Info log, so an extra
    // Info line in this start would fail the test.
    EXPECT_EQ(b.log(tesslar::LogLevel::Info), (std::vector<std::string>{"scene_ID: 0", "scene_ID: 1"}));
  }
}

TEST_P(Initializers, AStoredLevelOpensAndTheDisplayKeyStays) {
  Build b(5, {{0, initializer(GetParam())}}, kLevelVars);
  b.prefs().setInt("K_Level", 4);
  // 14 differs from the level on purpose: the stored display number must survive and not be
  // derived again from the 4.
  b.prefs().setInt("K_Display", 14);
  ASSERT_TRUE(b.start(0));
  b.frames(1);
  EXPECT_EQ(b.active(), 4);
  EXPECT_EQ(b.prefs().getInt("K_Display"), 14);
}

// Reloading scene 2 creates the initializer again while K_Level still says 2, so without a stop it
// would reload without end. Ten frames leave room for such repeats to show up in the load list.
TEST_P(Initializers, AStoredLevelNamingItsOwnSceneLoadsItOnce) {
  Build b(5, {{2, initializer(GetParam())}}, kLevelVars);
  b.prefs().setInt("K_Level", 2);
  ASSERT_TRUE(b.start(2));
  b.frames(10);
  int loads = 0;
  // The comparison adds 1 for each recorded load of scene 2 and 0 for others.
  for (auto& r : b.engine().sceneLoads()) loads += r.index == 2;
  EXPECT_EQ(loads, 2);  // the start and the one reload
  EXPECT_EQ(b.active(), 2);
}

// Index 9 is passed on although the build has three scenes. The refusal must leave scene 0 active
// and put at least one entry in the error log.
TEST_P(Initializers, ALevelOutsideTheBuildIsTheEnginesLoggedError) {
  Build b(3, {{0, initializer(GetParam())}}, kLevelVars);
  b.prefs().setInt("K_Level", 9);
  ASSERT_TRUE(b.start(0));
  b.frames(2);
  EXPECT_EQ(b.active(), 0);
  EXPECT_FALSE(b.log(tesslar::LogLevel::Error).empty());
}

INSTANTIATE_TEST_SUITE_P(Kit, Initializers, ::testing::Values("G_AddLevel_Initializer", "G_AddSetInitializeScenes"));

// Follows one controller in scene 2 through enable, advance, second enable and reset. The steps
// build on each other: each expectation depends on the variables and stored keys left by the step
// before, so they cannot be reordered.
TEST(LevelController, RecordsOnEveryEnableAndAdvancesOncePerInstance) {
  const std::string controller = R"({"id": "ctl", "components": [{"type": "G_AddLevel_Controller",
      "loadIndexName": "K_Level", "loadIndex": {"asset": "I_Level"}, "displayIndexName": "K_Display",
      "displayIndex": {"asset": "I_Display"}}, {"type": "G_AddGetSceneBuildIndex", "selectTriggerEvent": "OnEnable",
      "sceneIndex": {"asset": "I_Seen"}}]})";
  Build b(4, {{2, controller}}, R"([{"name": "I_Level", "type": "Var_Integer"}, {"name": "I_Display", "type": "Var_Integer"},
                                  {"name": "I_Seen", "type": "Var_Integer"}])");
  b.prefs().setInt("K_Display", 6);
  ASSERT_TRUE(b.start(2));
  auto* level = b.var<Tesslar::Variables::Var_Integer>("I_Level");
  auto* display = b.var<Tesslar::Variables::Var_Integer>("I_Display");
  // The level comes from the running scene, index 2, and is stored at once; the display number
  // comes from the preference seeded with 6.
  EXPECT_EQ(level->Value, 2);
  EXPECT_EQ(display->Value, 6);
  EXPECT_EQ(b.var<Tesslar::Variables::Var_Integer>("I_Seen")->Value, 2);
  EXPECT_EQ(b.prefs().getInt("K_Level"), 2);
  tesslar::GameObject* ctl = nullptr;
  for (auto* o : b.engine().sceneObjects())
    if (o->fileId() == "ctl") ctl = o;
  // Index 0 is the controller because it is listed first in the JSON; the build index reader comes
  // second.
  tesslar::Component& c = *ctl->components()[0];
  c.typeInfo()->method("OnTriggerUpdateValues")->invoke(c, {});
  // The repeated call must change nothing: one advance takes the level from 2 to 3 and the display
  // from 6 to 7, in the variables and in the stored keys alike.
  c.typeInfo()->method("OnTriggerUpdateValues")->invoke(c, {});
  EXPECT_EQ(level->Value, 3);
  EXPECT_EQ(display->Value, 7);
  EXPECT_EQ(b.prefs().getInt("K_Level"), 3);
  EXPECT_EQ(b.prefs().getInt("K_Display"), 7);
  // Enabling again reads the running scene and the stored number again.
  ctl->setActive(false);
  ctl->setActive(true);
  // Advancing did not load a scene, so enabling again records 2 over the 3, in the variable and in
  // K_Level. The display stays at 7 because its stored number had been advanced as well.
  EXPECT_EQ(level->Value, 2);
  EXPECT_EQ(b.prefs().getInt("K_Level"), 2);
  EXPECT_EQ(display->Value, 7);
  // The reset goes back to scene 0 but leaves the stored display number at 7.
  c.typeInfo()->method("OnTriggerResetGame")->invoke(c, {});
  b.frames(1);
  EXPECT_EQ(b.active(), 0);
  EXPECT_EQ(b.prefs().getInt("K_Display"), 7);
}

}  // namespace
