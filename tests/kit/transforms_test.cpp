// Transform setters, getters and the per-frame movers, under a turned and scaled parent.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/transforms/transforms.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::GetSet;
using Tesslar::Variables::Var_Vector3;
using tesslar::Vector3;

namespace {

// Compares each axis on its own, so a failure names the coordinate that is off. The tolerance
// absorbs float rounding from the parent's rotation and scale.
void expectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// "moved" sits under a parent turned 90° about y and scaled by 2; "src" is a root at (5, 0, 0)
// and "kid" a child of the parent at local (1, 0, 0), turned 10° locally.
std::string world(const std::string& component) {
  // The component text goes inside the array brackets, so it may hold several components separated
  // by commas. "moved" has no position of its own and starts at local zero, which is world (0, 10,
  // 0).
  return R"([{"id": "parent", "position": [0, 10, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2],
              "children": [{"id": "moved"}, {"id": "kid", "position": [1, 0, 0], "rotation": [0, 10, 0]}]},
             {"id": "src", "position": [5, 0, 0], "rotation": [0, 30, 0]},
             {"id": "c", "components": [)" + component + "]}]";
}

// One position setter as JSON, with the place "moved" must end up in both spaces. Because the
// parent is turned and scaled, a value written in the wrong space cannot satisfy both.
struct SetCase {
  const char* name;
  const char* component;
  Vector3 world;  // of "moved" afterwards
  Vector3 local;
};

class Setters : public ::testing::TestWithParam<SetCase> {};

// The type and method names come from the component itself, so one body serves the 3D and the 2D
// setter. This relies on the setter method being the first one registered.
TEST_P(Setters, WriteWorldOrLocalAfterTheDelay) {
  const SetCase& c = GetParam();
  SceneRun run(world(c.component));
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* comp = run.object("c")->components()[0].get();
  const std::string type = comp->typeInfo()->name;
  const std::string method = comp->typeInfo()->methods[0].name;
  // The second call comes while the first is still waiting. The offset must still count once:
  // WorldValueWithOffset ends at y = 1, not 2.
  run.call("c", type, method);
  run.call("c", type, method);
  // The cases set no delayTime, so these frames must outlast the default delay.
  run.frames(8);
  expectNear(run.object("moved")->transform().position(), c.world);
  expectNear(run.object("moved")->transform().localPosition(), c.local);
}

// To get from world to local, subtract (0, 10, 0), undo the 90° turn, which carries world +x to
// local +z, and halve. World (2, 1, 0) becomes (2, -9, 0), then (0, -9, 2), then (0, -4.5, 1). The
// other way, local (1, 0, 0) doubles to (2, 0, 0), turns to (0, 0, -2) and lands at (0, 10, -2).
// In NothingIgnoresTheTrigger no trigger event is chosen, so "moved" keeps its starting place.
INSTANTIATE_TEST_SUITE_P(
    Kit, Setters,
    ::testing::Values(
        SetCase{"WorldValueWithOffset", R"({"type": "G_AddSetPosition", "selectTriggerEvent": "OnTrigger", "target": {"ref": "moved"},
                 "selectSetPositionType": "WorldPosition", "selectPositionInputType": "UseValue", "newValue": [2, 0, 0], "offset": [0, 1, 0]})",
                {2, 1, 0}, {0, -4.5f, 1}},
        SetCase{"LocalValue", R"({"type": "G_AddSetPosition", "selectTriggerEvent": "OnTrigger", "target": {"ref": "moved"},
                 "selectSetPositionType": "LocalPosition", "selectPositionInputType": "UseValue", "newValue": [1, 0, 0]})",
                {0, 10, -2}, {1, 0, 0}},
        // The source's world position is written as the local one, whatever the parent.
        SetCase{"TargetWorldAsLocal", R"({"type": "G_AddSetPosition", "selectTriggerEvent": "OnTrigger", "target": {"ref": "moved"},
                 "selectSetPositionType": "LocalPosition", "selectPositionInputType": "UseTarget", "targetObject": {"ref": "src"},
                 "offset": [0, 1, 0]})",
                {0, 12, -10}, {5, 1, 0}},
        SetCase{"NothingIgnoresTheTrigger", R"({"type": "G_AddSetPosition", "target": {"ref": "moved"},
                 "selectSetPositionType": "WorldPosition", "selectPositionInputType": "UseValue", "newValue": [2, 0, 0]})",
                {0, 10, 0}, {0, 0, 0}},
        SetCase{"TwoDimensionalSetsZToZero", R"({"type": "G_AddSetPosition2D", "selectTriggerEvent": "OnTrigger", "target": {"ref": "moved"},
                 "selectSetPositionType": "WorldPosition", "selectPositionInputType": "UseValue", "newValue": [3, 4]})",
                {3, 4, 0}, {0, -3, 1.5f}},
        SetCase{"TwoDimensionalFromTarget", R"({"type": "G_AddSetPosition2D", "selectTriggerEvent": "OnTrigger", "target": {"ref": "moved"},
                 "selectSetPositionType": "WorldPosition", "selectPositionInputType": "UseTarget", "targetObject": {"ref": "src"}})",
                {5, 0, 0}, {0, -5, 2.5f}}),
    [](const auto& p) { return std::string(p.param.name); });

