// 1,000 trigger filters hearing bodies that enter and leave their zones every few steps, against
// the same contacts delivered to a plain callback.
#include <benchmark/benchmark.h>

#include <vector>

#include "kit/physics/colliders.hpp"
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

using namespace tesslar;
using Tesslar::Physicses::G_AddCollider;

namespace {

// Times trigger contacts reaching a thousand listeners, once with the kit's filter component and
// once with a plain counting component. Both go through the template run, which builds the same
// zones and balls and calls a configure function to set up each listener. All balls jump into
// their zones together and later out again together, so the listener type is what differs between
// the two results.
constexpr int kZones = 1000;
constexpr int kStepsPerMove = 4;

// The baseline's listener: counts what the filter would have matched.
class Counter final : public Component {
 public:
  int64_t heard = 0;
  void OnTriggerEnter(Collider& other) override {
    // Must agree with the layer run gives the balls and with the mask in BM_TriggerFilters.
    if (other.gameObject().layer() == 9) ++heard;
  }
};

template <class Listener>
void run(benchmark::State& state, void (*configure)(Listener&, GameObject&)) {
  Engine engine;
  installPhysics(engine);
  std::vector<Transform*> bodies;
  for (int i = 0; i < kZones; ++i) {
    // Forty zones to a row, 4 apart: i = 41 lands at x = 4, z = 4.
    const Vector3 at{static_cast<float>(i % 40) * 4, 0, static_cast<float>(i / 40) * 4};
    GameObject* zone = engine.createObject("zone");
    zone->transform().setPosition(at);
    zone->addComponent<BoxCollider>()->isTrigger = true;
    configure(*zone->addComponent<Listener>(), *zone);
    GameObject* ball = engine.createObject("ball");
    ball->setLayer(9);
    ball->transform().setPosition(at + Vector3(0, 10, 0));
    ball->addComponent<Rigidbody>()->useGravity = false;
    ball->addComponent<SphereCollider>()->radius = 0.25f;
    bodies.push_back(&ball->transform());
  }
  engine.step(0.02);
  int64_t steps = 0;
  bool inside = false;
  for (auto _ : state) {
    // Moves fall on steps 0, 4, 8 and so on, alternately in and out, so balls enter on one step in
    // eight.
    if (steps++ % kStepsPerMove == 0) {
      inside = !inside;
      for (Transform* t : bodies) t->setPosition(t->position() + Vector3(0, inside ? -10.0f : 10.0f, 0));
    }
    engine.step(0.02);
  }
  state.SetItemsProcessed(state.iterations() * kZones);
}

void BM_TriggerFilters(benchmark::State& state) {
  run<G_AddCollider>(state, [](G_AddCollider& f, GameObject& zone) {
    f.target = &zone;
    f.colliderType = G_AddCollider::ColliderList::OnTriggerEnter;
    f.selectLayers = 1u << 9;
    // Derived from the mask, so selectLayers has to be assigned first.
    f.selectedLayers = Tesslar::Physicses::layersOf(f.selectLayers);
    f.delayTime = 0;
    f.isEnableCollider.setValue(true);
  });
}
BENCHMARK(BM_TriggerFilters)->Unit(benchmark::kMicrosecond);

void BM_TriggerFilters_Baseline(benchmark::State& state) {
  run<Counter>(state, [](Counter&, GameObject&) {});
}
BENCHMARK(BM_TriggerFilters_Baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
