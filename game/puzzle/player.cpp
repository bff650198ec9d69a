/*
 * Turns pointer drags into one-unit steps and keeps the trail behind the character. Pressing
 * records a baseline; dragging picks an axis, looks ahead with a ray, and then steps forward,
 * steps back or reports a meeting; releasing centres the character on its tile. The position,
 * rotation, direction and segment lists share one index, with move_idex marking the slot where the
 * character stands. Awake must size these lists before any step. Trigger events supply the current
 * ground tile that the drag and release code line up with.
 */
#include "game/puzzle/player.hpp"
#include "platform/io/reflect.hpp"

#include <algorithm>

#include "game/flow/game_manager.hpp"
#include "platform/camera/camera.hpp"
#include "platform/core/text.hpp"
#include "platform/device/haptics.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render_components.hpp"

namespace game {

using namespace tesslar;

namespace {

constexpr float kSame = 1e-10f;  // vectors this close (squared) are the same direction
bool same(Vector3 a, Vector3 b) {
  return (a - b).sqrMagnitude() < kSame;
}
// A negative index becomes a huge value, so the bounds test in lastStep rejects it too.
size_t at(int32_t i) {
  return static_cast<size_t>(i);
}

Renderer* rendererOf(GameObject& o) {
  if (Renderer* r = o.getComponent<Renderer>()) return r;
  return o.getComponentInChildren<Renderer>(true);
}

}  // namespace

// Slot 0 is the starting place, so playerMoveCount = 5 gives five slots and four steps. A negative
// count is treated as zero and leaves the lists empty.
void Player::Awake() {
  size_t n = static_cast<size_t>(std::max(playerMoveCount, 0));
  positionList.assign(n, Vector3::zero());
  directionList.assign(n, Vector3::zero());
  rotationList.assign(n, Quaternion::identity());
  playerBodyList.assign(n, nullptr);
  if (GameObject* segment = playerBodyPrefeb.get()) {
    Transform* root = transform().root();
    for (size_t i = 0; i < n; ++i) {
      GameObject* body = engine().instantiate(*segment, transform().parent());
      body->setName("_player_body_" + formatInt(static_cast<int64_t>(i) + 1));
      body->transform().setParent(root);
      body->transform().setPositionAndRotation(transform().position(), transform().rotation());
      // Segments are made up front and stay hidden until stepTowards lays them on the trail.
      body->setActive(false);
      playerBodyList[i] = &body->transform();
    }
  }
  if (n > 0) {
    positionList[0] = transform().localPosition();
    rotationList[0] = transform().localRotation();
    // Stands in for a last step while the trail is empty, so that a character that has not moved
    // yet can still be compared in meetingCheck.
    directionList[0] = -transform().right();
  }
  colourSegments();
}

// Without a game manager the level counts as running, so input stays active.
bool Player::levelCompleted() const {
  GameManager* gm = GameManager::instance(engine());
  return gm && gm->gameState == GameManager::GameStates::levelCompleted;
}

Vector3 Player::lastStep() const {
  return at(move_idex) < directionList.size() ? directionList[at(move_idex)] : Vector3::zero();
}

void Player::OnMouseDown() {
  if (levelCompleted()) return;
  Camera* camera = Camera::main(engine());
  Vector2 pointer = Input::of(engine()).pointerPosition();
  lastMousePosition = pointer;
  if (camera) {
    // The depth is kept for the whole drag so that screen points map to the character's distance
    // from the camera. The offset keeps the grabbed point under the pointer, so the character does
    // not seem to jump to it.
    screenDepth = camera->worldToScreenPoint(transform().position()).z;
    pointerOffset = transform().position() - camera->screenToWorldPoint({pointer.x, pointer.y, screenDepth});
  }
  if (rigidbody) rigidbody->isKinematic = false;
}

void Player::OnMouseDrag() {
  if (levelCompleted()) return;
  Camera* camera = Camera::main(engine());
  if (!camera) return;
  currentMousePosition = Input::of(engine()).pointerPosition();
  // The baseline is left alone here, so slow movement adds up over several calls until it reaches
  // the threshold.
  if (Vector2::distance(currentMousePosition, lastMousePosition) < minSwipeThreshold) return;
  // Points against the pointer's movement: going from (100, 100) to (100, 140) gives (0, -1),
  // which is why a negative y means forward below.
  swipe = (lastMousePosition - currentMousePosition).normalized();
  Vector3 world = camera->screenToWorldPoint({currentMousePosition.x, currentMousePosition.y, screenDepth});
  targetPoint = {world.x + pointerOffset.x, kStandHeight, world.z + pointerOffset.z};
  Vector3 tile = currentGround ? currentGround->position() : transform().position();
  // With a range of 0.5, (0.3, -0.95) counts as vertical, while a diagonal (0.7, 0.7) fits neither
  // test and moves nothing. For a swipe of length one, a range up to about 0.7 lets at most one of
  // the two blocks run.
  if (-swipeMinRange < swipe.x && swipe.x < swipeMinRange) {
    currentDirection = swipe.y > 0 ? MoveDirection::back : MoveDirection::forward;
    direction = swipe.y > 0 ? Vector3::back() : Vector3::forward();
    // Leaving here also keeps the old baseline, so the next call measures the swipe from the same
    // point.
    if (!lookAhead()) return;
    // The sideways coordinate comes from the tile, not the pointer, so drift across the axis does
    // not add to the distance that stepTowards measures.
    stepTowards({tile.x, kStandHeight, targetPoint.z});
  }
  if (-swipeMinRange < swipe.y && swipe.y < swipeMinRange) {
    currentDirection = swipe.x > 0 ? MoveDirection::left : MoveDirection::right;
    direction = swipe.x > 0 ? Vector3::left() : Vector3::right();
    if (!lookAhead()) return;
    stepTowards({targetPoint.x, kStandHeight, tile.z});
  }
  lastMousePosition = currentMousePosition;
}

// Returns true when stepTowards may go on: either nothing was hit, or a trail segment was, which
// sets isHitPlayerBody to ask for a step back. A character ahead leads to the meeting check and no
// step; anything else the ray hits blocks.
bool Player::lookAhead() {
  isHitPlayerBody = false;
  RaycastHit hit;
  if (!Physics::raycast(engine(), Ray(transform().position(), direction), rayDistance, hitLayers, hit))
    return true;
  GameObject* other = hit.gameObject();
  int layer = other ? other->layer() : -1;
  if (layer == 11 || layer == 12) {
    meetingCheck(*other);
    return false;
  }
  if (layer == kTrailLayer) {
    isHitPlayerBody = true;
    return true;
  }
  return false;
}

void Player::meetingCheck(GameObject& other) {
  if (levelCompleted() || other.layer() != layerToMeet()) return;
  Player* partner = other.getComponent<Player>();
  // Compares the last steps taken, not the current drag: a last step of (1, 0, 0) meets a partner
  // whose last step was (-1, 0, 0). Being side by side is not enough.
  if (!partner || !same(lastStep(), -partner->lastStep())) return;
  if (GameManager* gm = GameManager::instance(engine())) gm->Level_complete_actions();
}

void Player::stepTowards(Vector3 point) {
  // The pointer must lead by more than this distance, or a small drag would already cause a step.
  if (Vector3::distance(transform().position(), point) <= cursorFollowDistance) return;
  if (isHitPlayerBody) {
    // Only a drag exactly against the last step takes it back. Touching an older part of the trail
    // from the side does nothing, and neither does an empty trail.
    if (move_idex < 1 || !same(lastStep(), -direction)) return;
    size_t prev = at(move_idex - 1);
    transform().setLocalPosition(positionList[prev]);
    transform().setLocalRotation(rotationList[prev]);
    haptics(engine()).plugin(HapticFeedback::Light);
    --move_idex;
    // move_idex is already lowered, so this hides the segment on the tile the character has just
    // returned to. Going from 3 to 2 hides segment 2 and leaves 0 and 1 showing.
    if (Transform* s = playerBodyList[at(move_idex)].get()) s->gameObject().setActive(false);
    colourSegments();
    return;
  }
  // A full trail stays as it is.
  if (move_idex + 1 >= playerMoveCount) return;
  ++move_idex;
  haptics(engine()).plugin(HapticFeedback::Light);
  // Exactly one unit, however far ahead the pointer is; a longer drag needs further calls.
  transform().setLocalPosition(transform().localPosition() + direction);
  transform().setLocalRotation(Quaternion::lookRotation(direction, Vector3::up()));
  size_t k = at(move_idex);
  positionList[k] = transform().localPosition();
  rotationList[k] = transform().localRotation();
  directionList[k] = direction;
  // Covers the slots behind the character but not slot k, where it stands. For k = 2, segments 0
  // and 1 take the poses of slots 0 and 1.
  for (size_t i = 0; i < k; ++i) {
    Transform* s = playerBodyList[i].get();
    if (!s) continue;
    s->gameObject().setActive(true);
    s->setLocalPosition(positionList[i]);
    s->setLocalRotation(rotationList[i]);
  }
  colourSegments();
}

void Player::colourSegments() {
  if (!mat_bodyLight) return;
  // Starts at 1 and skips every other segment to give the trail alternating colours. The material
  // goes on the first child, so segments without children are passed over.
  for (size_t i = 1; i < playerBodyList.size(); i += 2) {
    Transform* s = playerBodyList[i].get();
    if (!s || s->childCount() == 0) continue;
    if (Renderer* r = s->getChild(0)->gameObject().getComponent<Renderer>()) r->material = mat_bodyLight;
  }
}

void Player::OnMouseUp() {
  if (rigidbody) rigidbody->isKinematic = true;
  if (currentGround) {
    Vector3 p = transform().position();
    Vector3 g = currentGround->position();
    // Takes x and z from the tile and keeps the character's own height.
    transform().setPosition({g.x, p.y, g.z});
  }
}

void Player::OnTriggerEnter(Collider& other) {
  if (other.gameObject().layer() != 7) return;
  // Remembered for both the drag axis and the snap on release, even when no highlight material is
  // set.
  currentGround = &other.transform();
  if (Renderer* r = rendererOf(other.gameObject()); r && mat_activeGround) r->material = mat_activeGround;
}

// Restores the material but keeps currentGround. If the next tile is entered before this one is
// left, clearing it here would lose the newer tile.
void Player::OnTriggerExit(Collider& other) {
  if (other.gameObject().layer() != 7) return;
  if (Renderer* r = rendererOf(other.gameObject()); r && mat_ground) r->material = mat_ground;
}

}  // namespace game

TESSLAR_TYPES(game_puzzle_player) {
  using namespace tesslar;
  using namespace game;
  registerEnum<Player::PlayerType>(reg, "Player.PlayerType");
  registerEnum<Player::MoveDirection>(
      reg, "Player.MoveDirection");
  // Fields marked runtime() hold the drag and trail state that the handlers write; the others are
  // settings the code reads.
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
}
