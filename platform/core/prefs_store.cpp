/*
 * Holds what preference stores share whatever their storage: the error path, copying between
 * stores, and the default file location. Copying goes through the virtual setters, so it works
 * between different kinds of store.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"

namespace tesslar {

void PreferenceStore::setErrorHandler(std::function<void(const std::string&)> handler) {
  errorHandler_ = std::move(handler);
}

void PreferenceStore::reportError(const std::string& message) const {
  // Keys and paths are outside text, and SQLite's details can span lines.
  const std::string line = printable(message);
  if (errorHandler_) {
    errorHandler_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

namespace {

// HOME wins when it is set and not empty; otherwise the user database is asked. The result is an
// empty path when both fail, and defaultStorePath() then yields a relative path.
std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    // pw_dir points into buffer, so the path has to be built before the function's locals go away.
    return found->pw_dir;
  }
  return {};
}

}  // namespace

// entries() returns its own vector, so reading `from` is finished before the first write to `to`.
void copyEntries(const PreferenceStore& from, PreferenceStore& to) { putEntries(from.entries(), to); }

void putEntries(const std::vector<PrefEntry>& entries, PreferenceStore& to) {
  for (const PrefEntry& e : entries) {
    switch (e.kind) {
      case PrefKind::Int: to.setInt(e.key, e.intValue); break;
      case PrefKind::Float: to.setFloat(e.key, e.floatValue); break;
      case PrefKind::String: to.setString(e.key, e.stringValue); break;
    }
  }
}

std::filesystem::path defaultStorePath() {
  const std::filesystem::path tail = std::filesystem::path("tesslar") / "prefs.sqlite";
  // A relative XDG_DATA_HOME is invalid and is to be ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr) {
    const std::filesystem::path base(data);
    // An empty value is not absolute either, so it also falls through to the home folder.
    if (base.is_absolute()) return base / tail;
  }
  return homeFolder() / ".local" / "share" / tail;
}

}  // namespace tesslar
