/*
 * Writes PNG screenshots and turns a failure into one line on the error stream.
 */
#include "app/screenshots.hpp"

#include <filesystem>
#include <ostream>

#include "platform/core/text.hpp"
#include "platform/draw/offscreen.hpp"

namespace tesslar {

bool writeFrameScreenshot(Engine& engine, const std::string& file, std::ostream& err) {
  std::string why;
  if (writeScreenshot(engine, file, why)) return true;
  err << "tesslar: cannot write the screenshot " << printable(file) << ": " << why << "\n";
  return false;
}

bool writeLevelScreenshot(Engine& engine, const std::string& dir, int level, std::ostream& err) {
  if (dir.empty()) return true;
  // The error code is not looked at: a folder that cannot be made shows up as the failed write
  // below. Level 3 gives level03.png, level 12 level12.png.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::string n = formatInt(level);
  if (n.size() < 2) n = "0" + n;
  return writeFrameScreenshot(engine, (std::filesystem::path(dir) / ("level" + n + ".png")).string(), err);
}

}  // namespace tesslar
