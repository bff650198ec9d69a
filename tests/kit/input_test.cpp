/*
 * Drives touch, drag, swipe, joystick and UI components with simulated pointer input and checks
 * the events and shared variables they produce. Each scene is built as JSON text, with a probe
 * object collecting a mark or a hit for every event fired. A test loads the scene, wraps it in the
 * pointer helper, then presses, moves and releases with a frame run after each step, because the
 * components react frame by frame. Waiting extra frames lets delayed events land before the probe
 * is read. Variables are read between steps too, since several results have to be visible while
 * the finger is still down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/core/variables.hpp"
#include "kit/input/gestures.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/ui_system.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;
using tesslar::Vector2;
using tesslar::Vector3;

namespace {

// Feeds the primary pointer and the touch list between frames, as the runner's input script does.
struct Pointer {
  // The helper keeps references to the scene and its input, so it must not outlive the SceneRun it
  // was made from.
  SceneRun& run;
  tesslar::Input& in;
  // The input is installed first, in the member initialiser, and the UI system after it in the
  // body.
  explicit Pointer(SceneRun& r) : run(r), in(tesslar::installInput(r.engine())) { tesslar::installUi(r.engine()); }
  // When the world point cannot be projected, the result falls back to the screen origin (0, 0).
  Vector2 at(Vector3 world) { return in.worldToScreen(world).value_or(Vector2{}); }
  // Each action is followed by exactly one frame, so a press, a move and a release are seen on
  // separate frames and never merge into one.
  void down(Vector2 s) { in.pointerDown(s), run.frames(1); }
  void move(Vector2 s) { in.pointerMove(s), run.frames(1); }
  void up(Vector2 s) { in.pointerUp(s), run.frames(1); }
  // The world-space versions go through the camera. As both versions share a name, callers spell
  // out Vector2 or Vector3 to choose between pixels and world units.
  void down(Vector3 w) { down(at(w)); }
  void move(Vector3 w) { move(at(w)); }
  void up(Vector3 w) { up(at(w)); }
  // All touches use finger 0, so a sequence of phases describes one continuous contact.
  void touch(tesslar::TouchPhase phase, Vector2 s) { in.touch(0, phase, s), run.frames(1); }
};

// An orthographic size of 5 makes the view 10 units tall. On the 1080 by 1920 screen that is 192
// pixels per unit, so world (0, 0, 0) falls on pixel (540, 960). Rays run parallel to the z axis,
// and a hit keeps the x and y of the pointer.
const std::string kCamera =
    R"({"id": "cam", "tag": "MainCamera", "position": [0, 0, -10],
        "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5}]})";

// The collider keeps its default size and the object's scale gives the dimensions.
std::string box(const std::string& id, int layer, Vector3 p, Vector3 scale = {1, 1, 1}) {
  using tesslar::formatFloat;
  return R"({"id": ")" + id + R"(", "layer": )" + tesslar::formatInt(layer) + R"(, "position": [)" + formatFloat(p.x) +
         "," + formatFloat(p.y) + "," + formatFloat(p.z) + R"(], "scale": [)" + formatFloat(scale.x) + "," +
         formatFloat(scale.y) + "," + formatFloat(scale.z) + R"(], "components": [{"type": "BoxCollider"}]})";
}

// Folds runs of the same mark into one, because how often a held gesture repeats depends on
// timing: drag, drag, down, drag becomes drag, down, drag. Equal marks that are not neighbours are
// kept.
std::vector<std::string> collapsed(const std::vector<std::string>& marks) {
  std::vector<std::string> out;
  for (const auto& m : marks)
    if (out.empty() || out.back() != m) out.push_back(m);
  return out;
}

// ---- touch and drag ----------------------------------------------------------------------------

// Start layer 8 on the left, end layer 10 on the right, a cancel layer 11 above, all over a drag
// floor of layer 9.
std::string dragScene(const std::string& positionType, const std::string& store) {
  // The floor is 20 units wide and high and spans z from 1.5 to 2.5, so it lies behind the three
  // smaller boxes and fills the view around them. The store text is raw JSON, either a variable
  // reference or a constant array, which lets tests compare the two kinds of target.
  return "[" + kCamera + "," + box("start", 8, {-2, 0, 0}) + "," + box("end", 10, {2, 0, 0}) + "," +
         box("cancel", 11, {0, 2, 0}) + "," + box("floor", 9, {0, 0, 2}, {20, 20, 1}) + "," + probeObject("p") +
         R"(, {"id": "g", "components": [{"type": "G_AddTouchAndDragPointer",
              "isEnableTouchInput": {"asset": "B_Enable"}, "selectStartleLayers": [8], "selectDragleLayers": [9],
              "selectEndleLayers": [10], "selectCancleLayers": [11], "maxRayShootingDistance": 100,
              "selectPositionType": ")" + positionType + R"(", "positionOffset": [0, 1, 0],
              "touchWorldPosition": )" + store + R"(, "isDragComplete": {"asset": "B_Done"},
              "isDragLimitExit": {"asset": "B_Limit"}, "dragDelayTime": 0.2,
              "touchStartEvents": [)" + mark("p", "start") + R"(], "dragEvents": [)" + mark("p", "drag") +
         R"(], "touchReleasedEvents": [)" + mark("p", "end") + R"(], "mouseReleasedEvents": [)" +
         mark("p", "release") + "]}]}]";
}

// B_Enable starts true so that gestures are accepted from the first frame. The other variables
// have no value here and start out false or zero, which the tests rely on.
const char* kDragVars = R"([{"name": "B_Enable", "type": "Var_Boolean", "value": true},
                            {"name": "B_Done", "type": "Var_Boolean"}, {"name": "B_Limit", "type": "Var_Boolean"},
                            {"name": "V3_Pos", "type": "Var_Vector3"}])";

TEST(TouchAndDrag, GestureOutcomes) {
  struct Case {
    const char* name;
    std::vector<Vector3> path;  // press at the first point, then moves; the release is separate
    std::vector<std::string> marks;
    bool complete;
  };
  // Each path isolates one rule. Crossing the cancel box after a good start still lets the gesture
  // end, but not complete. A press off the start box gives an end without a start, and no
  // completion either. The repeated point in the first path holds the pointer still for a frame.
  const Case cases[] = {
      {"clean", {{-2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, -1, 0}, {2, 0, 0}}, {"start", "drag", "end"}, true},
      {"crosses the cancel layer", {{-2, 0, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}}, {"start", "end"}, false},
      {"pressed off the start layers", {{0, -2, 0}, {0, -1, 0}, {2, 0, 0}}, {"end"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRun run(dragScene("hitPosition", R"({"asset": "V3_Pos"})"), kDragVars);
    ASSERT_TRUE(run.loaded()) << run.problems();
    Pointer ptr(run);
    ptr.down(c.path[0]);
    for (size_t i = 1; i < c.path.size(); ++i) ptr.move(c.path[i]);
    run.frames(15);  // pending drag events land; the end step does not run again
    // A copy, since the drag marks are removed from it. Their number depends on how long the
    // pointer stays on the floor, so both lists are compared without them.
    auto marks = run.probe("p").marks;
    std::erase(marks, std::string("drag"));
    std::vector<std::string> expected = c.marks;
    std::erase(expected, std::string("drag"));
    EXPECT_EQ(marks, expected);
    // Completion is known while the finger is still down.
    EXPECT_EQ(run.var<Var_Boolean>("B_Done")->Value, c.complete);
    ptr.up(c.path.back());
    EXPECT_EQ(run.probe("p").marks.back(), "release");
    // The cancel state belongs to one gesture: it must be cleared by the release even on the path
    // that crossed the cancel box.
    EXPECT_EQ(run.field("g", "G_AddTouchAndDragPointer", "isCancelLayerInput"), false);
    EXPECT_EQ(run.var<Var_Boolean>("B_Done")->Value, c.complete) << "kept after the release";
  }
}

TEST(TouchAndDrag, DragStoresTheHitPlusOffsetAndFiresAtMostOncePerDelay) {
  SceneRun run(dragScene("hitPosition", R"({"asset": "V3_Pos"})"), kDragVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  ptr.down(Vector3{-2, 0, 0});
  ptr.move(Vector3{0, -1, 0});
  // The pointer ray meets the floor at (0, -1, 1.5), and the offset (0, 1, 0) is added before
  // storing.
  const Vector3 stored = run.var<Var_Vector3>("V3_Pos")->Value;
  EXPECT_NEAR(stored.x, 0, 1e-3);
  EXPECT_NEAR(stored.y, 0, 1e-3);  // -1 + the offset's 1
  EXPECT_NEAR(stored.z, 1.5, 1e-3);  // the floor's near face
  run.frames(60);                    // held for a second on the floor
  const auto drags = std::count(run.probe("p").marks.begin(), run.probe("p").marks.end(), "drag");
  // One second holds at most five delays of 0.2. Each new drag event can start a little later than
  // the previous one ended, so four is accepted as well.
  EXPECT_GE(drags, 4);
  EXPECT_LE(drags, 5);
}

TEST(TouchAndDrag, TheLimitHoldsBackOnlyAStoreThatWouldHappen) {
  struct Case {
    const char* positionType;
    const char* store;
    bool dragFires;
    bool stored;
  };
  // With the limit flag set, the drag event is held back in the first case, where the position
  // would be written to a variable. The other two have nothing to write, one because no position
  // type is chosen and one because the target is a constant, so their drag events go ahead.
  const Case cases[] = {
      {"hitPosition", R"({"asset": "V3_Pos"})", false, false},
      {"Nothing", R"({"asset": "V3_Pos"})", true, false},
      {"ObjectPosition", "[5, 5, 5]", true, false},  // a constant is never written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.positionType) + " " + c.store);
    SceneRun run(dragScene(c.positionType, c.store), kDragVars);
    ASSERT_TRUE(run.loaded()) << run.problems();
    run.var<Var_Boolean>("B_Limit")->Value = true;
    Pointer ptr(run);
    ptr.down(Vector3{-2, 0, 0});
    ptr.move(Vector3{0, -1, 0});
    run.frames(30);
    const auto& marks = run.probe("p").marks;
    EXPECT_EQ(std::count(marks.begin(), marks.end(), "drag") > 0, c.dragFires);
    // Compares with the zero vector the variable starts from, so an untouched variable counts as
    // not stored.
    EXPECT_EQ(run.var<Var_Vector3>("V3_Pos")->Value == Vector3{}, !c.stored);
    // A store text beginning with a bracket is the constant case. Its value has to be read back
    // from the component, as there is no variable to look at.
    if (std::string(c.store)[0] == '[') {
      EXPECT_EQ(run.field("g", "G_AddTouchAndDragPointer", "touchWorldPosition")["constantValue"], nlohmann::ordered_json::parse("[5, 5, 5]"));
    }
  }
}

TEST(TouchAndDrag, ResetReopensTheGateAndADisabledGateFreezesTheRelease) {
  SceneRun run(dragScene("hitPosition", R"({"asset": "V3_Pos"})"), kDragVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  ptr.down(Vector3{-2, 0, 0});
  // Closing the gate between press and release means the component does not process the release,
  // so its pressed state is still set afterwards.
  run.var<Var_Boolean>("B_Enable")->Value = false;
  ptr.up(Vector3{-2, 0, 0});
  EXPECT_TRUE(run.probe("p").marks == std::vector<std::string>{"start"}) << "no release while disabled";
  EXPECT_EQ(run.field("g", "G_AddTouchAndDragPointer", "isTaped"), true);
  // The reset opens the gate by writing true to the shared variable, and it drops the link to the
  // start box while the pressed state stays.
  run.call("g", "G_AddTouchAndDragPointer", "OnTriggerReset");
  EXPECT_TRUE(run.var<Var_Boolean>("B_Enable")->Value);
  // Anchored turns Open: the gesture can still end, but not complete.
  EXPECT_EQ(run.field("g", "G_AddTouchAndDragPointer", "isStartedFromAnchor"), false);
  EXPECT_EQ(run.field("g", "G_AddTouchAndDragPointer", "isTaped"), true);
  ptr.down(Vector3{0, -1, 0});  // a press off the start layers leaves the completion flag alone
  ptr.move(Vector3{2, 0, 0});
  // Reaching the end box is not enough here: the reset cleared the start, and the new press was
  // made on the floor.
  EXPECT_FALSE(run.var<Var_Boolean>("B_Done")->Value);
  EXPECT_EQ(collapsed(run.probe("p").marks).back(), "end");
}

// ---- touch on objects --------------------------------------------------------------------------

std::string touchScene(const std::string& blockAt, const std::string& store) {
  // The target is turned 30 degrees about y and the offsets differ from zero, so a stored position
  // or rotation can be told apart from the raw hit point and from an untouched variable. The block
  // object is passed in by the caller, which decides whether it lies on the pointer's ray.
  return "[" + kCamera + R"(, {"id": "t", "layer": 8, "position": [0, 0, 0], "rotation": [0, 30, 0],
            "components": [{"type": "BoxCollider"}]}, )" + blockAt + "," + probeObject("p") +
         R"(, {"id": "g", "components": [{"type": "G_AddTouchOnObjects", "isEnableTouchInput": true,
              "selectTouchableLayers": [8], "selectBlocksLayers": [9], "maxRayShootingDistance": 100,
              "selectPositionType": "ObjectPosition", "touchWorldPosition": )" + store + R"(,
              "positionOffset": [0, 0, 1], "touchWorldRotation": {"asset": "V3_Rot"}, "rotationOffset": [0, 5, 0],
              "delayTime": 0.5, "touchEvents": [)" + mark("p", "touch") + R"(], "releasedEvents": [)" +
         mark("p", "release") + "]}]}]";
}

const char* kTouchVars = R"([{"name": "V3_Pos", "type": "Var_Vector3"}, {"name": "V3_Rot", "type": "Var_Vector3"}])";

TEST(TouchOnObjects, ABlockAnywhereOnTheRaySuppressesTheTouchButNotLaterReleases) {
  // The block stands at z = 4, behind the touched object, and still suppresses the touch. Being
  // the nearest hit is not what counts.
  SceneRun run(touchScene(box("behind", 9, {0, 0, 4}), R"({"asset": "V3_Pos"})"), kTouchVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  ptr.down(Vector3{0, 0, 0});
  ptr.up(Vector3{0, 0, 0});  // the block stopped only the frame of the press
  ptr.down(Vector3{3, 3, 0});  // touches nothing
  ptr.up(Vector3{3, 3, 0});
  run.frames(60);
  // One release comes from each of the two presses, although neither of them produced a touch.
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"release", "release"}));
  EXPECT_EQ(run.var<Var_Vector3>("V3_Pos")->Value, Vector3{});
}

TEST(TouchOnObjects, StoresObjectPositionAndWorldAnglesAndMergesTouchesWithinTheDelay) {
  SceneRun run(touchScene(box("aside", 9, {4, 4, 0}), R"({"asset": "V3_Pos"})"), kTouchVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  ptr.down(Vector3{0.2f, 0.2f, 0});
  ptr.up(Vector3{0.2f, 0.2f, 0});
  ptr.down(Vector3{0, 0, 0});
  run.frames(60);
  // The release is recorded at once while the touch waits out its 0.5 second delay, so it comes
  // first. The second press falls within that delay and adds no touch of its own.
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"release", "touch"}));
  // The object's position plus the offset (0, 0, 1), not the point (0.2, 0.2) where the pointer
  // first hit it.
  EXPECT_EQ(run.var<Var_Vector3>("V3_Pos")->Value, (Vector3{0, 0, 1}));
  const Vector3 rot = run.var<Var_Vector3>("V3_Rot")->Value;
  // The object's 30 degrees plus the offset of 5.
  EXPECT_NEAR(rot.y, 35, 1e-3);
}

TEST(TouchOnObjects, AConstantPositionIsLeftAloneAndSoIsTheRotation) {
  SceneRun run(touchScene(box("aside", 9, {4, 4, 0}), "[7, 7, 7]"), kTouchVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  ptr.down(Vector3{0, 0, 0});
  run.frames(40);
  // The touch event does not depend on a position being stored.
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"touch"}));
  EXPECT_EQ(run.field("g", "G_AddTouchOnObjects", "touchWorldPosition")["constantValue"], nlohmann::ordered_json::parse("[7, 7, 7]"));
  // Although the rotation target is a variable, it stays at zero when the position target is a
  // constant.
  EXPECT_EQ(run.var<Var_Vector3>("V3_Rot")->Value, Vector3{});
}

// ---- touch on 2D colliders ---------------------------------------------------------------------

std::string touch2dScene(bool camera) {
  // Two touchable boxes sit at x = -2 and x = 2, each with another collider one unit nearer to the
  // camera. The one on the right is on layer 9 and the one on the left on layer 2, so the pair
  // shows which covers count. Leaving the camera out gives the scene for the test without one.
  return "[" + (camera ? kCamera + "," : std::string()) +
         R"({"id": "a", "layer": 8, "position": [-2, 0, 0], "components": [{"type": "BoxCollider2D"}]},
            {"id": "b", "layer": 8, "position": [2, 0, 0], "components": [{"type": "BoxCollider2D"}]},
            {"id": "cover", "layer": 9, "position": [2, 0, -1], "components": [{"type": "BoxCollider2D"}]},
            {"id": "ignored", "layer": 2, "position": [-2, 0, -1], "components": [{"type": "BoxCollider2D"}]},)" +
         probeObject("p") +
         R"(, {"id": "g", "components": [{"type": "G_AddTouchOnObjects_2D", "isEnableTouchInput": true,
              "selectTouchableLayers": [8, 3], "touchWorldPosition": [0, 0, 0], "delayTime": 0,
              "triggerEvents": [)" + hit("p") + "]}]}]";
}

TEST(TouchOnObjects2D, TheColliderAtThePointDecidesAndAConstantStoreIsWritten) {
  SceneRun run(touch2dScene(true));
  ASSERT_TRUE(run.loaded()) << run.problems();
  // The scene lists the layers as 8 and 3; the component reports them in rising order.
  EXPECT_EQ(run.field("g", "G_AddTouchOnObjects_2D", "selectedLayers"), nlohmann::ordered_json::parse("[3, 8]"));
  Pointer ptr(run);
  ptr.down(Vector3{2.1f, 0.2f, 0});  // covered by a layer that is not selected
  ptr.up(Vector3{2.1f, 0.2f, 0});
  run.frames(2);
  EXPECT_TRUE(run.probe("p").hits.empty());
  ptr.down(Vector3{-2.25f, 0.25f, 0});  // the layer-2 cover is not seen by point queries
  run.frames(2);
  EXPECT_EQ(run.probe("p").hits.size(), 1u);
  // Unlike the 3D component, this one writes the touched point into a constant target. The x and y
  // are those of the pointer, not the box centre at -2, and z is 0.
  const auto stored = run.field("g", "G_AddTouchOnObjects_2D", "touchWorldPosition")["constantValue"];
  EXPECT_NEAR(stored[0].get<double>(), -2.25, 1e-3);
  EXPECT_NEAR(stored[1].get<double>(), 0.25, 1e-3);
  EXPECT_EQ(stored[2], 0);
}

TEST(TouchOnObjects2D, WithoutAMainCameraNothingIsProcessed) {
  SceneRun run(touch2dScene(false));
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  // Given directly in pixels, as a world point could not be projected without a camera.
  ptr.down(Vector2{540, 960});
  run.frames(2);
  EXPECT_TRUE(run.probe("p").hits.empty());
}

// ---- swipes ------------------------------------------------------------------------------------

std::string swipeScene() {
  // A swipe has to cover 100 pixels. Each direction has its own flag and its own mark, so a wrong
  // or doubled direction shows up in both places.
  return "[" + probeObject("p") + R"(, {"id": "s", "components": [{"type": "UI_AddSwipeDetection",
      "swipeCondition": {"asset": "B_Cond"}, "swipeMagnitude": 100,
      "storeLeftSwipe": {"asset": "B_L"}, "storeRightSwipe": {"asset": "B_R"},
      "storeUPSwipe": {"asset": "B_U"}, "storeDownSwipe": {"asset": "B_D"},
      "leftSwipeEvents": [)" + mark("p", "left") + R"(], "rightSwipeEvents": [)" + mark("p", "right") +
         R"(], "upSwipeEvents": [)" + mark("p", "up") + R"(], "downSwipeEvents": [)" + mark("p", "down") +
         R"(], "releaseSwipeEvents": [)" + mark("p", "release") + "]}]}]";
}

// B_Cond starts true, which allows the first press to begin a swipe.
const char* kSwipeVars = R"([{"name": "B_Cond", "type": "Var_Boolean", "value": true},
    {"name": "B_L", "type": "Var_Boolean"}, {"name": "B_R", "type": "Var_Boolean"},
    {"name": "B_U", "type": "Var_Boolean"}, {"name": "B_D", "type": "Var_Boolean"}])";

TEST(Swipe, DirectionsIncludingTheDiagonals) {
  struct Case {
    Vector2 delta;
    const char* direction;
    const char* store;
  };
  // The larger component decides, and a tie goes to the vertical: (90, 90) is up, while (-101,
  // 100) is left by a single pixel. The diagonals also show that length is measured along the
  // movement, as 90 by 90 is about 127 pixels although neither part reaches 100.
  const Case cases[] = {
      {{-150, 0}, "left", "B_L"},   {{150, 20}, "right", "B_R"},  {{0, 150}, "up", "B_U"},
      {{10, -150}, "down", "B_D"},  {{90, 90}, "up", "B_U"},      {{-90, -90}, "down", "B_D"},
      {{90, -90}, "down", "B_D"},   {{-90, 90}, "up", "B_U"},     {{-101, 100}, "left", "B_L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction + std::string(" ") + tesslar::formatFloat(c.delta.x) + "," + tesslar::formatFloat(c.delta.y));
    // Mouse and touch take different routes into the input, so each movement is played through
    // both and must give the same result.
    for (bool touch : {false, true}) {
      SCOPED_TRACE(touch ? "touch" : "mouse");
      SceneRun run(swipeScene(), kSwipeVars);
      ASSERT_TRUE(run.loaded()) << run.problems();
      Pointer ptr(run);
      const Vector2 from{500, 900};
      if (touch) {
        ptr.touch(tesslar::TouchPhase::Began, from);
        // Moving in thirds makes the distance grow over several frames. For (90, 90) the lengths
        // are about 42, 85 and 127, so the swipe is recognised on the last step.
        for (int i = 1; i <= 3; ++i) ptr.touch(tesslar::TouchPhase::Moved, from + c.delta * (i / 3.0f));
      } else {
        ptr.down(from);
        for (int i = 1; i <= 3; ++i) ptr.move(from + c.delta * (i / 3.0f));
      }
      // Checked before the release: the direction is reported as soon as the distance is reached,
      // and once only.
      EXPECT_EQ(run.probe("p").marks, std::vector<std::string>{c.direction});
      EXPECT_TRUE(run.var<Var_Boolean>(c.store)->Value);
      // A recognised swipe switches its own condition off.
      EXPECT_FALSE(run.var<Var_Boolean>("B_Cond")->Value);
      EXPECT_EQ(run.field("s", "UI_AddSwipeDetection", "isMobileTouch"), touch);
      if (touch)
        ptr.touch(tesslar::TouchPhase::Ended, from + c.delta);
      else
        ptr.up(from + c.delta);
      EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{c.direction, "release"}));
      // The release clears the direction flags, so a reader has to look at them while the finger
      // is down.
      for (const char* s : {"B_L", "B_R", "B_U", "B_D"}) EXPECT_FALSE(run.var<Var_Boolean>(s)->Value) << s;
    }
  }
}

TEST(Swipe, ASlowDragIsMeasuredFromTheRestartAndAClosedConditionSkipsThePressFrame) {
  SceneRun run(swipeScene(), kSwipeVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  ptr.down(Vector2{500, 900});
  // 3 px a frame passes 100 px from the press only after the re-arm has moved the start.
  for (int i = 1; i <= 40; ++i) ptr.move(Vector2{500.0f + 3.0f * static_cast<float>(i), 900});
  EXPECT_TRUE(run.probe("p").marks.empty());
  ptr.up(Vector2{620, 900});
  EXPECT_TRUE(run.probe("p").marks.empty()) << "no release without a recognised swipe";

  // The condition is read on the press. With it closed no drag begins, so even the 300 pixel move
  // that follows is ignored.
  run.var<Var_Boolean>("B_Cond")->Value = false;
  ptr.down(Vector2{500, 900});
  ptr.move(Vector2{800, 900});
  EXPECT_TRUE(run.probe("p").marks.empty());
  EXPECT_EQ(run.field("s", "UI_AddSwipeDetection", "isDraging"), false);
}

TEST(Swipe, AHeldFingerSwipesAgainAfterTheReArmWhateverTheCondition) {
  SceneRun run(swipeScene(), kSwipeVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  ptr.down(Vector2{500, 900});
  ptr.move(Vector2{500, 1100});
  run.frames(31);  // past 0.5 s: restarts at the pointer, the condition stays false
  // The first swipe has turned the condition off, yet this one is recognised, because the finger
  // never left the screen and no new press has to pass the condition. It covers 200 pixels from
  // the restart point.
  ptr.move(Vector2{300, 1100});
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"up", "left"}));
}

// ---- joystick, UI touch, drag distance ---------------------------------------------------------

std::string joystickScene(const std::string& padSize, const std::string& overflow) {
  // The canvas uses a reference resolution equal to the screen, so one UI unit is one pixel in the
  // tests. The pad size and the overflow are passed as raw JSON, and the same overflow serves both
  // axes.
  return R"([{"id": "canvas", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [{"type": "Canvas", "referenceResolution": [1080, 1920]}],
      "children": [{"id": "pad", "rect": {"sizeDelta": )" + padSize + R"(},
        "components": [{"type": "Image"}, {"type": "UI_AddVirtualJoyPed", "bgImage": {"ref": "pad", "component": "Image"},
          "controllerImage": {"ref": "knob", "component": "Image"}, "xOverflow": )" + overflow +
         R"(, "yOverflow": )" + overflow + R"(,
          "horizontal": {"asset": "F_H"}, "vertical": {"asset": "F_V"},
          "JoypedDragEvents": [)" + mark("p", "drag") + R"(], "PointerDownEvents": [)" + mark("p", "down") +
         R"(], "PointerUpEvents": [)" + mark("p", "up") + R"(]}],
        "children": [{"id": "knob", "rect": {"sizeDelta": [40, 40]}, "components": [{"type": "Image"}]}]}]},)" +
         probeObject("p") + "]";
}

const char* kAxes = R"([{"name": "F_H", "type": "Var_Float"}, {"name": "F_V", "type": "Var_Float"}])";

TEST(Joystick, ValuesFromThePivotClampedToTheUnitCircleAndDeliveredOutsideThePad) {
  SceneRun run(joystickScene("[200, 100]", "2"), kAxes);
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  auto* joy = run.get<Tesslar::Inputs::UI_AddVirtualJoyPed>("pad");
  auto* knob = run.get<tesslar::RectTransform>("knob");
  ASSERT_TRUE(joy && knob);
  const Vector2 centre{540, 960};
  // Each offset is divided by half the pad's size on that axis: 50 / 100 gives 0.5 and -25 / 50
  // gives -0.5.
  ptr.down(centre + Vector2{50, -25});
  EXPECT_NEAR(run.var<Var_Float>("F_H")->Value, 0.5f, 1e-4);
  EXPECT_NEAR(run.var<Var_Float>("F_V")->Value, -0.5f, 1e-4);
  EXPECT_NEAR(knob->anchoredPosition.x, 50, 1e-3);  // 0.5 × 200 ÷ 2
  EXPECT_NEAR(knob->anchoredPosition.y, -25, 1e-3);
  // The raw values are 1000 / 100 and 500 / 50, both 10. Scaling that vector back to length 1
  // leaves 0.7071 on each axis. The press began on the pad, so moves outside it still arrive.
  ptr.move(centre + Vector2{1000, 500});  // far outside, along the pad's diagonal
  EXPECT_NEAR(run.var<Var_Float>("F_H")->Value, 0.70710678f, 1e-4);
  EXPECT_NEAR(run.var<Var_Float>("F_V")->Value, 0.70710678f, 1e-4);
  EXPECT_NEAR(joy->HorizontalAxis(), 0.70710678f, 1e-4);
  EXPECT_NEAR(joy->VerticalAxis(), 0.70710678f, 1e-4);
  ptr.up(centre + Vector2{1000, 500});
  EXPECT_EQ(run.var<Var_Float>("F_H")->Value, 0);
  EXPECT_EQ(knob->anchoredPosition, Vector2{});
  // A press delivers a drag before its own down event, so the knob jumps to the finger at once.
  EXPECT_EQ(collapsed(run.probe("p").marks), (std::vector<std::string>{"drag", "down", "drag", "up"}));
  // At rest the named axes speak.
  ptr.in.setAxis("Horizontal", -0.25f);
  run.frames(1);
  EXPECT_FLOAT_EQ(joy->HorizontalAxis(), -0.25f);
  EXPECT_EQ(joy->VerticalAxis(), 0);
}

TEST(Joystick, ZeroOverflowOrAFlatPadWritesNoNaN) {
  struct Case {
    const char* size;
    const char* overflow;
    bool valuesWritten;
  };
  // The knob's offset is divided by the overflow and the values by the pad's size. A zero overflow
  // still allows values but no knob movement; a pad of zero width allows neither, and then F_V
  // stays at its initial 0 although the pointer is above the centre.
  for (const Case& c : {Case{"[200, 200]", "0", true}, Case{"[0, 200]", "2", false}}) {
    SCOPED_TRACE(std::string(c.size) + " overflow " + c.overflow);
    SceneRun run(joystickScene(c.size, c.overflow), kAxes);
    ASSERT_TRUE(run.loaded()) << run.problems();
    Pointer ptr(run);
    auto* knob = run.get<tesslar::RectTransform>("knob");
    ptr.down(Vector2{545, 1000});
    ptr.move(Vector2{560, 1010});
    EXPECT_EQ(knob->anchoredPosition, Vector2{});
    // Infinity fails this check as well as NaN.
    EXPECT_TRUE(std::isfinite(run.var<Var_Float>("F_H")->Value));
    EXPECT_EQ(run.var<Var_Float>("F_V")->Value != 0, c.valuesWritten);
  }
}

TEST(TouchOnItem, PressesWithinTheDelayMergeAndTheGateIsRead) {
  SceneRun run(R"([{"id": "canvas", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [{"type": "Canvas"}],
      "children": [{"id": "item", "rect": {"sizeDelta": [300, 300]},
        "components": [{"type": "Image"}, {"type": "UI_AddTouchOnItem", "isEnableTouch": {"asset": "B_On"},
          "delayTime": 0.5, "onTouchTriggerEvents": [)" + mark("p", "touch") + R"(],
          "onReleaseTriggerEvents": [)" + mark("p", "release") + R"(]}]}]},)" + probeObject("p") + "]",
               R"([{"name": "B_On", "type": "Var_Boolean", "value": true}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  Pointer ptr(run);
  const Vector2 c{540, 960};
  // Two complete taps in four frames, well inside the 0.5 second delay, so the later press and
  // release find the earlier ones still pending.
  ptr.down(c), ptr.up(c), ptr.down(c), ptr.up(c);
  run.frames(40);
  // The first events have landed by now. The tap that follows has to be stopped by the gate itself
  // and not by a pending delay.
  run.var<Var_Boolean>("B_On")->Value = false;
  ptr.down(c), ptr.up(c);
  run.frames(40);
  // One mark of each kind covers both rules: the second tap was merged and the third was refused.
  EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"touch", "release"}));
}

TEST(DragMagnitude, StartMinusCurrentInWorldUnits) {
  // Orthographic: a drag to the right and up gives negative values. Perspective: the point at depth
  // −1 lies behind the eye, mirrored, so the same drag gives positive values.
  struct Case {
    const char* camera;
    float sign;
  };
  // The camera text is a JSON fragment placed inside the component, and sign is the expected
  // direction of the result for a drag to the right and up.
  for (const Case& c : {Case{R"("orthographic": true, "orthographicSize": 5)", -1}, Case{R"("fieldOfView": 60)", 1}}) {
    SCOPED_TRACE(c.camera);
    SceneRun run(R"([{"id": "cam", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", )" +
                     std::string(c.camera) + R"(}]}, {"id": "d", "components": [{"type": "UI_AddDragMagnitude",
          "isEnableDrag": true, "horizontal_Value": {"asset": "F_H"}, "vertial_Value": {"asset": "F_V"},
          "isPressedScreen": {"asset": "B_P"}, "startSwipeEvents": [)" + mark("p", "start") +
                     R"(], "releaseSwipeEvents": [)" + mark("p", "release") + "]}]}," + probeObject("p") + "]",
                 R"([{"name": "F_H", "type": "Var_Float"}, {"name": "F_V", "type": "Var_Float"},
                     {"name": "B_P", "type": "Var_Boolean", "value": true}])");
    ASSERT_TRUE(run.loaded()) << run.problems();
    // The variable is loaded as true, so finding false shows that the component cleared it.
    EXPECT_FALSE(run.var<Var_Boolean>("B_P")->Value) << "cleared when enabled";
    Pointer ptr(run);
    ptr.down(Vector2{540, 960});
    ptr.move(Vector2{648, 1068});
    EXPECT_TRUE(run.var<Var_Boolean>("B_P")->Value);
    const float h = run.var<Var_Float>("F_H")->Value, v = run.var<Var_Float>("F_V")->Value;
    // Multiplying by the sign lets one check serve both cameras; the 0.01 also rules out a value
    // that was never written.
    EXPECT_GT(h * c.sign, 0.01f);
    EXPECT_GT(v * c.sign, 0.01f);
    if (c.sign < 0) {
      EXPECT_NEAR(h, -0.5625f, 1e-3);
    }  // 108 px of a 1920 px screen 10 units tall
    ptr.up(Vector2{648, 1068});
    // The release sets the value back to zero, so the drag distance is available only while the
    // pointer is down.
    EXPECT_EQ(run.var<Var_Float>("F_H")->Value, 0);
    EXPECT_EQ(run.probe("p").marks, (std::vector<std::string>{"start", "release"}));
  }
}

}  // namespace
