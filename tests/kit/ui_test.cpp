/*
 * Drives text displays, a countdown, progress bars and on/off buttons through small JSON scenes,
 * calling their entry points by name and then reading the widget they write to. The string helpers
 * build scene fragments, and the tests join these with their own commas and brackets. Probe
 * objects record event hits and marks, which often arrive only after a delay, so time has to be
 * advanced before they are counted. Where the effect is not visible on a widget, the tests read
 * the component's own fields, its variable asset or the preference store.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <locale>

#include "kit/core/variables.hpp"
#include "kit/ui/progress.hpp"
#include "kit/ui/text_displays.hpp"
#include "platform/core/prefs.hpp"
#include "platform/tween/tween_system.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;
using Tesslar::UI::generalText;

namespace {

std::string text(SceneRun& run, const std::string& id) { return run.get<tesslar::Text>(id)->text; }

// Returns one bare object without a trailing comma, so the caller has to separate it from its
// neighbours.
std::string label(const std::string& id) { return R"({"id": ")" + id + R"(", "components": [{"type": "Text"}]})"; }

// ---- text displays -----------------------------------------------------------------------------

TEST(DisplayText, FloatsInTheGeneralForm) {
  // The general form keeps seven significant digits: 1/3 gives 0.3333333. The exponent form starts
  // once the whole part needs an eighth digit (12345678) or the value drops below 0.0001, and
  // negative zero loses its sign.
  const std::pair<float, const char*> cases[] = {
      {12.5f, "12.5"},       {98.0f, "98"},        {1.0f / 3, "0.3333333"}, {-0.25f, "-0.25"},
      {0.1f, "0.1"},         {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"}, {0.00001f, "1E-05"},
      {0.0001f, "0.0001"},   {-0.0f, "0"},         {100.7f, "100.7"},       {3.14159274f, "3.141593"},
  };
  for (auto [v, expected] : cases) EXPECT_EQ(generalText(v), expected) << v;
  // The separator does not follow the machine's locale.
  try {
    // German writes a decimal comma, so a formatter that followed the global locale would give
    // 12,5. The constructor throws std::runtime_error when this locale is not installed, and the
    // check is then skipped.
    std::locale::global(std::locale("de_DE.UTF-8"));
    EXPECT_EQ(generalText(12.5f), "12.5");
    // The global locale is shared by the whole process, so it is put back before other tests
    // format numbers.
    std::locale::global(std::locale::classic());
  } catch (const std::runtime_error&) {
  }
}

// Builds a label "t", an inactive "hint" object and the display "d". The extra text is pasted
// after the last field, so it must be empty or start with a comma.
std::string floatDisplay(const std::string& type, const std::string& extra) {
  return label("t") + R"(, {"id": "hint", "active": false}, {"id": "d", "components": [{"type": "UI_AddDisplayFloatText",
      "targetText": {"ref": "t", "component": "Text"}, "selectDisplayType": ")" + type + R"(",
      "counterUpdateTime": 1, "preText": "Score:", "targetFloatValue": {"asset": "F_V"}, "postText": "",
      "Time_Travel_Hint_text": {"ref": "hint"})" + extra + "}]}";
}

// The text is preText, a space, the number, a space and postText, so an empty postText still
// leaves a trailing space: "Score: 5 ". Speed_Only alone shows 99.5 as 98. With Time_Travel added,
// 99.5 is shown as it is, 100.7 becomes 100, and the hint comes up. Time_Travel alone neither caps
// nor hints.
TEST(DisplayText, LinearAlwaysWritesBothSpacesAndTheCapsChangeOnlyWhatIsShown) {
  struct Case {
    float value;
    const char* flags;
    const char* shown;
    bool hint;
  };
  const Case cases[] = {
      {5, "", "Score: 5 ", false},
      {12.5f, "", "Score: 12.5 ", false},
      {99.5f, R"(, "Speed_Only": true)", "Score: 98 ", false},
      {99.5f, R"(, "Speed_Only": true, "Time_Travel": true)", "Score: 99.5 ", true},
      {100.7f, R"(, "Speed_Only": true, "Time_Travel": true)", "Score: 100 ", true},
      {100.7f, R"(, "Time_Travel": true)", "Score: 100.7 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SceneRun run("[" + floatDisplay("Linear", c.flags) + "]", R"([{"name": "F_V", "type": "Var_Float"}])");
    ASSERT_TRUE(run.loaded()) << run.problems();
    // Set after loading and before the call: the display reads the variable when it is triggered.
    run.var<Var_Float>("F_V")->Value = c.value;
    run.call("d", "UI_AddDisplayFloatText", "OnTriggerDisplayText");
    EXPECT_EQ(text(run, "t"), c.shown);
    EXPECT_EQ(run.object("hint")->activeSelf(), c.hint);
    // The cap applies to the shown text only, so the variable must come out unchanged.
    EXPECT_EQ(run.var<Var_Float>("F_V")->Value, c.value);
  }
}

// The text is rounded up while lastValue keeps the exact number: counting to 12.5 ends on "13"
// with lastValue at 12.5. The next count starts from lastValue, so rounding it as well would shift
// that start.
TEST(DisplayText, CounterShowsWholeNumbersRoundedUpAndCarriesLastValue) {
  SceneRun run("[" + floatDisplay("Counter", "") + "]", R"([{"name": "F_V", "type": "Var_Float", "value": 12.5}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Counting runs as a tween, so the tween system is installed before the first display call.
  tesslar::installTweens(run.engine());
  run.call("d", "UI_AddDisplayFloatText", "OnTriggerDisplayText");
  std::vector<std::string> seen;
  // 70 frames at 1/60 s last about 1.17 s, a little longer than the counting time of 1 s.
  for (int i = 0; i < 70; ++i) {
    run.frames(1);
    // Keeps a text only when it differs from the one before, so the size of the list is the number
    // of visible changes. A display that jumped straight to 13 would fail the minimum of 10 below.
    if (seen.empty() || seen.back() != text(run, "t")) seen.push_back(text(run, "t"));
  }
  EXPECT_EQ(seen.back(), "Score: 13 ");
  for (const auto& s : seen) EXPECT_EQ(s.find('.'), std::string::npos) << s;
  EXPECT_GE(seen.size(), 10u);
  EXPECT_FLOAT_EQ(run.field("d", "UI_AddDisplayFloatText", "lastValue").get<float>(), 12.5f);
  // A second count starts where the first ended, and cancelling the object's tweens stops it.
  run.var<Var_Float>("F_V")->Value = 20;
  run.call("d", "UI_AddDisplayFloatText", "OnTriggerDisplayText");
  run.frames(30);
  // The tween belongs to the display's object "d", not to the label it writes. After 30 of 60
  // frames an even count from 12.5 to 20 would stand at 16.25, inside the bounds checked next.
  tesslar::tweens(run.engine()).cancelAll(*run.object("d"));
  const float stopped = run.field("d", "UI_AddDisplayFloatText", "lastValue").get<float>();
  EXPECT_GT(stopped, 14);
  EXPECT_LT(stopped, 18);
  // Long enough for the count to have reached 20 if it were still running.
  run.frames(60);
  EXPECT_EQ(run.field("d", "UI_AddDisplayFloatText", "lastValue").get<float>(), stopped);
}

// The mesh display takes its starting number from the text already on its mesh: "120" gives a
// lastValue of 120, and "abc", which holds no number, gives 0. The plain text display starts from
// nothing and writes a constant.
TEST(DisplayText, IntegerDisplaysLinearCounterAndTheMeshsFirstNumber) {
  SceneRun run("[" + label("t") + R"(, {"id": "m", "components": [{"type": "TextMesh", "text": "120"}]},
      {"id": "bad", "components": [{"type": "TextMesh", "text": "abc"}]},
      {"id": "i", "components": [{"type": "UI_AddDisplayIntegerText", "targetText": {"ref": "t", "component": "Text"},
        "selectDisplayType": "Linear", "preText": "", "targetIntegerValue": -42, "postText": "pts"}]},
      {"id": "mesh", "components": [{"type": "UI_AddDisplayIntegerTextMesh",
        "targetText": {"ref": "m", "component": "TextMesh"}, "selectDisplayType": "Counter",
        "counterUpdateTime": 0, "preText": "", "targetIntegerValue": {"asset": "I_V"}, "postText": ""}]},
      {"id": "mesh2", "components": [{"type": "UI_AddDisplayIntegerTextMesh",
        "targetText": {"ref": "bad", "component": "TextMesh"}, "selectDisplayType": "Counter"}]}])",
               R"([{"name": "I_V", "type": "Var_Integer", "value": 7}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  tesslar::installTweens(run.engine());
  EXPECT_EQ(run.field("mesh", "UI_AddDisplayIntegerTextMesh", "lastValue"), 120);
  EXPECT_EQ(run.field("mesh2", "UI_AddDisplayIntegerTextMesh", "lastValue"), 0);
  run.call("i", "UI_AddDisplayIntegerText", "OnTriggerDisplayText");
  // The space after an empty preText stays, so the text starts with one.
  EXPECT_EQ(text(run, "t"), " -42 pts");
  // The value refers to an asset, so the setter writes through to I_V and leaves the mesh as it
  // was until a display call.
  run.call("mesh", "UI_AddDisplayIntegerTextMesh", "OnTriggerSetTargetIntegerValue", tesslar::CallArg{int32_t{3}});
  EXPECT_EQ(run.var<Var_Integer>("I_V")->Value, 3);
  EXPECT_EQ(run.get<tesslar::TextMesh>("m")->text, "120") << "setting does not display";
  // A counting time of 0 jumps to the end.
  run.call("mesh", "UI_AddDisplayIntegerTextMesh", "OnTriggerDisplayText");
  run.frames(1);
  EXPECT_EQ(run.get<tesslar::TextMesh>("m")->text, " 3 ");
  EXPECT_EQ(run.field("mesh", "UI_AddDisplayIntegerTextMesh", "lastValue"), 3);
}

// Both displays share one label. S_V holds an empty string, so the first writes "<", two spaces
// and ">". The second has neither a constant nor an asset, so its value is absent, and the
// unchanged label shows that it wrote nothing.
TEST(DisplayText, StringDisplaySkipsAnAbsentValueButWritesAnEmptyOne) {
  SceneRun run("[" + label("t") + R"(, {"id": "s", "components": [{"type": "UI_AddDisplayStringText",
      "targetTextReference": {"ref": "t", "component": "Text"}, "preText": "<", "targetStringValue": {"asset": "S_V"},
      "postText": ">"}]}, {"id": "u", "components": [{"type": "UI_AddDisplayStringText",
      "targetTextReference": {"ref": "t", "component": "Text"}, "targetStringValue": {"useConstant": false}}]}])",
               R"([{"name": "S_V", "type": "Var_String"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("s", "UI_AddDisplayStringText", "OnTriggerDisplayText");
  EXPECT_EQ(text(run, "t"), "<  >");
  run.call("u", "UI_AddDisplayStringText", "OnTriggerDisplayText");
  EXPECT_EQ(text(run, "t"), "<  >");
}

// The first frame shows the full 10.0 and counts nothing off, so the mark at 3 comes at 7 s plus
// one frame. Zero is reached at 10 s plus one frame, completion follows a frame later, and the
// delay of 0.5 s puts "done" at about 10.53 s.
TEST(DisplayTimer, CountsDownByTenthsFiresItsMarkOnceAndCompletesTheFrameAfterZero) {
  SceneRun run("[" + label("t") + "," + probeObject("p") + R"(, {"id": "c", "components": [{"type": "UI_AddDisplayTimer",
      "targetTime": {"asset": "F_T"}, "targetTextReference": {"ref": "t", "component": "Text"}, "currentTime": 3,
      "targetCurrentEvents": [)" + mark("p", "mark") + R"(], "delayTime": 0.5,
      "targetCompleteEvents": [)" + mark("p", "done") + "]}]}]",
               R"([{"name": "F_T", "type": "Var_Float", "value": 10}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("c", "UI_AddDisplayTimer", "OnTriggerStartTimer");
  run.frames(1);
  EXPECT_EQ(text(run, "t"), "10.0");
  // Six frames at 1/60 s make one tenth of a second.
  run.frames(6);
  EXPECT_EQ(text(run, "t"), "9.9");
  double markAt = -1;
  // The limit of 12 s ends the loop even if one of the two marks never comes.
  while (run.now() < 12 && run.probe("p").marks.size() < 2) {
    run.frames(1);
    if (markAt < 0 && !run.probe("p").marks.empty()) {
      markAt = run.now();
      EXPECT_EQ(text(run, "t"), "3.0");
    }
  }
  EXPECT_NEAR(markAt, 7.0 + 1.0 / 60, 0.05);
  EXPECT_EQ(text(run, "t"), "0.0");
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"mark", "done"}));
  EXPECT_NEAR(run.now(), 10.5 + 2.0 / 60, 0.05);
  // A restart counts again but never fires its mark a second time.
  run.call("c", "UI_AddDisplayTimer", "OnTriggerStartTimer");
  // 11 s cover a whole second run of 10 s, its delay and its extra frames.
  run.until(run.now() + 11);
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"mark", "done", "done"}));
  // Zero or less completes on the first frame.
  run.var<Var_Float>("F_T")->Value = 0;
  run.call("c", "UI_AddDisplayTimer", "OnTriggerStartTimer");
  run.frames(1);
  EXPECT_EQ(run.field("c", "UI_AddDisplayTimer", "isEnableTimer"), false);
}

// ---- progress bars -----------------------------------------------------------------------------

std::string image(const std::string& id) {
  // The fill starts at 0, so growth in a test comes from the progress component.
  return R"({"id": ")" + id + R"(", "components": [{"type": "Image", "fillAmount": 0}]})";
}

float fill(SceneRun& run, const std::string& id) { return run.get<tesslar::Image>(id)->fillAmount; }

// The ratio is 3 ÷ 10 = 0.3, and the fill grows a step per frame until it has passed that. It
// therefore rests slightly above 0.3, and the upper bound leaves room for that last step. Lowering
// the value to 1 leaves the fill where it is, and adding 9 brings it to 10 of 10.
TEST(ProgressOnTrigger, StopsOneStepPastItsRatioNeverEmptiesAndFiresOnceWhenFull) {
  SceneRun run("[" + image("img") + "," + probeObject("p") + R"(, {"id": "b", "components": [{"type": "UI_AddProgressOnTrigger",
      "progressImage": {"ref": "img", "component": "Image"}, "maxProgressValue": 10,
      "curentProgressValue": {"asset": "I_C"}, "delayTime": 0.25, "triggerEvents": [)" + hit("p") + "]}]}]",
               R"([{"name": "I_C", "type": "Var_Integer", "value": 3}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(10);
  EXPECT_EQ(fill(run, "img"), 0) << "does not start by itself";
  run.call("b", "UI_AddProgressOnTrigger", "OnTriggerEnableProgressbar", tesslar::CallArg{true});
  run.frames(60);
  EXPECT_GT(fill(run, "img"), 0.3f);
  EXPECT_LT(fill(run, "img"), 0.3f + 1.5f / 60);
  run.call("b", "UI_AddProgressOnTrigger", "OnTriggerSetCurrentProgressValue", tesslar::CallArg{int32_t{1}});
  run.frames(10);
  EXPECT_GT(fill(run, "img"), 0.3f) << "a lower target does not empty it";
  run.call("b", "UI_AddProgressOnTrigger", "OnTriggerSetCurrentProgressValueIncrement", tesslar::CallArg{int32_t{9}});
  EXPECT_EQ(run.var<Var_Integer>("I_C")->Value, 10);
  run.until(run.now() + 2);
  // The overshoot does not apply at the top: a full bar reads exactly 1.
  EXPECT_EQ(fill(run, "img"), 1);
  EXPECT_EQ(run.field("b", "UI_AddProgressOnTrigger", "isEnableTimer"), false);
  EXPECT_EQ(run.probe("p").hits.size(), 1u);
}

// Each bar divides by something that is zero here: a maximum of 0 for two of them, a filling time
// of 0 for the timer. A NaN fill would fail every later comparison, so the bar could neither grow
// nor finish.
TEST(ProgressBars, AZeroMaximumOrTimeNeverGivesNaN) {
  SceneRun run("[" + image("a") + "," + image("b") + "," + image("c") + "," + probeObject("p") +
                   R"(, {"id": "on", "components": [{"type": "UI_AddProgressOnTrigger",
      "progressImage": {"ref": "a", "component": "Image"}, "maxProgressValue": 0, "curentProgressValue": 0}]},
    {"id": "tm", "components": [{"type": "UI_AddProgressbarTimer", "progressImage": {"ref": "b", "component": "Image"},
      "progressTime": 0, "delayTime": 0, "triggerEvents": [)" + hit("p") + R"(]}]},
    {"id": "val", "components": [{"type": "UI_AddProgressbarValue", "progressImage": {"ref": "c", "component": "Image"},
      "progressSmooth": 1, "maxProgressValue": 0, "curentProgressValue": 0}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("on", "UI_AddProgressOnTrigger", "OnTriggerEnableProgressbar", tesslar::CallArg{true});
  run.call("tm", "UI_AddProgressbarTimer", "OnTriggerEnableProgressbarTimer");
  run.call("val", "UI_AddProgressbarValue", "OnTriggerEnableProgressbar", tesslar::CallArg{true});
  run.engine().time().timeScale = 0;  // no time passes: 0 ÷ 0 would be NaN
  run.frames(3);
  for (const char* id : {"a", "b", "c"}) EXPECT_TRUE(std::isfinite(fill(run, id))) << id;
  EXPECT_EQ(fill(run, "b"), 1) << "no time to fill over: full at once";
}

// Half of the 2 s gives a fill of 0.5, and the event comes 0.1 s after the bar is full. The bar
// copies the camera's orientation turned half round its right axis, which reverses both forward
// and up. It stands off the camera's line of sight, so turning towards the camera's position
// instead would fail the dot products.
TEST(ProgressbarTimer, FullAfterItsTimeAndFacesTheCameraAlongItsBackward) {
  SceneRun run(R"([{"id": "cam", "tag": "MainCamera", "position": [3, 4, -10], "rotation": [20, 30, 0],
      "components": [{"type": "Camera"}]},)" + image("img") + "," + probeObject("p") +
                   R"(, {"id": "b", "position": [1, 1, 1], "components": [{"type": "UI_AddProgressbarTimer",
      "progressImage": {"ref": "img", "component": "Image"}, "progressTime": 2, "selectLookAt": "LookAtCamera",
      "delayTime": 0.1, "triggerEvents": [)" + hit("p") + "]}]}]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("b", "UI_AddProgressbarTimer", "OnTriggerEnableProgressbarTimer");
  run.until(1.0);
  EXPECT_NEAR(fill(run, "img"), 0.5f, 0.02f);
  run.until(2.2);
  EXPECT_EQ(fill(run, "img"), 1);
  EXPECT_EQ(run.probe("p").hits.size(), 1u);
  EXPECT_NEAR(run.probe("p").hits[0], 2.0 + 0.1, 0.05);
  const auto& bar = run.object("b")->transform();
  const auto& eye = run.object("cam")->transform();
  EXPECT_NEAR(tesslar::Vector3::dot(bar.forward(), eye.forward() * -1.0f), 1, 1e-4);
  EXPECT_NEAR(tesslar::Vector3::dot(bar.up(), eye.up() * -1.0f), 1, 1e-4);
}

// Loading enables the component, which resets the variable from 7 to 0, so a test value has to be
// set afterwards. 5 ÷ 10 then aims at 0.5, and the fill may neither pass that nor fall back on the
// way.
TEST(ProgressbarValue, ClearsItsValueOnEnableEasesWithoutOvershootAndRepeatsWhileFull) {
  SceneRun run("[" + image("img") + "," + probeObject("p") + R"(, {"id": "b", "components": [{"type": "UI_AddProgressbarValue",
      "progressImage": {"ref": "img", "component": "Image"}, "progressSmooth": 5, "maxProgressValue": 10,
      "curentProgressValue": {"asset": "F_C"}, "delayTime": 0.5, "triggerEvents": [)" + hit("p") + "]}]}]",
               R"([{"name": "F_C", "type": "Var_Float", "value": 7}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  EXPECT_EQ(run.var<Var_Float>("F_C")->Value, 0);
  run.var<Var_Float>("F_C")->Value = 5;
  run.call("b", "UI_AddProgressbarValue", "OnTriggerEnableProgressbar", tesslar::CallArg{true});
  float last = 0;
  for (int i = 0; i < 120; ++i) {
    run.frames(1);
    EXPECT_LE(fill(run, "img"), 0.5f);
    EXPECT_GE(fill(run, "img"), last);
    last = fill(run, "img");
  }
  EXPECT_GT(last, 0.49f);
  run.var<Var_Float>("F_C")->Value = 20;  // above the maximum: the eased fill is clamped to exactly 1
  run.until(run.now() + 3);
  EXPECT_EQ(fill(run, "img"), 1);
  // The event repeats while the bar stays full. With a delay of 0.5 s, 3 s leave room for at least
  // four hits besides the time it takes to fill.
  EXPECT_GE(run.probe("p").hits.size(), 4u);
  run.object("b")->setActive(false);
  // Set while the object is inactive, so the 0 read afterwards can only come from enabling it
  // again.
  run.var<Var_Float>("F_C")->Value = 8;
  run.object("b")->setActive(true);
  EXPECT_EQ(run.var<Var_Float>("F_C")->Value, 0);
}

// ---- buttons -----------------------------------------------------------------------------------

// Icons are sprite assets; the button object comes up once they are given.
struct Icons {
  // The button is given plain pointers to these sprites, so an Icons object must outlive the scene
  // that uses it. The tests declare it before the SceneRun, which is therefore destroyed first.
  tesslar::Sprite on, off;
  Icons() {
    on.setName("spr_on");
    off.setName("spr_off");
  }
  // The icons are set before the object is activated, because the button already shows and stores
  // its state when it comes up. Without an off icon that pointer is null.
  void give(SceneRun& run, const std::string& id, bool withOff = true) {
    auto* b = run.get<Tesslar::UI::UI_AddOnOffButton>(id);
    b->onIcon = &on;
    b->offIcon = withOff ? &off : nullptr;
    run.object(id)->setActive(true);
  }
};

// The switch starts inactive to give the test time to set its icons. buttonState refers to B_Off,
// which is true when the button is off, while the store holds 1 for on and 0 for off.
std::string onOff(const std::string& key) {
  return R"([{"id": "btn", "components": [{"type": "Image"}, {"type": "Button"}]},)" + probeObject("p") +
         R"(, {"id": "o", "active": false, "components": [{"type": "UI_AddOnOffButton",
      "targetButton": {"ref": "btn", "component": "Button"}, "buttonState": {"asset": "B_Off"},
      "DB_Key": ")" + key + R"(", "delayTime": 0.5, "targetEvents": [)" + hit("p") + "]}]}]";
}

TEST(OnOffButton, TwoRunsSharingAStoreRestoreFromTheFixedKey) {
  std::shared_ptr<tesslar::PreferenceStore> store = tesslar::makeMemoryStore();
  Icons icons;
  const char* vars = R"([{"name": "B_Off", "type": "Var_Boolean"}])";
  {
    // The block ends the first scene before the next one opens, so only the store carries state
    // over.
    SceneRun run(onOff("Music"), vars, "[]", store);
    ASSERT_TRUE(run.loaded()) << run.problems();
    icons.give(run, "o");
    EXPECT_TRUE(run.var<Var_Boolean>("B_Off")->Value) << "a fresh store starts off";
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(store->getInt("Music", -1), 0);
    EXPECT_EQ(run.get<tesslar::Image>("btn")->sprite->name(), "spr_off");
    run.call("o", "UI_AddOnOffButton", "OnTriggerSwitchButtonMode");
    run.call("o", "UI_AddOnOffButton", "OnTriggerSwitchButtonMode");
    // Three switches from off go on, off, on, so the run ends on: 1 in the store and false in
    // B_Off.
    run.call("o", "UI_AddOnOffButton", "OnTriggerSwitchButtonMode");
    run.until(1);
    EXPECT_EQ(run.probe("p").hits.size(), 1u) << "switches within the delay fire once";
    EXPECT_EQ(store->getInt("Music"), 1);
    EXPECT_FALSE(run.var<Var_Boolean>("B_Off")->Value);
    EXPECT_FALSE(store->hasKey("AudioMode"));
  }
  struct Case {
    int mode;
    bool off;
  };
  // 1 restores on and 0 restores off. 7 is neither, so the button stays in the state its variable
  // starts with, which is on, and the store is rewritten to 1. A missing key is different: it
  // starts the button off.
  for (const Case& c : {Case{1, false}, Case{0, true}, Case{7, false}}) {
    SCOPED_TRACE(c.mode);
    // Written before the scene is built, because the button reads its mode when it comes up.
    store->setInt("AudioMode", c.mode);
    SceneRun run(onOff("AudioMode"), vars, "[]", store);
    ASSERT_TRUE(run.loaded()) << run.problems();
    icons.give(run, "o");
    EXPECT_EQ(run.field("o", "UI_AddOnOffButton", "isButtonOff"), c.off) << "any other mode keeps the state";
    EXPECT_EQ(store->getInt("AudioMode"), c.off ? 0 : 1);
  }
}

// A state is stored only together with its icon. The fresh button is off and has no off icon, so
// the key stays absent until the switch to on, whose icon exists, stores 1.
TEST(OnOffButton, StoresOnlyWithTheIconOfItsStateAndTheSwitchSetsInteractable) {
  std::shared_ptr<tesslar::PreferenceStore> store = tesslar::makeMemoryStore();
  Icons icons;
  SceneRun run(R"([{"id": "btn", "components": [{"type": "Image"}, {"type": "Button"}]},
      {"id": "o", "active": false, "components": [{"type": "UI_AddOnOffButton",
        "targetButton": {"ref": "btn", "component": "Button"}, "DB_Key": "K"}]},
      {"id": "a", "components": [{"type": "UI_AddButtonActiveInactive", "targetButton": {"ref": "btn", "component": "Button"}}]}])",
               "[]", "[]", store);
  ASSERT_TRUE(run.loaded()) << run.problems();
  icons.give(run, "o", false);
  EXPECT_FALSE(store->hasKey("K")) << "off without an off icon stores nothing";
  run.call("o", "UI_AddOnOffButton", "OnTriggerSwitchButtonMode");
  EXPECT_EQ(store->getInt("K"), 1);
  // Works on the same Button as the on/off switch but changes only whether it can be pressed.
  run.call("a", "UI_AddButtonActiveInactive", "OnTriggerInactivateButton");
  EXPECT_FALSE(run.get<tesslar::Button>("btn")->interactable);
  run.call("a", "UI_AddButtonActiveInactive", "OnTriggerActivateButton");
  EXPECT_TRUE(run.get<tesslar::Button>("btn")->interactable);
}

}  // namespace
