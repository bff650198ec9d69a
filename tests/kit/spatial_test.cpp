// Angle, direction, distance and the nearest active object.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "kit/spatial/spatial.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::GetSet;
using Tesslar::Variables::Var_Float;
using Tesslar::Variables::Var_Vector3;
using tesslar::Vector3;

namespace {

// One position and the angle in degrees expected for it. The position serves twice: as the place
// of the "from" object and as a plain fromPosition value.
struct AngleCase {
  const char* name;
  Vector3 from;
  float angle;  // -1: nothing stored
};

class Angle : public ::testing::TestWithParam<AngleCase> {};

// The "to" object stands unrotated at the origin, so it faces +z and the angle is measured from
// that axis. The same question is asked twice, once through object references and once through
// plain positions, with separate result variables.
TEST_P(Angle, HowFarTheFromObjectLiesOffTheFacing) {
  const AngleCase& c = GetParam();
  // Writes a vector as a JSON array so that it can be spliced into the scene text.
  auto v = [](Vector3 p) {
    return "[" + tesslar::formatFloat(p.x) + ", " + tesslar::formatFloat(p.y) + ", " + tesslar::formatFloat(p.z) + "]";
  };
  // toPosition is 0.001 off the origin because a zero position counts as unset. That bends the
  // result slightly: seen from there, (5, 0, 0) lies about 90.011° off the facing, which is why
  // the second check allows 0.1 instead of 0.01.
  SceneRun run(R"([{"id": "to"}, {"id": "from", "position": )" + v(c.from) + R"(},
                  {"id": "q", "components": [{"type": "G_AddGetAngle", "selectInputType": "InputObjects",
                   "fromObject": {"ref": "from"}, "toObject": {"ref": "to"}, "angle": {"asset": "F_Angle"}},
                   {"type": "G_AddGetAngle", "selectInputType": "InputVector3", "fromTarget": {"ref": "to"},
                   "fromPosition": )" + v(c.from) + R"(, "toPosition": [0, 0, 0.001], "angle": {"asset": "F_Values"}}]}])",
               R"([{"name": "F_Angle", "type": "Var_Float", "value": -1}, {"name": "F_Values", "type": "Var_Float", "value": -1}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // The object carries two components of the same type, so the loop invokes the method on each
  // instance directly.
  for (auto& comp : run.object("q")->components()) comp->typeInfo()->method("OnTriggerGetAngle")->invoke(*comp, {});
  EXPECT_NEAR(run.var<Var_Float>("F_Angle")->Value, c.angle, 1e-2);
  // For SamePoint the two ways differ: the object form stores 0, while the value form takes the
  // zero fromPosition as unset and leaves the initial -1.
  if (c.from.sqrMagnitude() > 1e-10f) {
    EXPECT_NEAR(run.var<Var_Float>("F_Values")->Value, c.angle, 0.1);
  } else {
    EXPECT_EQ(run.var<Var_Float>("F_Values")->Value, -1);  // an unset position stores nothing
  }
}

