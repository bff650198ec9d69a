#include "platform/device/haptics.hpp"

#include <memory>
#include <string>


namespace tesslar {

namespace {
constexpr const char* kPatternNames[kHapticPatternCount] = {"selection", "success", "warning", "failure", "light",
                                                            "medium",    "heavy",   "rigid",   "soft",    "none"};
}  // namespace

const char* hapticName(HapticPattern pattern) {
  auto i = static_cast<int32_t>(pattern);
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
  return "default";
}

std::optional<HapticPattern> hapticPatternOf(int32_t number) {
  if (number < 0 || number >= kHapticPatternCount) return std::nullopt;
  return static_cast<HapticPattern>(number);
}

void Haptics::playPattern(int32_t number) {
  if (auto p = hapticPatternOf(number)) emit("library", hapticName(*p));
}

void Haptics::plugin(HapticFeedback call) {
  if (pluginOn_) emit("plugin", hapticName(call));
}

void Haptics::emit(const char* service, const char* kind) {
  if (auto* records = recordsFor(engine_, output_)) {
    records->haptics.push_back({engine_.time().frameCount, service, kind});
    return;
  }
  engine_.log().info(std::string("haptics: ") + service + " " + kind);
}

Haptics& haptics(Engine& engine) {
  if (auto* h = engine.service<Haptics>()) return *h;
  return engine.setService(std::make_shared<Haptics>(engine));
}

}  // namespace tesslar
