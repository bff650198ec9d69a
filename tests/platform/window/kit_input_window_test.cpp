// The kit's input components in a real window on a virtual X display (Xvfb): the example projects'
// gestures made with the mouse and with a finger, as SDL events.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/play.hpp"
#include "kit/core/variables.hpp"
#include "platform/camera/camera.hpp"
#include "platform/io/project.hpp"
#include "platform/window/window.hpp"
#include "tests/platform/window/pointer_events.hpp"
#include "tests/platform/window/virtual_display.hpp"

namespace tesslar {
namespace {

namespace fs = std::filesystem;
using OJ = nlohmann::json;

// At a screen point; the window maps finger 42 to touch 0, the one that drives the pointer.
void push(GameWindow& w, Press what, Vector2 screen, bool touch) { pushPointer(w, what, w.toWindow(screen), touch, 42); }

// A gesture: at each listed frame one press, move or release at a point of the 1080 × 1920
// screen, or one taken from a world point through the main camera.
struct Step {
  // The number the frame callback is given; the step's event is pushed before that frame runs.
  int64_t frame;
  Press what;
  Vector3 at;
  // When false, x and y of the point are screen coordinates and z is ignored.
  bool world = false;
};

// The parameter chooses the input: false sends mouse events, true sends finger events. The same
// gestures and expectations serve both.
class KitWindow : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Skipping returns from SetUp at once, so neither the folder nor the environment is set up,
    // and TearDown then finds both members empty.
    if (!VirtualDisplay::missing.empty()) GTEST_SKIP() << VirtualDisplay::missing << "; the window tests are skipped";
    // The process id keeps parallel runs apart, and the counter keeps apart the tests within one
    // process.
    data = fs::temp_directory_path() / ("tesslar-kit-window-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(counter++));
    fs::remove_all(data);
    fs::create_directories(data);
    // Set before any test opens a window, and held in the vector until TearDown clears it.
    env.emplace_back(std::make_unique<ScopedEnv>("DISPLAY", VirtualDisplay::display.c_str()));
    env.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", data.c_str()));  // a fresh store
    env.emplace_back(std::make_unique<ScopedEnv>("SDL_AUDIODRIVER", "dummy"));
  }
  void TearDown() override {
    // The overrides go before the folder they point to. The error code overload keeps a failed
    // removal from throwing out of TearDown.
    env.clear();
    std::error_code ec;
    fs::remove_all(data, ec);
  }

  bool touch() const { return GetParam(); }
  static std::string example(const char* name) { return std::string(TESSLAR_SOURCE_DIR) + "/examples/" + name; }

