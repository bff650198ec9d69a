/*
 * Forwards the kit's haptic calls to the engine's haptics output and keeps one vibrator service
 * per engine. The desktop service turns each call into a line of text, which emit passes on.
 */
#include "kit/rendering/device_link.hpp"

#include "platform/core/text.hpp"

namespace Tesslar::Device {

void playLibraryPattern(tesslar::Engine& engine, int32_t number) { tesslar::haptics(engine).playPattern(number); }
void playPlugin(tesslar::Engine& engine, tesslar::HapticFeedback call) { tesslar::haptics(engine).plugin(call); }
void setPluginOn(tesslar::Engine& engine, bool on) { tesslar::haptics(engine).setPluginOn(on); }

void DesktopVibratorService::vibrate(int64_t milliseconds) { emit("vibrate " + tesslar::formatInt(milliseconds)); }

void DesktopVibratorService::vibrate(const std::vector<int64_t>& pattern, int32_t repeat) {
  std::string k = "vibrate [";
  // The pattern {0, 100, 50} with repeat -1 gives "vibrate [0 100 50] repeat -1"; an empty one
  // gives "vibrate [] repeat -1".
  for (size_t i = 0; i < pattern.size(); ++i) k += (i ? " " : "") + tesslar::formatInt(pattern[i]);
  emit(k + "] repeat " + tesslar::formatInt(repeat));
}

// Where the call ends up (the run records, the log, a phone) is the haptics output the app chose.
void DesktopVibratorService::emit(const std::string& kind) { tesslar::haptics(engine_).vibrator(kind); }

namespace {
struct VibratorSlot {
  std::shared_ptr<VibratorService> service;
};
}  // namespace

VibratorService& vibratorService(tesslar::Engine& engine) {
  auto* slot = engine.service<VibratorSlot>();
  if (!slot) slot = &engine.setService(std::make_shared<VibratorSlot>());
  // Runs on first use, and again after a null service was installed, so the reference returned
  // below always has an object behind it.
  if (!slot->service) slot->service = std::make_shared<DesktopVibratorService>(engine);
  return *slot->service;
}

void setVibratorService(tesslar::Engine& engine, std::shared_ptr<VibratorService> service) {
  auto* slot = engine.service<VibratorSlot>();
  if (!slot) slot = &engine.setService(std::make_shared<VibratorSlot>());
  // Drops the slot's hold on the old service, so a reference taken from vibratorService must not
  // be kept across this call.
  slot->service = std::move(service);
}

}  // namespace Tesslar::Device