// Both setters act on "moved", one copying the rotation of "kid" and one setting the scale.
// Reading local and world values side by side shows which space was written.
TEST(SetRotation, LocalFromATargetCopiesItsLocalAnglesAndScaleIsLocal) {
  SceneRun run(world(R"({"type": "G_AddSetRotation", "selectTriggerEvent": "OnTrigger", "delayTime": 0, "target": {"ref": "moved"},
                 "selectSetRotationType": "LocalRotation", "selectRotationInputType": "UseTarget", "targetObject": {"ref": "kid"}},
               {"type": "G_AddSetScale", "selectTriggerEvent": "OnTrigger", "delayTime": 0, "target": {"ref": "moved"}, "newValue": [3, 3, 3]})"));
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("c", "G_AddSetRotation", "OnTriggerSetRotation");
  run.call("c", "G_AddSetScale", "OnTriggerSetScale");
  // Even with delayTime 0 the test runs a frame before looking, so that both actions have been
  // carried out.
  run.frames(1);
  const auto& t = run.object("moved")->transform();
  EXPECT_NEAR(t.localEulerAngles().y, 10, 1e-3);
  // The copied local 10° adds to the parent's 90°. Had the world angle of "kid" been copied, the
  // local value would be 100 instead.
  EXPECT_NEAR(t.eulerAngles().y, 100, 1e-3);
  expectNear(t.localScale(), {3, 3, 3});
  // The local scale of 3 is multiplied by the parent's 2, which gives 6.
  expectNear(t.lossyScale(), {6, 6, 6});
}

