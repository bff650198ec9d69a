// Vibration, the log line, the frame-time label, layers, materials, slow motion and frame rate.
#include <gtest/gtest.h>

#include "platform/device/haptics.hpp"

#include <cmath>

#include "kit/rendering/device_link.hpp"
#include "kit/rendering/rendering.hpp"
#include "platform/core/records.hpp"
#include "platform/render/gui.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::GetSet;

namespace {

// Haptics into the run records, as the runner installs them.
void recordHaptics(SceneRun& run) {
  // The engine and the haptics output hold the same records object. That is how pulses can read
  // back through the engine what the output wrote, so a test must call this before triggering
  // anything it wants to see.
  auto records = std::make_shared<tesslar::RunRecords>();
  run.engine().setService(records);
  tesslar::haptics(run.engine()).setOutput(std::make_shared<tesslar::RecordedHaptics>(records, run.engine().time()));
}

// Joins each record into "service kind", for example "library soft", in the order recorded, so
// tests can check order and count with one vector comparison.
std::vector<std::string> pulses(SceneRun& run) {
  std::vector<std::string> out;
  for (auto& h : run.engine().service<tesslar::RunRecords>()->haptics) out.push_back(h.service + " " + h.kind);
  return out;
}

// An empty library or plugin string means that path must record nothing at all. That differs from
// "none", which is the text of a pulse that is recorded.
struct VibrationCase {
  const char* impact;
  const char* library;  // what the library path plays
  const char* plugin;   // what the plugin path calls
};

class Vibration : public ::testing::TestWithParam<VibrationCase> {};

// Two objects with the same settings are triggered: "v" is active and has been enabled, so it
// takes the library path, while "off" starts inactive and takes the plugin path. Both ask for
// PluginFeedback, which shows that being enabled decides the path here, not the selected engine.
TEST_P(Vibration, PlaysTheLibraryOnceEnabledAndThePluginOnlyBefore) {
  const VibrationCase& c = GetParam();
  SceneRun run(R"([{"id": "v", "components": [{"type": "G_AddSetVibration", "selectHapticEngine": "PluginFeedback",
                    "selectImpactType": ")" + std::string(c.impact) + R"("}]},
                  {"id": "off", "active": false, "components": [{"type": "G_AddSetVibration", "selectHapticEngine": "PluginFeedback",
                    "selectImpactType": ")" + c.impact + R"("}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  recordHaptics(run);
  tesslar::haptics(run.engine()).setPluginOn(false);  // the trigger switches it on again
  run.call("v", "G_AddSetVibration", "OnTriggerPlayVibration");
  run.call("off", "G_AddSetVibration", "OnTriggerPlayVibration");
  std::vector<std::string> want;
  // The expected list follows the call order, library from "v" and then plugin from "off".
  // TriggerVibrate gives {"library soft", "plugin vibrate"}; Nothing leaves the list empty.
  if (*c.library) want.push_back(std::string("library ") + c.library);
  if (*c.plugin) want.push_back(std::string("plugin ") + c.plugin);
  EXPECT_EQ(pulses(run), want);
}

// The impact name becomes the test name suffix, so it must be unique in this list and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kit, Vibration,
                         ::testing::Values(VibrationCase{"Nothing", "", ""}, VibrationCase{"TriggerDefault", "none", "default"},
                                           VibrationCase{"TriggerFailure", "failure", "failure"},
                                           VibrationCase{"TriggerSuccess", "success", "success"},
                                           VibrationCase{"TriggerVibrate", "soft", "vibrate"},
                                           VibrationCase{"TriggerWarning", "warning", "warning"},
                                           VibrationCase{"TriggerSelection", "selection", "selection"},
                                           VibrationCase{"TriggerLightImpact", "light", "light"},
                                           VibrationCase{"TriggerMediumImpact", "medium", "medium"},
                                           VibrationCase{"TriggerHeavyImpact", "heavy", "heavy"}),
                         [](const auto& p) { return std::string(p.param.impact); });

TEST(DeviceVibration, GoesToTheDesktopVibratorService) {
  SceneRun run("[]");
  ASSERT_TRUE(run.loaded());
  recordHaptics(run);
  Class_DeviceVibration::Vibrate(run.engine());
  Class_DeviceVibration::Vibrate(run.engine(), 250);
  // The braces hold a pattern and the last argument is the repeat value; both must reach the
  // record unchanged, as "[0 100 50] repeat -1".
  Class_DeviceVibration::Vibrate(run.engine(), {0, 100, 50}, -1);
  Class_DeviceVibration::Cancel(run.engine());
  EXPECT_TRUE(Class_DeviceVibration::HasVibrator());
  // Four entries for five calls: HasVibrator takes no engine and adds no record.
  EXPECT_EQ(pulses(run), (std::vector<std::string>{"vibrator vibrate", "vibrator vibrate 250",
                                                   "vibrator vibrate [0 100 50] repeat -1", "vibrator cancel"}));
}

