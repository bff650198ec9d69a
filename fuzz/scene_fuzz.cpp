// The scene loader over any bytes: a scene is built or refused with reasons, never a crash or hang.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/scratch_dir.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/io/headless.hpp"

namespace fs = std::filesystem;

namespace {
// The bundled game's project (its assets files, prefabs, images, layers and tags) with the fuzzed
// scene as its one scene, so that seeds taken from its scenes load all the way; the small project
// below when the source tree is not there.
bool copyBundledProject(const fs::path& d) {
#ifdef TESSLAR_SOURCE_DIR
  const fs::path bundled = fs::path(TESSLAR_SOURCE_DIR) / "assets";
  std::ifstream in(bundled / "project.json");
  nlohmann::ordered_json project = nlohmann::ordered_json::parse(in, nullptr, false);
  if (project.is_discarded() || !project.is_object()) return false;
  std::error_code ec;
  fs::copy(bundled, d, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::remove_all(d / "scenes", ec);
  fs::create_directories(d / "scenes");
  project["scenes"] = {"scenes/s.scene.json"};
  project["tags"].push_back("Crate");
  std::ofstream(d / "project.json") << project.dump();
  return true;
#else
  (void)d;
  return false;
#endif
}

fs::path projectDir() {
  static fs::path dir = [] {
    fs::path d = fuzz::scratchDir("scene-fuzz");
    if (!copyBundledProject(d)) {
      fs::create_directories(d / "scenes");
      fs::create_directories(d / "prefabs");
      std::ofstream(d / "project.json") << R"({"name": "fuzz", "scenes": ["scenes/s.scene.json"],
        "layers": {"7": "Ground"}, "tags": ["Crate"]})";
    }
    // A prefab that the fuzzed scene may name, itself naming another.
    std::ofstream(d / "prefabs/a.prefab.json") << R"({"name": "A", "children": [{"prefab": "prefabs/b.prefab.json"}]})";
    std::ofstream(d / "prefabs/b.prefab.json") << R"({"name": "B", "components": []})";
    tesslar::ensureAllTypesRegistered();
    return d;
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fs::path dir = projectDir();
  {
    std::ofstream out(dir / "scenes/s.scene.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  tesslar::HeadlessSession session;
  if (!session.open(dir)) __builtin_trap();  // the project itself is fixed and valid
  bool ok = session.start(0);
  if (!ok && !session.diagnostics().hasErrors()) __builtin_trap();  // a refusal always says why
  if (!ok && !session.engine().sceneObjects().empty()) __builtin_trap();  // nothing of it is left
  if (ok) session.stepFrames(2);
  return 0;
}
