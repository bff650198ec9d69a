/*
 * Checks a field-of-view component from two sides: the fan-shaped mesh it draws and the list of
 * targets it finds. Each scene puts the viewer at the origin, with boxes on layer 8 as obstacles
 * and on layer 9 as targets. After some frames have run, a test reads the mesh or the target list
 * and compares it with plain geometry. Mesh points are in the viewer's own space, where z is
 * forward.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/ai/field_of_view.hpp"
#include "platform/render/render_components.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using Tesslar::GetSet::G_AddSetFieldOfView;
using tesslar::Vector3;

namespace {

// The view radius is fixed at 10 and the angle is the whole opening, so 90 means 45 degrees to
// each side. The extra fields are spliced in after the last one and have to begin with a comma.
std::string eye(float yaw, float angle, float resolution, const std::string& extra = "") {
  return R"({"id": "eye", "position": [0, 0, 0], "rotation": [0, )" + tesslar::formatFloat(yaw) +
         R"(, 0], "components": [{"type": "G_AddSetFieldOfView", "viewRadius": 10, "viewAngle": )" +
         tesslar::formatFloat(angle) + R"(, "effectResolution": )" + tesslar::formatFloat(resolution) +
         R"(, "blockMask": [8], "targetMask": [9])" + extra + "}]}";
}

// A cube centred on the given point, with size as its full edge length. Its layer decides whether
// it blocks the view or counts as a target.
std::string thing(const std::string& id, int layer, Vector3 at, float size, bool active = true) {
  return R"({"id": ")" + id + R"(", "active": )" + (active ? "true" : "false") + R"(, "layer": )" +
         std::to_string(layer) + R"(, "position": [)" + tesslar::formatFloat(at.x) + "," + tesslar::formatFloat(at.y) + "," +
         tesslar::formatFloat(at.z) + R"(], "components": [{"type": "BoxCollider", "size": [)" + tesslar::formatFloat(size) +
         "," + tesslar::formatFloat(size) + "," + tesslar::formatFloat(size) + "]}]}";
}

const tesslar::MeshData& viewMesh(SceneRun& run) { return run.get<tesslar::MeshFilter>("eye")->mesh; }

}  // namespace

TEST(FieldOfView, WithNothingInRangeTheFanIsACircularSectorOverTheWholeOpening) {
  SceneRun run("[" + eye(30, 90, 0.1f) + "]");  // n = 9: ten rays from −45° to +45°
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  const tesslar::MeshData& m = viewMesh(run);
  EXPECT_EQ(m.name, "View Mesh");
  // The viewer's own position comes first, followed by one point for each of the ten rays.
  ASSERT_EQ(m.vertices.size(), 11u);
  EXPECT_EQ(m.vertices[0], Vector3::zero());
  for (size_t k = 1; k < m.vertices.size(); ++k) {
    // In the object's own space, whatever its yaw: angle −45° + 10° × (k − 1) on the circle.
    float a = (-45.0f + 10.0f * static_cast<float>(k - 1)) * tesslar::kDeg2Rad;
    EXPECT_NEAR(m.vertices[k].x, 10 * std::sin(a), 1e-3f) << k;
    EXPECT_NEAR(m.vertices[k].z, 10 * std::cos(a), 1e-3f) << k;
  }
  // Ten outline points enclose nine wedges of three indexes each, and all wedges start at the
  // centre vertex 0.
  ASSERT_EQ(m.triangles.size(), 27u);
  EXPECT_EQ((std::vector<int32_t>(m.triangles.begin(), m.triangles.begin() + 6)), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  ASSERT_EQ(m.normals.size(), 11u);
  EXPECT_NEAR(m.normals[1].y, 1, 1e-4f) << "the fan faces up";
  EXPECT_FALSE(run.get<tesslar::MeshRenderer>("eye")->castShadows);
}

TEST(FieldOfView, TheOutlineStopsOnObstacleFacesAndGainsPointsAtTheirCorners) {
  // A 2-unit box ahead and to the right; its near face is at z = 4.
  SceneRun run("[" + eye(0, 90, 0.2f, R"(, "edgeResolveIterations": 8, "edgeDistanceThreashold": 0.5)") + "," +
               thing("box", 8, {2, 0, 5}, 2) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(1);
  const tesslar::MeshData& m = viewMesh(run);
  // 90 degrees at 0.2 rays per degree gives 18 steps, hence 19 rays and 20 vertices with the
  // centre. Anything above 20 means the edge search added points.
  ASSERT_GT(m.vertices.size(), 20u);
  size_t onBox = 0;
  for (size_t k = 1; k < m.vertices.size(); ++k) {
    Vector3 v = m.vertices[k];
    // The physics rounds a box's edges by a few centimetres.
    const float e = 0.08f;
    bool onCircle = std::fabs(v.magnitude() - 10) < 1e-3f;
    bool onFace = std::fabs(v.z - 4) < e && v.x >= 1 - e && v.x <= 3 + e;
    // The box covers x from 1 to 3 and z from 4 to 6, so its left side can be seen from the
    // origin. The ray at 10 degrees passes the near face at x = 0.71 and meets that side at about
    // z = 5.67.
    bool onSide = std::fabs(v.x - 1) < e && v.z >= 4 - e && v.z <= 6 + e;
    EXPECT_TRUE(onCircle || onFace || onSide) << k << ": " << v.x << ", " << v.z;
    onBox += onFace || onSide;
  }
  EXPECT_GT(onBox, 2u);
  // The edge search closes in on the corner (1, 4): rays 5° apart pass it 0.35 apart.
  float nearest = 1e9f;
  for (const Vector3& v : m.vertices) nearest = std::min(nearest, Vector3::distance(v, {1, 0, 4}));
  EXPECT_LT(nearest, 0.1f);
}

TEST(FieldOfView, BelowOneRayTheMeshStaysEmpty) {
  SceneRun run("[" + eye(0, 90, 0.004f) + "]");  // 0.36 rounds to no ray
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(2);
  EXPECT_TRUE(viewMesh(run).vertices.empty());
  EXPECT_TRUE(viewMesh(run).triangles.empty());
}

TEST(FieldOfView, TheSearchListsTargetsInTheConeAndInSightStopsAtAListedOneAndNeverPrunes) {
  // A resolution of 0 leaves the fan out of this test. The target "beside" is within the radius
  // but about 80 degrees off the forward axis, and "hidden" has the wall halfway along its line of
  // sight; "late" would be visible but starts inactive.
  SceneRun run("[" + eye(0, 90, 0, R"(, "searchingRepeatRete": 0.5)") + "," + thing("seen", 9, {0, 0, 5}, 0.5f) + "," +
               thing("beside", 9, {6, 0, 1}, 0.5f) + "," + thing("hidden", 9, {-3, 0, 6}, 0.5f) + "," +
               thing("wall", 8, {-1.5f, 0, 3}, 1) + "," + thing("late", 9, {1, 0, 6}, 0.5f, false) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* f = run.get<G_AddSetFieldOfView>("eye");
  run.frames(1);  // the first search runs in the first frame
  // Keeps the order of the list, since the checks depend on who was found first.
  auto ids = [&] {
    std::vector<std::string> out;
    for (auto& t : f->visibleTargets) out.push_back(t->gameObject().fileId());
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"seen"}));
  EXPECT_EQ(f->GetVisibleTarget(), run.object("seen"));
  run.object("late")->setActive(true);
  // Long enough for further searches at 0.5 second intervals, so the missing entry is not just a
  // matter of waiting.
  run.until(1.2);
  EXPECT_EQ(ids(), (std::vector<std::string>{"seen"})) << "'seen' comes first and ends each run";
  // Behind the viewer, "seen" no longer ends the search early, which lets the next run reach
  // "late".
  run.object("seen")->transform().setPosition({0, 0, -5});
  run.until(2.2);
  EXPECT_EQ(ids(), (std::vector<std::string>{"seen", "late"})) << "left the cone but stays listed";
  run.call("eye", "G_AddSetFieldOfView", "ClearVisibleTarget");
  EXPECT_TRUE(f->visibleTargets.empty());
  EXPECT_EQ(f->GetVisibleTarget(), nullptr);
}
