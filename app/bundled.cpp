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
  const bool found = tesslar_program_path(path, sizeof path) < static_cast<int>(sizeof path);
  fs::path exe = found ? fs::path(path) : fs::path();
  if (!found) ec = std::make_error_code(std::errc::filename_too_long);
#else
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
#endif
  if (!ec) {
    // Installed: PREFIX/bin/tesslar beside PREFIX/share/tesslar/.
    if (fs::path d = exe.parent_path().parent_path() / "share" / "tesslar" / what; holds(d, what)) return d;
  }
  // Built and not installed: the source tree the build was configured from, wherever the build
  // folder is. Nothing is guessed from the folders around the program, which may hold anything.
  if (fs::path d = fs::path(TESSLAR_CONFIGURED_SOURCE_DIR) / what; holds(d, what)) return d;
  return {};
}

}  // namespace tesslar
