/*
 * Builds a level's scene as ordered JSON, adapts the canvas prefab to the level's options, and
 * prints such JSON as text. levelScene finds the bounds of the squares that aren't holes, takes
 * the reserves from reservesFor, and writes the framing both as a finished camera and as the
 * inputs of a BoardFraming component. canvasVariant works apart from it on a copy of the prefab;
 * levelScene only receives the path of the canvas to name. The order in which keys are inserted is
 * the order formatJson prints, so moving an assignment changes the written files.
 */
#include "game/puzzle/level_scene.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/text.hpp"

namespace game {

using namespace puzzle;

namespace {

// Passed to frameBoard as both screen and reference, so the stored camera suits this shape;
// BoardFraming frames again for the real screen at run time.
const tesslar::Vector2 kReferenceScreen{1080, 1920};
constexpr float kMargin = 0.5f;
// The y of characters, crates and obstacles; tiles lie at y 0.
constexpr float kStandHeight = 0.45f;

OrderedJson vec(float x, float y, float z) {
  return OrderedJson::array({x, y, z});
}

// The id comes from the cell alone, as "t_3_2" for x 3, z 2, so changing one square leaves the ids
// of the others as they were.
std::string cellId(const char* prefix, Cell c) {
  return std::string(prefix) + "_" + tesslar::formatInt(c.x) + "_" + tesslar::formatInt(c.z);
}

// The path-drawing character looks along its seed; the swipe-steered one counts its opposite
// right axis as its last step, so its right axis points against the seed.
float yawFor(Seed s, CharacterKind kind) {
  // Forward falls to the default here, yaw 0.
  if (kind == CharacterKind::Drag) {
    switch (s) {
      case Seed::Right:
        return 90;
      case Seed::Back:
        return 180;
      case Seed::Left:
        return 270;
      default:
        return 0;
    }
  }
  // Each angle is the drag one turned 90 degrees further: Right goes from 90 to 180, and Left from
  // 270 to 360, which is the 0 of the default.
  switch (s) {
    case Seed::Right:
      return 180;
    case Seed::Forward:
      return 90;
    case Seed::Back:
      return 270;
    default:
      return 0;
  }
}

OrderedJson instance(const std::string& prefab, const std::string& id, const std::string& name,
                     OrderedJson position) {
  OrderedJson o;
  o["prefab"] = prefab;
  o["id"] = id;
  o["name"] = name;
  o["position"] = std::move(position);
  return o;
}

// `who` is an index into level.characters, 0 or 1; it also picks the prefab, id and name.
OrderedJson character(const LevelData& level, int who) {
  const CharacterSetup& c = level.characters[static_cast<size_t>(who)];
  bool drag = level.kind == CharacterKind::Drag;
  std::string prefab =
      std::string("prefabs/") + (who == 0 ? "boy" : "girl") + (drag ? "" : "_swipe") + ".prefab.json";
  OrderedJson o = instance(prefab, who == 0 ? "p1" : "p2", who == 0 ? "Player_1" : "Player_2",
                           vec(static_cast<float>(c.start.x), kStandHeight, static_cast<float>(c.start.z)));
  o["rotation"] = vec(0, yawFor(c.seed, level.kind), 0);
  OrderedJson fields;
  // The swipe character gets no such field: its seed reaches the scene only through the yaw above.
  if (drag) fields["swipeDirection"] = std::string(seedName(c.seed));
  fields["playerMoveCount"] = c.budget + 1;  // entry 0 of the trail is the start
  o["override"][drag ? "PlayerController" : "Player"] = std::move(fields);
  return o;
}

// JSON has no infinity or NaN, so those become null. Whole values lose their fraction, 10.0 giving
// "10"; the 1e15 bound keeps the cast within int64_t and within the range where a double holds
// each integer exactly.
void appendNumber(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    out += tesslar::formatInt(static_cast<int64_t>(v));
    return;
  }
  // Positions are written as floats: the shortest text that reads back to the same float.
  out += tesslar::formatFloat(static_cast<float>(v));
}

// Declared ahead because inlineText and write call each other.
void write(std::string& out, const OrderedJson& v, int indent);

std::string inlineText(const OrderedJson& v) {
  std::string s;
  write(s, v, -1);
  return s;
}

// `indent` is the nesting level, two spaces each; a negative one means flat, and is handed down so
// that nothing inside a flat value breaks the line.
void write(std::string& out, const OrderedJson& v, int indent) {
  bool flat = indent < 0;
  auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<size_t>(level) * 2, ' ');
  };
  switch (v.type()) {
    case OrderedJson::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      if (!flat) {
        std::string one = inlineText(v);
        // The value is first rendered flat and kept so if it fits after its indent: at level 3,
        // which takes 6 columns, a text of 114 characters stays inline and one of 115 is broken
        // up. The children of a broken value then go through the same test one level deeper.
        if (one.size() + static_cast<size_t>(indent) * 2 <= 120) {
          out += one;
          return;
        }
      }
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += flat ? ", " : ",";
        first = false;
        if (!flat) newline(indent + 1);
        // Dumped as a JSON string so that the key gets its quotes and escapes.
        out += OrderedJson(it.key()).dump();
        out += ": ";
        write(out, it.value(), flat ? -1 : indent + 1);
      }
      if (!flat) newline(indent);
      out += '}';
      return;
    }
    case OrderedJson::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      if (!flat) {
        std::string one = inlineText(v);
        if (one.size() + static_cast<size_t>(indent) * 2 <= 120) {
          out += one;
          return;
        }
      }
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += flat ? ", " : ",";
        first = false;
        if (!flat) newline(indent + 1);
        write(out, e, flat ? -1 : indent + 1);
      }
      if (!flat) newline(indent);
      out += ']';
      return;
    }
    case OrderedJson::value_t::number_float:
      appendNumber(out, v.get<double>());
      return;
    case OrderedJson::value_t::number_integer:
      out += tesslar::formatInt(v.get<int64_t>());
      return;
    case OrderedJson::value_t::number_unsigned:
      out += tesslar::formatInt(static_cast<int64_t>(v.get<uint64_t>()));
      return;
    // Strings, booleans and null take the library's own text.
    default:
      out += v.dump();
      return;
  }
}

