// Level numbers, scene indices and the state of a running level, played through the runner.
#include <climits>

#include "game/flow/level_debug_control.hpp"
#include "game/flow/level_loader.hpp"
#include "tests/game/flow/flow_fixture.hpp"

namespace flowtest {
namespace {

// Most tests here build a small project, play a timed script of touches, completions and button
// presses through run(), and check the dump, the stored number and the snapshots taken on the way.
// The stored CurrentLevel is the thread between them: a loader turns it into a scene index, the
// game-over panel raises it, and the next button loads the scene it maps to. Script times matter,
// because the panel opens 1.5 s after a completion and a next press has to come later than that.
// The mapping rule and the number parser are also called directly, without a run.
struct MappingCase {
  const char* name;
  int levels;                 // level scenes in the build
  std::optional<int> stored;  // the level number before the run; none: a fresh install
  int scene;                  // the scene that loads
  int storedAfter;
};

class Mapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(Mapping, TheStartUpSceneLoadsTheSceneOfTheStoredLevelNumber) {
  const MappingCase& c = GetParam();
  TestProject p(c.levels);
  RunOptions o;
  o.seconds = 0.1;
  // Left unset for the fresh-install rows, so those runs start with no stored number and have to
  // write the 1 themselves.
  if (c.stored) o.prefsFile = prefsFile(p, {{"CurrentLevel", *c.stored}});
  RunResult r = run(p, json::array(), o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.dump["activeScene"]["index"], c.scene);
  EXPECT_EQ(r.prefInt("CurrentLevel"), c.storedAfter);
  // The gameplay panel shows the level number, never the scene index.
  EXPECT_EQ(RunResult::field(r.object("level_number"), "Label", "text"), "level " + std::to_string(c.storedAfter));
}

// With N level scenes, N at least 3, a number up to N is its own scene, and higher numbers cycle
// through 2 to N, leaving scene 1 out. For N = 5 the cycle is four long: 6, 7, 8, 9 give 2, 3, 4,
// 5, and 10 is back at 2.
const MappingCase kMapping[] = {
    {"FreshInstallStoresOne", 3, std::nullopt, 1, 1},
    {"FreshInstallWithOneLevelScene", 1, std::nullopt, 1, 1},
    {"OneLevelSceneAlwaysScene1", 1, 7, 1, 7},
    {"TwoScenesLevel3", 2, 3, 1, 3},
    {"TwoScenesLevel4", 2, 4, 1, 4},
    {"LevelNIsSceneN", 4, 4, 4, 4},
    {"NPlusOneIsScene2", 3, 4, 2, 4},
    {"Five6", 5, 6, 2, 6},
    {"Five7", 5, 7, 3, 7},
    {"Five8", 5, 8, 4, 8},
    {"Five9", 5, 9, 5, 9},
    {"Five10", 5, 10, 2, 10},
    {"Five11", 5, 11, 3, 11},
};
INSTANTIATE_TEST_SUITE_P(Table, Mapping, ::testing::ValuesIn(kMapping), [](const auto& i) { return std::string(i.param.name); });

// The second argument counts the start-up scene too, so 6 here stands for five level scenes and 2
// for a single one.
TEST(MappingRule, StepOrderAndExtremes) {
  using game::sceneIndexForLevel;
  EXPECT_EQ(sceneIndexForLevel(0, 2), 1);   // the zero test comes before the two-scene test
  EXPECT_EQ(sceneIndexForLevel(-3, 6), -3);  // only the debug panel stores these; passed on unchanged
  EXPECT_EQ(sceneIndexForLevel(-3, 2), 1);
  EXPECT_EQ(sceneIndexForLevel(INT32_MAX, 6), 3);  // 2147483647 mod 4 = 3
  // Two level scenes leave a cycle of one number, which lands on scene 1 rather than 2, as in the
  // TwoScenes rows.
  EXPECT_EQ(sceneIndexForLevel(INT32_MAX, 3), 1);
  // Starts at 4 because 3 is the last scene index of this build; from there on, even numbers give
  // 2 and odd ones 3.
  for (int v = 4; v < 40; ++v) {  // N = 3 cycles 2, 3, 2, 3 …
    int s = sceneIndexForLevel(v, 4);
    EXPECT_EQ(s, v % 2 == 0 ? 2 : 3) << v;
  }
}

TEST(LevelState, RepeatedCompletionIsIgnoredAndATouchAfterItStartsAgain) {
  TestProject p(3);
  RunOptions o;
  o.seconds = 5;
  // The completion at 0.6 opens the panel at 2.1, so the snapshot at 2.3 sees it and the touch at
  // 2.5 restarts. The one at 2.8 opens it again at 4.3, before the snapshot at 4.5. The touch at
  // 0.4 and the completion at 0.7 are the repeats that must change nothing.
  RunResult r = run(p,
                    {touch(0.3), touch(0.4), complete(0.6), complete(0.7), snapshot(2.3, "after-panel"), touch(2.5),
                     snapshot(2.6, "restarted"), complete(2.8), snapshot(4.5, "second-panel")},
                    o);
  ASSERT_EQ(r.code, 0) << r.err;
  // One start report per start from pause or completion, one finish per completion.
  ASSERT_EQ(r.reports("game_started"), 2u);
  // Asserted rather than expected, because the checks below read analytics entries 0 to 3 by
  // position.
  ASSERT_EQ(r.reports("game_finished"), 2u);
  // Frames run at 60 per second, so the touch at 0.3 s is frame 18 and the completion at 0.6 s is
  // frame 36.
  EXPECT_EQ(r.dump["analytics"][0], json({{"frame", 18}, {"report", "game_started"}, {"level", "1"}}));
  EXPECT_EQ(r.dump["analytics"][1],
            json({{"frame", 36}, {"report", "game_finished"}, {"level", "1"}, {"completed", true}, {"score", 0}}));
  // The second start and finish carry the level number the first panel advanced.
  EXPECT_EQ(r.dump["analytics"][2]["level"], "2");
  // 2.8 s × 60: the second finish is reported on the frame of the completion, not when the panel
  // opens.
  EXPECT_EQ(r.dump["analytics"][3]["frame"], 168);
  // Two rounds give two pulses of each kind; the repeated touch and completion add none.
  EXPECT_EQ(r.haptics("plugin", "heavy"), 2u);
  EXPECT_EQ(r.haptics("library", "success"), 2u);
  // Each panel opening advances the stored number once: 1 → 2 → 3.
  EXPECT_EQ(RunResult::objectIn(r.snapshot("after-panel")["objects"], "gameover")["active"], true);
  // Already 2 although no next button was pressed: opening the panel is what stores the new
  // number.
  EXPECT_EQ(r.snapshot("after-panel")["prefs"]["CurrentLevel"], 2);
  EXPECT_EQ(RunResult::field(RunResult::objectIn(r.snapshot("restarted")["objects"], "game"), "GameManager", "gameState"),
            "gameStart");
  EXPECT_EQ(r.prefInt("CurrentLevel"), 3);
  EXPECT_EQ(RunResult::field(r.object("game"), "GameManager", "gameState"), "levelCompleted");
  EXPECT_EQ(r.dump["targetFrameRate"], 60);
}

TEST(LevelState, CompletionBeforeAnyTouchSendsOnlyTheFinishReport) {
  TestProject p(2);
  // The panel is due at 0.2 + 1.5 = 1.7 s, so a run of 2.0 s is long enough to end with it open.
  RunResult r = run(p, json::array({complete(0.2)}), 2.0);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.reports("game_started"), 0u);
  EXPECT_EQ(r.reports("game_finished"), 1u);
  EXPECT_EQ(r.object("gameover")["active"], true);
}

TEST(LevelState, ThePanelComesUpAfterOneAndAHalfSecondsOfRealTime) {
  TestProject p(2);
  // At half speed a scaled delay would take 3 s; the panel is there after 1.5 s of real time.
  RunResult r = run(p,
                    {{{"t", 0.1}, {"type", "time_scale"}, {"value", 0.5}}, complete(0.5), snapshot(1.95, "before"),
                     snapshot(2.05, "after")},
                    2.2);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(RunResult::objectIn(r.snapshot("before")["objects"], "gameover")["active"], false);
  EXPECT_EQ(RunResult::objectIn(r.snapshot("after")["objects"], "gameover")["active"], true);
  ASSERT_EQ(r.haptics("library", "success"), 1u);
  EXPECT_EQ(r.dump["haptics"][1]["frame"], 119);  // the call landed at the start of frame 30: 30 + 89
}

TEST(LevelState, ALevelWithoutItsPanelOrOverlayStillReportsAndPulses) {
  TestProject p(2, [](OJ& level) {
    removeObject(level, "tutorial");
    removeObject(level, "gameover");
    // The canvas still refers to the panel just removed, so the reference is cleared as well and
    // the completion has to cope with a null panel.
    setField(level, "canvas", "GameCanvasControl", "gameOverPanelControl", nullptr);
  });
  RunResult r = run(p, {touch(0.2), complete(0.4)}, 2.5);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.reports("game_started"), 1u);
  EXPECT_EQ(r.reports("game_finished"), 1u);
  EXPECT_EQ(r.haptics("library", "success"), 1u);
  EXPECT_EQ(r.prefInt("CurrentLevel"), 1);  // only the panel advances the level number
}

