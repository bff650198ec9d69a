#include "app/bundled.hpp"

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
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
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
