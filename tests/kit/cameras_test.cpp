/*
 * Builds small scenes as JSON text, steps them at fixed frame times and compares camera positions,
 * zoom and component fields with values worked out by hand. Helpers turn a few parameters into a
 * scene string, a SceneRun loads it, and the test then alternates between changing objects and
 * stepping time. Objects are looked up by id, so the ids in the JSON and in the checks must agree.
 * Loading is asserted before the first step, because a scene with problems would make the later
 * numbers meaningless.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/camera/camera.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace tesslar;

namespace {

// Dereferences the lookup without a check, so the id must exist in the scene. The result is a
// copy, so a position saved before a step keeps its old value.
Vector3 pos(SceneRun& run, const std::string& id) { return run.object(id)->transform().position(); }

void expectNear(Vector3 got, Vector3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Leaves height out because the chase camera keeps its distance in the ground plane: at (0, 2,
// -10) the distance from the origin is 10, not 10.2.
float horizontalDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// ---- chase camera -----------------------------------------------------------------------------

std::string chase(float rotationDamping, float heightDamping, const std::string& camRotation, const std::string& targetRotation) {
  // The rotations are pasted in as ready JSON arrays, the dampings as numbers. The camera starts
  // 10 behind the origin at height 2, so it already has the wanted distance but is 3 short of the
  // wanted height.
  return R"([{"id": "cam", "position": [0, 2, -10], "rotation": )" + camRotation + R"(, "components": [
      {"type": "G_AddCameraSmoothFollow", "isEnableFollow": true, "target": {"ref": "t"}, "distance": 10, "height": 5,
       "heightDamping": )" + formatFloat(heightDamping) + R"(, "rotationDamping": )" + formatFloat(rotationDamping) + "}]}," +
         R"({"id": "t", "rotation": )" + targetRotation + "}]";
}

TEST(SmoothFollow, KeepsTheExactDistanceAndDampsAngleAndHeight) {
  // No damping: never turns, never climbs, always 10 behind along the current angle.
  SceneRun still(chase(0, 0, "[0, 0, 0]", "[0, 90, 0]"));
  ASSERT_TRUE(still.loaded()) << still.problems();
  still.frames(5);
  still.object("t")->transform().setPosition({3, 1, 4});
  still.frames(5);
  // The camera keeps angle 0 and height 2 although the target faces 90° and now stands at height
  // 1. The distance alone is enforced: x follows to 3 and z becomes 4 - 10 = -6.
  expectNear(pos(still, "cam"), {3, 2, -6});

  // Full damping: the wanted angle and height at once, looking at the target.
  SceneRun snap(chase(1000, 1000, "[0, 0, 0]", "[0, 90, 0]"));
  ASSERT_TRUE(snap.loaded()) << snap.problems();
  snap.frames(1);
  // 1000 times a 1/60 s frame is far above 1, so the blend has to stop at the goal instead of
  // shooting past it. A target turned by 90° faces +x, so 10 behind it is x = -10, and the height
  // is 0 + 5.
  expectNear(pos(snap, "cam"), {-10, 5, 0});
  const Vector3 f = snap.object("cam")->transform().forward();
  expectNear(f, (Vector3(10, -5, 0)).normalized());

  // Half way per frame along the shorter arc: 350° toward 10° passes 0°, not 180°.
  SceneRun arc(chase(30, 0, "[0, 350, 0]", "[0, 10, 0]"));
  ASSERT_TRUE(arc.loaded()) << arc.problems();
  // 30 times 1/60 s is a blend of one half, which takes 350° to 0° in one frame. Height damping is
  // 0, so y stays at 2.
  arc.frames(1);
  const Vector3 c = pos(arc, "cam");
  EXPECT_NEAR(horizontalDistance(c, {0, 0, 0}), 10, 1e-3);
  expectNear(c, {0, 2, -10});
  // Each further frame halves the 10° that are left, so after 20 more the rest is about 0.00001°.
  arc.frames(20);
  const Vector3 d = pos(arc, "cam");
  EXPECT_NEAR(horizontalDistance(d, {0, 0, 0}), 10, 1e-3);
  // The target is at the origin, so the negated camera position points along the camera's angle.
  // Putting x before z in atan2 measures that angle from +z, as yaw is.
  EXPECT_NEAR(std::atan2(-d.x, -d.z) / kDeg2Rad, 10, 0.01);
}

// ---- bounded-speed follow ---------------------------------------------------------------------

TEST(AccurateFollow, MovesAtItsSpeedWithoutOvershootAndSwitchesTarget) {
  SceneRun run(R"([{"id": "cam", "components": [{"type": "G_AddCameraAccurateFollow", "distanceDamping": 2,
       "offset": [0, 0, -10]}]},
      {"id": "p", "name": "Hero", "tag": "Player", "position": [0, 0, 20]},
      {"id": "q", "position": [5, 5, 5]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(1.0);
  // The goal is z = 20 - 10 = 10 and the speed 2 per second. The tolerance leaves room for one
  // frame of travel, 2/60 = 0.033.
  EXPECT_NEAR(pos(run, "cam").z, 2, 0.04);
  const auto lines = run.infoLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Hero");
  EXPECT_EQ(lines[1], "newPosition(0.00, 0.00, 10.00)");
  EXPECT_EQ(lines[2].substr(0, 2), "AA");
  // 10 units at 2 per second take 5 s, so at 7 s the camera has arrived and must rest on the goal.
  run.until(7.0);
  expectNear(pos(run, "cam"), {0, 0, 10});
  EXPECT_TRUE(run.field("cam", "G_AddCameraAccurateFollow", "isEnableFollow")["constantValue"].get<bool>());
  run.call("cam", "G_AddCameraAccurateFollow", "OnTriggerChangeTarget", CallArg{Ref<Object>(run.object("q"))});
  EXPECT_EQ(run.field("cam", "G_AddCameraAccurateFollow", "offset").dump(), "[-2,-2,-1]");
  EXPECT_TRUE(run.field("cam", "G_AddCameraAccurateFollow", "isEnableCamZoom").get<bool>());
  run.until(20.0);
  // The switch replaced the offset too, so the goal is (5, 5, 5) + (-2, -2, -1). The way there is
  // about 7.3 units, under 4 s at the old speed.
  expectNear(pos(run, "cam"), {3, 3, 4});
}

// ---- follow within a box ----------------------------------------------------------------------

TEST(FollowInRange, FreezesTheAxesTheTargetHasLeftAndRetriesTheTag) {
  // The follow component sits on its own object, f, and moves the camera object, so the checks
  // read cam for positions and f for fields.
  SceneRun run(R"([{"id": "cam", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"id": "f", "components": [{"type": "G_AddCameraFollowInRange", "moveSmooth": 0, "targetTag": "Player",
       "offset": [0, 0, -10], "minRange": [-5, -5, -5], "maxRange": [5, 5, 5]}]},
      {"id": "p", "tag": "Player", "active": false, "position": [1, 2, 3]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(3);
  expectNear(pos(run, "cam"), {0, 0, 0});  // no target yet: nothing moves
  run.object("p")->setActive(true);
  run.frames(3);
  // The box limits the target, not the camera: z = 3 - 10 = -7 lies outside -5 to 5 and is still
  // taken.
  expectNear(pos(run, "cam"), {1, 2, -7});
  run.object("p")->transform().setPosition({5, 4, -1});  // x on the edge: out of the box
  run.frames(3);
  // x keeps 1, the last value from inside the box, while y and z go on following, z to -1 - 10 =
  // -11.
  expectNear(pos(run, "cam"), {1, 4, -11});
  EXPECT_EQ(run.field("f", "G_AddCameraFollowInRange", "posX").get<float>(), 1);
}

// ---- 2D follow --------------------------------------------------------------------------------

TEST(SmoothFollow2D, MovesAQuarterOfTheStepEachPhysicsStepAndIgnoresDepth) {
  SceneRun run(R"([{"id": "cam", "position": [0, 0, -10], "components": [{"type": "G_AddCameraSmoothFollow_2D",
       "target": {"ref": "t"}, "offset": [0, 0.4, 0], "condition": true}]},
      {"id": "t", "position": [8, 0, 50]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.session().stepFrames(2, 0.02);  // frames of one physics step each
  // Each round predicts one step from the position just before it, so rounding errors do not add
  // up over the 20 rounds.
  for (int i = 0; i < 20; ++i) {
    const Vector3 before = pos(run, "cam");
    run.session().stepFrames(1, 0.02);
    // A quarter of (5 · dt · d + offset), with the depth difference taken as 0.
    const Vector3 d(8 - before.x, -before.y, 0);
    // From x = 0 the x step would be 8 * 0.1 * 0.25 = 0.2. The offset is added in every step, so
    // it acts as a steady push and not as a fixed gap: the camera would come to rest 4 above the
    // target, where 0.1 * d.y cancels 0.4.
    expectNear(pos(run, "cam"), before + (d * (5 * 0.02f) + Vector3(0, 0.4f, 0)) * 0.25f, 1e-4f);
  }
  EXPECT_EQ(pos(run, "cam").z, -10);
  run.object("t")->transform().setPosition(pos(run, "cam") + Vector3(0, 0, 3));  // standing still on it
  const Vector3 before = pos(run, "cam");
  run.session().stepFrames(1, 0.02);
  // With no distance left in the plane the offset alone remains: 0.4 * 0.25 = 0.1.
  expectNear(pos(run, "cam"), before + Vector3(0, 0.1f, 0), 1e-4f);
}

// ---- framing ----------------------------------------------------------------------------------

std::string framing(const std::string& extra, const std::string& targets) {
  // `extra` lands inside the component right after maxZoom, so it must begin with a comma;
  // `targets` is a whole JSON array. Object c is never listed as a target: at x = 100 it would
  // visibly pull the centre and the zoom if it were counted.
  return R"([{"id": "cam", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"id": "m", "components": [{"type": "G_AddCameraMultipleTargets", "projection": "Orthographic",
       "targetList": )" + targets + R"(, "offset": [0, 0, -10], "minZoom": 4, "maxZoom": 10)" + extra + "}]}," +
         R"({"id": "a", "position": [-2, 0, 0]}, {"id": "b", "position": [4, 2, 0]}, {"id": "c", "position": [100, 0, 0]}])";
}

float orthoSize(SceneRun& run) { return run.object("cam")->getComponent<Camera>()->orthographicSize; }

TEST(MultipleTargets, CentresOnTheGroupAndZoomsByItsSpread) {
  struct Row {
    const char* limiter;
    const char* targets;
    float zoomGoal;
  };
  // The goal is minZoom plus the clamped share spread / limiter of the zoom range: a and b span 6
  // in x, so a limiter of 12 gives 4 + 0.5 * 6 = 7, and 3 gives a share of 2, held at 1, so 10.
  // The last row would be 0 / 0 and has to come out as no spread.
  for (const Row& r : {Row{"12", R"([{"ref": "a"}, {"ref": "b"}])", 7},   // spread 6 of 12: half way
                       Row{"3", R"([{"ref": "a"}, {"ref": "b"}])", 10},   // spread past the limiter
                       Row{"0", R"([{"ref": "a"}, {"ref": "b"}])", 10},   // no limiter: no NaN
                       Row{"-1", R"([{"ref": "a"}])", 4},                  // one target: no spread
                       Row{"0", R"([{"ref": "a"}, {"ref": "a"}])", 4}}) {
    SCOPED_TRACE(std::string(r.limiter) + " " + r.targets);
    SceneRun run(framing(R"(, "zoomLimiter": )" + std::string(r.limiter), r.targets));
    ASSERT_TRUE(run.loaded()) << run.problems();
    EXPECT_TRUE(run.object("cam")->getComponent<Camera>()->orthographic);
    run.until(10.0);
    EXPECT_NEAR(orthoSize(run), r.zoomGoal, 0.01);
    EXPECT_TRUE(std::isfinite(pos(run, "cam").x));
  }
  SceneRun run(framing(R"(, "zoomLimiter": 12, "moveSmooth": 30)", R"([{"ref": "a"}, {"ref": "b"}])"));
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(0.5);
  const Vector3 half = pos(run, "cam");
  // With moveSmooth 30 the camera must be under way after half a second, neither still at 0 nor
  // already at the goal x = 1.
  EXPECT_GT(half.x, 0.1f);
  EXPECT_LT(half.x, 1);
  run.until(5.0);
  // The centre is the middle of a and b, ((-2 + 4) / 2, (0 + 2) / 2, 0), plus the offset of -10 in
  // z.
  expectNear(pos(run, "cam"), {1, 1, -10}, 0.01f);
  run.engine().destroy(run.object("b"));  // a destroyed target drops out of the framing
  run.until(10.0);
  expectNear(pos(run, "cam"), {-2, 0, -10}, 0.01f);
}

// The main camera is looked for on enable only: one that comes up later is neither moved nor zoomed.
TEST(MultipleTargets, LeavesAMainCameraActivatedAfterItsEnableAlone) {
  std::string scene = framing(R"(, "zoomLimiter": 12)", R"([{"ref": "a"}, {"ref": "b"}])");
  // Replacing zero characters inserts the text before the tag. The search string must match what
  // framing() writes; if it were not found, replace would throw.
  scene.replace(scene.find(R"("tag": "MainCamera")"), 0, R"("active": false, )");
  SceneRun run(scene);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(0.5);
  run.object("cam")->setActive(true);
  const float size = orthoSize(run);
  run.until(2.0);
  // Compared exactly, since an untouched camera keeps its very values.
  EXPECT_EQ(pos(run, "cam"), (Vector3{0, 0, 0}));
  EXPECT_EQ(orthoSize(run), size);
  EXPECT_FALSE(run.object("cam")->getComponent<Camera>()->orthographic);
}

TEST(MultipleTargets, TargetsJoinAndLeaveByDistanceToTheDefault) {
  auto target = [](const std::string& id, const std::string& type, float x) {
    return R"({"id": ")" + id + R"(", "position": [)" + formatFloat(x) + R"(, 0, 0], "components": [{"type": "G_AddCameraTarget",
        "selectTargetType": ")" + type + R"(", "targetDistance": 5, "frequency": 0.5}]})";
  };
  SceneRun run(R"([{"id": "cam", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"id": "m", "components": [{"type": "G_AddCameraMultipleTargets", "offset": [0, 0, -10], "zoomLimiter": 1}]},)" +
               target("home", "Booth", 0) + "," + target("near", "Normal", 3) + "," + target("edge", "Normal", 5) + "," +
               target("far", "Normal", 8) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto members = [&] { return run.field("m", "G_AddCameraMultipleTargets", "targetList").dump(); };
  // Already true before the first frame. Joining needs a distance below 5, so edge, at exactly 5,
  // stays out.
  EXPECT_EQ(members(), R"([{"ref":"home"},{"ref":"near"}])");
  // With the home and one more the camera frames the pair; alone it centres on the default.
  run.object("near")->transform().setPosition({9, 0, 0});
  run.object("far")->transform().setPosition({2, 0, 0});
  run.object("edge")->transform().setPosition({4, 0, 0});
  // The distances are looked at again every 0.5 s, so each wait ends just after one such check,
  // here the one at 0.5 s.
  run.until(0.6);
  EXPECT_EQ(members(), R"([{"ref":"home"},{"ref":"edge"},{"ref":"far"}])");
  run.object("edge")->transform().setPosition({0, 5, 0});  // exactly at the distance: stays
  run.object("far")->transform().setPosition({0, 0, 9});
  run.until(1.1);
  EXPECT_EQ(members(), R"([{"ref":"home"},{"ref":"edge"}])");
  run.object("edge")->transform().setPosition({0, 6, 0});
  run.until(1.6);
  EXPECT_EQ(members(), R"([{"ref":"home"}])");
  run.until(3.0);
  expectNear(pos(run, "cam"), {0, 0, -10}, 0.01f);
}

// ---- aspect adaptation ------------------------------------------------------------------------

TEST(CameraAspect, WidensOnlyScreensNarrowerThanOneToTwo) {
  struct Row {
    float w, h;
    bool ortho;
    bool changed;
  };
  // The limit is height / width above 2: 2160 / 1080 is exactly 2 and changes nothing, 2340 / 1080
  // is about 2.17 and does. The zero height must count as not narrow.
  for (const Row& r : {Row{1080, 2160, false, false}, Row{1080, 1920, false, false}, Row{1080, 2340, false, true},
                       Row{900, 2000, true, true}, Row{1080, 2160, true, false}, Row{1080, 0, false, false}}) {
    SCOPED_TRACE(formatFloat(r.w) + "x" + formatFloat(r.h) + (r.ortho ? " ortho" : " persp"));
    SceneRun run(std::string(R"([{"id": "cam", "tag": "MainCamera", "components": [{"type": "Camera", "orthographic": )") +
                 (r.ortho ? "true" : "false") + R"(}, {"type": "G_AddCameraAspect", "newFieldOfView": 75,
                  "newOrthographSize": 8, "triggerEvent": [)" + hit("p") + "]}]}, " + probeObject("p") + "]");
    ASSERT_TRUE(run.loaded()) << run.problems();
    run.engine().setScreenSize({r.w, r.h});
    // Two frames, so that an event fired once per frame would show up as two hits.
    run.frames(2);
    const Camera& cam = *run.object("cam")->getComponent<Camera>();
    EXPECT_EQ(run.probe("p").hits.size(), r.changed ? 1u : 0u);
    // A change touches the one field that fits the projection; the other keeps its 60 or 5.
    EXPECT_EQ(cam.fieldOfView, r.changed && !r.ortho ? 75 : 60);
    EXPECT_EQ(cam.orthographicSize, r.changed && r.ortho ? 8 : 5);
    EXPECT_EQ(run.field("cam", "G_AddCameraAspect", "projection").get<std::string>(),
              !r.changed ? "Nothing" : (r.ortho ? "Orthographic" : "Perspactive"));
  }
}

}  // namespace
