// 10,000 concurrent position tweens, stepped one 16 ms frame per iteration, all with the in-out
// quadratic curve on looping passes of 0.5 … 2 s. Every variant writes the same transforms:
//   BM_Tweens10k / BM_Tweens10k_Tweeny       the per-call library
//   BM_Tweens10k_Baseline                    a plain loop: the same curve function, no bookkeeping
//   BM_Tweens10k_Tweeny_Baseline             the tweeny library doing the same tweens
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <tweeny/tweeny.h>

#include "platform/core/engine.hpp"
#include "platform/tween/tweens.hpp"

using namespace tesslar;

namespace {

// Each benchmark builds a Scene of 10,000 objects with start points, end points and durations,
// then moves every transform by one frame per iteration. The Tweens class, a hand-written loop and
// tweeny take turns at that same work. Set-up stays outside the state loop and so outside the
// timing.
constexpr int kCount = 10000;
constexpr int kFrameMs = 16;
constexpr double kFrame = kFrameMs / 1000.0;

// Shared input of all variants. The four vectors run in parallel: index i is the same object in
// each.
struct Scene {
  Engine engine;
  std::vector<Transform*> transforms;
  std::vector<Vector3> from, to;
  std::vector<int> durationMs;

  Scene() {
    // A fixed seed gives every variant the same endpoints and durations, so their times can be
    // compared.
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits of the seed, divided by 2^24, give a fraction that a float holds exactly;
      // with lo 500 and hi 2000, a half gives 1250.
      return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < kCount; ++i) {
      Transform& t = engine.createObject("o")->transform();
      from.push_back({next(-50, 50), next(-50, 50), next(-50, 50)});
      to.push_back({next(-50, 50), next(-50, 50), next(-50, 50)});
      durationMs.push_back(static_cast<int>(next(500, 2000)));
      t.setLocalPosition(from.back());
      transforms.push_back(&t);
    }
  }
};

void runPerCall(benchmark::State& state) {
  Scene scene;
  // Declared after the scene, so it is destroyed first, while the objects it moves still exist.
  Tweens tweens;
  TweenOptions options;
  options.ease = TweenEaseType::InOutQuad;
  options.loops = 0;
  for (int i = 0; i < kCount; ++i)
    tweens.moveLocal(scene.transforms[static_cast<size_t>(i)]->gameObject(), scene.to[static_cast<size_t>(i)],
                     scene.durationMs[static_cast<size_t>(i)] / 1000.0, options);
  for (auto _ : state) {
    tweens.step(kFrame);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Tweens10k(benchmark::State& state) { runPerCall(state); }
void BM_Tweens10k_Tweeny(benchmark::State& state) { runPerCall(state); }

void BM_Tweens10k_Baseline(benchmark::State& state) {
  Scene scene;
  std::vector<double> elapsed(kCount, 0.0), duration(kCount);
  for (size_t i = 0; i < kCount; ++i) duration[i] = scene.durationMs[i] / 1000.0;
  for (auto _ : state) {
    for (size_t i = 0; i < kCount; ++i) {
      elapsed[i] += kFrame;
      // Elapsed time is never wound back; the fraction of passes does the looping. With a duration
      // of 0.5 s, 40 frames make 0.64 s, 1.28 passes and a curve input of 0.28.
      double passes = elapsed[i] / duration[i];
      double f = easeValue(TweenEaseType::InOutQuad, passes - std::floor(passes));
      Vector3 a = scene.from[i], b = scene.to[i];
      scene.transforms[i]->setLocalPosition(a + (b - a) * static_cast<float>(f));
    }
    // Makes the compiler treat the written positions as observed, so the work cannot be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Tweens10k_Tweeny_Baseline(benchmark::State& state) {
  Scene scene;
  std::vector<tweeny::tween<float, float, float>> tweens;
  tweens.reserve(kCount);
  for (size_t i = 0; i < kCount; ++i) {
    const Vector3 a = scene.from[i], b = scene.to[i];
    tweens.push_back(tweeny::from(a.x, a.y, a.z)
                         .to(b.x, b.y, b.z)
                         .during(static_cast<uint16_t>(scene.durationMs[i]))
                         .via(tweeny::easing::quadraticInOut));
  }
  for (auto _ : state) {
    for (size_t i = 0; i < kCount; ++i) {
      auto& t = tweens[i];
      // An integer step is a time in milliseconds; tweeny reads a float as a share of the whole
      // tween.
      const auto& v = t.step(static_cast<int32_t>(kFrameMs));
      scene.transforms[i]->setLocalPosition({v[0], v[1], v[2]});
      if (t.progress() >= 1.0f) t.seek(0.0f, true);  // tweeny has no loops: restart by hand
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

BENCHMARK(BM_Tweens10k)->MinWarmUpTime(0.05);
BENCHMARK(BM_Tweens10k_Baseline)->MinWarmUpTime(0.05);
BENCHMARK(BM_Tweens10k_Tweeny)->MinWarmUpTime(0.05);
BENCHMARK(BM_Tweens10k_Tweeny_Baseline)->MinWarmUpTime(0.05);
