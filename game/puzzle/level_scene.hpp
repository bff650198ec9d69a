#pragma once
// Level scenes from level texts: the board as prefab instances under one root, the characters,
// a camera that frames the board, the game objects and the canvas. Ids are stable and keys come
// in a fixed order, so rebuilt scenes diff cleanly.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "game/puzzle/board_framing.hpp"
#include "game/puzzle/model/level.hpp"

namespace game {

using OrderedJson = nlohmann::ordered_json;

inline constexpr const char* kCanvasPrefab = "prefabs/canvas.prefab.json";

// The scene of one level; `canvasPrefab` is the canvas it uses (a variant for its options).
OrderedJson levelScene(const puzzle::LevelData& level, const std::string& canvasPrefab);

struct CanvasVariant {
  std::string name;  // "canvas_hint-hand_tutorial": the file stem under prefabs/
  OrderedJson prefab;
};
// The canvas prefab with the panels and the tutorial overlay set as the options ask; nothing when
// the prefab already is so. Prefab instances override only their root, hence the variants.
std::optional<CanvasVariant> canvasVariant(const OrderedJson& canvas, const puzzle::LevelOptions& options);

// JSON text as the project's files are written: one key a line, arrays and objects that fit in 120 columns inline,
// numbers in their shortest round-trip form.
std::string formatJson(const OrderedJson& value);

// Canvas units the board's framing keeps clear above and below it for a level's texts and hints.
inline constexpr float kTutorialHeight = 260;
// The level-end panel's room: the banner hangs from the top, the button or the line stands on the
// bottom (the canvas prefab's layout, with room for the banner's overshoot as it grows).
inline constexpr float kEndBannerRoom = 300;
inline constexpr float kEndButtonRoom = 300;
inline constexpr float kEndLineRoom = 400;
struct Reserves {
  float top = 0, bottom = 0;
};
Reserves reservesFor(const puzzle::LevelOptions& options);

}  // namespace game
