#pragma once
// One body segment of a character's trail: a straight piece or a corner piece.
#include "platform/core/enum_table.hpp"
#include "platform/core/engine.hpp"

namespace game {

class PlayerController;

class PlayerBody final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(BodyType, nothing = 0, straight = 1, angle = 2)

  BodyType bodyType = BodyType::nothing;
  tesslar::Ref<tesslar::GameObject> bodyStraight;
  tesslar::Ref<tesslar::GameObject> bodyAngle;

  // Shows the piece of bodyType; a corner turns by the character's entering (lastDirection) and
  // leaving (currentDirection) directions.
  void Trigger_EnableBody(PlayerController* player);

  // The corner's rotation about the vertical axis, or nothing for a pair the table lacks.
  static std::optional<float> cornerYaw(tesslar::Vector3 entering, tesslar::Vector3 leaving);
};

}  // namespace game
