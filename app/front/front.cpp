// The `tesslar` command's front. `tesslar --version` answers here; every other command line runs in
// the engine module, lib/tesslar/tesslar-engine.so beside bin/, so that a bare start does not pay
// the loader for binding the physics and navigation libraries the engine links (most of them bind
// every symbol at load). Only the C library is used here, and it is all this program links.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// app/drawing.hpp's code for a missing or foreign part of the installation.
constexpr int kExitMissingPart = 5;
constexpr const char kModule[] = "/lib/tesslar/tesslar-engine.so";

// The module and its libraries look their symbols up among themselves first: a lookup that starts
// from this program would pass over it and the C library for every one of them, 1 M instructions a
// start. This program defines nothing they use, and refers to no data of the C library (write and
// dprintf, not stdout), so no copy of such data can differ from the library's own. What must see
// every call keeps the usual order: the sanitizers' runtime, linked in here, and, when
// TESSLAR_PRELOAD_FIRST is set, a preloaded library (a heap profiler, say). Valgrind preloads its
// own and redirects calls without the loader, so it does not count.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kOwnScopeFirst = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr int kOwnScopeFirst = 0;
#else
constexpr int kOwnScopeFirst = RTLD_DEEPBIND;
#endif
#else
constexpr int kOwnScopeFirst = RTLD_DEEPBIND;
#endif

int cannotLoad(const char* module, const char* why) {
  dprintf(STDERR_FILENO,
          "tesslar: its engine module %s cannot be loaded (%s); reinstall tesslar (cmake --install) so that "
          "lib/tesslar/tesslar-engine.so sits beside bin/tesslar\n",
          module, why);
  return kExitMissingPart;
}

// bin/tesslar -> lib/tesslar/tesslar-engine.so, from the running file itself (never from PATH or
// the working folder).
bool modulePath(char* out, size_t size) {
  ssize_t n = readlink("/proc/self/exe", out, size - sizeof(kModule));
  if (n <= 0 || static_cast<size_t>(n) >= size - sizeof(kModule)) return false;
  out[n] = '\0';
  for (int up = 0; up < 2; ++up) {
    char* slash = strrchr(out, '/');
    if (slash == nullptr) return false;
    *slash = '\0';
  }
  memcpy(out + strlen(out), kModule, sizeof(kModule));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    static constexpr char kVersion[] = "tesslar " TESSLAR_VERSION "\n";
    if (write(STDOUT_FILENO, kVersion, sizeof(kVersion) - 1) == sizeof(kVersion) - 1) return 0;
    dprintf(STDERR_FILENO, "tesslar: cannot write the version (%s)\n", strerror(errno));
    return 1;
  }
  char path[PATH_MAX + sizeof(kModule)];
  if (!modulePath(path, sizeof(path))) return cannotLoad(kModule + 1, "the command's own path is unknown");
  if (access(path, R_OK) != 0) return cannotLoad(path, strerror(errno));
  const char* preloadFirst = getenv("TESSLAR_PRELOAD_FIRST");
  const bool usual = preloadFirst != nullptr && *preloadFirst != '\0' && strcmp(preloadFirst, "0") != 0;
  const int scope = usual ? 0 : kOwnScopeFirst;
  void* module = dlopen(path, RTLD_LAZY | RTLD_LOCAL | scope);
  if (module == nullptr) return cannotLoad(path, dlerror());
  using Build = const char* (*)();
  using Main = int (*)(int, char**);
  auto build = reinterpret_cast<Build>(dlsym(module, "tesslar_module_build"));
  auto run = reinterpret_cast<Main>(dlsym(module, "tesslar_module_main"));
  if (build == nullptr || run == nullptr) return cannotLoad(path, "it is not a tesslar engine module");
  if (strcmp(build(), TESSLAR_BUILD_ID) != 0) {
    dprintf(STDERR_FILENO,
            "tesslar: the engine module %s comes from another build of tesslar (the command's build %s, the "
            "module's %s); reinstall tesslar so that both come from one build\n",
            path, TESSLAR_BUILD_ID, build());
    return kExitMissingPart;
  }
  return run(argc, argv);
}