  // Plays the example with the gesture, closing the window 20 frames after its last step; `probe`
  // sees the engine before every frame. The end state is the dump.
  OJ play(const std::string& project, const std::vector<Step>& gesture,
          std::function<void(Engine&, int64_t)> probe = nullptr) {
    PlayOptions o;
    o.projectDir = project;
    o.dumpFile = (data / "dump.json").string();
    o.frames = 600;  // a safety net: the quit event ends it long before
    o.frameTime = 1.0 / 60;  // gestures are measured in game time, whatever the machine's load
    // Half the examples' 1080 × 1920 screen, which the window's drawable is: the gestures' points
    // are scaled to it, and a small window draws quickly.
    o.windowWidth = 540;
    o.windowHeight = 960;
    // The gesture must not be empty and its latest step must come last. With a release at frame 25
    // the quit goes out at frame 45, which leaves the release 20 frames to take effect.
    const int64_t quitAt = gesture.back().frame + 20;
    const bool finger = touch();
    o.beforeFrame = [&](Engine& e, GameWindow& w, int64_t frame) {
      // The probe runs before this frame's events are pushed. A probe at the frame of the release
      // therefore still sees the state of the held press.
      if (probe) probe(e, frame);
      for (const Step& s : gesture) {
        if (s.frame != frame) continue;
        // Scales from the 1080 × 1920 layout to the real drawable: at 540 × 960 the point (590,
        // 960) becomes (295, 480).
        Vector2 screen{s.at.x * e.screenSize().x / 1080, s.at.y * e.screenSize().y / 1920};
        if (s.world) {
          Camera* cam = Camera::main(e);
          // A failed assertion here returns from the callback alone; the play goes on and the
          // failure is reported with the test.
          ASSERT_TRUE(cam) << project << " has a main camera";
          const Vector3 p = cam->worldToScreenPoint(s.at);
          screen = {p.x, p.y};
        }
        push(w, s.what, screen, finger);
      }
      if (frame == quitAt) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
    };
    std::ostringstream out, err;
    // Blocks until the window has closed, so the locals that the callback captures by reference
    // outlive every call to it.
    EXPECT_EQ(runPlay(o, out, err), 0) << err.str();
    std::ifstream f(o.dumpFile);
    // Parsing without exceptions gives a discarded value for a missing or broken dump, which
    // becomes a test failure instead of a throw.
    OJ d = OJ::parse(f, nullptr, false);
    EXPECT_FALSE(d.is_discarded()) << "a dump was written";
    if (!d.is_discarded()) {
      // A run stopped by the frame limit would end with frame 600, so a smaller number shows that
      // the quit event was obeyed.
      EXPECT_LT(d["frame"].get<int64_t>(), 600) << "the quit event closed the window";
    }
    return d;
  }

