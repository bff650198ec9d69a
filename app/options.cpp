/*
 * Each check returns at once when the value is good, and otherwise prints one line to err and
 * returns false or nullopt for the caller to turn into an exit code. No check keeps state or
 * depends on another, so a caller may run them in whatever order it likes.
 */
#include "app/options.hpp"

#include <cmath>
#include <ostream>

#include "platform/draw/offscreen.hpp"
#include "platform/core/text.hpp"

namespace tesslar {

bool checkFps(const std::string& cmd, double fps, std::ostream& err) {
  // A NaN fails both comparisons, so it is refused like a number out of range.
  if (fps >= 1 && fps <= 10000) return true;
  err << "tesslar " << cmd << ": --fps must be 1 to 10000\n";
  return false;
}

std::optional<int64_t> checkDuration(const std::string& cmd, std::optional<int64_t> frames,
                                     std::optional<double> seconds, double fps, int64_t fallback,
                                     std::ostream& err) {
  // When both are given, --seconds wins and the frame count is not even checked.
  if (seconds) {
    // Written as a negated test so that NaN is refused too. Testing the product against kMaxFrames
    // here also keeps the rounding below within int64_t.
    if (!(*seconds >= 0 && *seconds * fps <= static_cast<double>(kMaxFrames))) {
      err << "tesslar " << cmd << ": --seconds must be 0 or more, and at most " << kMaxFrames
          << " frames at the given --fps\n";
      return std::nullopt;
    }
    // Rounds to the nearest frame: 0.51 seconds at 60 fps is 30.6, which gives 31 frames.
    return static_cast<int64_t>(std::llround(*seconds * fps));
  }
  if (frames && (*frames < 0 || *frames > kMaxFrames)) {
    err << "tesslar " << cmd << ": --frames must be 0 to " << kMaxFrames << "\n";
    return std::nullopt;
  }
  return frames ? *frames : fallback;
}

bool checkLevels(const std::string& cmd, std::optional<int> levels, std::ostream& err) {
  if (!levels || *levels >= 1) return true;
  err << "tesslar " << cmd << ": --levels must be 1 or more\n";
  return false;
}

std::optional<Vector2> checkScreen(const std::string& cmd, const std::string& s, std::ostream& err) {
  // Checked without a GL context: headless runs never make one.
  const int limit = kMaxFrameSide;
  auto x = s.find('x');
  int32_t w = 0, h = 0;
  if (x != std::string::npos && parseInt(s.substr(0, x), w) && parseInt(s.substr(x + 1), h) && w >= 1 && h >= 1 &&
      w <= limit && h <= limit)
    return Vector2{static_cast<float>(w), static_cast<float>(h)};
  err << "tesslar " << cmd << ": --screen must be WIDTHxHEIGHT in pixels, each 1 to " << limit
      << " (for example 1080x1920)\n";
  return std::nullopt;
}

bool checkStorePath(const std::string& cmd, const std::optional<std::string>& path, std::ostream& err) {
  if (!path || !path->empty()) return true;
  err << "tesslar " << cmd << ": --prefs needs a file name (leave the flag out for an empty store in memory)\n";
  return false;
}

}  // namespace tesslar
