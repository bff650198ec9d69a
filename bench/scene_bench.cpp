// Scene files: loading through our layer against parsing the same text with the JSON library alone.
#include <benchmark/benchmark.h>

#include "bench/support/measure.hpp"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/io/headless.hpp"
#include "platform/io/platform_types.hpp"
#include "platform/io/reflect.hpp"

using namespace tesslar;
namespace fs = std::filesystem;

namespace {

class Tile : public Component {
 public:
  int32_t kind = 0;
  float height = 0;
  Vector3 offset;
  Ref<GameObject> neighbour;
  std::vector<int32_t> tags;
};

Registry& registry() {
  static Registry* r = [] {
    auto* reg = new Registry;
    registerCoreTypes(*reg);
    registerComponent<Tile>(*reg, "Tile", "Bench", "_Bench/Tile")
        .field("kind", &Tile::kind)
        .field("height", &Tile::height)
        .field("offset", &Tile::offset)
        .field("neighbour", &Tile::neighbour)
        .field("tags", &Tile::tags);
    return reg;
  }();
  return *r;
}

std::string objectEntry(int i, bool withId) {
  std::string id = withId ? "\"id\": \"o" + std::to_string(i) + "\", " : "";
  std::string next = withId ? "\"neighbour\": {\"ref\": \"o" + std::to_string((i + 1) % 200) + "\"}, " : "";
  return "{" + id + "\"name\": \"Tile " + std::to_string(i) + "\", \"layer\": 7, \"position\": [" + std::to_string(i % 10) +
         ", 0, " + std::to_string(i / 10) + "], \"rotation\": [0, 90, 0], \"components\": [{\"type\": \"Tile\", \"kind\": " +
         std::to_string(i % 2) + ", \"height\": 0.25, \"offset\": [0, 0.5, 0], " + next + "\"tags\": [1, 2, 3]}]}";
}

struct Project {
  fs::path dir;
  std::string sceneText;
  Project() {
    dir = fs::temp_directory_path() / ("tesslar-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "prefabs");
    std::ofstream(dir / "project.json") << R"({"name": "b", "scenes": ["scenes/s.scene.json"]})";
    sceneText = "{\"objects\": [";
    for (int i = 0; i < 200; ++i) sceneText += (i ? ",\n" : "") + objectEntry(i, true);
    sceneText += "]}";
    std::ofstream(dir / "scenes/s.scene.json") << sceneText;
    std::string prefab = R"({"name": "Board", "children": [)";
    for (int i = 0; i < 49; ++i) prefab += (i ? "," : "") + objectEntry(i, false);
    prefab += "]}";
    std::ofstream(dir / "prefabs/board.prefab.json") << prefab;
  }
  ~Project() { fs::remove_all(dir); }
};

Project& project() {
  static Project p;
  return p;
}

// Read, parse, check and build 200 objects with their components, then run their lifecycle.
void BM_LoadScene200(benchmark::State& state) {
  HeadlessSession session(registry());
  if (!session.open(project().dir) || !session.start(0)) state.SkipWithError("project did not open");
  {
    bench::Measured m(state);
    for (auto _ : state) {
      if (!session.start(0)) state.SkipWithError("scene did not load");
    }
  }
  // Each load replaces the last: a reload that left objects behind would measure a growing scene.
  if (session.engine().sceneObjects().size() > 200) state.SkipWithError("a reload left objects behind");
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_LoadScene200)->Unit(benchmark::kMicrosecond);

// The same file read and parsed by the JSON library alone, with nothing built.
void BM_LoadScene200_Baseline(benchmark::State& state) {
  bench::Measured m(state);
  for (auto _ : state) {
    std::ifstream in(project().dir / "scenes/s.scene.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_LoadScene200_Baseline)->Unit(benchmark::kMicrosecond);

// Copying a 50-object template tree (the prefab is parsed once, as at run time).
void BM_InstantiatePrefab50(benchmark::State& state) {
  HeadlessSession session(registry());
  if (!session.open(project().dir) || !session.start(0)) state.SkipWithError("project did not open");
  // A template tree, as a spawner's prefab field holds it.
  Engine& e = session.engine();
  GameObject* holder = e.createTemplateObject("Board", nullptr);
  for (int i = 0; i < 49; ++i) e.createTemplateObject("Tile", &holder->transform())->addComponent<Tile>();
  for (auto _ : state) {
    GameObject* copy = e.instantiate(*holder, Vector3{}, Quaternion::identity());
    e.destroy(copy);
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_InstantiatePrefab50)->MinWarmUpTime(0.05)->Unit(benchmark::kMicrosecond);

}  // namespace
