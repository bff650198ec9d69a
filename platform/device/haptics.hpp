#pragma once
// Haptic pulses: the haptics library's numbered patterns and the feedback plugin's calls.
// A run with RunRecords (the runner) records each pulse for the dump; elsewhere a pulse is a log
// line, which is where a phone build plugs in its vibrator (see DeviceOutput).
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/engine.hpp"
#include "platform/device/output.hpp"

namespace tesslar {

// The library's pattern numbers; they are stored by designers, so the values are fixed.
enum class HapticPattern : int32_t {
  Selection = 0,
  Success = 1,
  Warning = 2,
  Failure = 3,
  LightImpact = 4,
  MediumImpact = 5,
  HeavyImpact = 6,
  RigidImpact = 7,
  SoftImpact = 8,
  None = 9,
};
inline constexpr int32_t kHapticPatternCount = 10;

// The plugin's calls.
enum class HapticFeedback { Default, Light, Medium, Heavy, Success, Warning, Failure, Selection, Vibrate };

// "selection", "success", …, "light", "heavy", "rigid", "soft", "none".
const char* hapticName(HapticPattern pattern);
// "default", "light", "medium", "heavy", "success", "warning", "failure", "selection", "vibrate".
const char* hapticName(HapticFeedback call);
std::optional<HapticPattern> hapticPatternOf(int32_t number);

class Haptics {
 public:
  explicit Haptics(Engine& engine) : engine_(engine) {}

  // The library: numbers outside 0…9 play nothing.
  void playPattern(int32_t number);
  void play(HapticPattern pattern) { playPattern(static_cast<int32_t>(pattern)); }

  // The plugin plays only while its on-flag is set; it starts set.
  bool pluginOn() const { return pluginOn_; }
  void setPluginOn(bool on) { pluginOn_ = on; }
  void plugin(HapticFeedback call);

  void setOutput(DeviceOutput output) { output_ = output; }

 private:
  void emit(const char* service, const char* kind);
  Engine& engine_;
  bool pluginOn_ = true;
  DeviceOutput output_ = DeviceOutput::Auto;
};

// The engine's haptics, made on first use.
Haptics& haptics(Engine& engine);

}  // namespace tesslar
