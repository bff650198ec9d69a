#pragma once
// Checks of the options several subcommands share, so that each refuses a bad value with the same
// words and exit 2 before it does any work.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/core/math.hpp"

namespace tesslar {

constexpr int64_t kMaxFrames = 100'000'000;

// Each prints "tesslar CMD: --flag must be …" and returns false on a bad value.
bool checkFps(const std::string& cmd, double fps, std::ostream& err);
// The frames to run from --frames or --seconds (at fps); nullopt after printing the problem.
std::optional<int64_t> checkDuration(const std::string& cmd, std::optional<int64_t> frames,
                                     std::optional<double> seconds, double fps, int64_t fallback,
                                     std::ostream& err);
bool checkLevels(const std::string& cmd, std::optional<int> levels, std::ostream& err);
// "WxH", each side 1 to the largest frame the drawing backend can make here.
std::optional<Vector2> checkScreen(const std::string& cmd, const std::string& text, std::ostream& err);
// A store path given as "" would silently mean the memory store.
bool checkStorePath(const std::string& cmd, const std::optional<std::string>& path, std::ostream& err);

}  // namespace tesslar