  static inline int counter = 0;
  fs::path data;
  std::vector<std::unique_ptr<ScopedEnv>> env;
};

// Looks up a variable asset by name while the play runs. The result is null when there is no asset
// database or when the asset is of another type, so callers test it before reading.
template <class V>
V* variable(Engine& e, const char* name) {
  auto* assets = e.service<AssetDatabase>();
  return assets ? dynamic_cast<V*>(assets->find(name)) : nullptr;
}

TEST_P(KitWindow, DraggingTheTileOverTheBoardOntoTheBinSortsIt) {
  // Stays empty if the probe never reads the variable, which the comparison below tells apart from
  // a value of false.
  std::optional<bool> sortedBeforeRelease;
  const OJ d = play(example("drag_sort"),
                    {{10, Press::Down, {-2, 0, 0}, true},
                     {12, Press::Move, {-1, -0.5f, 0}, true},
                     {14, Press::Move, {0, -1, 0}, true},
                     {16, Press::Move, {1, -0.5f, 0}, true},
                     {18, Press::Move, {2, 0, 0}, true},
                     {30, Press::Up, {2, 0, 0}, true}},
                    [&](Engine& e, int64_t frame) {
                      // Frame 30 is the frame of the release. The tile has been over the bin since
                      // the move at frame 18, so the value read here was reached while pressing.
                      if (frame != 30) return;
                      if (auto* b = variable<Tesslar::Variables::Var_Boolean>(e, "B_Sorted")) sortedBeforeRelease = b->Value;
                    });
  EXPECT_EQ(sortedBeforeRelease, std::optional<bool>(true)) << "reaching the bin completes while still pressed";
  // A count of exactly 1 also shows that the release over the bin did not sort the tile a second
  // time.
  EXPECT_EQ(d["variables"]["I_Sorted"], 1) << d["variables"].dump();
  EXPECT_EQ(d["variables"]["B_Sorted"], true);
}

TEST_P(KitWindow, ASwipeToTheRightStepsTheLaneOnceAndTheReleaseResetsTheStore) {
  std::optional<bool> rightWhileHeld;
  const OJ d = play(example("swipe_ball"),
                    {{10, Press::Down, {400, 900, 0}},
                     {12, Press::Move, {500, 910, 0}},
                     {14, Press::Move, {650, 920, 0}},
                     {16, Press::Move, {800, 930, 0}},
                     {25, Press::Up, {800, 930, 0}}},
                    [&](Engine& e, int64_t frame) {
                      // Read nine frames after the last move and before the release, as the
                      // release clears the value again.
                      if (frame != 25) return;
                      if (auto* b = variable<Tesslar::Variables::Var_Boolean>(e, "B_Right")) rightWhileHeld = b->Value;
                    });
  EXPECT_EQ(rightWhileHeld, std::optional<bool>(true));
  // Three moves carry the pointer 400 px to the right, yet the lane moves by one.
  EXPECT_EQ(d["variables"]["I_Lane"], 1) << "recognised once per measurement: " << d["variables"].dump();
  EXPECT_EQ(d["variables"]["B_Right"], false) << "the release resets the store";
}

TEST_P(KitWindow, ThePadFollowsThePointerClampsOnTheCircleAndRecentresOnRelease) {
  std::map<int64_t, std::pair<float, float>> seen;  // (F_H, F_V) read before the frame
  const OJ d = play(example("joystick_character"),
                    {{10, Press::Down, {590, 960, 0}},  // half way to the pad's right edge
                     {20, Press::Move, {740, 960, 0}},  // past it
                     {30, Press::Up, {740, 960, 0}}},
                    [&](Engine& e, int64_t frame) {
                      // These are the frames of the next step in the gesture, so each reading
                      // shows the settled result of the step before it: frame 20 the press, frame
                      // 30 the move.
                      if (frame != 20 && frame != 30) return;
                      auto* h = variable<Tesslar::Variables::Var_Float>(e, "F_H");
                      auto* v = variable<Tesslar::Variables::Var_Float>(e, "F_V");
                      if (h && v) seen[frame] = {h->Value, v->Value};
                    });
  // Checked before indexing, because operator[] on the map would add a pair of zeros for a frame
  // that was never read.
  ASSERT_EQ(seen.size(), 2u);
  // The mouse lands on whole window pixels, a couple of screen pixels apart.
  EXPECT_NEAR(seen[20].first, 0.5f, 0.03f);
  EXPECT_NEAR(seen[20].second, 0.0f, 0.03f);
  // The tolerance is tight because the value is clamped. The pointer stands 200 px from the
  // screen's centre and the pad's edge 100 px, so a pixel of rounding cannot change the 1. At
  // frame 20 it stands 50 px out, which gives 0.5 and does depend on the rounding.
  EXPECT_NEAR(seen[30].first, 1.0f, 0.001f);
  EXPECT_NEAR(seen[30].second, 0.0f, 0.03f);
  EXPECT_EQ(d["variables"]["F_H"], 0);
  EXPECT_EQ(d["variables"]["F_V"], 0);
}

// A box the ray touches, a UI item and a screen drag, one after another.
constexpr const char* kTouchScene = R"({"objects": [
  {"id": "cam", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5}]},
  {"id": "box", "layer": 8, "components": [{"type": "BoxCollider"}]},
  {"id": "canvas", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
   "components": [{"type": "Canvas", "referenceResolution": [1080, 1920]}],
   "children": [{"id": "item", "rect": {"anchoredPosition": [0, 700], "sizeDelta": [300, 300]},
     "components": [{"type": "Image"}, {"type": "UI_AddTouchOnItem", "isEnableTouch": true, "delayTime": 0.1,
       "onTouchTriggerEvents": [{"target": {"ref": "count"}, "component": "G_AddSetCounterInteger", "method": "OnTriggerSetCounter"}],
       "onReleaseTriggerEvents": [{"target": {"ref": "countUp"}, "component": "G_AddSetCounterInteger", "method": "OnTriggerSetCounter"}]}]}]},
  {"id": "touch", "components": [
    {"type": "G_AddSetCounterInteger", "selectCounterType": "Increment", "selectUseVariable": "UseReference",
     "targetVariable": {"asset": "I_Box"}, "targetValue": 1},
    {"type": "G_AddTouchOnObjects", "isEnableTouchInput": true, "selectTouchableLayers": [8],
     "maxRayShootingDistance": 100, "delayTime": 0,
     "touchEvents": [{"target": {"ref": "touch"}, "component": "G_AddSetCounterInteger", "method": "OnTriggerSetCounter"}]}]},
  {"id": "count", "components": [{"type": "G_AddSetCounterInteger", "selectCounterType": "Increment",
     "selectUseVariable": "UseReference", "targetVariable": {"asset": "I_Item"}, "targetValue": 1}]},
  {"id": "countUp", "components": [{"type": "G_AddSetCounterInteger", "selectCounterType": "Increment",
     "selectUseVariable": "UseReference", "targetVariable": {"asset": "I_ItemUp"}, "targetValue": 1}]},
  {"id": "drag", "components": [{"type": "UI_AddDragMagnitude", "isEnableDrag": true,
     "horizontal_Value": {"asset": "F_H"}, "vertial_Value": {"asset": "F_V"}, "isPressedScreen": {"asset": "B_P"}}]}
]})";

