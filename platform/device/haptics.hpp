#pragma once
// Haptic pulses: the haptics library's numbered patterns, the feedback plugin's calls and plain
// vibrations. Game and kit code call the engine's Haptics; where the pulses end up (the log, the
// run records, a phone's motor) is the HapticsOutput the app installs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/records.hpp"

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

// Where pulses go. Calls arrive already checked: a known pattern, a positive duration.
class HapticsOutput {
 public:
  virtual ~HapticsOutput() = default;
  virtual void pattern(HapticPattern pattern) = 0;  // the library
  virtual void feedback(HapticFeedback call) = 0;   // the plugin
  // The device's vibrator service, by its call: "vibrate 250", "vibrate [0 100 50] repeat -1",
  // "cancel".
  virtual void vibrator(const std::string& call) = 0;
};

// The desktop has no motor: each pulse is a log line, "haptics: library success",
// "haptics: plugin heavy", "haptics: vibrator vibrate 250". The window's backend, and the one an engine
// gets when the app chose none.
class DesktopVibrator final : public HapticsOutput {
 public:
  explicit DesktopVibrator(Log& log) : log_(log) {}
  void pattern(HapticPattern pattern) override;
  void feedback(HapticFeedback call) override;
  void vibrator(const std::string& call) override;

 private:
  Log& log_;
};

// Into the run records for the dump's "haptics": service "library", "plugin" or "vibrator", kind
// the pattern's name or the vibrator's call ("vibrate 250").
class RecordedHaptics final : public HapticsOutput {
 public:
  RecordedHaptics(std::shared_ptr<RunRecords> records, const Time& time)
      : records_(std::move(records)), time_(time) {}
  void pattern(HapticPattern pattern) override;
  void feedback(HapticFeedback call) override;
  void vibrator(const std::string& call) override;

 private:
  void add(const char* service, std::string kind);
  std::shared_ptr<RunRecords> records_;
  const Time& time_;
};

class Haptics {
 public:
  explicit Haptics(std::shared_ptr<HapticsOutput> output) : output_(std::move(output)) {}

  // The library: numbers outside 0…9 play nothing.
  void playPattern(int32_t number);
  void play(HapticPattern pattern) { playPattern(static_cast<int32_t>(pattern)); }

  // The plugin plays only while its on-flag is set; it starts set.
  bool pluginOn() const { return pluginOn_; }
  void setPluginOn(bool on) { pluginOn_ = on; }
  void plugin(HapticFeedback call);

  // A plain vibration; 0 or less plays nothing.
  void vibrate(int64_t milliseconds);
  // Any call of the device's vibrator service, passed on as it is.
  void vibrator(const std::string& call) { output_->vibrator(call); }

  void setOutput(std::shared_ptr<HapticsOutput> output) { output_ = std::move(output); }

 private:
  std::shared_ptr<HapticsOutput> output_;
  bool pluginOn_ = true;
};

// The engine's haptics, made on first use with a DesktopVibrator.
Haptics& haptics(Engine& engine);

}  // namespace tesslar
