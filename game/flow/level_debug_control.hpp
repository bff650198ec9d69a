#pragma once
// The testers' hidden panel: jump to any level number, pick the look of the following levels.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/core/engine.hpp"
#include "platform/ui/ui.hpp"

namespace game {

class LevelDebugControl final : public tesslar::Component {
 public:
  bool permitDebugging = false;
  tesslar::Ref<tesslar::InputField> levelInput;
  tesslar::Ref<tesslar::GameObject> bottomPanel;
  // The button that opens the panel: a player who may not debug never sees it.
  tesslar::Ref<tesslar::GameObject> toggleButton;

  void Awake() override;

  void OnPanelActivateButtonPressed();
  // Stores the typed level number when it is one, then loads the level the stored number maps to.
  void OnLevelLoadButtonPressed();
  void OnLoadColorBackground();
  void OnLoadGrayBackground();
};

// A decimal 32-bit integer with an optional sign, white space around it allowed.
std::optional<int32_t> parseLevelNumber(std::string_view text);

}  // namespace game
