#pragma once
// The headless runner: a project, a start scene, frames of fixed length, a scripted input, a dump.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace tesslar {

struct RunOptions {
  std::string projectDir;
  std::string scene;  // build index or scene name; empty: 0
  std::optional<int64_t> frames;
  std::optional<double> seconds;
  double fps = 60;
  std::string inputFile;
  std::optional<std::string> prefsFile;  // none: an empty store in memory
  std::string prefsSeed;  // a store file whose content the in-memory store starts from; never written
  std::optional<uint64_t> seed;
  std::string clock;   // ISO-8601 local date and time
  std::string screen;  // "WxH"
  std::string dumpFile;  // "-" for standard output
  std::string screenshotFile;
  bool traceEvents = false;  // the firing log in the dump, as `events`
  // What a short script may make a run produce, each snapshot being a copy of the whole state:
  // past either the run stops with exit 5.
  std::size_t maxSnapshots = 1000;
  std::size_t maxSnapshotBytes = std::size_t{64} << 20;  // the snapshots' text together
};

// Exit codes: 0 ran; 2 usage; 3 the project, a scene or the input could not be loaded;
// 4 the preference store file cannot be used; 5 the input asks for more snapshots, or more of
// them, than a run makes; 1 any other failure.
int runProject(const RunOptions& options, std::ostream& out, std::ostream& err);

// Reads an input script and checks every event's form; the problems go to `problems`, one a line.
bool checkInputScript(const std::string& file, const std::string& text, std::string& problems);

}  // namespace tesslar
