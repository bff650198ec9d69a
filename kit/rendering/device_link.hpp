#pragma once
// The one place where the kit reaches the device's haptics and vibrator. Everything the kit plays
// goes through these calls, so a change of the device layer is met here alone.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/device/haptics.hpp"

namespace Tesslar::Device {

void playLibraryPattern(tesslar::Engine& engine, int32_t number);
void playPlugin(tesslar::Engine& engine, tesslar::HapticFeedback call);
void setPluginOn(tesslar::Engine& engine, bool on);

// A device's vibrator service: what the phone's system service offers.
class VibratorService {
 public:
  virtual ~VibratorService() = default;
  virtual void vibrate() = 0;
  virtual void vibrate(int64_t milliseconds) = 0;
  virtual void vibrate(const std::vector<int64_t>& pattern, int32_t repeat) = 0;
  virtual void cancel() = 0;
};

// The desktop's stand-in: each call becomes a pulse record ("vibrator") in a run, a log line else.
class DesktopVibratorService final : public VibratorService {
 public:
  explicit DesktopVibratorService(tesslar::Engine& engine) : engine_(engine) {}
  void vibrate() override { emit("vibrate"); }
  void vibrate(int64_t milliseconds) override;
  void vibrate(const std::vector<int64_t>& pattern, int32_t repeat) override;
  void cancel() override { emit("cancel"); }

 private:
  void emit(const std::string& kind);
  tesslar::Engine& engine_;
};

// The engine's vibrator service: the desktop one unless another was installed.
VibratorService& vibratorService(tesslar::Engine& engine);
void setVibratorService(tesslar::Engine& engine, std::shared_ptr<VibratorService> service);

}  // namespace Tesslar::Device