// Searches depth first, an object before its children, and returns the first match or null. The
// pointer leads into the given tree, so edits through it change that tree, and it must not be kept
// once an enclosing array or object grows.
OrderedJson* findById(OrderedJson& objects, const std::string& id) {
  for (auto& o : objects) {
    if (o.value("id", "") == id) return &o;
    if (o.contains("children"))
      if (OrderedJson* found = findById(o["children"], id)) return found;
  }
  return nullptr;
}

OrderedJson* componentOf(OrderedJson& object, const std::string& type) {
  // Tested first because operator[] on a non-const object would insert a null "components" key and
  // so alter the prefab.
  if (!object.contains("components")) return nullptr;
  for (auto& c : object["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

}  // namespace

Reserves reservesFor(const LevelOptions& o) {
  Reserves r;
  // Canvas units of the reference layout: "level N" and the bar at the top, the start hint at the
  // bottom, the tutorial overlay under the top texts.
  r.top = o.progressBar ? 380.0f : o.levelNumber ? 300.0f : 60.0f;
  // Replaces the value above: the overlay starts below 380 units, so the top becomes 380 + 260 +
  // 10 = 650 with or without a progress bar.
  if (o.tutorial) r.top = 380.0f + kTutorialHeight + 10.0f;
  r.bottom = o.hint == StartHint::Hand ? 470.0f : o.hint == StartHint::Tap ? 400.0f : 60.0f;
  // The level-end panel comes up in the same room (its banner at the top, its button or line at
  // the bottom), so the finished board stays in view.
  if (o.banner) r.top = std::max(r.top, kEndBannerRoom);
  // The larger need wins: with no hint and a button, 60 rises to 300, while a hand hint's 470
  // already covers the line's 400.
  r.bottom = std::max(r.bottom, o.textLine ? kEndLineRoom : kEndButtonRoom);
  return r;
}

OrderedJson levelScene(const LevelData& level, const std::string& canvasPrefab) {
  OrderedJson objects = OrderedJson::array();
  // The board's bounds: holes round the edge take no room on screen.
  tesslar::Vector2 lo{static_cast<float>(level.width), static_cast<float>(level.height)}, hi{0, 0};
  // `lo` starts past the far corner and `hi` at zero, so the first square that isn't a hole pulls
  // both in. The vectors' y holds the board's z: tiles at (1, 2) and (3, 2) give lo (1, 2) and hi
  // (3, 2).
  for (int z = 0; z < level.height; ++z)
    for (int x = 0; x < level.width; ++x)
      if (level.square(Cell{x, z}) != Square::Hole) {
        lo = {std::min(lo.x, static_cast<float>(x)), std::min(lo.y, static_cast<float>(z))};
        hi = {std::max(hi.x, static_cast<float>(x)), std::max(hi.y, static_cast<float>(z))};
      }
  // With nothing but holes `lo` still equals the board's size and lies beyond `hi`; the bounds
  // then shrink to the single cell 0, 0.
  if (lo.x > hi.x) lo = hi = {0, 0};
  Reserves reserves = reservesFor(level.options);
  Framing view = frameBoard(lo, hi, kMargin, kReferenceScreen, kReferenceScreen, reserves.top, reserves.bottom);

  OrderedJson camera;
  camera["id"] = "camera";
  camera["name"] = "Main Camera";
  camera["tag"] = "MainCamera";
  // Ten units up and pitched 90 degrees to look straight down, so x and z alone place the view.
  camera["position"] = vec(view.centerX, 10, view.centerZ);
  camera["rotation"] = vec(90, 0, 0);
  // BoardFraming gets the same bounds, margin and reserves that gave the camera's size here. If
  // the two sets differ, the view changes as soon as the component first applies its own.
  camera["components"] = OrderedJson::array({{{"type", "Camera"},
                                              {"orthographic", true},
                                              {"orthographicSize", view.size},
                                              {"clearColor", {0.55, 0.78, 0.95, 1}}},
                                             {{"type", "BoardFraming"},
                                              {"boardMin", {lo.x, lo.y}},
                                              {"boardMax", {hi.x, hi.y}},
                                              {"margin", kMargin},
                                              {"topReserve", reserves.top},
                                              {"bottomReserve", reserves.bottom},
                                              {"canvas", {{"ref", "canvas"}, {"component", "Canvas"}}}}});
  objects.push_back(std::move(camera));
  objects.push_back({{"prefab", "prefabs/game.prefab.json"}, {"id", "game"}});
  // The id must stay "canvas": the BoardFraming reference above finds the canvas by it.
  objects.push_back({{"prefab", canvasPrefab}, {"id", "canvas"}});

  OrderedJson children = OrderedJson::array();
  for (int z = 0; z < level.height; ++z)
    for (int x = 0; x < level.width; ++x) {
      Cell c{x, z};
      Square s = level.square(c);
      // A cell gives at most one child here: a tile or an obstacle, and nothing for a hole. Going
      // row by row keeps the order of the children fixed.
      if (s == Square::Tile) {
        bool dark = level.kindAt(c) == TileKind::Dark;
        children.push_back(instance(dark ? "prefabs/tile_dark.prefab.json" : "prefabs/tile_light.prefab.json",
                                    cellId("t", c), "Tile",
                                    vec(static_cast<float>(x), 0, static_cast<float>(z))));
      } else if (isObstacle(s)) {
        const char* prefab = s == Square::Rock    ? "prefabs/rock.prefab.json"
                             : s == Square::Fence ? "prefabs/fence.prefab.json"
                                                  : "prefabs/bush.prefab.json";
        const char* name = s == Square::Rock ? "Rock" : s == Square::Fence ? "Fence" : "Bush";
        children.push_back(instance(prefab, cellId("o", c), name,
                                    vec(static_cast<float>(x), kStandHeight, static_cast<float>(z))));
      }
    }
  // Crates are numbered by their place in the list, from crate_1, not by cell, so reordering the
  // list swaps their ids.
  for (size_t i = 0; i < level.crates.size(); ++i) {
    Cell c = level.crates[i];
    children.push_back(instance("prefabs/crate.prefab.json",
                                "crate_" + tesslar::formatInt(static_cast<int64_t>(i) + 1), "Crate",
                                vec(static_cast<float>(c.x), kStandHeight, static_cast<float>(c.z))));
  }
  children.push_back(character(level, 0));
  children.push_back(character(level, 1));

  // The root is given no position, and the children's positions are the plain cell coordinates.
  OrderedJson board;
  board["id"] = "board";
  board["name"] = "Board";
  board["children"] = std::move(children);
  objects.push_back(std::move(board));

  OrderedJson scene;
  scene["objects"] = std::move(objects);
  return scene;
}

std::optional<CanvasVariant> canvasVariant(const OrderedJson& canvas, const LevelOptions& o) {
  // A copy, wrapped in an array because findById searches arrays; this way the canvas root itself
  // can match too.
  OrderedJson root = OrderedJson::array();
  root.push_back(canvas);
  std::string name = "canvas";
  bool changed = false;
  // Sets a panel flag; true when the prefab had it otherwise.
  auto set = [&](const char* id, const char* type, const char* field, bool value) {
    OrderedJson* object = findById(root, id);
    OrderedJson* c = object ? componentOf(*object, type) : nullptr;
    // False both when the object or component is absent and when the value already matches, so
    // neither adds to the name. A field the prefab lacks counts as different and is written.
    if (!c || (c->contains(field) && (*c)[field] == value)) return false;
    (*c)[field] = value;
    changed = true;
    return true;
  };
  auto tag = [&](bool differs, const std::string& t) {
    if (differs) name += "_" + t;
  };
  // Both flags are set before they are combined; calling set inside the `||` would skip the second
  // after a change to the first. Going from hand to tap changes both flags but adds one
  // "hint-tap".
  bool tap = set("gameplay", "GameplayPanelControl", "useTapControlTutorial", o.hint == StartHint::Tap);
  bool hand = set("gameplay", "GameplayPanelControl", "useHandSliderTutorial", o.hint == StartHint::Hand);
  tag(tap || hand, o.hint == StartHint::Tap    ? "hint-tap"
                   : o.hint == StartHint::Hand ? "hint-hand"
                                               : "hint-none");
  // The tags are added in a fixed order, so the same differences from the prefab give the same
  // file name.
  tag(set("gameplay", "GameplayPanelControl", "useLevelNumber", o.levelNumber),
      o.levelNumber ? "level-number" : "no-level-number");
  tag(set("gameplay", "GameplayPanelControl", "useProgressBar", o.progressBar),
      o.progressBar ? "progress-bar" : "no-progress-bar");
  tag(set("gameover", "GameOverPanelControl", "useTextUI", o.textLine), o.textLine ? "text-line" : "button");
  tag(set("gameover", "GameOverPanelControl", "useBanner", o.banner), o.banner ? "banner" : "no-banner");
  tag(set("gameover", "GameOverPanelControl", "useBGColor", o.background),
      o.background ? "background" : "no-background");
  if (OrderedJson* overlay = findById(root, "tutorial")) {
    // An overlay without the key counts as active, so a level with the tutorial needs no change
    // then.
    bool active = overlay->value("active", true);
    if (active != o.tutorial) {
      (*overlay)["active"] = o.tutorial;
      tag(true, o.tutorial ? "tutorial" : "no-tutorial");
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return CanvasVariant{name, root[0]};
}

std::string formatJson(const OrderedJson& value) {
  std::string out;
  // Starts at level 0, so even the outermost value stays on one line if it fits.
  write(out, value, 0);
  out += '\n';
  return out;
}

}  // namespace game
