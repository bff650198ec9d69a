#pragma once
// `tesslar level build` and `tesslar level solve`.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tesslar {

void addLevelCommand(CLI::App& app);

struct SolveRequest {
  std::vector<std::string> paths;  // a project directory, a folder of level files, or level files
  uint64_t maxStates = 5'000'000;
  std::string docFile;  // rewrite the table of levels in this Markdown file
  bool quiet = false;
};
int buildLevels(const std::string& levelsDir, const std::string& projectDir, std::ostream& out,
                std::ostream& err);
int solveLevels(const SolveRequest& request, std::ostream& out, std::ostream& err);

}  // namespace tesslar
