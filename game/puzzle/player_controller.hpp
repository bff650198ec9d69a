#pragma once
// The path-drawing character: pressed and dragged, it jumps onto the neighbouring tile under the
// pointer and lays a body segment on the tile it left; dragging back takes the last step back.
// It meets the other character by colliding with it while dragged.
#include "platform/core/enum_table.hpp"
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {
class Animator;
class Rigidbody;
}  // namespace tesslar

namespace game {

class Ground;

class PlayerController final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(PlayerType, player_1 = 0, player_2 = 1)
  TESSLAR_MEMBER_ENUM(MoveDirection, nothing = 0, forward = 1, back = 2, right = 3, left = 4)

  static constexpr int kPlayer1Layer = 11;
  static constexpr int kPlayer2Layer = 12;
  static constexpr float kStandHeight = 0.45f;
  static inline const std::string kMoveTrigger = "anim_move";

  // ---- designer-set
  PlayerType selectPlayerType = PlayerType::player_1;
  MoveDirection swipeDirection = MoveDirection::nothing;
  tesslar::Ref<tesslar::Animator> animator;
  tesslar::Ref<tesslar::Rigidbody> rigidbody;
  tesslar::Ref<tesslar::GameObject> levelComplete_VFX;
  tesslar::Prefab playerBodyPrefeb;
  int32_t playerMoveCount = 0;
  tesslar::LayerMask moveLayer = 0;  // read as a number: the pointer ray's length
  tesslar::LayerMask blockLayer = 0;
  tesslar::LayerMask ignoreLayer = 0;
  float rayDistance = 0;

  // ---- run-time
  bool isSelectedPlayer = false;
  tesslar::Ref<Ground> lastGround;
  tesslar::Ref<Ground> selectedGround;
  tesslar::Vector3 direction;
  tesslar::Vector3 currentDirection;
  tesslar::Vector3 lastDirection;
  int32_t _move_Index = 0;
  std::vector<tesslar::Ref<tesslar::Transform>> _groundList;
  std::vector<tesslar::Vector3> _positionList;
  std::vector<tesslar::Quaternion> _rotationList;
  std::vector<tesslar::Vector3> _directionList;
  std::vector<tesslar::Vector3> _angleList;
  std::vector<tesslar::Ref<tesslar::Transform>> _playerBodyList;

  void Awake() override;
  void OnMouseDown() override;
  void OnMouseDrag() override;
  void OnMouseUp() override;
  void OnCollisionEnter(const tesslar::Collision& collision) override;

  // The board axis of a direction: +z, −z, +x, −x; zero for nothing.
  static tesslar::Vector3 unitOf(MoveDirection d);
  int layerToMeet() const { return selectPlayerType == PlayerType::player_1 ? kPlayer2Layer : kPlayer1Layer; }
  // The trail holds at most playerMoveCount − 1 steps (entry 0 is the start).
  bool trailFull() const { return _move_Index + 1 >= playerMoveCount; }

 private:
  bool levelCompleted() const;
  void stepCheck();
  bool lookAhead();
  void registerStep(tesslar::Transform& tile);
  void placeForward();
  void placeBackward();
  void updateTurnRecords();
  void applySegmentKind();
  void lightPulse();
};

}  // namespace game
