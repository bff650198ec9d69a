// Navigation and the view cone through our layer, against the libraries alone doing the same work.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <DetourCrowd.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kit/ai/field_of_view.hpp"
#include "platform/core/engine.hpp"
#include "platform/nav/nav.hpp"
#include "platform/nav/nav_internal.hpp"
#include "platform/physics/bullet_access.hpp"
#include "platform/physics/physics.hpp"

using namespace tesslar;

namespace {

// The position is where the object stands and the size is the collider's full extent, so a floor 1
// high placed at y = −0.5 has its top at y = 0.
GameObject* boxAt(Engine& engine, Vector3 at, Vector3 size) {
  GameObject* o = engine.createObject("box");
  o->transform().setPosition(at);
  o->addComponent<BoxCollider>()->size = size;
  return o;
}

// ---- 100 agents across a maze ------------------------------------------------------------------

// A 60 × 60 yard crossed by five walls, each with two gaps, and 100 agents that walk from one side
// to the other and back.
struct Maze {
  Engine engine;
  std::vector<NavMeshAgent*> agents;
  // The constructor's call to turn() flips this before using it, so the first walk goes to z =
  // +25, away from where the agents start.
  bool north = true;

  Maze() {
    boxAt(engine, {0, -0.5f, 0}, {60, 1, 60});
    for (int w = 0; w < 5; ++w) {
      float z = -16 + 8.0f * static_cast<float>(w);
      // The sign alternates from wall to wall, so the gaps of neighbouring walls do not line up
      // and the agents have to weave.
      float gap = (w % 2 ? 12.0f : -12.0f);
      // Three pieces leave gaps of 4 at x = gap and at x = −gap / 2.
      float a = -gap / 2, b = gap;
      float lo = std::min(a, b), hi = std::max(a, b);
      // For gap = −12 the openings are centred on lo = −12 and hi = 6. The pieces then run from
      // −30 to −14, −10 to 4 and 8 to 30, which leaves 4 free around each centre.
      boxAt(engine, {(-30 + lo - 2) / 2, 1, z}, {lo - 2 + 30, 2, 0.5f});
      boxAt(engine, {(lo + hi) / 2, 1, z}, {hi - lo - 4, 2, 0.5f});
      boxAt(engine, {(hi + 2 + 30) / 2, 1, z}, {30 - hi - 2, 2, 0.5f});
    }
    engine.createObject("surface")->addComponent<NavMeshSurface>();
    for (int i = 0; i < 100; ++i) {
      GameObject* o = engine.createObject("agent");
      o->transform().setPosition({-25 + 0.5f * static_cast<float>(i), 0, -25 + static_cast<float>(i % 4)});
      agents.push_back(o->addComponent<NavMeshAgent>());
    }
    installNavigation(engine).update(0);
    turn();
  }
  // Each agent keeps its own x column and is sent to the opposite edge, so the whole crowd has to
  // cross all five walls again.
  void turn() {
    north = !north;
    for (size_t i = 0; i < agents.size(); ++i)
      agents[i]->SetDestination({-25 + 0.5f * static_cast<float>(i), 0, north ? -25.0f : 25.0f});
  }
};

constexpr float kStep = 1.0f / 60;

void BM_CrowdMaze(benchmark::State& state) {
  Maze maze;
  NavWorld& world = *findNavigation(maze.engine);
  int n = 0;
  for (auto _ : state) {
    world.update(kStep);
    // 600 steps of 1/60 s are 10 s of walking. Giving new destinations happens with the timer
    // paused, so only the updates are measured.
    if (++n % 600 == 0) {
      state.PauseTiming();
      maze.turn();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_CrowdMaze)->Unit(benchmark::kMicrosecond);

// Steps Detour's crowd directly in the same maze with the same turns, so the gap to BM_CrowdMaze
// is what NavWorld::update adds around it.
void BM_CrowdMaze_Baseline(benchmark::State& state) {
  Maze maze;
  auto* crowd = static_cast<dtCrowd*>(navCrowd(maze.engine));
  int n = 0;
  for (auto _ : state) {
    crowd->update(kStep, nullptr);
    if (++n % 600 == 0) {
      state.PauseTiming();
      maze.turn();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_CrowdMaze_Baseline)->Unit(benchmark::kMicrosecond);

// ---- baking 100 × 100 m with 200 obstacles ------------------------------------------------------

struct Yard {
  Engine engine;
  Yard() {
    boxAt(engine, {0, -0.5f, 0}, {100, 1, 100});
    // A fixed seed, so that both bake benchmarks get the same obstacles.
    uint32_t seed = 777;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits fit a float exactly, so the result is at least 0 and always below 1.
      // Obstacle centres thus fall within 48 of the middle and their sides measure 0.5 to 3.5.
      return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 200; ++i)
      boxAt(engine, {next() * 96 - 48, 1, next() * 96 - 48}, {0.5f + next() * 3, 2, 0.5f + next() * 3});
  }
};

void BM_BakeYard(benchmark::State& state) {
  Yard yard;
  GameObject* o = yard.engine.createObject("surface");
  NavMeshSurface* s = o->addComponent<NavMeshSurface>();
  for (auto _ : state) {
    s->Bake();
    benchmark::DoNotOptimize(s->polygonCount);
  }
  state.counters["polygons"] = s->polygonCount;
}
BENCHMARK(BM_BakeYard)->Unit(benchmark::kMillisecond);

void BM_BakeYard_Baseline(benchmark::State& state) {
  Yard yard;
  // Never attached to an object: it only supplies the default settings, the same ones the surface
  // in BM_BakeYard keeps.
  NavMeshSurface settings;
  // Gathered once, before the timed loop, so the loop measures the mesh build alone.
  nav_detail::Geometry g = nav_detail::gatherGeometry(yard.engine, kAllLayers);
  for (auto _ : state) {
    nav_detail::BakeResult r = nav_detail::bakeMesh(g, nav_detail::settingsFor(settings));
    benchmark::DoNotOptimize(r.size);
    // The caller owns the baked data, which comes from Detour's allocator; without this each
    // iteration would leak a whole mesh.
    dtFree(r.data);
  }
}
BENCHMARK(BM_BakeYard_Baseline)->Unit(benchmark::kMillisecond);

// ---- a view cone of 100 rays --------------------------------------------------------------------

// An eye among 30 pillars; the cone opens 99° at one ray a degree: 100 rays.
struct Room {
  Engine engine;
  Tesslar::GetSet::G_AddSetFieldOfView* fov = nullptr;
  Room() {
    installPhysics(engine);
    for (int i = 0; i < 30; ++i) {
      // Thirty steps of 0.21 rad go almost once round the eye, at distances of 4 to 8, so every
      // pillar stands within the view radius of 12.
      float a = static_cast<float>(i) * 0.21f;
      boxAt(engine, {std::sin(a) * (4.0f + static_cast<float>(i % 5)), 0, std::cos(a) * (4.0f + static_cast<float>(i % 5))},
            {0.6f, 2, 0.6f});
    }
    GameObject* eye = engine.createObject("eye");
    fov = eye->addComponent<Tesslar::GetSet::G_AddSetFieldOfView>();
    fov->viewRadius = 12;
    fov->viewAngle = 99;
    fov->effectResolution = 1;
    fov->blockMask = kAllLayers;
    fov->searchingRepeatRete = 1000;
    engine.step(0.02);  // starts it: the mesh holder and renderer are made
  }
};

void BM_FieldOfViewFan(benchmark::State& state) {
  Room room;
  for (auto _ : state) {
    // Called directly, not through an engine step, so the rest of the frame stays out of the
    // measurement.
    room.fov->LateUpdate();
    benchmark::DoNotOptimize(room.fov->viewMeshFilter->mesh.vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(room.fov->viewMeshFilter->mesh.vertices.size());
}
BENCHMARK(BM_FieldOfViewFan)->Unit(benchmark::kMicrosecond);

void BM_FieldOfViewFan_Baseline(benchmark::State& state) {
  Room room;
  btDiscreteDynamicsWorld& world = bulletWorld(room.engine);
  const btVector3 from(0, 0, 0);
  for (auto _ : state) {
    for (int i = 0; i <= 99; ++i) {
      // i = 0 to 99 gives −49.5° to +49.5°, the same 99° in 100 rays, each 12 long from the
      // origin, where the eye stands.
      float a = (-49.5f + static_cast<float>(i)) * kDeg2Rad;
      btVector3 to(std::sin(a) * 12, 0, std::cos(a) * 12);
      // A new callback for each ray, since it keeps the closest hit found so far and would carry
      // it over to the next.
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      world.rayTest(from, to, cb);
      benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
  }
}
BENCHMARK(BM_FieldOfViewFan_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
