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
  if (ec) return {};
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
