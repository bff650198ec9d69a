// Cost per object as scenes grow: loading and unloading a scene of N objects (plain, with a kit
// behaviour, with a body and collider) at 1,000 to 50,000 objects. The figure is the cost of one
// object, so the sizes compare directly; the baseline makes and frees the same number of plain
// heap objects of the same size.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/measure.hpp"
#include "kit/transforms/transforms.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

using namespace tesslar;

namespace {

enum Kind { kPlain = 0, kKit = 1, kBody = 2 };

void loadUnload(benchmark::State& state, Kind kind) {
  const int n = static_cast<int>(state.range(0));
  Engine e;
  e.time().fixedDeltaTime = 1e9;
  if (kind == kBody) installPhysics(e);
  e.setBuild({{"big", "big"}}, [n, kind](Engine& engine, int, Scene& scene) {
    for (int i = 0; i < n; ++i) {
      GameObject* o = engine.createObjectDeferred("o", nullptr, &scene);
      o->transform().setPosition({static_cast<float>(i % 100), 0, static_cast<float>(i / 100)});
      if (kind == kKit) o->addComponent<Tesslar::GetSet::G_AddSetRotationRepeat>();
      if (kind == kBody) {
        o->addComponent<BoxCollider>();
        o->addComponent<Rigidbody>()->isKinematic = true;
      }
      engine.finishConstruction(*o);
    }
    return true;
  });
  e.loadSceneNow(0);  // warm-up: the first load sizes every list
  e.step(1.0 / 60);
  {
    bench::Measured m(state);
    for (auto _ : state) {
      e.loadSceneNow(0);  // unloads the last one
      e.step(1.0 / 60);
    }
  }
  if (static_cast<int>(e.sceneObjects().size()) != n) state.SkipWithError("a reload left objects behind");
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_LoadUnloadPlain(benchmark::State& state) { loadUnload(state, kPlain); }
void BM_LoadUnloadKit(benchmark::State& state) { loadUnload(state, kKit); }
void BM_LoadUnloadBody(benchmark::State& state) { loadUnload(state, kBody); }

// The same number of objects of a game object's size made and freed on the heap.
void BM_LoadUnloadPlain_Baseline(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  struct Blob {
    char bytes[sizeof(GameObject)];
  };
  std::vector<std::unique_ptr<Blob>> v;
  {
    bench::Measured m(state);
    for (auto _ : state) {
      v.clear();
      for (size_t i = 0; i < n; ++i) v.push_back(std::make_unique<Blob>());
      benchmark::DoNotOptimize(v.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LoadUnloadPlain) SIZES;
BENCHMARK(BM_LoadUnloadPlain_Baseline) SIZES;
BENCHMARK(BM_LoadUnloadKit) SIZES;
BENCHMARK(BM_LoadUnloadBody) SIZES;

}  // namespace