TEST(Getters, WriteTheVariableDirectlyAndATagWithNoObjectWritesNothing) {
  // The first getter must give the local (1, 0, 0) of "kid" and not its world position (0, 10,
  // -2). The second must give the world angle, 90 + 10 = 100. The third looks for the tag
  // "Finish", which no object in this scene carries, so V_Tag has to keep (7, 7, 7) and not be
  // zeroed.
  SceneRun run(world(R"({"type": "G_AddGetPosition", "selectTriggerEvent": "OnTrigger", "selectGetPositionType": "LocalPosition",
                  "delayTime": 0, "targetVariable": {"asset": "V_Pos"}, "selectPositionInputType": "UseTarget", "targetObject": {"ref": "kid"}},
                 {"type": "G_AddGetRotation", "selectTriggerEvent": "OnTrigger", "selectGetRotationType": "WorldRotation",
                  "delayTime": 0, "targetVariable": {"asset": "V_Rot"}, "selectPositionInputType": "UseTarget", "targetObject": {"ref": "kid"}},
                 {"type": "G_AddGetPosition", "selectTriggerEvent": "OnTrigger", "selectGetPositionType": "WorldPosition",
                  "delayTime": 0, "targetVariable": {"asset": "V_Tag"}, "selectPositionInputType": "UseTag", "targetTag": "Finish"})"),
               R"([{"name": "V_Pos", "type": "Var_Vector3"}, {"name": "V_Rot", "type": "Var_Vector3"},
                   {"name": "V_Tag", "type": "Var_Vector3", "value": [7, 7, 7]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Two of the three components share a type, so each instance is invoked directly through its
  // first registered method.
  for (auto& c : run.object("c")->components()) c->typeInfo()->methods[0].invoke(*c, {});
  run.frames(1);
  expectNear(run.var<Var_Vector3>("V_Pos")->Value, {1, 0, 0});
  EXPECT_NEAR(run.var<Var_Vector3>("V_Rot")->Value.y, 100, 1e-3);
  expectNear(run.var<Var_Vector3>("V_Tag")->Value, {7, 7, 7});
}

// "lin" walks three objects in order, while "rnd" draws from the first two only. "p2" is in the
// scene but not in the second list, so a result of 2 would mean a pick from outside it.
TEST(PositionFromList, TheLinearWalkStopsAtTheEndAndTheRandomPickStaysInTheList) {
  SceneRun run(R"([{"id": "lin", "components": [{"type": "G_AddGetPositionFromList", "selectEventType": "OnTrigger",
                    "selectPositionType": "LinearPosition", "newPosition": {"asset": "V_Lin"},
                    "targetPositionList": [{"ref": "p0"}, {"ref": "p1"}, {"ref": "p2"}]}]},
                  {"id": "rnd", "components": [{"type": "G_AddGetPositionFromList", "selectEventType": "OnTrigger",
                    "selectPositionType": "RandomPosition", "newPosition": {"asset": "V_Rnd"},
                    "targetPositionList": [{"ref": "p0"}, {"ref": "p1"}]}]},
                  {"id": "p0", "position": [0, 0, 0]}, {"id": "p1", "position": [1, 0, 0]}, {"id": "p2", "position": [2, 0, 0]}])",
               R"([{"name": "V_Lin", "type": "Var_Vector3"}, {"name": "V_Rnd", "type": "Var_Vector3"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  std::vector<float> seen;
  for (int i = 0; i < 5; ++i) {
    // Resetting to -1 before each call tells a written 0, the x of "p0", from no write at all.
    run.var<Var_Vector3>("V_Lin")->Value = {-1, 0, 0};
    run.call("lin", "G_AddGetPositionFromList", "OnTriggerGetNewPosition");
    seen.push_back(run.var<Var_Vector3>("V_Lin")->Value.x);
  }
  // Three calls use up the list. The fourth and fifth leave the -1 in place, so the walk neither
  // wraps round nor repeats the last point.
  EXPECT_EQ(seen, (std::vector<float>{0, 1, 2, -1, -1}));
  int ones = 0;
  for (int i = 0; i < 200; ++i) {
    run.call("rnd", "G_AddGetPositionFromList", "OnTriggerGetNewPosition");
    const float x = run.var<Var_Vector3>("V_Rnd")->Value.x;
    ASSERT_TRUE(x == 0 || x == 1) << x;  // never the third object
    ones += x == 1;
  }
  // An even pick gives about 100 ones in 200 draws with a standard deviation near 7. The bounds
  // are some seven deviations away, so chance alone will hardly fail the test, while a pick stuck
  // on one object will.
  EXPECT_GT(ones, 50);
  EXPECT_LT(ones, 150);
}

