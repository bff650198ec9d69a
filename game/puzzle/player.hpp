#pragma once
// The swipe-steered character: each swipe along a screen axis moves it one unit along the
// matching board axis once the pointer has run far enough ahead; a swipe back into its own trail
// steps back. It meets the other character when its look-ahead finds it face to face.
#include "platform/core/enum_table.hpp"
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {
class Material;
class Rigidbody;
}  // namespace tesslar

namespace game {

class Player final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(PlayerType, player_1 = 0, player_2 = 1)
  TESSLAR_MEMBER_ENUM(MoveDirection, nothing = 0, forward = 1, back = 2, right = 3, left = 4)

  static constexpr int kTrailLayer = 10;
  static constexpr float kStandHeight = 0.45f;

  // ---- designer-set
  PlayerType selectPlayerType = PlayerType::player_1;
  tesslar::Prefab playerBodyPrefeb;
  int32_t playerMoveCount = 0;
  tesslar::Ref<tesslar::Rigidbody> rigidbody;
  float cursorFollowDistance = 0;
  float minSwipeThreshold = 0;  // screen pixels between frames
  float swipeMinRange = 0;
  float rayDistance = 0;
  tesslar::LayerMask hitLayers = 0;
  tesslar::Material* mat_bodyLight = nullptr;
  tesslar::Material* mat_ground = nullptr;
  tesslar::Material* mat_activeGround = nullptr;

  // ---- run-time
  MoveDirection currentDirection = MoveDirection::nothing;
  tesslar::Vector3 direction;
  tesslar::Ref<tesslar::Transform> currentGround;
  bool isHitPlayerBody = false;
  int32_t move_idex = 0;
  std::vector<tesslar::Vector3> positionList;
  std::vector<tesslar::Vector3> directionList;
  std::vector<tesslar::Quaternion> rotationList;
  std::vector<tesslar::Ref<tesslar::Transform>> playerBodyList;
  tesslar::Vector2 lastMousePosition;
  tesslar::Vector2 currentMousePosition;
  tesslar::Vector2 swipe;
  float screenDepth = 0;
  tesslar::Vector3 pointerOffset;
  tesslar::Vector3 targetPoint;

  void Awake() override;
  void OnMouseDown() override;
  void OnMouseDrag() override;
  void OnMouseUp() override;
  void OnTriggerEnter(tesslar::Collider& other) override;
  void OnTriggerExit(tesslar::Collider& other) override;

  int layerToMeet() const { return selectPlayerType == PlayerType::player_1 ? 12 : 11; }

 private:
  bool levelCompleted() const;
  bool lookAhead();
  void meetingCheck(tesslar::GameObject& other);
  void stepTowards(tesslar::Vector3 point);
  void colourSegments();
  tesslar::Vector3 lastStep() const;
};

}  // namespace game