// The next press at 2.5 comes after the panel of 1.7 s, so the surviving loader has number 2 to
// load.
TEST(LevelLoader, ASecondLoaderDestroysItsOwnObjectAndTheFirstKeepsWorking) {
  TestProject p(3, [](OJ& level) {
    level["objects"].push_back({{"id", "loader2"}, {"name", "SecondLoader"}, {"components", {{{"type", "LevelLoader"}}}}});
  });
  RunResult r = run(p, {complete(0.2), snapshot(0.3, "level1"), next(2.5)}, 3.0);
  ASSERT_EQ(r.code, 0) << r.err;
  size_t loaders = 0;
  // Counts components over every object of the scene, so a loader left on an object of another
  // name would be found too.
  for (const json& o : r.snapshot("level1")["objects"])
    for (const json& c : o["components"]) loaders += c["type"] == "LevelLoader";
  EXPECT_EQ(loaders, 1u);
  EXPECT_EQ(RunResult::objectIn(r.snapshot("level1")["objects"], "loader")["name"], "LevelLoader");
  EXPECT_EQ(r.dump["activeScene"]["index"], 2);
  EXPECT_EQ(r.prefInt("CurrentLevel"), 2);
}

TEST(LevelLoader, DirectPlayOfALevelSceneStoresItsIndexAndLaterLevelsFollowTheMapping) {
  TestProject p(3);
  RunOptions o;
  o.scene = "3";
  o.seconds = 3;
  // The completion at 0.2 opens the panel at 1.7 and raises 3 to 4, which the press at 2.5 then
  // loads.
  RunResult r = run(p, {snapshot(0.1, "start"), complete(0.2), next(2.5)}, o);
  ASSERT_EQ(r.code, 0) << r.err;
  const json& start = r.snapshot("start");
  EXPECT_EQ(start["prefs"]["CurrentLevel"], 3);
  // Points into the snapshot. It stays null when no object has that path, and the assertion below
  // stops the test before it is dereferenced.
  const json* loader = nullptr;
  for (const json& o2 : start["objects"])
    if (o2["path"] == "LevelLoader") loader = &o2;
  ASSERT_TRUE(loader);
  EXPECT_EQ(RunResult::field(*loader, "LevelLoader", "isInitScene"), true);
  EXPECT_EQ(RunResult::field(RunResult::objectIn(start["objects"], "level_number"), "Label", "text"), "level 3");
  // 4 with three level scenes cycles back to scene 2.
  EXPECT_EQ(r.prefInt("CurrentLevel"), 4);
  EXPECT_EQ(r.dump["activeScene"]["index"], 2);
  EXPECT_EQ(RunResult::field(r.object("level_number"), "Label", "text"), "level 4");
}

