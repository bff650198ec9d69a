/*
 * Checks two effects by the geometry they leave behind: the points and detector position of a
 * reflected shot, and the boxes a cut adds to the scene. The line tests place slabs in front of a
 * shooter, run one frame so the effect traces its passes, and read the positions from the
 * LineRenderer. The cut tests call the cutter directly or through its trigger method and then
 * search the scene for the new pieces. Expected values come from the slabs' faces and the bar's
 * extents, so changing a helper's sizes shifts them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/effects/cut_cube.hpp"
#include "kit/effects/reflective_line.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render_components.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using tesslar::Vector3;

namespace {

std::string v3(Vector3 v) {
  return "[" + tesslar::formatFloat(v.x) + "," + tesslar::formatFloat(v.y) + "," + tesslar::formatFloat(v.z) + "]";
}

// A slab 4 wide and 0.2 thick, turned about y; layer 8 reflects, 9 blocks.
std::string slab(const std::string& id, int layer, Vector3 at, float yaw, bool trigger = false, float width = 4) {
  // Half the thickness is 0.1, so an unturned slab at z = 6 has its near face at 5.9, the figure
  // the tests expect.
  return R"({"id": ")" + id + R"(", "layer": )" + std::to_string(layer) + R"(, "position": )" + v3(at) +
         R"(, "rotation": [0, )" + tesslar::formatFloat(yaw) + R"(, 0], "components": [{"type": "BoxCollider", "size": [)" +
         tesslar::formatFloat(width) + R"(, 2, 0.2], "isTrigger": )" +
         (trigger ? "true" : "false") + "}]}";
}

// The shooter at the origin facing +z, its line, and the detector.
std::string shooter(const std::string& type, int passes, int length, const std::string& extra = "") {
  // The muzzle is 0.5 behind the ray's start, so a test can tell which of the two points begins
  // the line. The detector waits at y = 5, off the ray, so a new position means the effect moved
  // it. Any extra text must begin with a comma, as it follows lineLength.
  return R"({"id": "gun", "components": [{"type": "LineRenderer"}, {"type": "G_AddReflectiveLine",
      "isEnableGameplayMode": {"asset": "B_Play"}, "isDrawLine": true, "rayStartPoint": {"ref": "gun"},
      "lineStartPoint": {"ref": "muzzle"}, "hiddenDetector": {"ref": "det"}, "selectRayCastType": ")" + type +
         R"(", "shootingSphereRadius": 0.25, "reflectiveLayers": [8], "blockLayers": [9],
      "lineRenderer": {"ref": "gun", "component": "LineRenderer"}, "reflectionCount": )" + std::to_string(passes) +
         R"(, "lineLength": )" + std::to_string(length) + extra + R"(}]},
      {"id": "muzzle", "position": [0, 0, -0.5]},
      {"id": "det", "position": [0, 5, 0], "components": [{"type": "SphereCollider", "radius": 0.3, "isTrigger": true}]})";
}

const char* kPlay = R"([{"name": "B_Play", "type": "Var_Boolean", "value": true}])";

std::vector<Vector3> line(SceneRun& run) { return run.get<tesslar::LineRenderer>("gun")->positions; }

void expectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
  EXPECT_LT(Vector3::distance(a, b), tol) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

}  // namespace

TEST(ReflectiveLine, AShotIntoAWallEndsThereWithTheDetector) {
  SceneRun run("[" + shooter("RayCast", 3, 50) + "," + slab("wall", 9, {0, 0, 6}, 0) + "]", kPlay);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  auto pts = line(run);
  // Three passes are allowed, but the block ends the line on the first, leaving the start and the
  // hit.
  ASSERT_EQ(pts.size(), 2u);
  expectNear(pts[0], {0, 0, -0.5f});  // the line starts at its own start point
  expectNear(pts[1], {0, 0, 5.9f});
  expectNear(run.object("det")->transform().position(), {0, 0, 5.9f});
  EXPECT_TRUE(run.object("det")->activeSelf());
}

TEST(ReflectiveLine, AMirrorBendsTheLineByTheReflectionLawAndAWallBehindItDoesNotCutThrough) {
  // A mirror at z = 5 turned 45°: the shot leaves toward +x (or −x) and meets the wall beside.
  // A second wall straight behind the mirror is farther along the first ray than the mirror.
  SceneRun run("[" + shooter("RayCast", 4, 50) + "," + slab("mirror", 8, {0, 0, 5}, 45) + "," +
               slab("behind", 9, {0, 0, 9}, 0) + "," + slab("side", 9, {-6, 0, 5}, 90) + "," +
               slab("side2", 9, {6, 0, 5}, 90) + "]",
               kPlay);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  auto pts = line(run);
  ASSERT_EQ(pts.size(), 3u);
  // The first direction is taken from the ray's start at the origin, since pts[0] is the muzzle.
  Vector3 in = (pts[1] - Vector3{0, 0, 0}).normalized(), out = (pts[2] - pts[1]).normalized();
  // Across a slab turned 45° the half thickness of 0.1 measures 0.1 × √2 = 0.141 along z, so the
  // hit is at 4.859.
  EXPECT_NEAR(pts[1].z, 5 - 0.1f * std::sqrt(2.0f), 1e-3f);
  // Mirror normal n: the angle in equals the angle out, and out = in − 2 (in · n) n.
  Vector3 n = (out - in).normalized();
  EXPECT_NEAR(Vector3::dot(in, n), -Vector3::dot(out, n), 1e-4f);
  EXPECT_NEAR(std::fabs(out.x), 1, 1e-4f);
  EXPECT_NEAR(std::fabs(pts[2].x), 5.9f, 1e-3f) << "ends on the side wall";
}

TEST(ReflectiveLine, BetweenTwoMirrorsEveryPassBouncesAndTheBudgetRunsOut) {
  // Two mirrors facing each other across x, the shot slanted between them.
  SceneRun run(R"([{"id": "gun", "rotation": [0, 45, 0], "components": [{"type": "LineRenderer"}, {"type": "G_AddReflectiveLine",
      "isEnableGameplayMode": true, "isDrawLine": true, "rayStartPoint": {"ref": "gun"}, "lineStartPoint": {"ref": "gun"},
      "selectRayCastType": "RayCast", "reflectiveLayers": [8], "blockLayers": [9],
      "lineRenderer": {"ref": "gun", "component": "LineRenderer"}, "reflectionCount": 6, "lineLength": 10}]},)" +
               slab("l", 8, {-1.1f, 0, 10}, 90, false, 30) + "," + slab("r", 8, {1.1f, 0, 10}, 90, false, 30) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  auto pts = line(run);
  ASSERT_EQ(pts.size(), 7u);
  float length = 0;
  // At 45° the shot takes 1.414 to the first face and three crossings of 2.828, in all 9.899. The
  // fifth pass uses the 0.101 that is left, and the sixth repeats its end, adding a segment of
  // length 0.
  for (size_t i = 1; i < pts.size(); ++i) length += Vector3::distance(pts[i - 1], pts[i]);
  EXPECT_NEAR(length, 10, 1e-3f) << "the budget falls by each segment";
  // Four hits alternate between the mirrors' faces at x = ±1, each 2 further along z; then the
  // last 0.1 of the budget misses and its end repeats.
  expectNear(pts[5], pts[6]);
  for (size_t i = 1; i <= 4; ++i) {
    EXPECT_NEAR(std::fabs(pts[i].x), 1, 1e-3f) << i;
    EXPECT_NEAR(pts[i].z, 1 + 2 * static_cast<float>(i - 1), 1e-3f) << i;
  }
}

TEST(ReflectiveLine, AMissRepeatsTheEndPointOncePerPassAndTriggersNeitherReflectNorBlock) {
  SceneRun run("[" + shooter("RayCast", 3, 20) + "," + slab("ghost", 8, {0, 0, 4}, 0, true) + "," +
               slab("ghost2", 9, {0, 0, 8}, 0, true) + "]",
               kPlay);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  auto pts = line(run);
  ASSERT_EQ(pts.size(), 4u);
  // The end is the full 20 measured from the ray's start, not from the muzzle, and each of the
  // three passes adds it again.
  for (size_t i = 1; i < 4; ++i) expectNear(pts[i], {0, 0, 20});
  expectNear(run.object("det")->transform().position(), {0, 5, 0});  // stays where it was
}

TEST(ReflectiveLine, TheSphereShotEndsAtTheSpheresCentreOnContact) {
  SceneRun run("[" + shooter("SphereCast", 2, 50) + "," + slab("wall", 9, {0, 0, 6}, 0) + "]", kPlay);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  auto pts = line(run);
  ASSERT_EQ(pts.size(), 2u);
  // The wall's face at 5.9 less the radius of 0.25 gives 5.65.
  expectNear(pts[1], {0, 0, 5.9f - 0.25f});
  expectNear(run.object("det")->transform().position(), pts[1]);
}

TEST(ReflectiveLine, SwitchesOffHideTheLineAndNoPassesLeaveOnlyTheStart) {
  SceneRun run("[" + shooter("RayCast", 0, 50) + "," + slab("wall", 9, {0, 0, 6}, 0) + "]", kPlay);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  // With zero passes the wall ahead has no effect, and the detector stays active where it was.
  // Turning the mode off is a different state: it disables the renderer and deactivates the
  // detector.
  EXPECT_EQ(line(run).size(), 1u);
  EXPECT_TRUE(run.object("det")->activeSelf());
  expectNear(run.object("det")->transform().position(), {0, 5, 0});
  run.var<Tesslar::Variables::Var_Boolean>("B_Play")->Value = false;
  run.frames(1);
  EXPECT_FALSE(run.get<tesslar::LineRenderer>("gun")->enabled());
  EXPECT_FALSE(run.object("det")->activeSelf());
}

namespace {

struct Piece {
  Vector3 position, scale;
};

// Picks out the cut pieces by an empty file id and the name Cube, which passes over the bar and
// the cutter. The list keeps the scene's order, on which the right-then-left checks rely.
std::vector<Piece> pieces(SceneRun& run) {
  std::vector<Piece> out;
  for (tesslar::GameObject* o : run.engine().sceneObjects())
    if (o->fileId().empty() && o->name() == "Cube")
      out.push_back({o->transform().position(), o->transform().localScale()});
  return out;
}

// The fixture writes this after the assets' events: a material rides along.
const char* kMaterial = R"([], "materials": [{"name": "mat_piece", "colors": {"_Color": [1, 0.5, 0, 1]}}])";

std::string victim(float yaw) {
  // The scale of 2 makes the unturned bar span x from -1 to 1. The cutter refers to the V3_Cut and
  // mat_piece assets, so a caller must supply both to SceneRun.
  return R"({"id": "bar", "position": [0, 3, 0], "rotation": [0, )" + tesslar::formatFloat(yaw) +
         R"(, 0], "scale": [2, 0.5, 0.4]},
      {"id": "cutter", "components": [{"type": "G_AddCutCube", "target": {"ref": "bar"},
       "targetMaterial": {"asset": "mat_piece"}, "hitPosition": {"asset": "V3_Cut"}}]})";
}

}  // namespace

TEST(CutCube, PiecesSpanTheTargetOnBothSidesOfTheCutAndTheirVolumesAddUp) {
  struct Case {
    float x, yaw;
    bool cuts;
  } cases[] = {{0, 0, true}, {0.5f, 0, true}, {-0.9f, 0, true}, {0.5f, 90, true}, {1, 0, false}, {-3, 0, false}};
  // A cut at x = 1 lies exactly on the bar's end and counts as a miss, like -3 well outside it.
  // The case with yaw 90 still expects the unturned extents along world x.
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.x) + " yaw " + std::to_string(k.yaw));
    SceneRun run("[" + victim(k.yaw) + "]",
                 R"([{"name": "V3_Cut", "type": "Var_Vector3", "value": [)" + tesslar::formatFloat(k.x) + R"(, 9, 9]}])",
                 kMaterial);
    ASSERT_TRUE(run.loaded()) << run.problems();
    auto* cutter = run.get<Tesslar::Advanced::G_AddCutCube>("cutter");
    // The point's y and z are 9, far from the bar, so the result shows that x alone decides.
    EXPECT_EQ(cutter->Cut(&run.object("bar")->transform(), {k.x, 9, 9}), k.cuts);
    auto got = pieces(run);
    if (!k.cuts) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 2u);
    // Right piece first, then left; unrotated along world x whatever the target's rotation.
    EXPECT_NEAR(got[0].position.x, (k.x + 1) / 2, 1e-5f);
    EXPECT_NEAR(got[1].position.x, (k.x - 1) / 2, 1e-5f);
    // For x = 0.5 the right piece runs from 0.5 to 1, with width 0.5 and centre 0.75; the left
    // runs from -1 to 0.5, with width 1.5 and centre -0.25.
    EXPECT_NEAR(got[0].scale.x, 1 - k.x, 1e-5f);
    EXPECT_NEAR(got[1].scale.x, 1 + k.x, 1e-5f);
    float volume = 0;
    for (const Piece& p : got) {
      EXPECT_EQ(p.position.y, 3);
      EXPECT_EQ(p.position.z, 0);
      EXPECT_EQ(p.scale.y, 0.5f);
      EXPECT_EQ(p.scale.z, 0.4f);
      volume += p.scale.x * p.scale.y * p.scale.z;
    }
    EXPECT_NEAR(volume, 2 * 0.5f * 0.4f, 1e-5f);
  }
}

TEST(CutCube, EachCutAddsTwoFallingBoxesAtTheRootWithTheMaterial) {
  SceneRun run("[" + victim(0) + R"(, {"id": "floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]}])",
               R"([{"name": "V3_Cut", "type": "Var_Vector3", "value": [0.2, 0, 0]}])", kMaterial);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("cutter", "G_AddCutCube", "OnTriggerCutCube");
  // The target survives a cut, so the second call splits the same bar again and adds two more
  // pieces.
  run.call("cutter", "G_AddCutCube", "OnTriggerCutCube");
  ASSERT_EQ(pieces(run).size(), 4u);
  for (tesslar::GameObject* o : run.engine().sceneObjects()) {
    if (!o->fileId().empty()) continue;
    EXPECT_EQ(o->transform().parent(), nullptr);
    EXPECT_EQ(o->transform().rotation(), tesslar::Quaternion::identity());
    auto* rb = o->getComponent<tesslar::Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->mass, 0.1f);
    // The collider stays a unit cube in local space and the transform's scale gives it the piece's
    // real size; a scaled size here would count twice.
    EXPECT_EQ(o->getComponent<tesslar::BoxCollider>()->size, (Vector3{1, 1, 1}));
    ASSERT_NE(o->getComponent<tesslar::MeshRenderer>()->material, nullptr);
    EXPECT_EQ(o->getComponent<tesslar::MeshRenderer>()->material->name(), "mat_piece");
  }
  run.until(2);
  // The floor's top is at y = 0 and a piece is 0.5 high, so one lying flat on it has its centre
  // near 0.25, down from 3.
  for (const Piece& p : pieces(run)) EXPECT_LT(p.position.y, 0.5f) << "fell onto the floor";
}
