/*
 * Shows the straight or the corner piece of one trail segment and turns the corner to fit the
 * path. A PlayerController sets bodyType and then calls Trigger_EnableBody, which takes the step
 * directions from that controller and asks cornerYaw for the angle. Both directions must therefore
 * be set before the call.
 */
#include "game/puzzle/player_body.hpp"
#include "platform/io/reflect.hpp"

#include "game/puzzle/player_controller.hpp"

namespace game {

using namespace tesslar;

// Right turns give 180 and left turns 270: entering forward (0,0,1) and leaving right (1,0,0)
// reaches the l.x > 0 branch with e.z > 0, so 180.
std::optional<float> PlayerBody::cornerYaw(Vector3 e, Vector3 l) {
  // Decided by signs, in this order.
  if (l.x < 0) {
    if (e.x < 0 || e.z < 0) return 180.0f;
    if (e.z > 0) return 270.0f;
  } else if (l.x > 0) {
    if (e.z > 0) return 180.0f;
    if (e.z < 0) return 270.0f;
  } else if (l.z > 0) {
    if (e.x < 0) return 180.0f;
    if (e.x > 0) return 270.0f;
  } else if (l.z < 0) {
    if (e.x > 0) return 180.0f;
    if (e.x < 0 || (e.x == 0 && e.z > 0)) return 270.0f;
  }
  return std::nullopt;
}

void PlayerBody::Trigger_EnableBody(PlayerController* player) {
  switch (bodyType) {
    case BodyType::straight:
      if (bodyAngle) bodyAngle->setActive(false);
      if (bodyStraight) bodyStraight->setActive(true);
      break;
    case BodyType::angle:
      if (bodyAngle) bodyAngle->setActive(true);
      if (bodyStraight) bodyStraight->setActive(false);
      // A null player or a pair without an angle leaves the corner's rotation as it was.
      if (player && bodyAngle)
        if (auto yaw = cornerYaw(player->lastDirection, player->currentDirection))
          bodyAngle->transform().setLocalEulerAngles({0, *yaw, 0});
      break;
    case BodyType::nothing:
      break;
  }
}

}  // namespace game

TESSLAR_TYPES(game_puzzle_player_body) {
  using namespace tesslar;
  using namespace game;
  registerEnum<PlayerBody::BodyType>(reg, "PlayerBody.BodyType");
  registerComponent<PlayerBody>(reg, "PlayerBody", "", "Game/PlayerBody")
      .summary("One body segment of a trail: shows its straight or its corner piece.")
      .field("bodyType", &PlayerBody::bodyType)
      .field("bodyStraight", &PlayerBody::bodyStraight)
      .field("bodyAngle", &PlayerBody::bodyAngle)
      .method("Trigger_EnableBody", &PlayerBody::Trigger_EnableBody);
}
