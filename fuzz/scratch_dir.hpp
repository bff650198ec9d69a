// A project folder of a fuzzer's own, in memory where the machine has /dev/shm, removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline std::filesystem::path scratchDir(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  fs::path d = base / ("tesslar-" + name + "-" + std::to_string(::getpid()));
  fs::create_directories(d);
  // Outlives every static, so the folder goes however the fuzzer ends normally.
  static const fs::path* made = new fs::path(d);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(*made, ec);
  });
  return d;
}

}  // namespace fuzz
