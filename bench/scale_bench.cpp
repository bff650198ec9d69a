// Cost per object as scenes grow: loading and unloading a scene of N objects (plain, with a kit
// behaviour, with a body and collider, the kit's usual object) at 1,000 to 200,000 objects, and
// scene files of the kit's usual object and of static colliders. The figure is the cost of one
// object, so the sizes compare directly. Nothing does this work without our layer: these are
// counts with goals, not pairs.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/measure.hpp"
#include "kit/animations/tween_animations.hpp"
#include "kit/core/events.hpp"
#include "kit/transforms/transforms.hpp"
#include "platform/core/engine.hpp"
#include "platform/io/headless.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render_components.hpp"

using namespace tesslar;
namespace fs = std::filesystem;

namespace {

enum Kind { kPlain = 0, kKit = 1, kBody = 2, kKitObject = 3 };

// The kit's usual object as a scene file makes it (kitObject below), made in code.
void addKitObject(GameObject& o) {
  using Tesslar::Animations::G_AddAnimationMoveLinear;
  Vector3 p = o.transform().localPosition();
  auto* move = o.addComponent<G_AddAnimationMoveLinear>();
  move->selectTriggerEvent = G_AddAnimationMoveLinear::eventType::OnTrigger;
  move->selectAnimType = TweenEaseType::Linear;
  move->selectMoveSpace = G_AddAnimationMoveLinear::spaceType::MoveLocal;
  move->target = &o;
  move->startPosition.setValue(p);
  move->endPosition.setValue(p + Vector3{0, 1, 0});
  o.addComponent<BoxCollider>();
  o.addComponent<TextMesh>()->text = std::to_string(static_cast<int>(p.x));
  auto* start = o.addComponent<Tesslar::Events::G_AddOnStart>();
  start->delayTime = 0;
  static const MethodInfo* play = Registry::global().findType("G_AddAnimationMoveLinear")->method("OnTriggerPlayAnimation");
  start->targetEvents.addCall({Ref<Object>(move), nullptr, play, {}});
}

void loadUnload(benchmark::State& state, Kind kind) {
  const int n = static_cast<int>(state.range(0));
  Engine e;
  e.time().fixedDeltaTime = 1e9;
  if (kind == kBody || kind == kKitObject) installPhysics(e);
  if (kind == kKitObject) ensureAllTypesRegistered();
  e.setBuild({{"big", "big"}}, [n, kind](Engine& engine, int, Scene& scene) {
    for (int i = 0; i < n; ++i) {
      GameObject* o = engine.createObjectDeferred("o", nullptr, &scene);
      const float spacing = kind == kKitObject ? 2 : 1;
      o->transform().setPosition({spacing * static_cast<float>(i % 100), 0, spacing * static_cast<float>(i / 100)});
      if (kind == kKitObject) addKitObject(*o);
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

void BM_LoadUnloadKitObject(benchmark::State& state) { loadUnload(state, kKitObject); }

#define SIZES ->Arg(1000)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LoadUnloadPlain) SIZES;
BENCHMARK(BM_LoadUnloadKit) SIZES;
BENCHMARK(BM_LoadUnloadBody) SIZES;
BENCHMARK(BM_LoadUnloadKitObject) SIZES;

// ---- scenes from a file --------------------------------------------------------------------

// A project of one scene file, in a directory of its own for the run.
struct FileProject {
  fs::path dir;
  FileProject(const std::string& tag, const std::string& objects) {
    dir = fs::temp_directory_path() / ("tesslar-scale-" + tag + "-" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "project.json") << R"({"name": "scale", "scenes": ["scenes/s.scene.json"]})";
    std::ofstream(dir / "scenes/s.scene.json") << "{\"objects\": [" << objects << "]}";
  }
  ~FileProject() { fs::remove_all(dir); }
  FileProject(const FileProject&) = delete;
  FileProject& operator=(const FileProject&) = delete;
};

std::string at(int i) {
  return "[" + std::to_string(2 * (i % 100)) + ", 0, " + std::to_string(2 * (i / 100)) + "]";
}

// The kit's usual object: a mover tween that an OnStart plays, a box collider and a text mesh.
std::string kitObject(int i) {
  const std::string id = "\"k" + std::to_string(i) + "\"";
  const std::string up = "[" + std::to_string(2 * (i % 100)) + ", 1, " + std::to_string(2 * (i / 100)) + "]";
  return "{\"id\": " + id + ", \"position\": " + at(i) +
         ", \"components\": [{\"type\": \"G_AddAnimationMoveLinear\", \"selectTriggerEvent\": \"OnTrigger\", "
         "\"selectAnimType\": \"Linear\", \"selectMoveSpace\": \"MoveLocal\", \"target\": {\"ref\": " + id +
         "}, \"startPosition\": " + at(i) + ", \"endPosition\": " + up +
         "}, {\"type\": \"BoxCollider\"}, {\"type\": \"TextMesh\", \"text\": \"" + std::to_string(i) +
         "\"}, {\"type\": \"G_AddOnStart\", \"delayTime\": 0, \"targetEvents\": [{\"target\": {\"ref\": " + id +
         "}, \"component\": \"G_AddAnimationMoveLinear\", \"method\": \"OnTriggerPlayAnimation\"}]}]}";
}

std::string staticBox(int i) { return "{\"position\": " + at(i) + ", \"components\": [{\"type\": \"BoxCollider\"}]}"; }

// What the process holds (resident) and what its heap has in use, in MB, right after a load.
std::pair<double, double> residentAndLive() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  const struct mallinfo2 heap = mallinfo2();
  constexpr double kMB = 1 << 20;
  return {static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / kMB,
          static_cast<double>(heap.uordblks + heap.hblkhd) / kMB};
}

// One reload of the file's N objects and the first frame (their Start, the colliders placed).
void loadFile(benchmark::State& state, std::string (*entry)(int)) {
  const int n = static_cast<int>(state.range(0));
  std::string objects;
  for (int i = 0; i < n; ++i) objects += (i ? ",\n" : "") + entry(i);
  FileProject project(std::to_string(n), objects);
  objects = {};
  ensureAllTypesRegistered();
  HeadlessSession session;
  if (!session.open(project.dir) || !session.start(0)) {
    state.SkipWithError(session.diagnostics().format().c_str());
    return;
  }
  session.stepFrames(1);  // warm-up
  {
    bench::Measured m(state);
    for (auto _ : state) {
      session.start(0);
      session.stepFrames(1);
    }
  }
  if (static_cast<int>(session.engine().sceneObjects().size()) != n) state.SkipWithError("a reload left objects behind");
  auto [resident, live] = residentAndLive();
  state.counters["rss MB"] = resident;
  state.counters["live MB"] = live;
  state.counters["rss/live"] = live > 0 ? resident / live : 0;
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_LoadKitFile(benchmark::State& state) { loadFile(state, kitObject); }
void BM_LoadCollidersFile(benchmark::State& state) { loadFile(state, staticBox); }

// A scene file may hold 1,000,000 JSON values: about 27,000 of these objects.
BENCHMARK(BM_LoadKitFile)->Arg(1000)->Arg(10000)->Arg(25000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCollidersFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