TEST(LevelLoader, ProgressSurvivesARestartWithTheSameStore) {
  TestProject p(3);
  RunOptions o;
  // Both runs get this same path. The test puts no number in it, so whatever the second run finds
  // there was stored by the first.
  o.prefsFile = (p.dir() / "store.db").string();
  o.seconds = 3;
  RunResult first = run(p, {touch(0.2), complete(0.4), next(2.5)}, o);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.dump["activeScene"]["index"], 2);
  // The second run has an empty script, so only the stored number can bring it to scene 2.
  o.seconds = 0.2;
  RunResult second = run(p, json::array(), o);
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.dump["activeScene"]["index"], 2);
  EXPECT_EQ(RunResult::field(second.object("level_number"), "Label", "text"), "level 2");
}

TEST(LevelLoader, TheShownLevelNumberKeepsGrowingWhenTheScenesRepeat) {
  TestProject p(3);
  RunOptions o;
  o.prefsFile = prefsFile(p, {{"CurrentLevel", 5}});
  o.seconds = 6;
  // Each completion needs 1.5 s before its next press: 0.2 opens the panel at 1.7 for the press at
  // 2.5, and 2.8 opens it at 4.3 for the press at 5.0.
  RunResult r = run(p, {snapshot(0.1, "five"), complete(0.2), next(2.5), snapshot(2.6, "six"), complete(2.8), next(5.0)}, o);
  ASSERT_EQ(r.code, 0) << r.err;
  // Pairs the scene index with the label text. It takes snapshots and the final dump alike, since
  // both keep activeScene and objects under the same keys.
  auto shown = [&](const json& state) {
    return std::make_pair(state["activeScene"]["index"].get<int>(),
                          RunResult::field(RunResult::objectIn(state["objects"], "level_number"), "Label", "text"));
  };
  EXPECT_EQ(shown(r.snapshot("five")), std::make_pair(3, json("level 5")));
  EXPECT_EQ(shown(r.snapshot("six")), std::make_pair(2, json("level 6")));
  EXPECT_EQ(shown(r.dump), std::make_pair(3, json("level 7")));
}

