/*
 * Moves a crate one unit when pushed and drops it out of play if no floor lies beneath its new
 * place. A pusher first asks IsBoxMoveable, which casts a ray ahead, and then calls Trigger_move;
 * when the move tween ends, the floor check decides whether the crate falls. isMoving spans the
 * tween and turns away further pushes.
 */
#include "game/puzzle/moving_box.hpp"
#include "platform/io/reflect.hpp"

#include "platform/physics/physics.hpp"
#include "platform/tween/tween_system.hpp"

namespace game {

using namespace tesslar;

// This question can have an effect: a free crate ahead is set moving, yet the answer is still
// false. With three crates in a row, only the farthest moves on the first attempt, because the
// middle one also answers false.
bool MovingBox::IsBoxMoveable(Vector3 direction) {
  // The local position serves as a world point: boards sit at the origin of their parent.
  RaycastHit hit;
  if (!Physics::raycast(engine(), Ray(transform().localPosition(), direction), rayDistance, blockLayer, hit))
    return true;
  GameObject* other = hit.gameObject();
  switch (other ? other->layer() : -1) {
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
      return false;
    case kLayer:
      if (MovingBox* ahead = other->getComponent<MovingBox>(); ahead && ahead->IsBoxMoveable(direction))
        ahead->Trigger_move(direction);
      return false;
    default:
      return true;
  }
}

void MovingBox::Trigger_move(Vector3 direction) {
  // The target is measured from the current position, so a push accepted halfway, at 2.4 say,
  // would end at 3.4, off the grid.
  if (isMoving) return;
  isMoving = true;
  Ref<MovingBox> self(this);
  sequencer(engine())
      .moveLocal(transform(), transform().localPosition() + direction, kMoveTime)
      .setEase(TweenEaseType::OutBack)
      .linkTo(gameObject())
      .onComplete([self] {
        if (!self) return;
        self->isMoving = false;
        if (!self->hasFloor()) self->fall();
      });
}

// Looks one unit straight down, with a mask that lets only the floor layer count.
bool MovingBox::hasFloor() {
  RaycastHit hit;
  return Physics::raycast(engine(), Ray(transform().localPosition(), Vector3(0, -1, 0)), 1.0f, 1u << kFloorLayer,
                          hit);
}

void MovingBox::fall() {
  // Out of play from the moment it tips: no ray sees it any more.
  gameObject().setLayer(kIgnoreRaycastLayer);
  isFallen = true;
  Ref<MovingBox> self(this);
  // Sinking and shrinking share one duration and easing, so they end together; the second tween
  // alone switches the object off.
  sequencer(engine()).moveLocalY(transform(), -kFallDepth, kFallTime).setEase(TweenEaseType::InQuad).linkTo(gameObject());
  sequencer(engine())
      .scale(transform(), transform().localScale() * 0.6f, kFallTime)
      .setEase(TweenEaseType::InQuad)
      .linkTo(gameObject())
      .onComplete([self] {
        if (self) self->gameObject().setActive(false);
      });
}

}  // namespace game

TESSLAR_TYPES(game_puzzle_moving_box) {
  using namespace tesslar;
  using namespace game;
  registerComponent<MovingBox>(reg, "MovingBox", "", "Game/MovingBox")
      .summary(
          "A crate (layer 9): pushed one unit in 0.1 s when the way ahead is free; passes a push to the "
          "crate in front.")
      .field("blockLayer", &MovingBox::blockLayer)
      .layerMask()
      .header("HINT: layers the look-ahead ray sees")
      .field("rayDistance", &MovingBox::rayDistance)
      .header("HINT: length of the look-ahead ray")
      .field("isFallen", &MovingBox::isFallen)
      .runtime()
      .field("isMoving", &MovingBox::isMoving)
      .runtime()
      .method("Trigger_move", &MovingBox::Trigger_move);
}
