// The scene loader over any bytes: a scene is built or refused with reasons, never a crash or hang.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/scratch_dir.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/io/headless.hpp"

namespace fs = std::filesystem;

namespace {
fs::path projectDir() {
  static fs::path dir = [] {
    fs::path d = fuzz::scratchDir("scene-fuzz");
    fs::create_directories(d / "scenes");
    fs::create_directories(d / "prefabs");
    std::ofstream(d / "project.json") << R"({"name": "fuzz", "scenes": ["scenes/s.scene.json"],
      "layers": {"7": "Ground"}, "tags": ["Crate"]})";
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
