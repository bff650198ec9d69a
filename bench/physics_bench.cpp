// Physics through our layer against raw Bullet doing the same work in the same run.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "bench/support/measure.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

using namespace tesslar;

namespace {

// ---- ray casts over 1,000 boxes --------------------------------------------------------------

// A 10 × 10 × 10 grid of unit boxes, 3 apart, and rays from outside it in fixed directions.
constexpr int kGrid = 10;
// Unit boxes 3 apart leave gaps of 2 for rays to pass through; the centres run from 0 to 27 on
// each axis.
constexpr float kSpacing = 3;

Vector3 gridPoint(int i, int j, int k) { return {i * kSpacing, j * kSpacing, k * kSpacing}; }

// Each ray-cast benchmark casts every ray the same number of times (a fixed count of iterations),
// so that ours and raw Bullet cast the same rays: their costs differ from ray to ray.
constexpr int kRays = 256;
// 256 rays × 10 rounds = 2,560 iterations, so each ray is cast exactly ten times.
constexpr int kRayRounds = 10;

// The fixed seed gives the same list on every call, which is what lets the benchmarks be compared
// ray for ray. Each ray starts on the plane x = -5 and aims at a point on x = 32, so its line
// crosses the whole grid.
std::vector<Ray> testRays() {
  std::vector<Ray> rays;
  uint32_t seed = 12345;
  auto next = [&] {
    // A linear congruential generator; the unsigned product wraps modulo 2^32, which is well
    // defined.
    seed = seed * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, so the result is at least 0 and stays
    // below 1.
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  const float span = (kGrid - 1) * kSpacing;
  for (int n = 0; n < kRays; ++n) {
    // Braces evaluate their elements left to right, so y takes the earlier number and z the later;
    // as function arguments in parentheses their order would be unspecified and the rays could
    // differ between compilers.
    Vector3 from{-5, next() * span, next() * span};
    Vector3 to{span + 5, next() * span, next() * span};
    rays.emplace_back(from, to - from);
  }
  return rays;
}

// Start and aimed point are at most √(37² + 27² + 27²) ≈ 53.2 apart, so a length of 60 carries
// each ray past the far side of the grid.
constexpr float kRayLength = 60;

void BM_Raycast(benchmark::State& state) {
  Engine engine;
  installPhysics(engine);
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j)
      for (int k = 0; k < kGrid; ++k) {
        GameObject* o = engine.createObject("box");
        o->transform().setPosition(gridPoint(i, j, k));
        o->addComponent<BoxCollider>();
      }
  engine.step(0.02);
  const std::vector<Ray> rays = testRays();
  size_t r = 0;
  int hits = 0;
  RaycastHit warm;
  // One untimed cast, so that any work left to the first query stays out of the loop.
  Physics::raycast(engine, rays[0], kRayLength, kAllLayers, warm);
  bench::Measured m(state);
  for (auto _ : state) {
    RaycastHit hit;
    hits += Physics::raycast(engine, rays[r], kRayLength, kAllLayers, hit);
    benchmark::DoNotOptimize(hit.distance);
    r = (r + 1) % rays.size();
  }
  // kAvgIterations divides the hits by the iterations, giving the share of casts that hit. The
  // baseline reports the same counter, so a difference between the two shows that they did not do
  // the same work.
  state.counters["hit rate"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Raycast)->Iterations(kRays * kRayRounds);

// A ray cast after one collider moved, as a dragged piece and a pointer ray meet every frame.
void BM_RaycastAfterMove(benchmark::State& state) {
  Engine engine;
  installPhysics(engine);
  GameObject* moving = nullptr;
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j)
      for (int k = 0; k < kGrid; ++k) {
        GameObject* o = engine.createObject("box");
        o->transform().setPosition(gridPoint(i, j, k));
        o->addComponent<BoxCollider>();
        // Ends up as the last box made, at (27, 27, 27). RawGrid builds in the same order, so its
        // objects.back() is the same box.
        moving = o;
      }
  engine.step(0.02);
  const std::vector<Ray> rays = testRays();
  const Vector3 home = moving->transform().position();
  size_t r = 0;
  int hits = 0;
  bool flip = false;
  RaycastHit warm;
  Physics::raycast(engine, rays[0], kRayLength, kAllLayers, warm);
  bench::Measured m(state);
  for (auto _ : state) {
    // Swaps between home and a quarter unit along x, so each cast follows a real change of
    // position and the box never drifts away. flip starts false, so the first pass already moves
    // it.
    moving->transform().setPosition(flip ? home : home + Vector3{0.25f, 0, 0});
    flip = !flip;
    RaycastHit hit;
    hits += Physics::raycast(engine, rays[r], kRayLength, kAllLayers, hit);
    benchmark::DoNotOptimize(hit.distance);
    r = (r + 1) % rays.size();
  }
  state.counters["hit rate"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RaycastAfterMove)->Iterations(kRays * kRayRounds);

// The grid in raw Bullet: one box shape per object, as our colliders have, or one shared shape.
struct RawGrid {
  // Declaration order matters: dispatcher is built from config, and world from all three members
  // above it. Destruction runs in reverse.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;

  explicit RawGrid(bool shapePerObject) {
    broadphase.m_deferedcollide = true;  // pairs looked for once a step, as our layer does
    if (!shapePerObject) shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    for (int i = 0; i < kGrid; ++i)
      for (int j = 0; j < kGrid; ++j)
        for (int k = 0; k < kGrid; ++k) {
          if (shapePerObject) shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
          auto o = std::make_unique<btCollisionObject>();
          o->setCollisionShape(shapes.back().get());
          Vector3 p = gridPoint(i, j, k);
          o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
          world.addCollisionObject(o.get());
          objects.push_back(std::move(o));
        }
    world.updateAabbs();
    world.computeOverlappingPairs();
  }
  ~RawGrid() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }

  // The nearest hit's fraction along the ray, or 1 for none.
  btScalar cast(const Ray& ray) {
    // rayTest wants two end points, so the ray is cut at kRayLength, and the hit fraction is
    // measured along that segment.
    Vector3 end = ray.getPoint(kRayLength);
    btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z), to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    world.rayTest(from, to, cb);
    return cb.hasHit() ? cb.m_closestHitFraction : btScalar(1);
  }
};

