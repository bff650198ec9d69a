#include "platform/io/file_util.hpp"

#include <fstream>

#include "platform/core/text.hpp"

namespace tesslar {

namespace fs = std::filesystem;

std::optional<fs::path> resolveInside(const fs::path& root, std::string_view relative, std::string* why) {
  auto refuse = [&](std::string msg) -> std::optional<fs::path> {
    if (why) *why = std::move(msg);
    return std::nullopt;
  };
  std::string rel(relative);
  if (rel.empty()) return refuse("an empty path");
  if (rel.find('\0') != std::string::npos) return refuse("the path contains a NUL character");
  fs::path p(rel);
  if (p.is_absolute() || rel.front() == '/' || rel.front() == '\\')
    return refuse("the path \"" + rel + "\" is absolute; paths are relative to the project directory");
  // Lexically first, so that "a/../../x" is refused without touching the disk.
  fs::path normal = p.lexically_normal();
  if (!normal.empty() && *normal.begin() == "..")
    return refuse("the path \"" + rel + "\" leaves the project directory");
  std::error_code ec;
  fs::path canonRoot = fs::weakly_canonical(root, ec);
  if (ec) return refuse("the project directory cannot be read");
  // Then through links: every existing part of the path must resolve inside the project.
  fs::path full = fs::weakly_canonical(canonRoot / normal, ec);
  if (ec) return refuse("the path \"" + rel + "\" cannot be resolved");
  auto r = full.lexically_relative(canonRoot);
  if (r.empty() || *r.begin() == "..")
    return refuse("the path \"" + rel + "\" leads out of the project directory (through a link)");
  return full;
}

bool readFileCapped(const fs::path& file, size_t maxBytes, std::string& out, std::string& why) {
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    why = "the file does not exist";
    return false;
  }
  if (!fs::is_regular_file(file, ec)) {
    why = "not a regular file";
    return false;
  }
  auto size = fs::file_size(file, ec);
  if (ec) {
    why = "the file cannot be read";
    return false;
  }
  if (size > maxBytes) {
    why = "the file is larger than the limit of " + formatInt(static_cast<int64_t>(maxBytes)) + " bytes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "the file cannot be opened";
    return false;
  }
  out.assign(static_cast<size_t>(size), '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  if (static_cast<size_t>(in.gcount()) != size) {
    why = "the file could not be read whole";
    return false;
  }
  return true;
}

}  // namespace tesslar
