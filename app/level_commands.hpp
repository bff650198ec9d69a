#pragma once
#include <cstdint>
#include <optional>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tesslar {

// `tesslar level build`, `tesslar level solve` and `tesslar demo`.
void addLevelCommands(CLI::App& app);

struct SolveRequest {
  std::vector<std::string> paths;  // a project directory, a folder of level files, or level files
  uint64_t maxStates = 5'000'000;
  std::string docFile;  // rewrite the table of levels in this Markdown file
  bool quiet = false;
};
int buildLevels(const std::string& levelsDir, const std::string& projectDir, std::ostream& out,
                std::ostream& err);
int solveLevels(const SolveRequest& request, std::ostream& out, std::ostream& err);

struct DemoRequest {
  std::string projectDir;         // empty: the bundled game
  std::optional<int> levels;      // none: every level scene of the build
  bool verbose = false;
  std::optional<double> fps;      // none: one physics step a frame
};
int runDemo(const DemoRequest& request, std::ostream& out, std::ostream& err);

}  // namespace tesslar
