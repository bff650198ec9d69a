/*
 * Filters haptic requests and passes the rest to the installed output, which puts them into words.
 * Pattern numbers must be known, plugin calls need the on-flag and plain vibrations a positive
 * length, while direct vibrator calls skip these checks. The desktop output logs a line; the
 * recording one stores an entry stamped with the current frame count.
 */
#include "platform/device/haptics.hpp"

#include <memory>
#include <string>

#include "platform/core/text.hpp"

namespace tesslar {

namespace {
// Indexed by the pattern's value, so the order must follow the enum: RigidImpact is 7 and finds
// "rigid" at index 7. A new pattern needs its name here and a higher kHapticPatternCount.
constexpr const char* kPatternNames[kHapticPatternCount] = {"selection", "success", "warning", "failure", "light",
                                                            "medium",    "heavy",   "rigid",   "soft",    "none"};
}  // namespace

const char* hapticName(HapticPattern pattern) {
  auto i = static_cast<int32_t>(pattern);
  // A number cast to the enum unchecked may lie outside the table; it reads as "none" instead of
  // indexing past the end.
  return i >= 0 && i < kHapticPatternCount ? kPatternNames[i] : "none";
}

const char* hapticName(HapticFeedback call) {
  switch (call) {
    case HapticFeedback::Default: return "default";
    case HapticFeedback::Light: return "light";
    case HapticFeedback::Medium: return "medium";
    case HapticFeedback::Heavy: return "heavy";
    case HapticFeedback::Success: return "success";
    case HapticFeedback::Warning: return "warning";
    case HapticFeedback::Failure: return "failure";
    case HapticFeedback::Selection: return "selection";
    case HapticFeedback::Vibrate: return "vibrate";
  }
  // Reached only by a value that matches no enumerator.
  return "default";
}

std::optional<HapticPattern> hapticPatternOf(int32_t number) {
  // The valid numbers run from 0 to 9, and 9 is None, which is still passed to the output as a
  // pattern.
  if (number < 0 || number >= kHapticPatternCount) return std::nullopt;
  return static_cast<HapticPattern>(number);
}

void DesktopVibrator::pattern(HapticPattern pattern) {
  log_.info(std::string("haptics: library ") + hapticName(pattern));
}

void DesktopVibrator::feedback(HapticFeedback call) {
  log_.info(std::string("haptics: plugin ") + hapticName(call));
}

void DesktopVibrator::vibrator(const std::string& call) { log_.info("haptics: vibrator " + call); }

void RecordedHaptics::pattern(HapticPattern pattern) {
  add("library", hapticName(pattern));
}

void RecordedHaptics::feedback(HapticFeedback call) {
  add("plugin", hapticName(call));
}

void RecordedHaptics::vibrator(const std::string& call) { add("vibrator", call); }

void RecordedHaptics::add(const char* service, std::string kind) {
  records_->haptics.push_back({time_.frameCount, service, std::move(kind)});
}

void Haptics::playPattern(int32_t number) {
  if (auto p = hapticPatternOf(number)) output_->pattern(*p);
}

void Haptics::plugin(HapticFeedback call) {
  if (pluginOn_) output_->feedback(call);
}

void Haptics::vibrate(int64_t milliseconds) {
  if (milliseconds > 0) output_->vibrator("vibrate " + formatInt(milliseconds));
}

Haptics& haptics(Engine& engine) {
  // A service installed earlier wins, so an app that wants another output from the start sets its
  // own before the first call here.
  if (auto* h = engine.service<Haptics>()) return *h;
  return engine.setService(std::make_shared<Haptics>(std::make_shared<DesktopVibrator>(engine.log())));
}

}  // namespace tesslar