TEST(LevelInit, LoadsTheFirstLevelSceneWhateverTheLevelNumber) {
  // Without a start-up loader the level scene is played directly: its index becomes the number.
  TestProject p(3);
  // Replaces the start-up scene with a single object holding Level_init, so no LevelLoader reads
  // the stored number there.
  p.writeScene(0, OJ::parse(R"({"objects": [{"id": "init", "components": [{"type": "Level_init"}]}]})"));
  RunOptions o;
  // With three level scenes, 3 would map to scene 3; ending in scene 1 with the number 1 shows it
  // was overwritten, not followed.
  o.prefsFile = prefsFile(p, {{"CurrentLevel", 3}});
  o.seconds = 0.1;
  RunResult r = run(p, json::array(), o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.dump["activeScene"]["index"], 1);
  EXPECT_EQ(r.prefInt("CurrentLevel"), 1);
}

TEST(LevelManager, SwitchesByBuildIndexAndWrapsToTheFirstLevelScene) {
  TestProject p(3, [](OJ& level) {
    level["objects"].push_back({{"id", "vfx"}, {"name", "Confetti"}});
    setField(level, "game", "LevelManager", "levelComplete_VFX", {{"ref", "vfx"}});
  });
  RunOptions o;
  o.scene = "3";
  o.seconds = 1;
  RunResult r = run(p,
                    {snapshot(0.05, "start"), call(0.1, "game", "LevelManager", "EnableLevelComplete_VFX"),
                     snapshot(0.15, "vfx"), call(0.3, "game", "LevelManager", "Load_NextLevel"),
                     call(0.6, "game", "LevelManager", "Load_CurrentLevel")},
                    o);
  ASSERT_EQ(r.code, 0) << r.err;
  const json& start = RunResult::objectIn(r.snapshot("start")["objects"], "game");
  EXPECT_EQ(RunResult::field(start, "LevelManager", "currentSceneIndex"), 3);
  // Three level scenes plus the start-up scene, so the last valid index is 3.
  EXPECT_EQ(RunResult::field(start, "LevelManager", "totalSceneCount"), 4);
  // The scene file sets no active flag on this object; it is off once the level runs and on only
  // after the call at 0.1.
  EXPECT_EQ(RunResult::objectIn(r.snapshot("start")["objects"], "vfx")["active"], false);
  EXPECT_EQ(RunResult::objectIn(r.snapshot("vfx")["objects"], "vfx")["active"], true);
  // Only the indices are compared, in load order. From scene 3 the next would be 4, equal to the
  // scene count, so it wraps to 1 and not to the start-up scene 0.
  json loads = json::array();
  for (const json& l : r.dump["sceneLoads"]) loads.push_back(l["index"]);
  EXPECT_EQ(loads, json({1, 1}));  // past the last scene to 1, then scene 1 again
  EXPECT_EQ(r.prefInt("CurrentLevel"), 3);  // the level number is not touched
}

// An empty value means the text must be refused as a whole.
struct ParseCase {
  const char* text;
  std::optional<int32_t> value;
};

TEST(LevelDebug, ParsesADecimalNumberWithSignAndSpaces) {
  // Both 32-bit limits are accepted and one past the upper limit gives no value instead of
  // wrapping. Spaces may surround the number but not split it, and one stray character refuses the
  // text: "12a" does not become 12.
  const ParseCase cases[] = {{"12", 12},           {"  +7 \t", 7},     {"-2", -2},         {"2147483647", INT32_MAX},
                             {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt}, {"abc", std::nullopt},
                             {"12a", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"1 2", std::nullopt},
                             {"+-3", std::nullopt}, {"0x10", std::nullopt}};
  // The quotes in the message keep empty and space-padded texts readable when a case fails.
  for (const ParseCase& c : cases) EXPECT_EQ(game::parseLevelNumber(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace flowtest