// The component turns the object by itself on each frame, so no trigger is called. The eye stays
// at the origin and only the tagged goal moves.
TEST(LookAt, TurnsWithWorldUpAndKeepsTheRotationWhereNoFacingExists) {
  SceneRun run(R"([{"id": "eye", "rotation": [0, 20, 0], "components": [{"type": "G_AddSetLookAtTarget", "target": {"ref": "eye"},
                    "selectTargetType": "UseTag", "targetTag": "Finish"}]},
                   {"id": "goal", "tag": "Finish", "position": [5, 0, 0]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  auto& eye = run.object("eye")->transform();
  // The goal lies along +x, a yaw of 90° from +z, which also replaces the initial 20°.
  EXPECT_NEAR(eye.eulerAngles().y, 90, 1e-3);
  // A goal at the eye itself gives no direction, and one straight above or below is parallel to
  // world up, which leaves the yaw undefined. In these places the earlier 90° must stay, with no
  // NaN or infinity in the angles.
  for (Vector3 p : {Vector3{0, 0, 0}, Vector3{0, 4, 0}, Vector3{0, -4, 0}}) {
    run.object("goal")->transform().setPosition(p);
    run.frames(1);
    const Vector3 e = eye.eulerAngles();
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
    EXPECT_NEAR(e.y, 90, 1e-3);
  }
}

TEST(LerpAngle, TakesTheShorterArcWithoutWrappingAndCanReCapture) {
  // From 350 to 10 the short way is +20, so halfway is 360 and is not folded back to 0. The
  // opposite trip is -20 and passes through 0.
  EXPECT_FLOAT_EQ(lerpAngleUnwrapped(350, 10, 0.5f), 360);
  EXPECT_FLOAT_EQ(lerpAngleUnwrapped(10, 350, 0.5f), 0);
  EXPECT_FLOAT_EQ(lerpAngleUnwrapped(350, 10, 2), 370);  // the factor is clamped, the result unwrapped
  // At exactly 180 both arcs are equally long, and the positive one is taken.
  EXPECT_FLOAT_EQ(lerpAngleUnwrapped(0, 180, 1), 180);
  SceneRun run(R"([{"id": "o", "rotation": [0, 350, 0], "components": [{"type": "G_AddSetLerpAngle", "selectTriggerEvent": "OnUpdate",
                    "transitionTime": 6, "target": {"ref": "o"}, "selectInputVariable": "SingleVariable", "targetAngle": [0, 10, 0]}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);  // f = 6 / 60 = 0.1: 350 + 20 × 0.1
  EXPECT_NEAR(run.get<G_AddSetLerpAngle>("o")->currentAngle.y, 352, 1e-3);
  run.frames(120);
  // The angle settles at 370, which is the target of 10 reached the short way from 350 without
  // wrapping.
  EXPECT_NEAR(run.get<G_AddSetLerpAngle>("o")->currentAngle.y, 370, 1e-2);
  // The transform is turned from outside and the trigger called with no frame in between.
  // currentAngle must at once show 90, so the call takes its start from the transform and drops
  // the old 370.
  run.object("o")->transform().setEulerAngles({0, 90, 0});
  run.call("o", "G_AddSetLerpAngle", "OnTriggerLerpAngle");
  EXPECT_NEAR(run.get<G_AddSetLerpAngle>("o")->currentAngle.y, 90, 1e-3);
}

TEST(RotationRepeat, SwingsAboutItsOwnAxesWithZReversed) {
  SceneRun run(R"([{"id": "o", "rotation": [0, 90, 0], "components": [{"type": "G_AddSetRotationRepeat", "target": {"ref": "o"},
                    "rotationSmooth": 2, "selectRotatoinDirection": "DirectionZ"}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // The time is read before the frame because the component sees it one step of 1/60 later, which
  // the next calculation adds.
  const double t0 = run.engine().time().timeSinceLevelLoad();
  run.frames(1);
  // The swing is rotationSmooth times the cosine of the time, in degrees: at most 2° here,
  // converted to radians for the trigonometry below. The sine reaches about 0.035, far above the
  // 1e-4 tolerance, so a turn the wrong way would be caught.
  const float a = static_cast<float>(2 * std::cos(t0 + 1.0 / 60)) * tesslar::kDeg2Rad;
  // A turn about the object's −z (its forward is world +x) tips its up toward its own +x, world −z.
  expectNear(run.object("o")->transform().up(), {0, std::cos(a), -std::sin(a)}, 1e-4f);
}

