// Text displays against formatting the same numbers into the same labels directly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kit/core/variables.hpp"
#include "kit/ui/text_displays.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/text.hpp"

using namespace tesslar;

namespace {

// Times a thousand display components writing one shared, rising integer into their labels,
// against a baseline that builds the same text straight into the labels' strings. Each benchmark
// makes its own Board, takes one untimed step, then in each iteration steps the engine, raises the
// number and rewrites all the labels. The engine step is timed on both sides, though the first has
// a thousand more objects to step.
constexpr int kDisplays = 1000;

struct Board {
  Engine e;
  std::vector<Text*> labels;
  Board() {
    e.time().fixedDeltaTime = 1e9;  // no physics steps
    for (int i = 0; i < kDisplays; ++i) labels.push_back(e.createObject("label")->addComponent<Text>());
  }
};

// Every frame each display shows its shared integer, as a score label wired to an event list would.
void BM_IntegerDisplays1k(benchmark::State& state) {
  Board b;
  Tesslar::Variables::Var_Integer score;
  std::vector<Tesslar::UI::UI_AddDisplayIntegerText*> displays;
  for (int i = 0; i < kDisplays; ++i) {
    auto* d = b.e.createObject("display")->addComponent<Tesslar::UI::UI_AddDisplayIntegerText>();
    d->targetText = b.labels[static_cast<size_t>(i)];
    d->selectDisplayType = Tesslar::UI::UI_AddDisplayIntegerText::DisplayType::Linear;
    d->preText = std::string("Score:");
    d->postText = std::string("pts");
    // With useConstant off, all displays point at the one score, so a single increment changes
    // what the whole set shows next.
    d->targetIntegerValue.useConstant = false;
    d->targetIntegerValue.variable = &score;
    displays.push_back(d);
  }
  b.e.step(0.016);
  for (auto _ : state) {
    b.e.step(0.016);
    ++score.Value;
    for (auto* d : displays) d->OnTriggerDisplayText();
  }
  benchmark::DoNotOptimize(b.labels.back()->text.data());
  state.SetItemsProcessed(state.iterations() * kDisplays);
}
BENCHMARK(BM_IntegerDisplays1k);

void BM_IntegerDisplays1k_Baseline(benchmark::State& state) {
  Board b;
  int32_t score = 0;
  const std::string pre = "Score:", post = "pts";
  b.e.step(0.016);
  for (auto _ : state) {
    b.e.step(0.016);
    ++score;
    // The first pass gives "Score: 1 pts"; the two spaces are added here, as neither string holds
    // one.
    for (Text* t : b.labels) t->text = pre + " " + formatInt(score) + " " + post;
  }
  benchmark::DoNotOptimize(b.labels.back()->text.data());
  state.SetItemsProcessed(state.iterations() * kDisplays);
}
BENCHMARK(BM_IntegerDisplays1k_Baseline);

}  // namespace
