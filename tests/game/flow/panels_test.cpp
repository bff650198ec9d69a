// The gameplay and level-end panels and the tutorial overlays, frame by frame through the runner.
#include <cmath>

#include "platform/tween/ease.hpp"
#include "tests/game/flow/flow_fixture.hpp"

namespace flowtest {
namespace {

using tesslar::TweenEaseType;
using tesslar::easeValue;

constexpr double kFrame = 1.0 / 60.0;

// A snapshot at the end of every frame from..to (frame numbers), labelled by frame.
json everyFrame(json script, int from, int to) {
  for (int f = from; f <= to; ++f) script.push_back(snapshot(f * kFrame, std::to_string(f)));
  return script;
}

struct Frames {
  const RunResult& r;
  const json& at(int frame) const { return r.snapshot(std::to_string(frame)); }
  const json& object(int frame, const std::string& id) const { return RunResult::objectIn(at(frame)["objects"], id); }
  bool active(int frame, const std::string& id) const { return object(frame, id)["active"].get<bool>(); }
  float scale(int frame, const std::string& id) const { return object(frame, id)["localScale"][0].get<float>(); }
  float alpha(int frame, const std::string& id, const std::string& type) const {
    return RunResult::field(object(frame, id), type, "color")[3].get<float>();
  }
  // The first frame in which the object is active.
  int firstActive(const std::string& id, int from, int to) const {
    for (int f = from; f <= to; ++f)
      if (active(f, id)) return f;
    ADD_FAILURE() << id << " never became active";
    return to;
  }
};

float grow(float from, float to, TweenEaseType ease, double elapsed, double duration) {
  return from + (to - from) * easeValue(ease, static_cast<float>(elapsed / duration));
}

TEST(LevelEndPanel, CompletedBannerGrowsThenTheTapLineFadesInAndOnlyThenTheFullButtonShows) {
  TestProject p(3);
  RunResult r = run(p, everyFrame(json::array({call(0.5, "gameover", "GameOverPanelControl", "EnablePanelCompleted", 0.0)}), 30, 70), 1.2);
  ASSERT_EQ(r.code, 0) << r.err;
  Frames f{r};
  // The panel shows at once and the level number has grown.
  EXPECT_TRUE(f.active(30, "gameover"));
  EXPECT_EQ(f.at(30)["prefs"]["CurrentLevel"], 2);
  int a = f.firstActive("banner", 30, 40);
  EXPECT_FALSE(f.active(a, "level_number"));  // the gameplay panel hides
  EXPECT_FALSE(f.active(a, "tap"));
  EXPECT_TRUE(f.object(a, "bg")["components"][0]["enabled"]);
  // Banner: 0.7 to 1 over 0.35 s, out-back.
  EXPECT_FLOAT_EQ(f.scale(a, "banner"), 0.7f);
  EXPECT_NEAR(f.scale(a + 10, "banner"), grow(0.7f, 1, TweenEaseType::OutBack, 10 * kFrame, 0.35), 1e-5);
  EXPECT_GT(f.scale(a + 20, "banner"), 1.0f);  // the overshoot settles
  EXPECT_FLOAT_EQ(f.scale(a + 21, "banner"), 1.0f);
  // The tap line: from 0.2 s, 0.25 s long; the hidden full-screen button when it is done.
  EXPECT_TRUE(f.active(a, "tap_next"));
  EXPECT_EQ(f.alpha(a + 12, "tap_next", "Label"), 0.0f);
  EXPECT_GT(f.alpha(a + 13, "tap_next", "Label"), 0.0f);
  EXPECT_LT(f.alpha(a + 26, "tap_next", "Label"), 1.0f);
  EXPECT_FALSE(f.active(a + 26, "hidden_next"));
  EXPECT_EQ(f.alpha(a + 27, "tap_next", "Label"), 1.0f);
  EXPECT_TRUE(f.active(a + 27, "hidden_next"));
  EXPECT_FALSE(f.active(a + 27, "next"));  // with the text line the small button stays away
  // Texts and images of the completed variant.
  EXPECT_EQ(RunResult::field(f.object(a, "tap_next"), "Label", "text"), "tap to continue");
  EXPECT_EQ(RunResult::field(f.object(a, "next_text"), "Label", "text"), "next");
  EXPECT_EQ(RunResult::field(f.object(a, "banner_text"), "Label", "text"), "level \n completed!");
  EXPECT_EQ(RunResult::field(f.object(a, "banner"), "Image", "sprite"), json({{"asset", "spr_won"}}));
  EXPECT_EQ(RunResult::field(f.object(a, "next"), "Image", "sprite"), json({{"asset", "spr_next"}}));
}

struct ButtonCase {
  const char* name;
  bool useBanner;
  int startFrame;  // frames after the appearance at which the button starts growing
};

class NextButton : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(NextButton, GrowsFromZeroInAQuarterSecondAfterTheBannerLead) {
  const ButtonCase& c = GetParam();
  TestProject p(3, [&](OJ& level) {
    setField(level, "gameover", "GameOverPanelControl", "useTextUI", false);
    setField(level, "gameover", "GameOverPanelControl", "useBanner", c.useBanner);
  });
  RunResult r = run(p, everyFrame(json::array({call(0.5, "gameover", "GameOverPanelControl", "EnablePanelCompleted", 0.0)}), 30, 70), 1.2);
  ASSERT_EQ(r.code, 0) << r.err;
  Frames f{r};
  int a = f.firstActive("next", 30, 40);
  EXPECT_EQ(f.active(a, "banner"), c.useBanner);
  EXPECT_EQ(f.alpha(a + 30, "tap_next", "Label"), 0.0f);  // the text line is not used
  EXPECT_EQ(f.scale(a + c.startFrame, "next"), 0.0f);
  EXPECT_NEAR(f.scale(a + c.startFrame + 8, "next"), grow(0, 1, TweenEaseType::OutBack, 8 * kFrame, 0.25), 1e-5);
  EXPECT_FLOAT_EQ(f.scale(a + c.startFrame + 15, "next"), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, NextButton,
                         ::testing::Values(ButtonCase{"AfterTheBanner", true, 12}, ButtonCase{"AtOnceWithoutBanner", false, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LevelEndPanel, FailedVariantGrowsItsBannerLinearlyAndRetriesTheSameLevel) {
  TestProject p(3);
  RunResult r = run(p,
                    everyFrame({call(0.5, "gameover", "GameOverPanelControl", "EnablePanelFailed", 0.0), next(1.5)}, 30, 80),
                    1.7);
  ASSERT_EQ(r.code, 0) << r.err;
  Frames f{r};
  int a = f.firstActive("fail_banner", 30, 40);
  EXPECT_FALSE(f.active(a, "banner"));
  EXPECT_FLOAT_EQ(f.scale(a + 15, "fail_banner"), 0.5f);  // linear: half way at 0.25 s
  EXPECT_FLOAT_EQ(f.scale(a + 30, "fail_banner"), 1.0f);
  EXPECT_NEAR(f.alpha(a + 36, "tap_next", "Label"), 0.0f, 1e-6);  // the line starts 0.6 s after the appearance
  EXPECT_GT(f.alpha(a + 37, "tap_next", "Label"), 0.01f);
  EXPECT_EQ(RunResult::field(f.object(a, "tap_next"), "Label", "text"), "tap to retry");
  EXPECT_EQ(RunResult::field(f.object(a, "next_text"), "Label", "text"), "retry");
  EXPECT_EQ(RunResult::field(f.object(a, "banner_text"), "Label", "text"), "level \n failed!");
  EXPECT_EQ(RunResult::field(f.object(a, "banner"), "Image", "sprite"), json({{"asset", "spr_lost"}}));
  EXPECT_EQ(RunResult::field(f.object(a, "next"), "Image", "sprite"), json({{"asset", "spr_retry"}}));
  // The level number stays; the button reloads the same level.
  EXPECT_EQ(r.prefInt("CurrentLevel"), 1);
  EXPECT_EQ(r.dump["sceneLoads"].back(), json({{"frame", 90}, {"index", 1}, {"mode", "single"}}));
  EXPECT_EQ(r.haptics("plugin", "light"), 1u);
}

TEST(LevelEndPanel, TheAppearDelayIsRealTime) {
  TestProject p(3);
  RunResult r = run(p,
                    {{{"t", 0.1}, {"type", "time_scale"}, {"value", 0}},
                     call(0.5, "gameover", "GameOverPanelControl", "EnablePanelCompleted", 0.5), snapshot(0.95, "before"),
                     snapshot(1.05, "after")},
                    1.1);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(RunResult::objectIn(r.snapshot("before")["objects"], "banner")["active"]);
  EXPECT_TRUE(RunResult::objectIn(r.snapshot("after")["objects"], "banner")["active"]);
}

TEST(LevelEndPanel, IsHiddenAndResetWhenTheLevelStarts) {
  TestProject p(2);
  RunResult r = run(p, json::array(), 0.1);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(r.object("gameover")["active"]);
  EXPECT_FALSE(r.object("hidden_next")["active"]);
  EXPECT_FALSE(r.object("next")["active"]);
  EXPECT_EQ(r.object("next")["localScale"], json({0, 0, 0}));
  EXPECT_EQ(r.object("banner")["localScale"], json({0.7, 0.7, 0.7}));
  EXPECT_EQ(r.object("fail_banner")["localScale"], json({0, 0, 0}));
  EXPECT_EQ(RunResult::field(r.object("tap_next"), "Label", "color")[3], 0);
  EXPECT_FALSE(r.object("bg")["components"][0]["enabled"]);
  EXPECT_EQ(RunResult::field(r.object("bg"), "Image", "color"), json({0, 0, 0, 0.5}));
}

TEST(GameplayPanel, ShowsTheLevelPulsesTheTapLabelAndFadesItOnTheFirstTouch) {
  TestProject p(2);
  RunResult r = run(p, everyFrame(json::array({touch(1.0)}), 1, 80), 1.4);
  ASSERT_EQ(r.code, 0) << r.err;
  Frames f{r};
  EXPECT_EQ(RunResult::field(f.object(2, "level_number"), "Label", "text"), "level 1");
  EXPECT_EQ(RunResult::field(f.object(2, "progress_fill"), "Image", "fillAmount"), 0);
  // The pulse: 1 → 0.5 in 0.35 s, back to 1 in another 0.35 s. The label is made when the level
  // scene loads at the end of frame 1; its first 0.35 s ends 21 frames on.
  EXPECT_NEAR(f.alpha(11, "tap", "Label"), 1 - 0.5f * easeValue(TweenEaseType::OutQuad, 10 / 60.0f / 0.35f), 1e-5);
  EXPECT_FLOAT_EQ(f.alpha(22, "tap", "Label"), 0.5f);
  EXPECT_FLOAT_EQ(f.alpha(43, "tap", "Label"), 1.0f);
  // The first touch (applied as frame 60 begins, so that frame counts) stops the pulse and fades
  // the label out in 0.25 s, then hides it.
  EXPECT_LT(f.alpha(66, "tap", "Label"), f.alpha(60, "tap", "Label"));
  EXPECT_TRUE(f.active(73, "tap"));
  EXPECT_EQ(f.alpha(74, "tap", "Label"), 0.0f);
  EXPECT_FALSE(f.active(74, "tap"));
  // The hand hint was never started; the touch still fades it and it stays hidden.
  EXPECT_FALSE(f.active(80, "hand_hint"));
  EXPECT_EQ(f.alpha(80, "hand", "Image"), 0.0f);
}

TEST(GameplayPanel, TheHandHintSwingsAlongTheSliderUntilTheFirstTouch) {
  TestProject p(2, [](OJ& level) {
    setField(level, "gameplay", "GameplayPanelControl", "useTapControlTutorial", false);
    setField(level, "gameplay", "GameplayPanelControl", "useHandSliderTutorial", true);
  });
  // The hint starts when the level scene loads, at the end of frame 1: its loop time is (f − 1) / 60.
  json script = json::array();
  for (int f : {40, 80, 110, 150, 184, 194}) script.push_back(snapshot(f * kFrame, std::to_string(f)));
  script.push_back(touch(200 * kFrame));
  for (int f : {213, 214}) script.push_back(snapshot(f * kFrame, std::to_string(f)));
  RunResult r = run(p, script, 3.7);
  ASSERT_EQ(r.code, 0) << r.err;
  Frames f{r};
  EXPECT_FALSE(f.active(40, "tap"));  // the tap label is not used
  EXPECT_TRUE(f.active(40, "hand_hint"));
  auto z = [&](int frame) { return f.object(frame, "hand")["localRotation"][2].get<float>(); };
  auto x = [&](int frame) { return f.object(frame, "hand")["rect"]["anchoredPosition"][0].get<float>(); };
  auto in = [](float from, float to, double t) { return from + (to - from) * easeValue(TweenEaseType::InSine, static_cast<float>(t)); };
  EXPECT_NEAR(z(40), 325, 1e-3);   // after 0.5 s: turned to −35°
  EXPECT_NEAR(x(80), -120, 1e-3);  // after 1.2 s: moved to −120
  EXPECT_NEAR(z(110), 35, 1e-3);   // after 1.7 s: turned to 35°
  EXPECT_NEAR(x(150), in(-120, 120, 149 / 60.0 - 1.55), 1e-3);
  // One loop is 2.55 s; the next starts from the start values (x 0, no turn).
  EXPECT_NEAR(x(184), in(0, -120, 183 / 60.0 - 2.55 - 0.2), 1e-3);
  EXPECT_NEAR(z(194), 325, 1e-3);
  // The first touch fades hand and slider out in 0.25 s and then hides the hint.
  EXPECT_TRUE(f.active(213, "hand_hint"));
  EXPECT_FALSE(f.active(214, "hand_hint"));
  EXPECT_EQ(f.alpha(214, "slider", "Image"), 0.0f);
  EXPECT_EQ(f.alpha(214, "hand", "Image"), 0.0f);
}

TEST(TutorialOverlay, LoopsTheMeetingAndFadesOutWhenTheLevelStarts) {
  TestProject p(2);  // start 0.5 s, moves 1 s each, end pause 0.5 s: a loop of 3 s
  json script = json::array();
  for (int f : {31, 91, 151, 211}) script.push_back(snapshot(f * kFrame, std::to_string(f)));
  script.push_back(touch(220 * kFrame));
  for (int f : {248, 249}) script.push_back(snapshot(f * kFrame, std::to_string(f)));
  RunResult r = run(p, script, 4.2);
  ASSERT_EQ(r.code, 0) << r.err;
  Frames f{r};
  auto lx = [&](int frame, const char* id) { return f.object(frame, id)["localPosition"][0].get<float>(); };
  EXPECT_FLOAT_EQ(lx(31, "male"), -300);  // the leading pause
  EXPECT_FLOAT_EQ(lx(91, "male"), -118.5f);
  EXPECT_FLOAT_EQ(lx(91, "female"), 118);
  EXPECT_FLOAT_EQ(f.scale(91, "heart"), 0.4f);
  EXPECT_FLOAT_EQ(f.scale(151, "heart"), 0.8f);
  EXPECT_FLOAT_EQ(f.object(151, "heart")["localPosition"][1].get<float>(), 90);
  // The anchored position follows the moved transform.
  EXPECT_FLOAT_EQ(f.object(91, "male")["rect"]["anchoredPosition"][0].get<float>(), -118.5f);
  EXPECT_FLOAT_EQ(lx(211, "male"), -300);  // the next loop starts from the start values
  EXPECT_FLOAT_EQ(f.scale(211, "heart"), 0.4f);
  // Level start: the group fades out over 0.5 s, then the overlay hides.
  EXPECT_TRUE(f.active(248, "tutorial"));
  EXPECT_FALSE(f.active(249, "tutorial"));
  EXPECT_EQ(RunResult::field(f.object(249, "tutorial"), "CanvasGroup", "alpha"), 0);
}

TEST(UIController, ShowsTheSceneIndexNotTheLevelNumber) {
  TestProject p(3, [](OJ& level) {
    level["objects"].push_back(OJ::parse(R"({"id": "switcher", "components": [{"type": "UI_Controller",
      "display_text": {"ref": "switch_text", "component": "Text"}, "gameplay_UI": {"ref": "play_ui"},
      "levelComplete_UI": {"ref": "done_ui"}}], "children": [
        {"id": "switch_text", "components": [{"type": "Text"}]}, {"id": "play_ui", "active": false}, {"id": "done_ui"}]})"));
  });
  RunOptions o;
  o.prefsFile = prefsFile(p, {{"CurrentLevel", 5}});
  o.seconds = 0.5;
  RunResult r = run(p, {snapshot(0.1, "play"), call(0.2, "switcher", "UI_Controller", "Enable_gameComplete_UI")}, o);
  ASSERT_EQ(r.code, 0) << r.err;
  const json& play = r.snapshot("play")["objects"];
  EXPECT_EQ(RunResult::field(RunResult::objectIn(play, "switch_text"), "Text", "text"), "LEVEL 3");
  EXPECT_TRUE(RunResult::objectIn(play, "play_ui")["active"]);
  EXPECT_FALSE(RunResult::objectIn(play, "done_ui")["active"]);
  EXPECT_FALSE(r.object("play_ui")["active"]);
  EXPECT_TRUE(r.object("done_ui")["active"]);
}

}  // namespace
}  // namespace flowtest