// With an effect of 0 the background ignores the camera except for its jumps, which isolates the
// wrapping. "bare" has neither a camera nor a sprite, and it must report that without disturbing
// "bg", which it also targets.
TEST(Parallax, FollowsAShareOfTheCameraAndJumpsTheAnchorTwoWidthsFromTheNextFrame) {
  SceneRun run(R"([{"id": "bg", "position": [0, 3, 4], "components": [{"type": "G_AddSetParallax_2D", "target": {"ref": "bg"},
                    "mainCam": {"ref": "cam"}, "parallaxEffect": 0}, {"type": "SpriteRenderer", "sprite": {"asset": "spr"}}]},
                  {"id": "cam"},
                  {"id": "bare", "name": "Bare", "components": [{"type": "G_AddSetParallax_2D", "target": {"ref": "bg"}}]}])",
               R"([], "sprites": [{"name": "spr", "pixelSize": [200, 100]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto& bg = run.object("bg")->transform();
  run.frames(1);
  // The sprite is 200 pixels wide and comes out as 2 units, the width used by the jumps below.
  EXPECT_FLOAT_EQ(run.get<G_AddSetParallax_2D>("bg")->targetLength, 2);
  // At x = 3 the camera is more than one width of 2 past the anchor at 0, so the anchor moves by
  // two widths, to 4.
  run.object("cam")->transform().setPosition({3, 0, 0});
  run.frames(1);
  expectNear(bg.position(), {0, 3, 4});  // the jump shows only from the next frame
  run.frames(1);
  expectNear(bg.position(), {4, 3, 4});
  // Seen from the new anchor the camera is only 1 away, so further frames must not jump again.
  run.frames(3);
  expectNear(bg.position(), {4, 3, 4});
  // Exactly one width away is not past it.
  run.object("cam")->transform().setPosition({2, 0, 0});
  // The camera at 2 is exactly 2 from the anchor at 4. Only a distance greater than the width
  // causes a jump, so the background stays.
  run.frames(2);
  expectNear(bg.position(), {4, 3, 4});
  int lines = 0;
  // The message carries the object's name, "Bare", and not its id. Eight frames have run by now,
  // so a count of one shows that it is not logged on each frame.
  for (auto& l : run.infoLines()) lines += l == "Target not found on: Bare";
  EXPECT_EQ(lines, 1);
}

// With an effect of 1 the background keeps level with the camera, so the camera never gets a width
// ahead of it and no jump is due.
TEST(Parallax, AFullEffectMovesWithTheCamera) {
  SceneRun run(R"([{"id": "bg", "components": [{"type": "G_AddSetParallax_2D", "target": {"ref": "bg"},
                    "mainCam": {"ref": "cam"}, "parallaxEffect": 1}, {"type": "SpriteRenderer", "sprite": {"asset": "spr"}}]},
                  {"id": "cam"}])",
               R"([], "sprites": [{"name": "spr", "pixelSize": [200, 100]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Moves to 7 and -30 go far beyond the sprite's width of 2. A jump caused at 7 would show as a
  // shift of 4 in the reading at -30. One frame per step also shows that the background follows
  // without lag.
  for (float x : {1.f, 7.f, -30.f}) {
    run.object("cam")->transform().setPosition({x, 0, 0});
    run.frames(1);
    EXPECT_NEAR(run.object("bg")->transform().position().x, x, 1e-4);
  }
}

}  // namespace