TEST_P(KitWindow, TouchingAnObjectAndAUiItemFiresTheirEventsAndADragIsMeasured) {
  // The project lies inside the test's data folder, so TearDown removes it with the rest.
  const fs::path dir = data / "project";
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "project.json") << R"({"name": "touch", "scenes": ["scenes/main.scene.json"], "assets": ["a.assets.json"]})";
  std::ofstream(dir / "a.assets.json") << R"({"variables": [{"name": "I_Box", "type": "Var_Integer"},
      {"name": "I_Item", "type": "Var_Integer"}, {"name": "I_ItemUp", "type": "Var_Integer"},
      {"name": "F_H", "type": "Var_Float"}, {"name": "F_V", "type": "Var_Float"}, {"name": "B_P", "type": "Var_Boolean"}]})";
  std::ofstream(dir / "scenes" / "main.scene.json") << kTouchScene;
  std::optional<float> dragged;
  std::optional<bool> pressed;
  const OJ d = play(dir.string(),
                    {{10, Press::Down, {540, 960, 0}},  // the box
                     {14, Press::Up, {540, 960, 0}},
                     {30, Press::Down, {540, 1660, 0}},  // the item
                     {34, Press::Up, {540, 1660, 0}},
                     {50, Press::Down, {300, 400, 0}},  // empty screen
                     {52, Press::Move, {408, 400, 0}},
                     {58, Press::Up, {408, 400, 0}}},
                    [&](Engine& e, int64_t frame) {
                      // Between the last move at frame 52 and the release at 58, while the drag is
                      // still measured.
                      if (frame != 56) return;
                      if (auto* h = variable<Tesslar::Variables::Var_Float>(e, "F_H")) dragged = h->Value;
                      if (auto* b = variable<Tesslar::Variables::Var_Boolean>(e, "B_P")) pressed = b->Value;
                    });
  const OJ& v = d["variables"];
  // The box counts once in three gestures: neither the press on the item nor the drag over the
  // empty screen reached it.
  EXPECT_EQ(v["I_Box"], 1) << v.dump();
  EXPECT_EQ(v["I_Item"], 1) << "the UI took the item's press";
  EXPECT_EQ(v["I_ItemUp"], 1);
  // Asserted first, since reading an empty optional below would be undefined.
  ASSERT_TRUE(dragged.has_value());
  // 108 px × 10 units / 1920 px = 0.5625. The 10 is twice the camera's orthographic size of 5, and
  // the sign is negative for a drag to the right.
  EXPECT_NEAR(*dragged, -0.5625f, 0.02f) << "108 px to the right of a 1920 px screen 10 units tall";
  EXPECT_EQ(pressed, std::optional<bool>(true));
  EXPECT_EQ(v["F_H"], 0) << "the release clears the drag";
}

INSTANTIATE_TEST_SUITE_P(MouseAndTouch, KitWindow, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Touch" : "Mouse"; });

}  // namespace
}  // namespace tesslar
