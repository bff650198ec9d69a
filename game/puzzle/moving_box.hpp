#pragma once
// A crate: looks ahead along a push and moves one unit in 0.1 s, or passes the push to the crate
// in front of it.
#include "platform/core/engine.hpp"

namespace game {

class MovingBox final : public tesslar::Component {
 public:
  static constexpr int kLayer = 9;
  static constexpr double kMoveTime = 0.1;
  static constexpr int kFloorLayer = 7;
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr float kFallDepth = 1.5f;
  static constexpr double kFallTime = 0.35;

  tesslar::LayerMask blockLayer = 0;  // what the look-ahead ray sees
  float rayDistance = 0;
  bool isMoving = false;  // run-time: the move tween runs
  // Run-time: pushed where no tile holds it, it dropped and takes no further part.
  bool isFallen = false;

  // True when nothing in the way holds the crate. A crate in front is asked in turn and, if it
  // can move, moved; this one then waits for a later attempt.
  bool IsBoxMoveable(tesslar::Vector3 direction);
  // One unit along the direction; ignored while a move runs.
  void Trigger_move(tesslar::Vector3 direction);

 private:
  bool hasFloor();
  void fall();
};

}  // namespace game
