#include "app/bundled.hpp"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The browser build's program: its .js file under node; in the page, /bin/tesslar beside the packed
// /share/tesslar.
// clang-format off
EM_JS(int, tesslar_program_path, (char* out, int size), {
  const p = typeof process === "object" && process.argv && process.argv[1] ? require("path").resolve(process.argv[1])
                                                                           : "/bin/tesslar";
  stringToUTF8(p, out, size);
  return lengthBytesUTF8(p);
});
// clang-format on
#endif

namespace tesslar {

namespace fs = std::filesystem;

namespace {

bool holds(const fs::path& dir, std::string_view what) {
  std::error_code ec;
  if (what == "assets") return fs::is_regular_file(dir / "project.json", ec);
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".level") return true;
  return false;
}

}  // namespace

fs::path bundledDir(std::string_view what) {
  std::error_code ec;
#if defined(__EMSCRIPTEN__)
  char path[4096];
  if (tesslar_program_path(path, sizeof path) >= static_cast<int>(sizeof path)) return {};
  fs::path exe = path;
#else
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
#endif
  const fs::path bin = exe.parent_path();
  // Installed: PREFIX/bin/tesslar beside PREFIX/share/tesslar/.
  if (fs::path d = bin.parent_path() / "share" / "tesslar" / what; holds(d, what)) return d;
  // The build tree: the executable sits a few folders below the source root.
  fs::path dir = bin;
  for (int up = 0; up < 4 && dir.has_parent_path() && dir != dir.parent_path(); ++up) {
    dir = dir.parent_path();
    if (fs::path d = dir / what; holds(d, what)) return d;
  }
  return {};
}

}  // namespace tesslar
