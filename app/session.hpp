#pragma once
// The engine a subcommand runs a project in. `run`, `play`, `demo` and the level tools build it
// here alike, so that they install the same services in the same order and differ only in the
// plan: where the device services report, the log's sink, the store, fixed seed, screen and clock.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/clock.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/records.hpp"
#include "platform/io/headless.hpp"

namespace tesslar {

// Where haptics and analytics go.
enum class DeviceBackends {
  Records,  // the run records, for the dump
  Desktop,  // a player at the window: the desktop vibrator (the log) and the analytics file
};

struct SessionPlan {
  DeviceBackends device = DeviceBackends::Records;
  std::filesystem::path analyticsFile;  // Desktop: empty is the user's, under the data directory
  Log::Sink logSink;                    // none: the log is only kept
  std::optional<uint64_t> seed;
  std::optional<Vector2> screen;
  std::optional<LocalDateTime> clock;              // fixed, advancing with unscaled time
  std::optional<std::filesystem::path> storeFile;  // none: an empty store in memory
};

// "[frame] level: text" lines; with errorsOnly, the errors alone.
Log::Sink printLog(std::ostream& err, bool errorsOnly = false);

class AppSession {
 public:
  AppSession() = default;
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  // Reads the project and installs every service but the store: the log's sink, the run records,
  // the device backends, the engine systems, then seed, screen and clock. False with the problems
  // in headless().diagnostics().
  bool open(const std::filesystem::path& dir, SessionPlan plan);
  // Opens the plan's store (a file is created if missing). Left to the command, so that nothing is
  // written before it knows it can run: play opens it once its window is up. Throws StoreError.
  void openStore();
  // Loads the build scene, opening the store first if the command has not. On failure the
  // problems are in diagnostics() alone: the log lines written meanwhile are not printed.
  bool start(int sceneIndex = 0);

  Engine& engine() { return headless_.engine(); }
  HeadlessSession& headless() { return headless_; }
  Project& project() { return headless_.project(); }
  AssetDatabase& assets() { return headless_.assets(); }
  json::Diagnostics& diagnostics() { return headless_.diagnostics(); }
  RunRecords& records() { return *records_; }
  // How many store reads or writes failed (each is also in the log): the run then exits with the
  // store's code, since what it meant to save is not saved.
  size_t storeFailures() const { return *storeFailures_; }

 private:
  HeadlessSession headless_;
  SessionPlan plan_;
  std::shared_ptr<RunRecords> records_ = std::make_shared<RunRecords>();
  bool storeOpen_ = false;
  bool holdLog_ = false;
  std::vector<LogEntry> held_;
  std::shared_ptr<size_t> storeFailures_ = std::make_shared<size_t>(0);
};

}  // namespace tesslar