void BM_Raycast_Baseline(benchmark::State& state) {
  RawGrid grid(true);
  const std::vector<Ray> rays = testRays();
  size_t r = 0;
  int hits = 0;
  grid.cast(rays[0]);
  bench::Measured m(state);
  for (auto _ : state) {
    btScalar fraction = grid.cast(rays[r]);
    // cast returns 1 for a miss. No real hit can be mistaken for one, because the segment ends
    // beyond the last boxes.
    hits += fraction < 1;
    benchmark::DoNotOptimize(fraction);
    r = (r + 1) % rays.size();
  }
  state.counters["hit rate"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Raycast_Baseline)->Iterations(kRays * kRayRounds);

// Raw Bullet moving the same one object between casts: its transform and its bounding box.
void BM_RaycastAfterMove_Baseline(benchmark::State& state) {
  // One shape serves all the boxes here, where BM_Raycast_Baseline has one for each, so the gap
  // between those two results holds more than the cost of the move.
  RawGrid grid(false);
  btCollisionObject* moving = grid.objects.back().get();
  const btVector3 home = moving->getWorldTransform().getOrigin();
  const std::vector<Ray> rays = testRays();
  size_t r = 0;
  int hits = 0;
  bool flip = false;
  grid.cast(rays[0]);
  bench::Measured m(state);
  for (auto _ : state) {
    moving->getWorldTransform().setOrigin(flip ? home : home + btVector3(0.25f, 0, 0));
    // rayTest finds its candidates through the broadphase tree, which knows only the stored
    // bounding box. Without this call the ray would be tested against the place the box has just
    // left.
    grid.world.updateSingleAabb(moving);
    flip = !flip;
    hits += grid.cast(rays[r]) < 1;
    r = (r + 1) % rays.size();
  }
  state.counters["hit rate"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RaycastAfterMove_Baseline)->Iterations(kRays * kRayRounds);

// ---- one step of a level ---------------------------------------------------------------------

// A 10 × 10 board of trigger tiles, two characters (dynamic, no gravity, each with a small trigger
// sensor below it) and five crates (kinematic). Every step the first character hops between two
// tiles, so its sensor leaves one tile and enters another.
constexpr Vector3 kHopA{2, 0.45f, 2}, kHopB{3, 0.45f, 2};

void BM_LevelStep(benchmark::State& state) {
  Engine engine;
  engine.time().setFixedDeltaTime(0.02);
  installPhysics(engine);
  for (int x = 0; x < 10; ++x)
    for (int z = 0; z < 10; ++z) {
      GameObject* tile = engine.createObject("tile");
      tile->setLayer(7);
      tile->transform().setPosition({static_cast<float>(x), 0, static_cast<float>(z)});
      auto* c = tile->addComponent<BoxCollider>();
      c->size = {1, 0.2f, 1};
      c->isTrigger = true;
    }
  GameObject* players[2];
  for (int p = 0; p < 2; ++p) {
    GameObject* o = engine.createObject("player");
    o->setLayer(11 + p);
    o->transform().setPosition(p == 0 ? kHopA : Vector3{7, 0.45f, 7});
    o->addComponent<BoxCollider>()->size = {0.9f, 0.9f, 0.9f};
    o->addComponent<Rigidbody>()->useGravity = false;
    GameObject* sensor = engine.createObject("sensor", &o->transform());
    sensor->setLayer(14);
    // The centre comes to y = 0.45 - 0.4 = 0.05, and with radius 0.1 the sphere reaches down to
    // -0.05, well into a tile whose top is at 0.1. As a child of the player it follows each hop.
    sensor->transform().setLocalPosition({0, -0.4f, 0});
    auto* s = sensor->addComponent<SphereCollider>();
    s->radius = 0.1f;
    s->isTrigger = true;
    players[p] = o;
  }
  for (int i = 0; i < 5; ++i) {
    GameObject* crate = engine.createObject("crate");
    crate->setLayer(9);
    // Crates stand at x = 0, 2, 4, 6 and 8 in the row z = 5, clear of the players at z = 2 and z =
    // 7.
    crate->transform().setPosition({static_cast<float>(i * 2), 0.45f, 5});
    crate->addComponent<BoxCollider>()->size = {0.9f, 0.9f, 0.9f};
    crate->addComponent<Rigidbody>()->isKinematic = true;
  }
  engine.step(0.02);
  bool flip = false;
  for (auto _ : state) {
    // The player was built at kHopA and flip starts false, so the first timed step already hops,
    // one tile along x.
    players[0]->transform().setPosition(flip ? kHopA : kHopB);
    flip = !flip;
    engine.step(0.02);
  }
}
BENCHMARK(BM_LevelStep);

// A raw Bullet dynamics world as our layer makes one, stepped once a frame.
struct RawDynamics {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  explicit RawDynamics(const btVector3& gravity) {
    world.setGravity(gravity);
    world.setForceUpdateAllAabbs(false);  // only moving objects, as our layer does
    broadphase.m_deferedcollide = true;   // pairs looked for once a step, as our layer does
  }
  // The step, and a walk over the touching manifolds, as a contact report needs: how many touch.
  int step() {
    world.stepSimulation(0.02f, 0, 0.02f);
    int touching = 0;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
      touching += dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0;
    return touching;
  }
};

void BM_LevelStep_Baseline(benchmark::State& state) {
  // Zero gravity matches useGravity = false on the two characters, the only dynamic bodies in this
  // world.
  RawDynamics raw(btVector3(0, 0, 0));
  btDiscreteDynamicsWorld& world = raw.world;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  auto pose = [](Vector3 p) { return btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)); };
  // objects owns what this makes and the shape is only borrowed. The returned pointer stays valid
  // as the vector grows, since only the unique_ptrs move.
  auto addObject = [&](btCollisionShape* shape, Vector3 p, int flags) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shape);
    o->setWorldTransform(pose(p));
    o->setCollisionFlags(flags);
    world.addCollisionObject(o.get());
    objects.push_back(std::move(o));
    return objects.back().get();
  };
  // Tiles as Bullet's own static bodies (mass 0: static filter group, asleep), the usual way.
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.1f, 0.5f)));
  for (int x = 0; x < 10; ++x)
    for (int z = 0; z < 10; ++z) {
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes[0].get());
      info.m_startWorldTransform = pose({static_cast<float>(x), 0, static_cast<float>(z)});
      bodies.push_back(std::make_unique<btRigidBody>(info));
      // Or-ed in, so the static flag that mass 0 set survives. Without it the tiles would push the
      // characters up, whose undersides at y = 0 lie 0.1 below the tile tops.
      bodies.back()->setCollisionFlags(bodies.back()->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world.addRigidBody(bodies.back().get());
    }
  shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.45f, 0.45f, 0.45f)));
  // shapes is read by index from here on: 0 is the tile, 1 the box shared by characters and
  // crates, 2 this sphere. A shape pushed earlier would shift them.
  shapes.push_back(std::make_unique<btSphereShape>(0.1f));
  btCollisionObject* sensors[2];
  btRigidBody* players[2];
  for (int p = 0; p < 2; ++p) {
    Vector3 at = p == 0 ? kHopA : Vector3{7, 0.45f, 7};
    btVector3 inertia;
    // Fills inertia for mass 1 and has to run before info is built, which takes the value by copy.
    shapes[1]->calculateLocalInertia(1, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shapes[1].get(), inertia);
    info.m_startWorldTransform = pose(at);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
    players[p] = bodies.back().get();
    // Bullet has no parent and child objects, so the sensor stands alone and the loop has to move
    // it along with its player.
    sensors[p] = addObject(shapes[2].get(), at - Vector3{0, 0.4f, 0},
                           btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // RawDynamics turns forced updates off, so a step refreshes the bounding boxes of active
    // objects only; the sensor must stay active for its moves to be noticed.
    sensors[p]->setActivationState(DISABLE_DEACTIVATION);
  }
  for (int i = 0; i < 5; ++i) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes[1].get());
    info.m_startWorldTransform = pose({static_cast<float>(i * 2), 0.45f, 5});
    bodies.push_back(std::make_unique<btRigidBody>(info));
    bodies.back()->setCollisionFlags(bodies.back()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    world.addRigidBody(bodies.back().get());
    // addRigidBody puts a body with the static flag to sleep, and mass 0 sets that flag; this
    // makes the crate active again and keeps it so.
    bodies.back()->setActivationState(DISABLE_DEACTIVATION);
  }
  world.stepSimulation(0.02f, 0, 0.02f);
  bool flip = false;
  int touching = 0;
  for (auto _ : state) {
    // The same teleport, the step, and a walk over the touching manifolds.
    Vector3 at = flip ? kHopA : kHopB;
    flip = !flip;
    players[0]->setWorldTransform(pose(at));
    // Setting a transform does not wake a body. Asleep, the player would keep its old bounding box
    // and its contacts would be looked for at the tile it left.
    players[0]->activate(true);
    sensors[0]->setWorldTransform(pose(at - Vector3{0, 0.4f, 0}));
    touching += raw.step();
    benchmark::DoNotOptimize(players[0]->getWorldTransform());
  }
  benchmark::DoNotOptimize(touching);
  // raw is declared first and so destroyed last, after these vectors have freed their contents;
  // everything has to leave the world before that.
  for (auto& b : bodies) world.removeRigidBody(b.get());
  for (auto& o : objects) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_LevelStep_Baseline);

