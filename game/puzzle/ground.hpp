#pragma once
// A floor tile: knows whether a character stands on it and whether a character started on it, and
// tells the character which tile it stands on.
#include "platform/core/enum_table.hpp"
#include "platform/core/engine.hpp"

namespace game {

class Ground final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(GroundType, dark = 0, light = 1)

  static constexpr int kLayer = 7;
  static constexpr int kSensorLayer = 14;

  GroundType groundType = GroundType::dark;
  bool isStartGround = false;    // run-time: a character began the level here
  bool isGroundMoveable = true;  // run-time: no character sensor is on the tile

  void Awake() override;
  void OnTriggerEnter(tesslar::Collider& other) override;
  void OnTriggerExit(tesslar::Collider& other) override;
};

}  // namespace game
