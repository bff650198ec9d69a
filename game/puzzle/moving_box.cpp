#include "game/puzzle/moving_box.hpp"

#include "platform/physics/physics.hpp"
#include "platform/tween/tween_system.hpp"

namespace game {

using namespace tesslar;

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
  if (isMoving) return;
  isMoving = true;
  Ref<MovingBox> self(this);
  sequencer(engine())
      .moveLocal(transform(), transform().localPosition() + direction, kMoveTime)
      .setEase(TweenEaseType::OutBack)
      .linkTo(gameObject())
      .onComplete([self] {
        if (self) self->isMoving = false;
      });
}

}  // namespace game