// ---- 1,024 boxes asleep on a floor -----------------------------------------------------------

// A 32 × 32 grid of unit boxes (dynamic bodies) resting on one floor, left to fall asleep; nothing
// listens to their contacts, which go on every step.
constexpr int kRestingSide = 32;
// 300 steps of 0.02 make 6 simulated seconds, well over the 2 seconds of near rest that Bullet
// asks for by default before a body may sleep.
constexpr int kSettleSteps = 300;

// A centre at 0.5 puts the underside of a unit box at y = 0, right on the floor's top, so it has
// no drop to recover from. Spacing of 1.5 leaves half a unit between neighbours, so the boxes
// never lean on each other.
Vector3 restingPoint(int i, int j) { return {i * 1.5f, 0.5f, j * 1.5f}; }

void BM_SleepingBoxes(benchmark::State& state) {
  Engine engine;
  engine.time().setFixedDeltaTime(0.02);
  installPhysics(engine);
  GameObject* floor = engine.createObject("floor");
  // Centred at 24 with a side of 64, the floor runs from -8 to 56, while the outermost boxes reach
  // only from -0.5 to 47.
  floor->transform().setPosition({kRestingSide * 0.75f, -0.5f, kRestingSide * 0.75f});
  floor->addComponent<BoxCollider>()->size = {kRestingSide * 2.0f, 1, kRestingSide * 2.0f};
  for (int i = 0; i < kRestingSide; ++i)
    for (int j = 0; j < kRestingSide; ++j) {
      GameObject* o = engine.createObject("box");
      o->transform().setPosition(restingPoint(i, j));
      o->addComponent<BoxCollider>();
      o->addComponent<Rigidbody>();
    }
  for (int i = 0; i < kSettleSteps; ++i) engine.step(0.02);
  bench::Measured m(state);
  for (auto _ : state) engine.step(0.02);
}
BENCHMARK(BM_SleepingBoxes);

