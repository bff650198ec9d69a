#pragma once
// A level as a designer writes it: the board as rows of characters plus a few options
// (docs/levels.md describes the format). Pure data; the scene builder and the solver read it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game::puzzle {

// Board directions: forward is +z (up in the text), right is +x.
enum class Dir : uint8_t { Forward = 0, Back = 1, Right = 2, Left = 3 };
inline constexpr std::array<Dir, 4> kDirs{Dir::Forward, Dir::Back, Dir::Right, Dir::Left};

// The seed direction of a character, in the ordinals of PlayerController.MoveDirection.
enum class Seed : uint8_t { Nothing = 0, Forward = 1, Back = 2, Right = 3, Left = 4 };

struct Cell {
  int x = 0;  // column, +x to the right
  int z = 0;  // row from the bottom, +z forward
  constexpr bool operator==(const Cell&) const = default;
};

constexpr Cell offset(Dir d) {
  switch (d) {
    case Dir::Forward:
      return {0, 1};
    case Dir::Back:
      return {0, -1};
    case Dir::Right:
      return {1, 0};
    case Dir::Left:
      return {-1, 0};
  }
  return {};
}
constexpr Cell neighbour(Cell c, Dir d) {
  return {c.x + offset(d).x, c.z + offset(d).z};
}
constexpr Dir opposite(Dir d) {
  switch (d) {
    case Dir::Forward:
      return Dir::Back;
    case Dir::Back:
      return Dir::Forward;
    case Dir::Right:
      return Dir::Left;
    case Dir::Left:
      return Dir::Right;
  }
  return d;
}
constexpr std::optional<Dir> seedDir(Seed s) {
  if (s == Seed::Nothing) return std::nullopt;
  return static_cast<Dir>(static_cast<int>(s) - 1);
}
// U D R L: how moves read in solutions (up the text is forward).
char dirLetter(Dir d);
std::string_view seedName(Seed s);  // "nothing", "forward", …

enum class Square : uint8_t {
  Hole,   // no floor: nothing stands here, a crate may be pushed in
  Tile,   // a floor tile
  Rock,   // obstacle on layer 8 (where there is no floor)
  Fence,  // obstacle on layer 10
  Bush,   // obstacle on layer 13
};
constexpr bool isObstacle(Square s) {
  return s == Square::Rock || s == Square::Fence || s == Square::Bush;
}
int obstacleLayer(Square s);  // 8, 10, 13; 0 for the rest

enum class TileKind : uint8_t { Dark = 0, Light = 1 };  // Ground.GroundType ordinals

enum class CharacterKind : uint8_t { Drag, Swipe };  // PlayerController or Player
enum class StartHint : uint8_t { Tap, Hand, None };  // the gameplay panel's start hint

struct CharacterSetup {
  Cell start;
  Seed seed = Seed::Nothing;
  int budget = 0;  // steps the trail holds; the scene's playerMoveCount is budget + 1
};

struct LevelOptions {
  StartHint hint = StartHint::Tap;
  bool tutorial = false;    // the two-character tutorial overlay
  bool levelNumber = true;  // "level N" on the gameplay panel
  bool progressBar = false;
  bool textLine = false;   // level-end panel: "tap to continue" line (else the next button)
  bool banner = true;      // level-end panel: the status banner
  bool background = true;  // level-end panel: the background colour
};

struct LevelData {
  std::string name;   // the file's stem, e.g. "07-first-crate"
  std::string title;  // shown in tables; defaults to the name
  CharacterKind kind = CharacterKind::Drag;
  int width = 0;
  int height = 0;
  std::vector<Square> squares;  // row-major from the bottom row: index z * width + x
  std::vector<TileKind> kinds;  // per square; meaningful for tiles
  std::vector<Cell> crates;     // in reading order (top row first, left to right)
  std::array<CharacterSetup, 2> characters;
  LevelOptions options;

  bool inside(Cell c) const { return c.x >= 0 && c.z >= 0 && c.x < width && c.z < height; }
  Square square(Cell c) const {
    return inside(c) ? squares[static_cast<size_t>(c.z * width + c.x)] : Square::Hole;
  }
  TileKind kindAt(Cell c) const { return kinds[static_cast<size_t>(c.z * width + c.x)]; }
};

struct LevelError {
  int line = 0;    // 1-based; 0 for the file as a whole
  int column = 0;  // 1-based; 0 for the whole line
  std::string message;
};

struct LevelParse {
  std::optional<LevelData> level;  // set when there are no errors
  std::vector<LevelError> errors;
};

// Parses a level text; every problem is reported, none stops the parse early.
LevelParse parseLevel(std::string_view text, std::string name);
// "file:line:column: message", as the scene loader reports.
std::string formatLevelError(std::string_view file, const LevelError& e);

// The level's file stem from a path: "levels/07-first-crate.level" gives "07-first-crate".
std::string levelNameFromPath(std::string_view path);
inline constexpr std::string_view kLevelExtension = ".level";

}  // namespace game::puzzle
