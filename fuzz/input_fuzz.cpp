// The runner's input script over any bytes: a list of events or problems, never a crash; the
// events a script holds are then played into a small project for a few frames.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/scratch_dir.hpp"
#include "app/runner.hpp"

namespace fs = std::filesystem;

namespace {
fs::path projectDir() {
  static fs::path dir = [] {
    fs::path d = fuzz::scratchDir("input-fuzz");
    fs::create_directories(d / "scenes");
    std::ofstream(d / "project.json") << R"({"name": "fuzz", "scenes": ["scenes/s.scene.json"]})";
    std::ofstream(d / "scenes/s.scene.json") << R"({"objects": [
      {"id": "box", "name": "Box", "position": [0, 0, 0],
       "components": [{"type": "BoxCollider2D"}]},
      {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
       "components": [{"type": "Camera", "orthographic": true}]}]})";
    return d;
  }();
  return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string problems;
  bool ok = tesslar::checkInputScript("input.json", text, problems);
  if (ok != problems.empty()) __builtin_trap();  // a refusal always says why
  if (!ok) return 0;
  fs::path dir = projectDir();
  std::ofstream(dir / "input.json", std::ios::binary | std::ios::trunc) << text;
  tesslar::RunOptions o;
  o.projectDir = dir.string();
  o.frames = 4;
  o.inputFile = (dir / "input.json").string();
  o.prefsFile = (dir / "prefs.sqlite").string();
  std::ostringstream out, err;
  int code = tesslar::runProject(o, out, err);
  // A script that reads well may still name what the scene lacks (exit 3), with a message.
  if (code != 0 && (code != 3 || err.str().empty())) __builtin_trap();
  return 0;
}