void BM_SleepingBoxes_Baseline(benchmark::State& state) {
  RawDynamics raw(btVector3(0, -9.81f, 0));
  btDiscreteDynamicsWorld& world = raw.world;
  // Half extents again: 32, 0.5 and 32 give the same 64 × 1 × 64 floor as in BM_SleepingBoxes.
  btBoxShape floorShape(btVector3(kRestingSide, 0.5f, kRestingSide));
  btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
  floorInfo.m_startWorldTransform.setOrigin(btVector3(kRestingSide * 0.75f, -0.5f, kRestingSide * 0.75f));
  btRigidBody floorBody(floorInfo);
  world.addRigidBody(&floorBody);
  // One shape per box, as our colliders have.
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> boxes;
  for (int i = 0; i < kRestingSide; ++i)
    for (int j = 0; j < kRestingSide; ++j) {
      shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
      btVector3 inertia;
      shapes.back()->calculateLocalInertia(1, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shapes.back().get(), inertia);
      Vector3 p = restingPoint(i, j);
      info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
      boxes.push_back(std::make_unique<btRigidBody>(info));
      world.addRigidBody(boxes.back().get());
    }
  // Settling calls the world directly, as the manifold walk in raw.step() is needed only in the
  // timed loop.
  for (int i = 0; i < kSettleSteps; ++i) world.stepSimulation(0.02f, 0, 0.02f);
  int touching = 0;
  {
    // The inner scope ends m before the bodies are taken out, so the teardown falls outside its
    // lifetime.
    bench::Measured m(state);
    for (auto _ : state) touching += raw.step();
  }
  benchmark::DoNotOptimize(touching);
  for (auto& b : boxes) world.removeRigidBody(b.get());
  world.removeRigidBody(&floorBody);
}
BENCHMARK(BM_SleepingBoxes_Baseline);

