/*
 * Keeps a floor tile's occupancy up to date from trigger events. Entry hands the tile to the
 * character that owns the sensor and marks the tile taken, and exit frees it. Colliders outside
 * kSensorLayer are ignored both ways.
 */
#include "game/puzzle/ground.hpp"
#include "platform/io/reflect.hpp"

#include "game/puzzle/player_controller.hpp"
#include "platform/physics/physics.hpp"

namespace game {

using namespace tesslar;

void Ground::Awake() {
  isGroundMoveable = true;
}

void Ground::OnTriggerEnter(Collider& other) {
  if (other.gameObject().layer() != kSensorLayer) return;
  // The sensor has to be a direct child of the object with the PlayerController, as the search
  // goes up one level and no further.
  Transform* parent = other.transform().parent();
  PlayerController* player = parent ? parent->gameObject().getComponent<PlayerController>() : nullptr;
  if (!player) return;  // a sensor without its character: nothing to tell
  player->lastGround = this;
  isGroundMoveable = false;
  // Nothing in these methods clears isStartGround, so the mark stays after the character has left.
  if (player->_move_Index == 0) isStartGround = true;
}

// No count of sensors: the first one to leave frees the tile.
void Ground::OnTriggerExit(Collider& other) {
  if (other.gameObject().layer() == kSensorLayer) isGroundMoveable = true;
}

}  // namespace game

TESSLAR_TYPES(game_puzzle_ground) {
  using namespace tesslar;
  using namespace game;
  registerEnum<Ground::GroundType>(reg, "Ground.GroundType");
  registerComponent<Ground>(reg, "Ground", "", "Game/Ground")
      .summary(
          "A floor tile (layer 7, trigger collider): marks itself occupied and the starting tile, and tells "
          "the character its tile.")
      .field("groundType", &Ground::groundType)
      .header("HINT: neighbouring tiles are of different kinds")
      .field("isStartGround", &Ground::isStartGround)
      .runtime()
      .field("isGroundMoveable", &Ground::isGroundMoveable)
      .runtime();
}
