// Spawning a pool: the kit's spawn pass against copying the same tree with the engine's
// instantiate alone (same position, identity rotation, re-parenting and deactivation).
#include <benchmark/benchmark.h>

#include "kit/objects/activation.hpp"
#include "platform/core/engine.hpp"

#include <memory>
#include <vector>

using namespace tesslar;

namespace {

// Times the making of a thousand copies of a small template under a spawner, once through the kit
// component's trigger and once with a plain loop over the engine's instantiate. Each iteration
// builds a new engine, template and spawner with the clock paused, times the copying, then
// destroys the engine with the clock paused again. No copies carry over from one iteration to the
// next.
constexpr int kCopies = 1000;

// A template of ten objects: a root and nine children in two levels.
GameObject* makeTemplate(Engine& e) {
  GameObject* root = e.createTemplateObject("Coin", nullptr);
  // Three parts with two bits each under the root give 1 + 3 + 6 = 10 objects, so one pool of
  // 1,000 copies makes 10,000.
  for (int i = 0; i < 3; ++i) {
    GameObject* child = e.createTemplateObject("Part", &root->transform());
    child->transform().setLocalPosition({static_cast<float>(i), 0, 0});
    for (int j = 0; j < 2; ++j) e.createTemplateObject("Bit", &child->transform());
  }
  return root;
}

void BM_SpawnPool(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Held by pointer so that reset() can destroy it while the clock is paused; a plain local
    // would be torn down at the end of the loop body, after timing has resumed.
    auto engine = std::make_unique<Engine>();
    Engine& e = *engine;
    GameObject* templ = makeTemplate(e);
    GameObject* spawnerObject = e.createObject("Spawner");
    auto* s = spawnerObject->addComponent<Tesslar::GetSet::G_AddSetInstantiate>();
    s->selectEventType = Tesslar::GetSet::G_AddSetInstantiate::CreateEventType::OnTrigger;
    s->selectTransformType = Tesslar::GetSet::G_AddSetInstantiate::TransformType::ParantSpace;
    s->target.object = templ;
    s->listSize = kCopies;
    s->positionOffset = Vector3{0, 1, 0};
    state.ResumeTiming();
    s->OnTriggerInstantiateList();
    benchmark::DoNotOptimize(s->objectList.data());
    state.PauseTiming();
    engine.reset();  // teardown is not timed
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_SpawnPool)->MinWarmUpTime(0.05)->Unit(benchmark::kMillisecond);

void BM_SpawnPool_Baseline(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<Engine>();
    Engine& e = *engine;
    GameObject* templ = makeTemplate(e);
    GameObject* spawner = e.createObject("Spawner");
    // No reserve, so the vector's growth is part of the timed loop.
    std::vector<Ref<GameObject>> copies;
    state.ResumeTiming();
    for (int i = 0; i < kCopies; ++i) {
      // One unit above the spawner, matching the positionOffset given to the kit component.
      GameObject* c = e.instantiate(*templ, spawner->transform().position() + Vector3{0, 1, 0}, Quaternion::identity());
      copies.push_back(c);
      c->transform().setParent(&spawner->transform(), true);
      c->setActive(false);
    }
    benchmark::DoNotOptimize(copies.data());
    state.PauseTiming();
    engine.reset();  // teardown is not timed
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_SpawnPool_Baseline)->MinWarmUpTime(0.05)->Unit(benchmark::kMillisecond);

}  // namespace
