// The engine core against plain C++ doing the same work without it.
#include <benchmark/benchmark.h>

#include "bench/support/measure.hpp"

#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/event_list.hpp"
#include "platform/io/reflect.hpp"

using namespace tesslar;

namespace {

// Three behaviour types, so that calls are really virtual and mixed.
struct Spin : Component {
  float angle = 0;
  void Update() override { angle += 1.5f; }
};
struct Drift : Component {
  float x = 0, v = 0.25f;
  void Update() override { x += v; }
};
struct Count : Component {
  int n = 0;
  void Update() override { ++n; }
};

constexpr int kBehaviours = 10000;

void BM_Update10k(benchmark::State& state) {
  Engine e;
  e.time().fixedDeltaTime = 1e9;  // no physics steps: only the update pass is measured
  for (int i = 0; i < kBehaviours; ++i) {
    GameObject* o = e.createObject("o");
    if (i % 3 == 0) o->addComponent<Spin>();
    else if (i % 3 == 1) o->addComponent<Drift>();
    else o->addComponent<Count>();
  }
  e.step(0.016);  // Start everything
  bench::Measured m(state);
  for (auto _ : state) e.step(0.016);
  state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_Update10k);

// The same objects and the same virtual calls in a plain vector, without the engine's frame.
void BM_Update10k_Baseline(benchmark::State& state) {
  Engine e;
  std::vector<Component*> list;
  for (int i = 0; i < kBehaviours; ++i) {
    GameObject* o = e.createObject("o");
    if (i % 3 == 0) list.push_back(o->addComponent<Spin>());
    else if (i % 3 == 1) list.push_back(o->addComponent<Drift>());
    else list.push_back(o->addComponent<Count>());
  }
  for (Component* c : list) c->Update();  // warm, as the engine's side is after its first frame
  bench::Measured m(state);
  for (auto _ : state) {
    for (Component* c : list) c->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_Update10k_Baseline);

constexpr int kCalls = 100000;

struct Target : Component {
  int fired = 0;
  void Fire() { ++fired; }
};

// Schedule 100,000 named calls over 100 objects, then run until all have fired.
void BM_DelayedCalls100k(benchmark::State& state) {
  Engine e;
  e.time().fixedDeltaTime = 1e9;
  std::vector<Target*> targets;
  for (int i = 0; i < 100; ++i) targets.push_back(e.createObject("t")->addComponent<Target>());
  const Name names[4] = {"TriggerSetValue", "TriggerEvents", "TriggerTimer", "TriggerLoadScene"};
  for (auto _ : state) {
    double now = e.time().time;
    for (int i = 0; i < kCalls; ++i)
      e.scheduler().schedule(*targets[static_cast<size_t>(i % 100)], names[i % 4], now, (i % 1000) * 0.001, 0, false,
                             static_cast<Component::Method>(&Target::Fire));
    e.scheduler().run(now + 2.0);
    e.time().time = now + 2.0;
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DelayedCalls100k)->MinWarmUpTime(0.05);

void BM_DelayedCalls100k_Baseline(benchmark::State& state) {
  Engine e;
  std::vector<Target*> targets;
  for (int i = 0; i < 100; ++i) targets.push_back(e.createObject("t")->addComponent<Target>());
  struct Item {
    double due;
    uint64_t seq;
    std::function<void()> fn;
    bool operator>(const Item& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  double now = 0;
  uint64_t seq = 0;
  for (auto _ : state) {
    std::priority_queue<Item, std::vector<Item>, std::greater<>> q;
    for (int i = 0; i < kCalls; ++i) {
      Target* t = targets[static_cast<size_t>(i % 100)];
      q.push({now + (i % 1000) * 0.001, seq++, [t] { t->Fire(); }});
    }
    while (!q.empty() && q.top().due <= now + 2.0) {
      q.top().fn();
      q.pop();
    }
    now += 2.0;
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DelayedCalls100k_Baseline)->MinWarmUpTime(0.05);

// The method as the registry describes it, as a scene file's event list calls it.
const MethodInfo& fireMethod() {
  static Registry* reg = [] {
    auto* r = new Registry;
    registerComponent<Target>(*r, "Target", "Bench", "_Bench/Target").method("Fire", &Target::Fire);
    return r;
  }();
  return *reg->findType("Target")->method("Fire");
}

void BM_EventList8(benchmark::State& state) {
  Engine e;
  auto* t = e.createObject("t")->addComponent<Target>();
  EventList list;
  for (int i = 0; i < 8; ++i) list.addCall({Ref<Object>(t), nullptr, &fireMethod(), {}});
  list.invoke();
  bench::Measured m(state);
  for (auto _ : state) list.invoke();
  benchmark::DoNotOptimize(t->fired);
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_EventList8);

// Fires 8 functions an iteration after one warm-up firing, as the baselines do.
void fireFunctions(benchmark::State& state, const std::vector<std::function<void()>>& list, const Target& t) {
  for (auto& f : list) f();
  bench::Measured m(state);
  for (auto _ : state)
    for (auto& f : list) f();
  benchmark::DoNotOptimize(t.fired);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}

// The same work in plain C++: a vector of std::function, each holding its target and the member
// function a scene file named, which is known only at run time (as the registry's is).
void BM_EventList8_Baseline(benchmark::State& state) {
  Engine e;
  auto* t = e.createObject("t")->addComponent<Target>();
  void (Target::*fire)() = &Target::Fire;
  benchmark::DoNotOptimize(fire);
  std::vector<std::function<void()>> list;
  for (int i = 0; i < 8; ++i) list.push_back([t, fire] { (t->*fire)(); });
  fireFunctions(state, list, *t);
}
BENCHMARK(BM_EventList8_Baseline);

// For reference: lambdas that name the method at compile time, so that it is inlined into each
// one; no list loaded from a file can do that.
void BM_EventList8_Inlined(benchmark::State& state) {
  Engine e;
  auto* t = e.createObject("t")->addComponent<Target>();
  std::vector<std::function<void()>> list;
  for (int i = 0; i < 8; ++i) list.push_back([t] { t->Fire(); });
  fireFunctions(state, list, *t);
}
BENCHMARK(BM_EventList8_Inlined);

}  // namespace
