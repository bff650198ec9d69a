#pragma once
// `tesslar demo`: every bundled level played headless through the pointer.
#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace tesslar {

void addDemoCommand(CLI::App& app);

struct DemoRequest {
  std::string projectDir;      // empty: the bundled game
  std::optional<int> levels;   // none: every level scene of the build
  bool verbose = false;
  std::optional<double> fps;   // none: one physics step a frame
  std::string screenshotsDir;  // a PNG of each level's end panel here (empty: none)
};
int runDemo(const DemoRequest& request, std::ostream& out, std::ostream& err);

}  // namespace tesslar