// Facing +z, a point at (0, 0, 5) is straight ahead, (5, 0, 0) is a quarter turn away and (0, 0,
// -5) a half turn.
INSTANTIATE_TEST_SUITE_P(Kit, Angle,
                         ::testing::Values(AngleCase{"Ahead", {0, 0, 5}, 0}, AngleCase{"Side", {5, 0, 0}, 90},
                                           AngleCase{"Behind", {0, 0, -5}, 180},
                                           // Coinciding points: the zero vector, and the angle 0.
                                           AngleCase{"SamePoint", {0, 0, 0}, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// The four components cover a normal and a degenerate direction, then a skipped and a computed
// distance. V_Same starts at (9, 9, 9) and F_Unset at -1, so a written zero can be told from no
// write.
TEST(DirectionAndDistance, RunFromToAndSkipUnsetValues) {
  SceneRun run(R"([{"id": "a"}, {"id": "b", "position": [0, 3, 0]},
                  {"id": "q", "components": [
                   {"type": "G_AddGetDirection", "selectInputType": "InputObjects", "fromObject": {"ref": "a"}, "toObject": {"ref": "b"},
                    "direction": {"asset": "V_Dir"}},
                   {"type": "G_AddGetDirection", "selectInputType": "InputVector3", "fromPosition": [1, 1, 1], "toPosition": [1, 1, 1],
                    "direction": {"asset": "V_Same"}},
                   {"type": "G_AddGetDistance", "selectInputType": "InputValues", "fromPosition": [0, 0, 0], "toPosition": [3, 4, 0],
                    "currentDistance": {"asset": "F_Unset"}},
                   {"type": "G_AddGetDistance", "selectInputType": "InputValues", "fromPosition": [0, 0, 1], "toPosition": [3, 4, 1],
                    "currentDistance": {"asset": "F_Dist"}}]}])",
               R"([{"name": "V_Dir", "type": "Var_Vector3"}, {"name": "V_Same", "type": "Var_Vector3", "value": [9, 9, 9]},
                   {"name": "F_Unset", "type": "Var_Float", "value": -1}, {"name": "F_Dist", "type": "Var_Float"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Takes the first registered method of each type, which spares naming the getter per component
  // but depends on the order of registration.
  for (auto& comp : run.object("q")->components()) comp->typeInfo()->methods[0].invoke(*comp, {});
  // From (0, 0, 0) to (0, 3, 0) is a length of 3, so the unit direction is (0, 1, 0).
  EXPECT_EQ(run.var<Var_Vector3>("V_Dir")->Value, Vector3(0, 1, 0));
  EXPECT_EQ(run.var<Var_Vector3>("V_Same")->Value, Vector3(0, 0, 0));
  // fromPosition is the zero vector here and counts as unset. The next component shifts both
  // points by 1 along z, which keeps the distance at √(9 + 16) = 5 but makes both positions count
  // as set.
  EXPECT_EQ(run.var<Var_Float>("F_Unset")->Value, -1);
  EXPECT_FLOAT_EQ(run.var<Var_Float>("F_Dist")->Value, 5);
}

TEST(SpatialMath, AngleIsClampedAndNeverNaN) {
  // Nearly parallel vectors whose cosine rounds past 1.
  const Vector3 a{1e-4f, 1, 0}, b{2e-4f, 2, 0};
  // The arccosine of a value above 1 is NaN, so a cosine that rounding pushes past 1 has to be
  // clamped first.
  EXPECT_FALSE(std::isnan(angleBetween(a, b)));
  EXPECT_NEAR(angleBetween(a, b), 0, 1e-2);
  // A zero vector has no direction. The angle is defined as 0 for it, and coinciding points give
  // the zero vector instead of a division by zero length.
  EXPECT_EQ(angleBetween({0, 0, 0}, {0, 0, 1}), 0);
  EXPECT_EQ(unitFromTo({2, 2, 2}, {2, 2, 2}), Vector3(0, 0, 0));
}

// Distances from "o" are 0.5 for "gone", 1 for the inactive "near", and 2 for both "left" and
// "right". The list names "left" first and the array "right" first, so the tie must follow the
// order of entries.
TEST(NearestTarget, TiesKeepTheEarlierAndInactiveOrDestroyedEntriesAreSkipped) {
  SceneRun run(R"([{"id": "o"}, {"id": "near", "position": [1, 0, 0], "active": false},
                  {"id": "left", "position": [-2, 0, 0]}, {"id": "right", "position": [2, 0, 0]},
                  {"id": "gone", "position": [0.5, 0, 0]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  tesslar::GameObject* o = run.object("o");
  tesslar::GameObject *near = run.object("near"), *left = run.object("left"), *right = run.object("right");
  tesslar::GameObject* gone = run.object("gone");
  std::vector<tesslar::Ref<tesslar::GameObject>> list{near, gone, left, right};
  std::array<tesslar::GameObject*, 3> array{near, right, left};
  // While it exists, "gone" wins at 0.5. After the destroy and one frame the list still has its
  // entry, which must now be passed over.
  EXPECT_EQ(G_AddGetNearestTarget::GetNearestTarget(o, list), gone);
  run.engine().destroy(gone);
  run.frames(1);
  EXPECT_EQ(G_AddGetNearestTarget::GetNearestTarget(o, list), left);
  EXPECT_EQ(G_AddGetNearestTarget::GetNearestTarget(o, array), right);
  EXPECT_EQ(G_AddGetNearestTarget::GetNearestTarget(o, std::vector<tesslar::Ref<tesslar::GameObject>>{}), nullptr);
  // The span covers only "near", which is inactive, so no candidate remains and the result is
  // null, as it is for an empty list or a null origin.
  EXPECT_EQ(G_AddGetNearestTarget::GetNearestTarget(o, std::span<tesslar::GameObject* const>(array.data(), 1)), nullptr);
  EXPECT_EQ(G_AddGetNearestTarget::GetNearestTarget(nullptr, list), nullptr);
}

}  // namespace
