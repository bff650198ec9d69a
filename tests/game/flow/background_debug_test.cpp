// The background look and the testers' debug panel, through the runner.
#include "tests/game/flow/flow_fixture.hpp"

namespace flowtest {
namespace {

// `gray` is the look the test expects in the end. A stored 1 gives true, a stored 0 or no choice
// gives false, and 5 or -1 give true because the look of the scene remains.
struct LookCase {
  const char* name;
  std::optional<int> stored;  // "background_ID"; none: never chosen
  bool gray;                  // the level scene itself asks for grey
};

class Background : public ::testing::TestWithParam<LookCase> {};

TEST_P(Background, TheStoredChoiceWinsWhenItIsOneOfTheTwoLooks) {
  const LookCase& c = GetParam();
  TestProject p(1);
  RunOptions o;
  o.seconds = 0.1;
  // Without a stored value no store file is made at all, which is how a player who never chose is
  // played. The file lies in the project's directory and goes away with it.
  if (c.stored) o.prefsFile = prefsFile(p, {{"background_ID", *c.stored}});
  RunResult r = run(p, json::array(), o);
  ASSERT_EQ(r.code, 0) << r.err;
  const json& m = r.dump["materials"];
  const char* look = c.gray ? "gray" : "color";
  // The fixture's materials start with the texture "none" and a red _DepthColor, values that
  // neither look uses, so a match here shows that the run wrote them.
  EXPECT_EQ(m["mat_ground"]["textures"]["_MainTex"], std::string("tex_ground_") + look);
  EXPECT_EQ(m["mat_props"]["textures"]["_BaseMap"], std::string("tex_props_") + look);
  EXPECT_EQ(m["mat_ground"]["colors"]["_DepthColor"], c.gray ? json({0.5, 0.5, 0.5, 1}) : json({0, 0, 1, 1}));
  // The number is kept as it was stored even when it picks no look: 5 stays 5 and -1 stays -1.
  // Only a missing one reads as 0.
  EXPECT_EQ(RunResult::field(r.object("game"), "BackgroundController", "background_ID"), c.stored.value_or(0));
}

// The level template asks for grey.
INSTANTIATE_TEST_SUITE_P(Table, Background,
                         ::testing::Values(LookCase{"NoChoiceIsColour", std::nullopt, false},
                                           LookCase{"ZeroIsColour", 0, false}, LookCase{"OneIsGrey", 1, true},
                                           LookCase{"FiveLeavesTheScenesOwn", 5, true},
                                           LookCase{"NegativeLeavesTheScenesOwn", -1, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// The first press changes the stored number to 1 while the loaded level keeps its colour texture.
// Grey appears once Load_NextLevel has brought in a new scene. The last press has no load after
// it, so only the stored number is checked.
TEST(DebugPanel, TheLookButtonsStoreTheChoiceForTheNextLevelOnly) {
  TestProject p(3);
  RunResult r = run(p,
                    {call(0.1, "debug", "LevelDebugControl", "OnLoadGrayBackground"), snapshot(0.2, "chosen"),
                     call(0.3, "game", "LevelManager", "Load_NextLevel"), snapshot(0.4, "next"),
                     call(0.5, "debug", "LevelDebugControl", "OnLoadColorBackground")},
                    0.6);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.snapshot("chosen")["prefs"]["background_ID"], 1);
  EXPECT_EQ(r.snapshot("chosen")["materials"]["mat_ground"]["textures"]["_MainTex"], "tex_ground_color");
  EXPECT_EQ(r.snapshot("next")["materials"]["mat_ground"]["textures"]["_MainTex"], "tex_ground_gray");
  EXPECT_EQ(r.prefInt("background_ID"), 0);
}

// The steps are those of DebugLoad without the press on debug_toggle, so the body is still closed
// when the load button is pressed.
TEST(DebugPanel, AButtonOfTheHiddenBodyCannotBePressed) {
  TestProject p(3);
  RunResult r = run(p, {call(0.2, "debug_input", "InputField", "SetText", "2"), call(0.3, "debug_load", "Button", "Press")}, 0.4);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.prefInt("CurrentLevel"), 1);
  // A press that worked would have added a second scene load.
  EXPECT_EQ(r.dump["sceneLoads"].size(), 1u);
}

TEST(DebugPanel, TheToggleButtonOpensAndClosesTheBodyOnlyWhenPermitted) {
  for (bool permitted : {true, false}) {
    // The edit runs on the level template before the scene is written, so the permission is in
    // place from the level's first frame.
    TestProject p(1, [&](OJ& level) { setField(level, "debug", "LevelDebugControl", "permitDebugging", permitted); });
    RunResult r = run(p,
                      {call(0.1, "debug_toggle", "Button", "Press"), snapshot(0.15, "once"),
                       call(0.2, "debug_toggle", "Button", "Press")},
                      0.3);
    ASSERT_EQ(r.code, 0) << r.err;
    // The snapshot at 0.15 s lies between the two presses, the only moment at which the body can
    // be open. After the second press it is closed in both rounds.
    EXPECT_EQ(RunResult::objectIn(r.snapshot("once")["objects"], "debug_body")["active"], permitted) << permitted;
    EXPECT_FALSE(r.object("debug_body")["active"]);
    // Without permission the button is not even shown.
    EXPECT_EQ(r.object("debug_toggle")["active"], permitted) << permitted;
  }
}

struct LoadCase {
  const char* name;
  const char* typed;
  int stored;  // the level number afterwards (it was 1)
  int scene;   // the scene then loaded, with three level scenes
};

class DebugLoad : public ::testing::TestWithParam<LoadCase> {};

// The typed number is stored as it is and only the scene is folded into the three that exist: 12
// stays "level 12" on the label but loads scene 2, and 7 loads scene 3.
TEST_P(DebugLoad, StoresATypedNumberAndLoadsTheSceneTheStoredNumberMapsTo) {
  const LoadCase& c = GetParam();
  TestProject p(3);
  RunResult r = run(p,
                    {call(0.1, "debug_toggle", "Button", "Press"), call(0.2, "debug_input", "InputField", "SetText", c.typed),
                     call(0.3, "debug_load", "Button", "Press")},
                    0.4);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.prefInt("CurrentLevel"), c.stored);
  // The press at 0.3 s falls on frame 18 at 60 frames a second. The frame matters for the inputs
  // that reload level 1, since the index alone would also match the load at the start.
  EXPECT_EQ(r.dump["sceneLoads"].back(), json({{"frame", 18}, {"index", c.scene}, {"mode", "single"}}));
  EXPECT_EQ(RunResult::field(r.object("level_number"), "Label", "text"), "level " + std::to_string(c.stored));
}

INSTANTIATE_TEST_SUITE_P(Table, DebugLoad,
                         ::testing::Values(LoadCase{"Twelve", "12", 12, 2}, LoadCase{"SignAndSpaces", " +7 ", 7, 3},
                                           LoadCase{"Three", "3", 3, 3}, LoadCase{"LettersReloadTheLevel", "abc", 1, 1},
                                           LoadCase{"EmptyReloadsTheLevel", "", 1, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace flowtest
