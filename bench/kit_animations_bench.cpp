// 1,000 objects, each moved by a running G_AddAnimationMoveLinear (endless ping-pong passes of
// 0.5 … 2 s), one 1/60 s engine frame per iteration, against the same tweens started directly on
// the per-call library:
//   BM_MoveComponentFrame / BM_MoveComponentFrame_Baseline   a frame with every tween running
//   BM_MoveComponentStart / BM_MoveComponentStart_Baseline   starting all 1,000 (placing and move)
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kit/animations/tween_animations.hpp"
#include "platform/core/engine.hpp"
#include "platform/tween/tween_system.hpp"

using namespace tesslar;
using Tesslar::Animations::G_AddAnimationMoveLinear;

namespace {

constexpr int kCount = 1000;
constexpr double kFrame = 1.0 / 60.0;

// The vectors run in parallel: index i is one object with its start, end and duration. movers
// stays empty when the scene is built without components. The objects and components belong to the
// engine, and the pointers here are only borrowed.
struct Scene {
  Engine engine;
  std::vector<GameObject*> objects;
  std::vector<Vector3> from, to;
  std::vector<float> duration;
  std::vector<G_AddAnimationMoveLinear*> movers;

  explicit Scene(bool withComponents) {
    installTweens(engine);
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
      seed = seed * 1664525u + 1013904223u;
      return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < kCount; ++i) {
      GameObject* o = engine.createObject("o");
      objects.push_back(o);
      from.push_back({next(-50, 50), next(-50, 50), next(-50, 50)});
      to.push_back({next(-50, 50), next(-50, 50), next(-50, 50)});
      duration.push_back(next(0.5f, 2.0f));
      // Comes after all the random draws, so both kinds of scene use up the same sequence and get
      // identical positions and durations.
      if (!withComponents) continue;
      auto* m = o->addComponent<G_AddAnimationMoveLinear>();
      // The move is started by hand through OnTriggerPlayAnimation, which lets the benchmarks
      // choose when it begins.
      m->selectTriggerEvent = G_AddAnimationMoveLinear::eventType::OnTrigger;
      m->selectAnimType = TweenEaseType::PingPong;
      m->selectMoveSpace = G_AddAnimationMoveLinear::spaceType::MoveLocal;
      m->target = o;
      m->startPosition = from.back();
      m->endPosition = to.back();
      // Zero means endless, as does loops in startDirectly. With a finite count, moves of 0.5 to 2
      // s would run out during a long measurement and later frames would have less to do.
      m->loopCount = 0;
      m->animTransitionTime = duration.back();
      movers.push_back(m);
    }
  }

  void startWithComponents() {
    for (G_AddAnimationMoveLinear* m : movers) m->OnTriggerPlayAnimation();
  }

  // What the component asks of the library, without the component.
  void startDirectly() {
    Tweens& tw = tweens(engine);
    for (size_t i = 0; i < objects.size(); ++i) {
      // The zero-length move places the object at its start and has to come before the real one,
      // which sets out from there.
      tw.moveLocal(*objects[i], from[i], 0);
      TweenOptions o;
      o.ease = TweenEaseType::PingPong;
      o.loops = 0;
      tw.moveLocal(*objects[i], to[i], duration[i], o);
    }
  }
};

void BM_MoveComponentFrame(benchmark::State& state) {
  Scene scene(true);
  // Started once, outside the loop, so the iterations measure running tweens and not their
  // creation.
  scene.startWithComponents();
  for (auto _ : state) {
    scene.engine.stepFrames(1, kFrame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MoveComponentFrame);

// Steps the whole engine too, with the same objects and tweens, so the difference to
// BM_MoveComponentFrame is the cost of having the components there.
void BM_MoveComponentFrame_Baseline(benchmark::State& state) {
  Scene scene(false);
  scene.startDirectly();
  for (auto _ : state) {
    scene.engine.stepFrames(1, kFrame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MoveComponentFrame_Baseline);

void BM_MoveComponentStart(benchmark::State& state) {
  Scene scene(true);
  for (auto _ : state) {
    scene.startWithComponents();
    state.PauseTiming();
    // Empties the tween system with the timer paused, so each iteration starts its 1,000 moves
    // with none left from the one before, and the clearing itself is not counted.
    tweens(scene.engine).clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MoveComponentStart)->MinWarmUpTime(0.05);

void BM_MoveComponentStart_Baseline(benchmark::State& state) {
  Scene scene(false);
  for (auto _ : state) {
    // Makes two library calls per object, 2,000 an iteration, and clears them in the same untimed
    // way as the component version.
    scene.startDirectly();
    state.PauseTiming();
    tweens(scene.engine).clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MoveComponentStart_Baseline)->MinWarmUpTime(0.05);

}  // namespace
