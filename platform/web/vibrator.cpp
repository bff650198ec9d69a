/*
 * Turns haptic requests into lists of milliseconds and plays them through navigator.vibrate. The
 * vibrationOf overloads only work out the lists; the BrowserVibrator methods send them. An empty
 * list means nothing to play for a pattern or a feedback, but a stop for a textual call, so
 * vibrator() handles that case itself.
 */
#include "platform/web/vibrator.hpp"

#include <emscripten.h>

#include <sstream>

// clang-format off
EM_JS(void, tesslar_vibrate, (const int* ms, int count), {
  if (typeof navigator !== "object" || typeof navigator.vibrate !== "function") return;
  // Before the player's first touch the browser refuses (and says so in the console as an error).
  if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
  const pattern = [];
  for (let i = 0; i < count; ++i) pattern.push(HEAP32[(ms >> 2) + i]);
  try { navigator.vibrate(count ? pattern : 0); } catch (e) {}
});
// clang-format on

namespace tesslar {

namespace {
// An empty list is dropped here, since a count of 0 would stop a vibration already running.
void vibrate(const std::vector<int>& ms) {
  if (!ms.empty()) tesslar_vibrate(ms.data(), static_cast<int>(ms.size()));
}
}  // namespace

std::vector<int> vibrationOf(HapticPattern pattern) {
  switch (pattern) {
    case HapticPattern::Selection: return {10};
    case HapticPattern::Success: return {20, 60, 30};
    case HapticPattern::Warning: return {30, 80, 30};
    case HapticPattern::Failure: return {40, 60, 40, 60, 40};
    case HapticPattern::LightImpact: return {12};
    case HapticPattern::MediumImpact: return {25};
    case HapticPattern::HeavyImpact: return {45};
    case HapticPattern::RigidImpact: return {18};
    case HapticPattern::SoftImpact: return {30};
    case HapticPattern::None: return {};
  }
  return {};
}

// Calls with a matching pattern take its durations, so a change there changes both; Default and
// Vibrate have their own.
std::vector<int> vibrationOf(HapticFeedback call) {
  switch (call) {
    case HapticFeedback::Default: return {25};
    case HapticFeedback::Light: return vibrationOf(HapticPattern::LightImpact);
    case HapticFeedback::Medium: return vibrationOf(HapticPattern::MediumImpact);
    case HapticFeedback::Heavy: return vibrationOf(HapticPattern::HeavyImpact);
    case HapticFeedback::Success: return vibrationOf(HapticPattern::Success);
    case HapticFeedback::Warning: return vibrationOf(HapticPattern::Warning);
    case HapticFeedback::Failure: return vibrationOf(HapticPattern::Failure);
    case HapticFeedback::Selection: return vibrationOf(HapticPattern::Selection);
    case HapticFeedback::Vibrate: return {400};
  }
  return {};
}

std::optional<std::vector<int>> vibrationOf(const std::string& call) {
  std::istringstream in(call);
  std::string verb;
  in >> verb;
  if (verb == "cancel") return std::vector<int>{};
  if (verb != "vibrate") return std::nullopt;
  std::string rest;
  std::getline(in, rest);
  std::vector<int> out;
  const size_t open = rest.find('[');
  // Without a bracket the call holds one duration: 250 gives {250}, 60000 is cut to 10000, and a
  // missing, zero or negative number is refused.
  if (open == std::string::npos) {
    long ms = 0;
    if (!(std::istringstream(rest) >> ms) || ms <= 0) return std::nullopt;
    return std::vector<int>{static_cast<int>(std::min(ms, 10000L))};
  }
  // A pattern starts with a wait: [wait on wait on ...]; the browser's starts with a vibration.
  const size_t close = rest.find(']', open);
  if (close == std::string::npos) return std::nullopt;
  // Only the text between the brackets is read, so a repeat count after them has no effect.
  std::istringstream items(rest.substr(open + 1, close - open - 1));
  std::vector<long> ms;
  // Reading stops at the first item that is not a number; what was read before it still counts.
  for (long v; items >> v;) ms.push_back(std::max(0L, std::min(v, 10000L)));
  if (ms.empty()) return std::nullopt;
  // [0 100 50] becomes {100, 50}, its empty wait dropped. [200 100] becomes {0, 200, 100}, which
  // keeps the wait in an off position.
  if (ms[0] > 0) out.push_back(0);  // a leading wait: vibrate for nothing first
  for (size_t i = ms[0] > 0 ? 0 : 1; i < ms.size(); ++i) out.push_back(static_cast<int>(ms[i]));
  return out;
}

void BrowserVibrator::pattern(HapticPattern pattern) { vibrate(vibrationOf(pattern)); }

void BrowserVibrator::feedback(HapticFeedback call) { vibrate(vibrationOf(call)); }

void BrowserVibrator::vibrator(const std::string& call) {
  auto ms = vibrationOf(call);
  // A call that could not be read leaves a running vibration alone.
  if (!ms) return;
  // With a count of 0 the script does not read the pointer.
  if (ms->empty()) tesslar_vibrate(nullptr, 0);
  else vibrate(*ms);
}

}  // namespace tesslar
