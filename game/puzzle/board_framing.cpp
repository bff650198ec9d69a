/*
 * Sizes and places an orthographic camera so that a grid of cells fits between two reserved
 * strips. frameBoard does the arithmetic from plain numbers; apply feeds it the screen and canvas
 * sizes and writes the result to the camera and its transform. The reserves are in canvas units,
 * so apply also makes the canvas match its tighter side, which keeps the canvas's scale in step
 * with fitScale.
 */
#include "game/puzzle/board_framing.hpp"
#include "platform/io/reflect.hpp"

#include <algorithm>

namespace game {

using namespace tesslar;

namespace {
// Pixels per canvas unit. The smaller ratio rules: a 1080 x 2400 screen against 1080 x 1920 gives
// min(1, 1.25) = 1.
float fitScale(Vector2 screen, Vector2 reference) {
  if (reference.x <= 0 || reference.y <= 0) return 1;
  return std::min(screen.x / reference.x, screen.y / reference.y);
}
}  // namespace

Framing frameBoard(Vector2 boardMin, Vector2 boardMax, float margin, Vector2 screen, Vector2 reference,
                   float topReserve, float bottomReserve) {
  Framing f;
  f.centerX = (boardMin.x + boardMax.x) * 0.5f;
  f.centerZ = (boardMin.y + boardMax.y) * 0.5f;
  // A screen without area would lead to a division by zero below, so the size keeps its default
  // while the centre is already the board's.
  if (screen.x <= 0 || screen.y <= 0) return f;
  float s = fitScale(screen, reference);
  float top = topReserve * s, bottom = bottomReserve * s;
  // Never let the texts take the whole screen: the board keeps at least a third of it.
  float free = std::max(screen.y - top - bottom, screen.y / 3);
  // On a screen 900 high, strips of 600 and 200 leave 100, so free is raised to 300; k = 600 / 800
  // = 0.75 then cuts the strips to 450 and 150, keeping their proportion.
  if (top + bottom > screen.y - free) {
    float k = (screen.y - free) / (top + bottom);
    top *= k;
    bottom *= k;
  }
  float boardW = boardMax.x - boardMin.x + 1 + 2 * margin;  // cells are one unit wide, centred on their position
  float boardH = boardMax.y - boardMin.y + 1 + 2 * margin;
  float pixelsPerUnit = std::min(free / boardH, screen.x / boardW);
  // The size covers half the whole screen, not half the free band. At 1920 pixels high and 180
  // pixels per unit it is 5.33; strips of 300 above and 60 below then raise centerZ by 120 / 180 =
  // 0.67.
  f.size = screen.y / (2 * pixelsPerUnit);
  // The free band's middle sits (bottom - top) / 2 pixels above the screen's middle.
  f.centerZ -= (bottom - top) * 0.5f / pixelsPerUnit;
  return f;
}

void BoardFraming::apply() {
  Camera* camera = gameObject().getComponent<Camera>();
  if (!camera) return;
  Vector2 screen = engine().screenSize();
  Vector2 reference{1080, 1920};
  if (Canvas* c = canvas.get()) {
    reference = c->referenceResolution;
    // Matching the tighter side fits the whole reference layout on screen.
    c->matchWidthOrHeight = screen.x * reference.y > screen.y * reference.x ? 1.0f : 0.0f;
  }
  Framing f = frameBoard(boardMin, boardMax, margin, screen, reference, topReserve, bottomReserve);
  camera->orthographic = true;
  camera->orthographicSize = f.size;
  Vector3 p = transform().position();
  // The height stays as placed, since it does not change the scale of an orthographic view.
  transform().setPosition(Vector3(f.centerX, p.y, f.centerZ));
}

}  // namespace game

TESSLAR_TYPES(game_puzzle_board_framing) {
  using namespace tesslar;
  using namespace game;
  registerComponent<BoardFraming>(reg, "BoardFraming", "", "Game/BoardFraming")
      .summary("Frames the board from above on any screen shape, clear of the canvas's texts and hints.")
      .field("boardMin", &BoardFraming::boardMin)
      .header("HINT: the board's first cell (x, z)")
      .field("boardMax", &BoardFraming::boardMax)
      .header("HINT: the board's last cell (x, z)")
      .field("margin", &BoardFraming::margin)
      .header("HINT: tiles of room round the board")
      .field("topReserve", &BoardFraming::topReserve)
      .header("HINT: canvas units kept clear at the top")
      .field("bottomReserve", &BoardFraming::bottomReserve)
      .header("HINT: canvas units kept clear at the bottom")
      .field("canvas", &BoardFraming::canvas);
}
