/*
 * Runs navigation scenes headless and checks the baked mesh, the agents that walk it, and the kit
 * components that steer agents, draw their paths or place objects on the mesh. Each test joins the
 * shared floor with JSON snippets from the helpers, asserts that the scene loaded, and then steps
 * frames or calls methods before reading positions and agent state. The mesh is baked and
 * enable-time work is done by the time the scene has started, so some checks run before any frame.
 * Distances and time limits follow from the floor, wall and agent sizes in the scene text, so
 * changing one of these means reworking the numbers that depend on it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/core/variables.hpp"
#include "platform/nav/nav.hpp"
#include "platform/render/render_components.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using tesslar::NavMeshAgent;
using tesslar::Vector3;

namespace {

// A 20 × 20 floor with its top at y = 0, and the surface that bakes it.
const std::string kFloor =
    R"({"id": "floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
       {"id": "surface", "components": [{"type": "NavMeshSurface"}]})";
// A wall across the straight line from (0, 0, −5) to (0, 0, 5).
const std::string kWall =
    R"({"id": "wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider", "size": [10, 2, 1]}]})";

// `extra` lands inside the NavMeshAgent entry and `more` after it in the components array. Both
// must therefore begin with a comma when they are not empty, or the scene is not valid JSON.
std::string agent(const std::string& id, Vector3 at, const std::string& extra = "", const std::string& more = "") {
  return R"({"id": ")" + id + R"(", "position": [)" + tesslar::formatFloat(at.x) + "," + tesslar::formatFloat(at.y) +
         "," + tesslar::formatFloat(at.z) + R"(], "components": [{"type": "NavMeshAgent")" + extra + "}" + more + "]}";
}

// Starts with a comma because it is meant for the `more` argument of agent(). The id names the
// object whose agent is steered, and the goal's y is always written as 0. `extra` goes inside the
// controller entry and needs its own leading comma.
std::string controller(const std::string& id, const std::string& mode, Vector3 goal, const std::string& extra = "") {
  return R"(, {"type": "G_AddNavmeshAgentController", "agent": {"ref": ")" + id +
         R"(", "component": "NavMeshAgent"}, "selectCondition": ")" + mode +
         R"(", "selectDestinationType": "SetDestination", "targetMovePosition": [)" + tesslar::formatFloat(goal.x) +
         ",0," + tesslar::formatFloat(goal.z) + "]" + extra + "}";
}

// Leaves y out, because the baked mesh may sit slightly off the floor's top and that should not
// count as distance from a goal.
float flatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

TEST(Navigation, AnAgentWalksAroundAWallToItsGoalAndNeverEntersIt) {
  SceneRun run("[" + kFloor + "," + kWall + "," +
               agent("a", {0, 0, -5}, R"(, "stoppingDistance": 0.5)", controller("a", "NoCondition", {0, 0, 5})) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  EXPECT_GT(run.get<tesslar::NavMeshSurface>("surface")->polygonCount, 0);
  auto* a = run.get<NavMeshAgent>("a");
  // Negative means not arrived yet. The loop gives up at 8 s, far beyond the 3.2 s that 11.2 m
  // takes at 3.5 m/s.
  double arrived = -1;
  while (run.now() < 8 && arrived < 0) {
    run.frames(1);
    // Checked after each frame, since an agent that cut through the wall would still end up at the
    // goal. The bounds are the wall's half sizes plus 0.25, half the agent's radius.
    Vector3 p = run.object("a")->transform().position();
    // The wall spans |x| < 5, |z| < 0.5; the agent's centre keeps at least part of its radius away.
    ASSERT_FALSE(std::fabs(p.x) < 5.25f && std::fabs(p.z) < 0.75f) << "inside the wall at " << p.x << ", " << p.z;
    // The controller stops its agent on arrival, so isStopped serves as the arrival signal.
    if (a->isStopped) arrived = run.now();
  }
  ASSERT_GT(arrived, 0) << "never arrived";
  // Around the wall's end is about 11.2 m at 3.5 m/s.
  EXPECT_LT(arrived, 5.0);
  // The stopping distance of 0.5 plus 0.05 of tolerance.
  EXPECT_LE(flatDistance(run.object("a")->transform().position(), {0, 0, 5}), 0.55f);
}

TEST(Navigation, TwoAgentsPassEachOtherWithoutOverlapping) {
  // The goals mirror the starts, so the two straight routes run almost head-on, only 0.1 apart in
  // x. Without avoidance the agents would pass through each other.
  SceneRun run("[" + kFloor + "," + agent("a", {0, 0, -6}, "", controller("a", "NoCondition", {0, 0, 6})) + "," +
               agent("b", {0.1f, 0, 6}, "", controller("b", "NoCondition", {0.1f, 0, -6})) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Starts huge so the first frame's distance replaces it. The 360 frames are 6 s, enough for 12 m
  // at 3.5 m/s, which takes about 3.4 s.
  float closest = 1e9f;
  for (int i = 0; i < 360; ++i) {
    run.frames(1);
    closest = std::min(closest, flatDistance(run.object("a")->transform().position(), run.object("b")->transform().position()));
  }
  EXPECT_GT(closest, 0.9f);  // two radii of 0.5, less the crowd's small give
  EXPECT_LT(flatDistance(run.object("a")->transform().position(), {0, 0, 6}), 0.5f);
  EXPECT_LT(flatDistance(run.object("b")->transform().position(), {0.1f, 0, -6}), 0.5f);
}

TEST(Navigation, AnUnreachableGoalGivesAPartialPathAndAnAgentOffTheMeshStaysPut) {
  // A closed room around (5, 0, 5): its inside is mesh of its own that no path reaches.
  const std::string room =
      R"({"id": "n", "position": [5, 1, 8], "components": [{"type": "BoxCollider", "size": [7, 2, 1]}]},
         {"id": "s", "position": [5, 1, 2], "components": [{"type": "BoxCollider", "size": [7, 2, 1]}]},
         {"id": "e", "position": [8, 1, 5], "components": [{"type": "BoxCollider", "size": [1, 2, 7]}]},
         {"id": "w", "position": [2, 1, 5], "components": [{"type": "BoxCollider", "size": [1, 2, 7]}]})";
  // The walls overlap at the corners: "n" covers x from 1.5 to 8.5 and "e" covers z from 1.5 to
  // 8.5, so no gap is left. The agent "far" stands 30 beyond the floor's edge at z = 10, with no
  // mesh near it.
  SceneRun run("[" + kFloor + "," + room + "," + agent("a", {-5, 0, -5}) + "," + agent("far", {0, 0, 40}) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* a = run.get<NavMeshAgent>("a");
  auto* far = run.get<NavMeshAgent>("far");
  run.frames(1);
  // The call succeeds although the goal cannot be reached, and the path is there at once, before
  // another frame runs.
  EXPECT_TRUE(a->SetDestination({5, 0, 5}));
  EXPECT_TRUE(a->hasPath);
  while (a->hasPath && run.now() < 15) run.frames(1);
  Vector3 p = run.object("a")->transform().position();
  // The bounds are the inner faces of the walls: centres at 2 and 8, each half a unit thick on
  // either side.
  EXPECT_FALSE(p.x > 2.5f && p.x < 7.5f && p.z > 2.5f && p.z < 7.5f) << "reached the sealed room";
  // Just outside a wall: 3.5 to the wall's outer face, then the agent's radius.
  EXPECT_LT(flatDistance(p, {5, 0, 5}), 4.6f) << "stopped short of the room's wall";
  // The loop above also ends at 15 s, so this tells a finished path from a timeout.
  EXPECT_FALSE(a->hasPath) << "arrived at the end of its partial path";

  EXPECT_FALSE(far->isOnNavMesh);
  // The goal is on the mesh here; the call is refused because the agent itself is not.
  EXPECT_FALSE(far->SetDestination({0, 0, 0}));
  EXPECT_FALSE(far->hasPath);
  EXPECT_EQ(run.object("far")->transform().position(), (Vector3{0, 0, 40}));
}

TEST(Navigation, DisablingLeavesTheCrowdAndEnablingRejoinsWhereItStands) {
  SceneRun run("[" + kFloor + "," + agent("a", {-5, 0, 0}) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* a = run.get<NavMeshAgent>("a");
  run.frames(1);
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  // The goal is 10 m away, almost 3 s at 3.5 m/s, so after 1 s the agent is disabled in mid-walk
  // with its path still active.
  run.until(1);
  a->setEnabled(false);
  EXPECT_FALSE(a->hasPath);
  EXPECT_FALSE(a->isOnNavMesh);
  Vector3 left = run.object("a")->transform().position();
  run.until(2);
  // Compared exactly: a disabled agent must not drift at all during the second that passes.
  EXPECT_EQ(run.object("a")->transform().position(), left);
  // Moved while disabled, so enabling has to take the current transform. Rejoining at the old
  // place would miss the 0.01 tolerance below, and the old path must not come back either.
  run.object("a")->transform().setPosition({3, 0, -3});
  a->setEnabled(true);
  run.frames(2);
  EXPECT_TRUE(a->isOnNavMesh);
  EXPECT_FALSE(a->hasPath);
  EXPECT_LT(flatDistance(run.object("a")->transform().position(), {3, 0, -3}), 0.01f);
}

TEST(NavigationQuery, SamplingFindsTheNearestPointWithinTheSphereOnTheFirstAreaOnly) {
  SceneRun run("[" + kFloor + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  tesslar::NavMeshHit hit;
  // The last two arguments are the search radius and a bit mask of areas. The point is 1 above the
  // floor, inside the radius of 1.5; the one at y = 3 is outside it. Mask 2 leaves out the first
  // area, the only one this floor has.
  EXPECT_TRUE(tesslar::NavMesh::SamplePosition(run.engine(), {2, 1, 3}, hit, 1.5f, 1));
  EXPECT_LT(flatDistance(hit.position, {2, 0, 3}), 0.01f);
  EXPECT_NEAR(hit.position.y, 0, 0.2f);
  EXPECT_FALSE(tesslar::NavMesh::SamplePosition(run.engine(), {2, 3, 3}, hit, 1.5f, 1)) << "outside the sphere";
  EXPECT_FALSE(tesslar::NavMesh::SamplePosition(run.engine(), {2, 1, 3}, hit, 1.5f, 2)) << "no such area";
  // The mesh stops the agent's radius short of the floor's edge at x = 10.
  EXPECT_TRUE(tesslar::NavMesh::SamplePosition(run.engine(), {11, 0, 0}, hit, 2.0f, 1));
  // The edge at 10 less the radius of 0.5 gives 9.5, which is 1.5 from the sampled x = 11 and so
  // within the search radius of 2.
  EXPECT_NEAR(hit.position.x, 9.5f, 0.2f);
}

TEST(NavmeshController, AGoalWithinTheStoppingDistanceStopsAtOnceAndQuietly) {
  // The goal is 0.5 away and the stopping distance is 1, so the agent has arrived before taking a
  // step.
  SceneRun run("[" + kFloor + "," +
                   agent("a", {0, 0, 0}, R"(, "stoppingDistance": 1)",
                         controller("a", "NoCondition", {0.5f, 0, 0}, R"(, "stopMoveEvents": [)" + hit("p") + "]")) +
                   "," + probeObject("p") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(1);
  auto* a = run.get<NavMeshAgent>("a");
  EXPECT_TRUE(a->isStopped);
  EXPECT_FALSE(a->hasPath);
  // Exactly zero, because even one frame of walking towards the goal would show here.
  EXPECT_EQ(flatDistance(run.object("a")->transform().position(), {0, 0, 0}), 0.0f);
  EXPECT_TRUE(run.probe("p").hits.empty()) << "arrival without a condition fires no stop events";
}

TEST(NavmeshController, WithAConditionArrivalStopsWithItsEventsAndAFalseConditionLeavesTheAgentAlone) {
  // The condition is an asset, so the test can change it through var() while the scene runs.
  const char* vars = R"([{"name": "B_Go", "type": "Var_Boolean", "value": false}])";
  SceneRun run("[" + kFloor + "," +
                   agent("a", {-4, 0, 0}, R"(, "stoppingDistance": 0.5)",
                         controller("a", "UseCondition", {4, 0, 0},
                                    R"(, "responseCondition": {"asset": "B_Go"}, "stopMoveEvents": [)" + hit("p") + "]")) +
                   "," + probeObject("p") + "]",
               vars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(1);
  auto* a = run.get<NavMeshAgent>("a");
  EXPECT_FALSE(a->hasPath) << "a false condition sends no goal";
  // Nothing is re-enabled or triggered after this; the controller has to notice the new value by
  // itself in a later frame.
  run.var<Tesslar::Variables::Var_Boolean>("B_Go")->Value = true;
  // Leaves 4 s for the 7.5 m up to the stopping distance, a little over 2 s at 3.5 m/s. The frames
  // left after arrival would expose stop events that fire repeatedly, which is why exactly one hit
  // is expected.
  run.until(5);
  EXPECT_TRUE(a->isStopped);
  EXPECT_EQ(run.probe("p").hits.size(), 1u);
  EXPECT_LE(flatDistance(run.object("a")->transform().position(), {4, 0, 0}), 0.55f);
  // The controller's last measured distance, read through the registered field. The 0.06 tolerance
  // is about one frame of travel: 3.5 / 60 is 0.058.
  EXPECT_NEAR(run.field("a", "G_AddNavmeshAgentController", "distance").get<float>(), 0.5f, 0.06f);
}

TEST(NavmeshController, EnablingRunsTheStopWhichFiresOnlyWithAPath) {
  SceneRun run("[" + kFloor + "," +
               agent("a", {-4, 0, 0}, "",
                     R"(, {"type": "G_AddNavmeshAgentController", "agent": {"ref": "a", "component": "NavMeshAgent"},
                           "stopMoveEvents": [)" + hit("p") + "]}") +
               "," + probeObject("p") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* c = run.component("a", "G_AddNavmeshAgentController");
  auto* a = run.get<NavMeshAgent>("a");
  run.frames(1);
  // Loading the scene already enabled the controller once, without a path to stop.
  EXPECT_TRUE(run.probe("p").hits.empty()) << "enabled with no path";
  EXPECT_FALSE(a->isStopped);
  a->SetDestination({4, 0, 0});
  // Ten frames cover at most about 0.6 m of the 8 m, so the path is still active when the
  // controller is switched off and on.
  run.frames(10);
  c->setEnabled(false);
  c->setEnabled(true);
  // No frame runs after the switch, so the stop and its event must happen within the setEnabled
  // calls.
  EXPECT_EQ(run.probe("p").hits.size(), 1u);
  EXPECT_TRUE(a->isStopped);
  run.call("a", "G_AddNavmeshAgentController", "OnTriggerStartMoveAgent");
  EXPECT_FALSE(a->isStopped);
}

TEST(NavmeshController, ParameterSettersFollowTheConditionModeAndSetDestinationIgnoresIt) {
  // `applies` is true for NoCondition, and for UseCondition when the condition holds. "Nothing" is
  // paired with true and "NoCondition" with false to show that these modes do not look at the
  // condition.
  struct Case {
    const char* mode;
    bool condition;
    bool applies;
  } cases[] = {{"Nothing", true, false}, {"NoCondition", false, true}, {"UseCondition", true, true},
               {"UseCondition", false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.mode) + (k.condition ? " true" : " false"));
    // A new scene for each case, so values set in one mode cannot carry over to the next. The
    // condition is a plain boolean in the JSON here, not an asset reference.
    SceneRun run("[" + kFloor + "," +
                 agent("a", {-4, 0, 0}, "",
                       R"(, {"type": "G_AddNavmeshAgentController", "agent": {"ref": "a", "component": "NavMeshAgent"},
                             "selectCondition": ")" + std::string(k.mode) + R"(", "responseCondition": )" +
                           (k.condition ? "true" : "false") + R"(, "targetMovePosition": [4, 0, 0],
                             "speed": 7, "angularSpeed": 30, "acceleration": 2, "stoppingDistance": 0.25,
                             "radius": 0.3, "height": 1.5, "priority": 10})") +
                 "]");
    ASSERT_TRUE(run.loaded()) << run.problems();
    run.frames(1);
    for (const char* m : {"OnTriggerSetAgentSpeed", "OnTriggerSetAgentAngularSpeed", "OnTriggerSetAgentAcceleration",
                          "OnTriggerSetAgentStopingDistance", "OnTriggerSetAgentAvoidanceRadious",
                          "OnTriggerSetAgentAvoidanceHeight", "OnTriggerSetAgentAvoidancePriority"})
      run.call("a", "G_AddNavmeshAgentController", m);
    auto* a = run.get<NavMeshAgent>("a");
    // A default-constructed agent supplies the values expected when a setter is ignored. The
    // numbers in the scene must differ from those defaults, or the cases that ignore the setters
    // would prove nothing.
    NavMeshAgent fresh;
    EXPECT_EQ(a->speed, k.applies ? 7.0f : fresh.speed);
    EXPECT_EQ(a->angularSpeed, k.applies ? 30.0f : fresh.angularSpeed);
    EXPECT_EQ(a->acceleration, k.applies ? 2.0f : fresh.acceleration);
    EXPECT_EQ(a->stoppingDistance, k.applies ? 0.25f : fresh.stoppingDistance);
    EXPECT_EQ(a->radius, k.applies ? 0.3f : fresh.radius);
    EXPECT_EQ(a->height, k.applies ? 1.5f : fresh.height);
    EXPECT_EQ(a->avoidancePriority, k.applies ? 10 : fresh.avoidancePriority);
    // Called in all four cases, including those where the setters above had no effect.
    run.call("a", "G_AddNavmeshAgentController", "OnTriggerSetDestination");
    EXPECT_TRUE(a->hasPath) << "set destination works in every mode";
  }
}

TEST(NavmeshPath, TheLineShowsTheAgentsCornersAndHidesWithoutAPath) {
  SceneRun run("[" + kFloor + "," + kWall + "," +
               agent("a", {0, 0, -5}, "",
                     R"(, {"type": "LineRenderer"}, {"type": "G_AddNavmeshAgentPath",
                           "targetAgent": {"ref": "a", "component": "NavMeshAgent"},
                           "lineRenderer": {"ref": "a", "component": "LineRenderer"}})") +
               "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* line = run.get<tesslar::LineRenderer>("a");
  auto* a = run.get<NavMeshAgent>("a");
  run.frames(1);
  // The line starts out enabled or not as its component decides; after one frame without a path it
  // must be off.
  EXPECT_FALSE(line->enabled());
  a->SetDestination({0, 0, 5});
  run.frames(2);
  // The line is drawn in Update, before the crowd moves the agent within the frame.
  std::vector<Vector3> corners = a->corners;
  // This frame's Update draws the corners copied above. Reading them from the agent afterwards
  // could give a start point that has already moved.
  run.frames(1);
  EXPECT_TRUE(line->enabled());
  // Around one end of the wall: start, the corners at that end, the goal.
  ASSERT_GE(line->positions.size(), 3u);
  EXPECT_EQ(line->positions, corners);
  // Entry 0 is the agent's own position, so entry 1 is the first turn. It must lie beyond the
  // wall's end at 5; the absolute value accepts either side.
  EXPECT_GT(std::fabs(line->positions[1].x), 5.0f);
  a->ResetPath();
  run.frames(1);
  EXPECT_FALSE(line->enabled());
}

TEST(AgentRandomSpawn, LandsOnTheMeshWithinTheRadiusAndOnlyAtItsMoment) {
  // The object's y is always written as 1, whatever `at` holds, so it starts above the floor and a
  // drop to the mesh is visible.
  auto spawner = [](const std::string& id, const std::string& moment, Vector3 at) {
    return R"({"id": ")" + id + R"(", "position": [)" + tesslar::formatFloat(at.x) + ",1," + tesslar::formatFloat(at.z) +
           R"(], "components": [{"type": "G_AddAgentRandomSpawn", "selectEvent": ")" + moment + R"(", "radius": 3}]})";
  };
  SceneRun run("[" + kFloor + "," + spawner("e", "OnEnable", {2, 0, 2}) + "," + spawner("t", "OnTrigger", {-2, 0, -2}) +
               "," + spawner("off", "OnEnable", {0, 0, 40}) + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Read before any frame has run: OnEnable spawning is complete once the scene has started.
  Vector3 e = run.object("e")->transform().position();
  // Holds even if the random offset is tiny, because landing on the mesh takes y from 1 to about
  // 0.
  EXPECT_NE(e, (Vector3{2, 1, 2}));
  EXPECT_LE(Vector3::distance(e, {2, 1, 2}), 6.0f);  // the sample's offset plus the search, both within 3
  EXPECT_NEAR(e.y, 0, 0.2f) << "on the floor's mesh";
  EXPECT_EQ(run.object("t")->transform().position(), (Vector3{-2, 1, -2}));
  EXPECT_EQ(run.object("off")->transform().position(), (Vector3{0, 1, 40})) << "no mesh near: left where it was";
  run.call("t", "G_AddAgentRandomSpawn", "OnTriggerSpawnAtRandomPos");
  // Height alone shows the move, since the object was still at y = 1 before the call.
  EXPECT_NEAR(run.object("t")->transform().position().y, 0, 0.2f);
  run.call("e", "G_AddAgentRandomSpawn", "OnTriggerSpawnAtRandomPos");
  // Compared exactly, as a second random draw would almost surely land elsewhere.
  EXPECT_EQ(run.object("e")->transform().position(), e) << "an OnEnable spawner ignores the trigger";
}
