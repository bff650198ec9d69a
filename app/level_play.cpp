/*
 * Plays a puzzle by turning steps into pointer events and comparing the scene with a rules model
 * after each one. waitForBoard has to succeed first, since it fills the board that play needs and
 * that the cell and world conversions read. Engine time passes only through frames, so each press,
 * move or release takes effect when frames are stepped after it. The last pointer position is kept
 * between calls, which lets a release happen where the finger last was.
 */
#include "app/level_play.hpp"

#include <cmath>

#include "game/puzzle/ground.hpp"
#include "game/puzzle/player.hpp"
#include "game/puzzle/player_controller.hpp"
#include "game/screens/game_over_panel_control.hpp"
#include "platform/camera/camera.hpp"
#include "platform/core/text.hpp"
#include "platform/input/input.hpp"
#include "platform/ui/ui.hpp"

namespace tesslar {

using game::Ground;
using game::PlayerController;
using game::puzzle::Cell;

namespace {

// Long enough for a crate row to finish its 0.1 s moves and the character to follow.
constexpr int kStepFrames = 90;

}  // namespace

double PuzzleDriver::frameTime() const {
  return frameTime_ > 0 ? frameTime_ : engine_.time().fixedDeltaTime;
}

void PuzzleDriver::frames(int n) {
  engine_.stepFrames(n, frameTime());
}

// Without a main camera this gives a default point, and the pointer events still go out there.
Vector2 PuzzleDriver::screenOf(Vector3 world) const {
  Camera* camera = Camera::main(engine_);
  if (!camera) return {};
  Vector3 s = camera->worldToScreenPoint(world);
  return {s.x, s.y};
}

Vector3 PuzzleDriver::worldOf(Cell c) const {
  return board_ ? board_->worldOf(c, 0) : Vector3{};
}

void PuzzleDriver::pointerDown(Vector3 world) {
  last_ = screenOf(world);
  Input::of(engine_).pointerDown(last_);
}

void PuzzleDriver::pointerMove(Vector3 world) {
  last_ = screenOf(world);
  Input::of(engine_).pointerMove(last_);
}

void PuzzleDriver::pointerUp() {
  Input::of(engine_).pointerUp(last_);
}

PlayerController* PuzzleDriver::character(int who) const {
  auto type = who == 0 ? PlayerController::PlayerType::player_1 : PlayerController::PlayerType::player_2;
  for (PlayerController* p : engine_.findObjectsOfType<PlayerController>())
    if (p->selectPlayerType == type) return p;
  return nullptr;
}

// Rounds to the nearest whole unit, then shifts by the board's origin: a local x of 2.96 with
// originX -1 gives cell 4. Before a board is loaded the origin counts as 0.
Cell PuzzleDriver::cellOf(const Transform& t) const {
  Vector3 p = t.localPosition();
  int ox = board_ ? board_->originX : 0, oz = board_ ? board_->originZ : 0;
  return {static_cast<int>(std::lround(p.x)) - ox, static_cast<int>(std::lround(p.z)) - oz};
}

Ground* PuzzleDriver::tileAt(Cell c) const {
  for (Ground* g : engine_.findObjectsOfType<Ground>())
    if (cellOf(g->transform()) == c) return g;
  return nullptr;
}

bool PuzzleDriver::waitForBoard(int maxFrames, std::string& why) {
  board_.reset();
  for (int i = 0; i <= maxFrames; ++i) {
    PlayerController* a = character(0);
    PlayerController* b = character(1);
    bool ready = a && b && a->lastGround && b->lastGround;
    auto swipers = engine_.findObjectsOfType<game::Player>();
    // With exactly two swipers in the scene, their currentGround replaces the lastGround test
    // above.
    if (swipers.size() == 2) ready = swipers[0]->currentGround && swipers[1]->currentGround;
    if (engine_.activeScene().buildIndex() > 0 && ready) {
      board_ = game::boardFromScene(engine_, why);
      return board_.has_value();
    }
    frames(1);
  }
  why = "no level with two characters on their tiles came up";
  return false;
}

bool PuzzleDriver::play(const std::vector<game::puzzle::Move>& moves, std::string& why) {
  using namespace game::puzzle;
  if (!board_) {
    why = "no board";
    return false;
  }
  // The model starts from the level's initial state on each call, so a sequence must begin on an
  // unplayed level and cannot be split over two calls.
  Board rules(board_->level);
  State state = State::initial(rules);
  size_t i = 0;
  while (i < moves.size()) {
    int who = moves[i].who;
    PlayerController* pc = character(who);
    if (!pc) {
      why = "a character is missing";
      return false;
    }
    // One press serves a whole run of steps: A, A, B makes two presses, one for each run.
    pointerDown(pc->transform().position());
    frames(1);
    for (; i < moves.size() && moves[i].who == who; ++i) {
      // The model moves first, so the target cell below is where the rules put the character.
      if (!stepToward(rules, state, who, moves[i].dir).ok()) {
        why = "step " + formatInt(static_cast<int64_t>(i) + 1) + " breaks the rules";
        pointerUp();
        frames(1);
        return false;
      }
      Cell target = rules.cell(state.at(who));
      Ground* tile = tileAt(target);
      pointerMove(worldOf(target));
      bool landed = false;
      for (int f = 0; f < kStepFrames && !landed; ++f) {
        frames(1);
        // Both must agree: the right tile and the model's step count. A missing tile never lands
        // and uses up all 90 frames.
        landed = tile && pc->lastGround.get() == tile && pc->_move_Index == state.steps(who);
      }
      if (!landed) {
        why = "step " + formatInt(static_cast<int64_t>(i) + 1) + " (" + (who == 0 ? "A" : "B") + " to " +
              formatInt(target.x) + "," + formatInt(target.z) + ") did not land";
        // Releases before giving up, so the pointer isn't left held for the caller's next input.
        pointerUp();
        frames(1);
        return false;
      }
    }
    pointerUp();
    frames(1);
  }
  return true;
}

GameObject* PuzzleDriver::waitForNextButton(int maxFrames) {
  for (int i = 0; i <= maxFrames; ++i) {
    if (game::GameOverPanelControl* panel = game::GameOverPanelControl::instance(engine_)) {
      GameObject* button = nullptr;
      if (panel->useTextUI)
        button = panel->HiddenNextButton.get();
      else if (panel->NextButton)
        button = &panel->NextButton->gameObject();
      // A button still growing, say at scale 0.5, is passed over until it is practically full
      // size.
      if (button && button->activeInHierarchy() && button->transform().localScale().x > 0.99f) return button;
    }
    frames(1);
  }
  return nullptr;
}

void PuzzleDriver::tap(GameObject& element) {
  Vector3 corners[4];
  rectTransformOf(element).getWorldCorners(corners);
  // Corners 0 and 2 are diagonal opposites, so their average is the centre.
  Vector2 middle{(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
  Input& in = Input::of(engine_);
  in.pointerDown(middle);
  frames(1);
  in.pointerUp(middle);
  frames(1);
}

}  // namespace tesslar
