#pragma once
// Haptics in the browser: navigator.vibrate where the browser has it (most phones' browsers do,
// desktop ones and iOS do not, and then nothing happens).
#include "platform/device/haptics.hpp"

namespace tesslar {

class BrowserVibrator final : public HapticsOutput {
 public:
  void pattern(HapticPattern pattern) override;
  void feedback(HapticFeedback call) override;
  // "vibrate 250", "vibrate [0 100 50] repeat -1" (a pattern plays once: the browser repeats
  // nothing), "cancel".
  void vibrator(const std::string& call) override;
};

// Milliseconds on, off, on, ... for a pattern or a call; empty for none.
std::vector<int> vibrationOf(HapticPattern pattern);
std::vector<int> vibrationOf(HapticFeedback call);
// nullopt when the call is not one the vibrator service knows.
std::optional<std::vector<int>> vibrationOf(const std::string& call);

}  // namespace tesslar