// ---- static colliders placed, and moved with their objects ---------------------------------

// 10,000 unit boxes, 2 apart: static colliders nothing touches, as a big level's scenery.
constexpr int kPlaced = 10000;
Vector3 placedPoint(int i) { return {2.0f * (i % 100), 0, 2.0f * (i / 100)}; }

// Every collider enters the world and is placed at the next step, then leaves it again.
void BM_PlaceColliders(benchmark::State& state) {
  Engine engine;
  engine.time().setFixedDeltaTime(0.02);
  installPhysics(engine);
  std::vector<BoxCollider*> colliders;
  for (int i = 0; i < kPlaced; ++i) {
    GameObject* o = engine.createObject("box");
    o->transform().setPosition(placedPoint(i));
    colliders.push_back(o->addComponent<BoxCollider>());
  }
  engine.step(0.02);
  for (BoxCollider* c : colliders) c->setEnabled(false);
  engine.step(0.02);
  {
    bench::Measured m(state);
    for (auto _ : state) {
      for (BoxCollider* c : colliders) c->setEnabled(true);
      engine.step(0.02);
      for (BoxCollider* c : colliders) c->setEnabled(false);
      engine.step(0.02);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPlaced);
}
BENCHMARK(BM_PlaceColliders)->Unit(benchmark::kMillisecond);

// Raw Bullet making, adding and removing the same static boxes (a shape each, as our colliders
// have), its broadphase finding their pairs at the next step.
void BM_PlaceColliders_Baseline(benchmark::State& state) {
  RawDynamics raw(btVector3(0, -9.81f, 0));
  std::vector<std::unique_ptr<btBoxShape>> shapes(kPlaced);
  std::vector<std::unique_ptr<btCollisionObject>> objects(kPlaced);
  auto cycle = [&] {
    for (int i = 0; i < kPlaced; ++i) {
      shapes[i] = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
      objects[i] = std::make_unique<btCollisionObject>();
      btCollisionObject& o = *objects[i];
      o.setCollisionShape(shapes[i].get());
      o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      Vector3 p = placedPoint(i);
      o.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      raw.world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
    benchmark::DoNotOptimize(raw.step());
    for (int i = kPlaced - 1; i >= 0; --i) {
      raw.world.removeCollisionObject(objects[i].get());
      objects[i].reset();
      shapes[i].reset();
    }
    benchmark::DoNotOptimize(raw.step());
  };
  cycle();
  {
    bench::Measured m(state);
    for (auto _ : state) cycle();
  }
  state.SetItemsProcessed(state.iterations() * kPlaced);
}
BENCHMARK(BM_PlaceColliders_Baseline)->Unit(benchmark::kMillisecond);

// 1,000 static box colliders whose objects move a little every step, and the step.
constexpr int kMoving = 1000;

void BM_MovingColliders(benchmark::State& state) {
  Engine engine;
  engine.time().setFixedDeltaTime(0.02);
  installPhysics(engine);
  std::vector<Transform*> moving;
  for (int i = 0; i < kMoving; ++i) {
    GameObject* o = engine.createObject("box");
    o->transform().setPosition(placedPoint(i));
    o->addComponent<BoxCollider>();
    moving.push_back(&o->transform());
  }
  engine.step(0.02);
  bool flip = false;
  {
    bench::Measured m(state);
    for (auto _ : state) {
      const float dy = flip ? 0 : 0.25f;
      flip = !flip;
      for (int i = 0; i < kMoving; ++i) moving[i]->setPosition(placedPoint(i) + Vector3{0, dy, 0});
      engine.step(0.02);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMoving);
}
// A fixed count, so that both sides make as many moves up as down: their costs differ.
BENCHMARK(BM_MovingColliders)->Iterations(64);

// Raw Bullet moving the same static boxes: each one's transform and bounds, then the step.
void BM_MovingColliders_Baseline(benchmark::State& state) {
  RawDynamics raw(btVector3(0, -9.81f, 0));
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (int i = 0; i < kMoving; ++i) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
    objects.push_back(std::make_unique<btCollisionObject>());
    btCollisionObject& o = *objects.back();
    o.setCollisionShape(shapes.back().get());
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    Vector3 p = placedPoint(i);
    o.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    raw.world.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  }
  raw.step();
  bool flip = false;
  int touching = 0;
  {
    bench::Measured m(state);
    for (auto _ : state) {
      const float dy = flip ? 0 : 0.25f;
      flip = !flip;
      for (int i = 0; i < kMoving; ++i) {
        Vector3 p = placedPoint(i) + Vector3{0, dy, 0};
        objects[i]->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
        raw.world.updateSingleAabb(objects[i].get());
      }
      touching += raw.step();
    }
  }
  benchmark::DoNotOptimize(touching);
  for (auto& o : objects) raw.world.removeCollisionObject(o.get());
  state.SetItemsProcessed(state.iterations() * kMoving);
}
BENCHMARK(BM_MovingColliders_Baseline)->Iterations(64);

}  // namespace
