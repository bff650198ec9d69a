/*
 * Describes the puzzle's enums and components to a Registry under text names. Enums come first,
 * then the components. In each chain a call such as header, layerMask, range or runtime belongs to
 * the field just before it, so a field must be moved together with those calls. PlayerBody and
 * PlayerController are described in the same way beside their own methods, so a change to one of
 * their fields has to be made in both places.
 */
#include "game/puzzle/register.hpp"

#include "game/puzzle/character_hop.hpp"
#include "game/puzzle/ground.hpp"
#include "game/puzzle/moving_box.hpp"
#include "game/puzzle/player.hpp"
#include "game/puzzle/player_body.hpp"
#include "game/puzzle/player_controller.hpp"
#include "platform/anim/animator.hpp"
#include "platform/io/reflect.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render_components.hpp"

namespace game {

using namespace tesslar;

void registerPuzzleTypes(Registry& reg) {
  // The numbers written out in these tables have to follow the enum declarations; otherwise a name
  // would stand for another value.
  registerEnum<Ground::GroundType>(reg, "Ground.GroundType", {{"dark", 0}, {"light", 1}});
  // The class name is part of the enum's name because Player has a PlayerType and a MoveDirection
  // too.
  registerEnum<PlayerController::PlayerType>(reg, "PlayerController.PlayerType",
                                             {{"player_1", 0}, {"player_2", 1}});
  // The scene reader casts these values straight to Seed, so renumbering the directions changes
  // the seed it yields.
  registerEnum<PlayerController::MoveDirection>(
      reg, "PlayerController.MoveDirection",
      {{"nothing", 0}, {"forward", 1}, {"back", 2}, {"right", 3}, {"left", 4}});
  // nothing leaves a segment's pieces as they are; PlayerController sets only straight and angle.
  registerEnum<PlayerBody::BodyType>(reg, "PlayerBody.BodyType",
                                     {{"nothing", 0}, {"straight", 1}, {"angle", 2}});
  registerEnum<Player::PlayerType>(reg, "Player.PlayerType", {{"player_1", 0}, {"player_2", 1}});
  registerEnum<Player::MoveDirection>(
      reg, "Player.MoveDirection", {{"nothing", 0}, {"forward", 1}, {"back", 2}, {"right", 3}, {"left", 4}});

  // PlayerController::stepCheck ignores a target of the same groundType as the tile stood on, so
  // two neighbours of one kind would block the path between them. It also reads the two runtime
  // flags: a step forward needs isGroundMoveable set and isStartGround clear.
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
  // blockLayer and rayDistance are the crate's own, separate from the character's fields of the
  // same names. PlayerController::lookAhead calls Trigger_move directly, after IsBoxMoveable has
  // agreed to the direction.
  registerComponent<MovingBox>(reg, "MovingBox", "", "Game/MovingBox")
      .summary(
          "A crate (layer 9): pushed one unit in 0.1 s when the way ahead is free; passes a push to the "
          "crate in front.")
      .field("blockLayer", &MovingBox::blockLayer)
      .layerMask()
      .header("HINT: layers the look-ahead ray sees")
      .field("rayDistance", &MovingBox::rayDistance)
      .header("HINT: length of the look-ahead ray")
      .field("isMoving", &MovingBox::isMoving)
      .runtime()
      .method("Trigger_move", &MovingBox::Trigger_move);
  // A playerMoveCount of 5 gives entries 0 to 4 and so at most four steps. moveLayer is described
  // as a mask but read as a number: layers 7 and 8 together give 128 + 256 = 384 as the ray's
  // length. blockLayer has to contain the crates' layer, or the look-ahead meets no crate and
  // pushes none. swipeDirection decides whether the first segment laid can be a corner.
  registerComponent<PlayerController>(reg, "PlayerController", "", "Game/PlayerController")
      .summary(
          "The path-drawing character: dragged tile by tile, lays its body segments, pushes crates and "
          "completes the level when it meets the other character.")
      .field("selectPlayerType", &PlayerController::selectPlayerType)
      .header("HINT: player_1 meets layer 12, player_2 meets layer 11")
      .field("swipeDirection", &PlayerController::swipeDirection)
      .header("HINT: the direction the character entered its starting tile")
      .field("animator", &PlayerController::animator)
      .field("rigidbody", &PlayerController::rigidbody)
      .field("levelComplete_VFX", &PlayerController::levelComplete_VFX)
      .field("playerBodyPrefeb", &PlayerController::playerBodyPrefeb)
      .header("HINT: the template of one segment")
      .field("playerMoveCount", &PlayerController::playerMoveCount)
      .header("HINT: trail length; at most this minus one steps")
      .field("moveLayer", &PlayerController::moveLayer)
      .layerMask()
      .header("HINT: its number is the pointer ray's length (layer 7 alone: 128)")
      .field("blockLayer", &PlayerController::blockLayer)
      .layerMask()
      .header("HINT: layers the step look-ahead sees")
      .field("ignoreLayer", &PlayerController::ignoreLayer)
      .layerMask()
      .header("HINT: layers the pointer ray passes through")
      .field("rayDistance", &PlayerController::rayDistance)
      .header("HINT: length of the step look-ahead")
      .field("isSelectedPlayer", &PlayerController::isSelectedPlayer)
      .runtime()
      .field("lastGround", &PlayerController::lastGround)
      .runtime()
      .field("selectedGround", &PlayerController::selectedGround)
      .runtime()
      .field("direction", &PlayerController::direction)
      .runtime()
      .field("currentDirection", &PlayerController::currentDirection)
      .runtime()
      .field("lastDirection", &PlayerController::lastDirection)
      .runtime()
      .field("_move_Index", &PlayerController::_move_Index)
      .runtime()
      .field("_groundList", &PlayerController::_groundList)
      .runtime()
      .field("_positionList", &PlayerController::_positionList)
      .runtime()
      .field("_rotationList", &PlayerController::_rotationList)
      .runtime()
      .field("_directionList", &PlayerController::_directionList)
      .runtime()
      .field("_angleList", &PlayerController::_angleList)
      .runtime()
      .field("_playerBodyList", &PlayerController::_playerBodyList)
      .runtime();
  // PlayerController writes bodyType just before it calls Trigger_EnableBody, so a preset value is
  // replaced once the segment is laid for a straight step or a right-angled turn.
  registerComponent<PlayerBody>(reg, "PlayerBody", "", "Game/PlayerBody")
      .summary("One body segment of a trail: shows its straight or its corner piece.")
      .field("bodyType", &PlayerBody::bodyType)
      .field("bodyStraight", &PlayerBody::bodyStraight)
      .field("bodyAngle", &PlayerBody::bodyAngle)
      .method("Trigger_EnableBody", &PlayerBody::Trigger_EnableBody);
  // Unlike PlayerController, this component registers no entry direction, and boardFromScene
  // leaves the seed of such a character at Nothing. selectPlayerType and playerMoveCount are read
  // there in the same way for both kinds, but a level may hold only one of the kinds.
  registerComponent<Player>(reg, "Player", "", "Game/Player")
      .summary(
          "The swipe-steered character: one unit per swipe, steps back into its trail, completes the "
          "level face to face with the other character.")
      .field("selectPlayerType", &Player::selectPlayerType)
      .field("playerBodyPrefeb", &Player::playerBodyPrefeb)
      .field("playerMoveCount", &Player::playerMoveCount)
      .field("rigidbody", &Player::rigidbody)
      .field("cursorFollowDistance", &Player::cursorFollowDistance)
      .header("HINT: how far ahead the pointer must be for a step")
      .field("minSwipeThreshold", &Player::minSwipeThreshold)
      .header("HINT: pixels a frame that count as a swipe")
      .field("swipeMinRange", &Player::swipeMinRange)
      .header("HINT: the largest off-axis part of a swipe")
      .field("rayDistance", &Player::rayDistance)
      .field("hitLayers", &Player::hitLayers)
      .layerMask()
      .field("mat_bodyLight", &Player::mat_bodyLight)
      .header("HINT: every second segment")
      .field("mat_ground", &Player::mat_ground)
      .field("mat_activeGround", &Player::mat_activeGround)
      .field("currentDirection", &Player::currentDirection)
      .runtime()
      .field("direction", &Player::direction)
      .runtime()
      .field("currentGround", &Player::currentGround)
      .runtime()
      .field("isHitPlayerBody", &Player::isHitPlayerBody)
      .runtime()
      .field("move_idex", &Player::move_idex)
      .runtime()
      .field("positionList", &Player::positionList)
      .runtime()
      .field("directionList", &Player::directionList)
      .runtime()
      .field("rotationList", &Player::rotationList)
      .runtime()
      .field("playerBodyList", &Player::playerBodyList)
      .runtime()
      .field("lastMousePosition", &Player::lastMousePosition)
      .runtime()
      .field("currentMousePosition", &Player::currentMousePosition)
      .runtime()
      .field("swipe", &Player::swipe)
      .runtime()
      .field("screenDepth", &Player::screenDepth)
      .runtime()
      .field("pointerOffset", &Player::pointerOffset)
      .runtime()
      .field("targetPoint", &Player::targetPoint)
      .runtime();
  // PlayerController sets the trigger "anim_move" on its animator after a step in either
  // direction, so a hop for those steps needs that name in trigger. The range of 0 to 2 applies to
  // duration.
  registerComponent<CharacterHop>(reg, "CharacterHop", "", "Game/CharacterHop")
      .summary("Plays a short hop of the model when the animator's trigger is set.")
      .field("animator", &CharacterHop::animator)
      .field("model", &CharacterHop::model)
      .field("trigger", &CharacterHop::trigger)
      .field("height", &CharacterHop::height)
      .field("duration", &CharacterHop::duration)
      .range(0, 2)
      .field("hops", &CharacterHop::hops)
      .runtime()
      .method("Hop", &CharacterHop::Hop);
}

}  // namespace game
