/*
 * Adds the demo command's screenshot option and writes level pictures into the folder it names,
 * kept in one static string that parsing the command line fills and the later calls read.
 */
#include "app/screenshots.hpp"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>

#include "platform/core/text.hpp"

namespace tesslar {

namespace {
std::string& demoDir() {
  static std::string dir;
  return dir;
}
}  // namespace

void addDemoScreenshotsOption(CLI::App& app) {
  for (CLI::App* sub : app.get_subcommands([](CLI::App* s) { return s->get_name() == "demo"; }))
    sub->add_option("--screenshots", demoDir(),
                    "Write a PNG of each level's end panel into this folder (drawn offscreen).");
}

bool demoWantsScreenshots() { return !demoDir().empty(); }

bool levelEndScreenshot(Engine& engine, int level, std::ostream& err) {
  return writeLevelScreenshot(engine, demoDir(), level, err);
}

bool writeLevelScreenshot(Engine& engine, const std::string& dir, int level, std::ostream& err) {
  // An empty folder name means no pictures were asked for, which counts as success.
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string n = formatInt(level);
  // Level 7 becomes level07.png, while 12 stays level12.png.
  if (n.size() < 2) n = "0" + n;
  return writeFrameScreenshot(engine, (std::filesystem::path(dir) / ("level" + n + ".png")).string(), err);
}

}  // namespace tesslar
