/*
 * Lets a tester jump to a typed level number or store a background choice. The buttons write to
 * the preference store, and LevelLoader reads the level number back from that same store, so the
 * write has to come before LoadLevel. parseLevelNumber guards the write: text it refuses leaves
 * the stored number as it was. The background buttons store 0 or 1 and load nothing.
 */
#include "game/flow/level_debug_control.hpp"
#include "platform/io/reflect.hpp"

#include <charconv>

#include "game/flow/background_controller.hpp"
#include "game/flow/constants.hpp"
#include "game/flow/level_loader.hpp"
#include "platform/core/prefs.hpp"

namespace game {

using namespace tesslar;

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

std::optional<int32_t> parseLevelNumber(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars accepts a minus sign of its own, so without this digit test "--5" would pass as 5.
  // The test also refuses a lone sign and "- 5".
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  // The digits are read without their sign into 64 bits: the lowest result, -2147483648, has a
  // magnitude that an int32_t cannot hold.
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must reach the end of the text, so "12a" is refused and not read as 12.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

void LevelDebugControl::Awake() {
  if (GameObject* button = toggleButton.get()) button->setActive(permitDebugging);
}

void LevelDebugControl::OnPanelActivateButtonPressed() {
  // The method is also registered by name, so hiding toggleButton alone would not keep the panel
  // shut.
  if (!permitDebugging) return;
  if (GameObject* panel = bottomPanel.get()) panel->setActive(!panel->activeSelf());
}

void LevelDebugControl::OnLevelLoadButtonPressed() {
  if (InputField* input = levelInput.get())
    if (auto level = parseLevelNumber(input->text)) engine().prefs().setInt(Constants::CurrentLevel, *level);
  // Instance creates the loader when none is found, so this does not depend on an earlier scene
  // having brought one.
  LevelLoader::Instance(engine()).LoadLevel();
}

void LevelDebugControl::OnLoadColorBackground() { engine().prefs().setInt(BackgroundController::kPrefKey, 0); }

void LevelDebugControl::OnLoadGrayBackground() { engine().prefs().setInt(BackgroundController::kPrefKey, 1); }

}  // namespace game

TESSLAR_TYPES(game_flow_level_debug_control) {
  using namespace tesslar;
  using namespace game;
  registerComponent<LevelDebugControl>(reg, "LevelDebugControl", "", "Game/LevelDebugControl")
      .summary("The testers' panel: load any level number, choose the look of the next levels.")
      .field("permitDebugging", &LevelDebugControl::permitDebugging)
      .field("levelInput", &LevelDebugControl::levelInput)
      .field("bottomPanel", &LevelDebugControl::bottomPanel)
      .field("toggleButton", &LevelDebugControl::toggleButton)
      .method("OnPanelActivateButtonPressed", &LevelDebugControl::OnPanelActivateButtonPressed)
      .method("OnLevelLoadButtonPressed", &LevelDebugControl::OnLevelLoadButtonPressed)
      .method("OnLoadColorBackground", &LevelDebugControl::OnLoadColorBackground)
      .method("OnLoadGrayBackground", &LevelDebugControl::OnLoadGrayBackground);
}