TEST(DebugLog, WritesTheObjectThenTheMessageEvenWhenEmpty) {
  SceneRun run(R"([{"id": "a", "name": "Door", "components": [{"type": "G_AddSetDebugLog", "message": "open"}]},
                  {"id": "b", "name": "Quiet", "components": [{"type": "G_AddSetDebugLog"}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("a", "G_AddSetDebugLog", "OnTriggerPrintLogMessage");
  run.call("b", "G_AddSetDebugLog", "OnTriggerPrintLogMessage");
  // An empty message still writes a line, ending in the space after the colon. That trailing space
  // is part of the expected text.
  EXPECT_EQ(run.infoLines(), (std::vector<std::string>{"Door (GameObject) : open", "Quiet (GameObject) : "}));
}

TEST(DrawFPS, SettlesOnTheFrameTimeAndDrawsOneLabelWithTheDerivedAnchor) {
  SceneRun run(R"([{"id": "f", "components": [{"type": "G_AddSetDrawFPS", "selectAlignment": "LowerRight", "fontSize": 30}]},
                  {"id": "none", "components": [{"type": "G_AddSetDrawFPS"}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  tesslar::installGui(run.engine());
  // 200 frames of 0.02 s make 4 s, long enough for the smoothed deltaTime to come within 1e-6 of
  // the real frame time.
  run.session().stepFrames(200, 0.02);
  auto* f = run.get<G_AddSetDrawFPS>("f");
  EXPECT_NEAR(f->deltaTime, 0.02, 1e-6);
  // The anchor is worked out from the selected alignment: LowerRight must give 8, the last cell of
  // a three by three grid counted from 0.
  EXPECT_EQ(f->textAnchor, 8);
  const auto& labels = tesslar::ImmediateGui::of(run.engine()).labels();
  // Object "none" selects no alignment and must draw nothing, so the single label belongs to "f".
  ASSERT_EQ(labels.size(), 1u);
  // 0.02 s is 20.0 ms, and 1 / 0.02 is 50 frames per second.
  EXPECT_EQ(labels[0].text, "20.0 ms (50 FPS)");
  EXPECT_EQ(labels[0].style.alignment, tesslar::TextAlign::LowerRight);
  EXPECT_EQ(labels[0].style.fontSize, 30);
  EXPECT_EQ(labels[0].style.textColor, tesslar::Color(0, 1, 1, 1));
  // The label spans the screen width, so the alignment is what moves the text to the right edge.
  EXPECT_EQ(labels[0].rect.width, run.engine().screenSize().x);
}

TEST(DrawFPS, ZeroAndTinyFrameTimesGiveAText) {
  // Zero has no finite rate and NaN has no usable time, so both must give the same fixed text with
  // dashes in place of a number.
  EXPECT_EQ(G_AddSetDrawFPS::labelText(0), "0.0 ms (-- FPS)");
  EXPECT_EQ(G_AddSetDrawFPS::labelText(NAN), "0.0 ms (-- FPS)");
  EXPECT_EQ(G_AddSetDrawFPS::labelText(1.0f / 60), "16.7 ms (60 FPS)");
  const std::string huge = G_AddSetDrawFPS::labelText(1e-30f);  // a huge rate, but still text
  // 1e-30 s rounds to 0.0 ms while the rate is about 1e30. Just the 8 leading and 5 trailing
  // characters are pinned, leaving the digits of the huge rate open.
  EXPECT_EQ(huge.substr(0, 8), "0.0 ms (");
  EXPECT_EQ(huge.substr(huge.size() - 5), " FPS)");
}

// layerOf reduces a mask to one layer. Bits 3 and 9 together give 9, and bit 31 wins over bit 0.
// An empty mask also gives 31, so a result of 31 does not tell whether a bit was set.
TEST(Layering, TheHighestSetBitWithEmptyAndBit31OnTheLast) {
  EXPECT_EQ(G_AddSetLayaring::layerOf(1u << 8), 8);
  EXPECT_EQ(G_AddSetLayaring::layerOf((1u << 3) | (1u << 9)), 9);
  EXPECT_EQ(G_AddSetLayaring::layerOf(0), 31);
  EXPECT_EQ(G_AddSetLayaring::layerOf(1u << 31 | 1u), 31);
  EXPECT_EQ(G_AddSetLayaring::layerOf(1), 0);
  // The layer list [3, 9] loads as a mask with both bits, 8 + 512 = 520, and the object ends on
  // layer 9 without a trigger call.
  SceneRun run(R"([{"id": "o", "components": [{"type": "G_AddSetLayaring", "selectLayer": [3, 9]}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  EXPECT_EQ(run.object("o")->layer(), 9);
}

TEST(Materials, TheSwapIsPerRendererAndTheColourIsOnTheSharedAsset) {
  // Renderers "a" and "b" start on the same m_base asset. "b" is left alone by the swap, so it
  // shows whether a change went to one renderer or to the shared material.
  SceneRun run(R"([{"id": "a", "components": [{"type": "MeshRenderer", "material": {"asset": "m_base"}},
                    {"type": "G_AddSetMaterial", "target": {"ref": "a"}, "targetMaterial": {"asset": "m_red"}, "delayTime": 0.2,
                     "targetEvents": [)" + hit("p") + R"(]},
                    {"type": "G_AddSetMaterialColor", "target": {"asset": "m_base"}, "color": [0, 0, 1, 1]}]},
                  {"id": "b", "components": [{"type": "MeshRenderer", "material": {"asset": "m_base"}}]},)" +
                   probeObject("p") + "]",
               R"([], "materials": [{"name": "m_base"}, {"name": "m_red"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("a", "G_AddSetMaterial", "OnTriggerSetMaterial");
  run.call("a", "G_AddSetMaterial", "OnTriggerSetMaterial");  // no pending check: two firings
  auto* base = run.get<tesslar::MeshRenderer>("b")->material;
  // Checked before any time passes: the swap is immediate, and the 0.2 s delay applies to the
  // target events counted at the end.
  EXPECT_EQ(run.get<tesslar::MeshRenderer>("a")->material->name(), "m_red");
  EXPECT_EQ(base->name(), "m_base");
  // The colour target names the asset m_base, not a renderer. By now "a" shows m_red, so the
  // change is read through the material of "b".
  run.call("a", "G_AddSetMaterialColor", "OnTriggerSetColor");
  EXPECT_EQ(base->getColor("_Color"), tesslar::Color(0, 0, 1, 1));
  run.until(0.5);
  EXPECT_EQ(run.probe("p").hits.size(), 2u);
}

TEST(SlowMotion, ActsAtOrAboveTheStartScaleAndRecoversInUnscaledTime) {
  SceneRun run(R"([{"id": "s", "components": [{"type": "G_AddSetSlowMotion"}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto& t = run.engine().time();
  run.call("s", "G_AddSetSlowMotion", "OnTrigerEnableSlowMotion");
  // The float literal matters: 0.05f widened to double is about 7e-10 away from 0.05, far more
  // than EXPECT_DOUBLE_EQ tolerates.
  EXPECT_DOUBLE_EQ(t.timeScale, 0.05f);
  EXPECT_NEAR(t.fixedDeltaTime, 0.001, 1e-6);
  run.frames(30);  // half a real second: +0.25
  // 0.25 in half a second is a recovery of 0.5 per real second. Measured in scaled time, the gain
  // at this slow scale would be far smaller.
  EXPECT_NEAR(t.timeScale, 0.05 + 0.25, 1e-4);
  run.call("s", "G_AddSetSlowMotion", "OnTrigerEnableSlowMotion");  // below the start scale: nothing
  EXPECT_NEAR(t.timeScale, 0.3, 1e-4);
  // Two more seconds would add 1.0 to 0.3, so the exact 1 below also shows that the recovery is
  // clamped.
  run.frames(120);
  EXPECT_DOUBLE_EQ(t.timeScale, 1);
  EXPECT_NEAR(t.fixedDeltaTime, 0.001, 1e-6);  // never restored
  t.setTimeScale(0);  // a pause set elsewhere is pulled back too
  run.frames(60);
  // One real second from 0 gives 0.5. With the scale at 0 scaled time stands still, so this
  // recovery depends on unscaled time.
  EXPECT_NEAR(t.timeScale, 0.5, 1e-4);
}

// Zero settings drive the scale to exactly 0, yet the fixed step must stay at or above the engine
// minimum, since a loop stepping by 0 would not advance. With a zero length the recovery must end
// at 1 within three frames, not at NaN or infinity.
TEST(SlowMotion, ZeroSmoothingAndZeroLengthNeitherHangNorGiveNaN) {
  SceneRun run(R"([{"id": "s", "components": [{"type": "G_AddSetSlowMotion", "slowdownSmooth": 0, "slowdownLength": 0}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto& t = run.engine().time();
  run.call("s", "G_AddSetSlowMotion", "OnTrigerEnableSlowMotion");
  EXPECT_EQ(t.timeScale, 0);
  EXPECT_GE(t.fixedDeltaTime, tesslar::Time::kMinFixedDeltaTime);
  run.frames(3);
  EXPECT_TRUE(std::isfinite(t.timeScale));
  EXPECT_EQ(t.timeScale, 1);
}

TEST(TargetFPS, AnyNonZeroRequestSetsSixty) {
  for (const char* fps : {"30", "0", "-5"}) {
    SceneRun run(R"([{"id": "f", "components": [{"type": "G_AddSetTargetFPS", "selectTriggerEvent": "OnTrigger", "targetFPS": )" +
                 std::string(fps) + R"(}, {"type": "G_AddSetTargetFPS", "selectTriggerEvent": "OnEnable", "targetFPS": 0}]}])");
    ASSERT_TRUE(run.loaded()) << run.problems();
    run.call("f", "G_AddSetTargetFPS", "OnTriggerSetTargetFPS");
    // 30 and -5 both end at 60, so the number itself is not used as the rate; 0 ends at -1. The
    // second component asks for 0 at OnEnable and must not cause a 60 in the "0" run.
    EXPECT_EQ(run.engine().time().targetFrameRate, std::string(fps) == "0" ? -1 : 60) << fps;
  }
}

}  // namespace
