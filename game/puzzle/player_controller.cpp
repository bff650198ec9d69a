/*
 * Moves a character tile by tile under a dragged pointer and keeps the trail it leaves.
 * OnMouseDown selects it, and each drag runs stepCheck, which either registers a tile and calls
 * placeForward or undoes the last step through placeBackward. Entry 0 of the per-step lists is the
 * start and entry k the k-th step, whose tile is _groundList[k - 1]; _move_Index is the current
 * entry. Awake must run first, since steps write these lists by index without growing them.
 */
#include "game/puzzle/player_controller.hpp"
#include "platform/io/reflect.hpp"

#include <algorithm>
#include <cmath>

#include "game/flow/game_manager.hpp"
#include "game/puzzle/ground.hpp"
#include "game/puzzle/moving_box.hpp"
#include "game/puzzle/player_body.hpp"
#include "platform/anim/animator.hpp"
#include "platform/camera/camera.hpp"
#include "platform/core/text.hpp"
#include "platform/device/haptics.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics.hpp"

namespace game {

using namespace tesslar;

namespace {

// With tiles one unit apart, a side neighbour at 1.0 passes and a diagonal at about 1.41 does not.
constexpr float kNeighbourDistance = 1.1f;
// Compared with a squared length, so two directions count as the same when they differ by less
// than 0.00001.
constexpr float kSameDirection = 1e-10f;

size_t at(int32_t i) {
  return static_cast<size_t>(i);
}

}  // namespace

Vector3 PlayerController::unitOf(MoveDirection d) {
  switch (d) {
    case MoveDirection::forward:
      return Vector3::forward();
    case MoveDirection::back:
      return Vector3::back();
    case MoveDirection::right:
      return Vector3::right();
    case MoveDirection::left:
      return Vector3::left();
    case MoveDirection::nothing:
      break;
  }
  return Vector3::zero();
}

// Prepares one hidden segment per entry, so that steps only show or hide them. A negative
// playerMoveCount counts as 0, which leaves the lists empty and makes trailFull refuse every step
// forward.
void PlayerController::Awake() {
  size_t n = static_cast<size_t>(std::max(playerMoveCount, 0));
  _positionList.assign(n, Vector3::zero());
  _rotationList.assign(n, Quaternion::identity());
  _directionList.assign(n, Vector3::zero());
  _angleList.assign(n, Vector3::zero());
  _playerBodyList.assign(n, nullptr);
  _groundList.clear();
  if (n > 0) {
    _positionList[0] = transform().localPosition();
    _rotationList[0] = transform().localRotation();
    _angleList[0] = Vector3::zero();
  }
  if (levelComplete_VFX) levelComplete_VFX->setActive(false);
  // The entry direction acts as a step before the first, so the first segment can already be a
  // corner: entering forward and leaving right gives 90 degrees.
  if (swipeDirection != MoveDirection::nothing) {
    if (n > 0) _directionList[0] = unitOf(swipeDirection);
    lastDirection = unitOf(swipeDirection);
  }
  GameObject* segment = playerBodyPrefeb.get();
  if (!segment) return;
  Transform* root = transform().root();
  for (size_t i = 0; i < n; ++i) {
    GameObject* body = engine().instantiate(*segment, transform().parent());
    body->setName("_player_body_" + formatInt(static_cast<int64_t>(i) + 1));
    body->transform().setParent(root);
    body->transform().setPositionAndRotation(transform().position(), transform().rotation());
    body->setActive(false);
    _playerBodyList[i] = &body->transform();
  }
}

bool PlayerController::levelCompleted() const {
  GameManager* gm = GameManager::instance(engine());
  return gm && gm->gameState == GameManager::GameStates::levelCompleted;
}

void PlayerController::lightPulse() {
  haptics(engine()).plugin(HapticFeedback::Light);
}

void PlayerController::OnMouseDown() {
  if (levelCompleted()) return;
  Camera* camera = Camera::main(engine());
  if (!camera) return;
  RaycastHit hit;
  if (!Physics::raycast(engine(), camera->screenPointToRay(Input::of(engine()).pointerPosition()), kInfinity,
                        kDefaultRaycastLayers, hit))
    return;
  GameObject* first = hit.gameObject();
  if (first && (first->layer() == kPlayer1Layer || first->layer() == kPlayer2Layer)) isSelectedPlayer = true;
}

// The flag gates both dragging and the meeting in OnCollisionEnter, so a released character
// neither steps nor completes the level.
void PlayerController::OnMouseUp() {
  isSelectedPlayer = false;
}

void PlayerController::OnMouseDrag() {
  if (levelCompleted() || !isSelectedPlayer) return;
  stepCheck();
}

void PlayerController::stepCheck() {
  Camera* camera = Camera::main(engine());
  if (!camera) return;
  // The mask's number is the ray's length; it filters nothing.
  float length = static_cast<float>(static_cast<int32_t>(moveLayer));
  RaycastHit hit;
  if (!Physics::raycast(engine(), camera->screenPointToRay(Input::of(engine()).pointerPosition()), length,
                        ~ignoreLayer, hit))
    return;
  GameObject* tile = hit.gameObject();
  if (!tile || tile->layer() != Ground::kLayer) return;
  Ground* target = tile->getComponent<Ground>();
  // The tile the character stands on is the head of its trail: the contact that updates lastGround
  // comes a physics step after the move, and a drag frame in between would otherwise take the tile
  // just entered for a new step (and push the crate beyond it).
  Ground* here = lastGround.get();
  if (!_groundList.empty())
    if (Transform* head = _groundList.back().get())
      if (Ground* g = head->gameObject().getComponent<Ground>()) here = g;
  if (!target || !here) return;
  Vector3 to = target->transform().localPosition();
  Vector3 from = here->transform().localPosition();
  if (Vector3::distance(from, to) >= kNeighbourDistance) return;
  selectedGround = target;
  if (target->groundType == here->groundType) return;  // also the own tile; diagonals share the kind
  if (animator) animator->ResetTrigger(kMoveTrigger);
  direction = (to - from).normalized();
  // Dragging against the last step means going back: after a step (0,0,1) the reverse is (0,0,-1),
  // which a tile behind matches exactly. If the start has no entry direction the reverse is zero,
  // the difference has length 1, and each neighbour counts as forward.
  Vector3 reverse = _move_Index >= 0 && at(_move_Index) < _directionList.size()
                        ? -_directionList[at(_move_Index)]
                        : Vector3::zero();
  // trailFull also guards the list access in registerStep, which writes entry _move_Index + 1:
  // with playerMoveCount 5, entry 4 is the last and no step follows it.
  if ((direction - reverse).sqrMagnitude() >= kSameDirection) {
    // A full trail takes no step and pushes nothing; nor does a step onto the own trail.
    if (trailFull()) return;
    for (auto& g : _groundList)
      if (g.get() == &target->transform()) return;
    // The look-ahead runs before the tile's flags are read, so a crate gets its push even when the
    // tile it stands on is not moveable.
    if (!lookAhead()) return;
    // The start tile is not in _groundList, so the loop above cannot catch it and isStartGround
    // has to.
    if (!target->isGroundMoveable || target->isStartGround) return;
    registerStep(target->transform());
    placeForward();
  } else if (target->isGroundMoveable) {
    placeBackward();
  }
}

// Returns true when the ray meets no crate. Another object hit on blockLayer does not stop the
// step here; that is left to the target tile's isGroundMoveable.
bool PlayerController::lookAhead() {
  RaycastHit hit;
  Vector3 origin = _positionList[at(_move_Index)];
  if (!Physics::raycast(engine(), Ray(origin, direction), rayDistance, blockLayer, hit)) return true;
  GameObject* other = hit.gameObject();
  if (!other || other->layer() != MovingBox::kLayer) return true;
  // A crate: push it if it can go; either way the character waits for a later frame.
  if (MovingBox* box = other->getComponent<MovingBox>(); box && box->IsBoxMoveable(direction))
    box->Trigger_move(direction);
  return false;
}

// Needs a trail that is not full. The tile is appended first, so that _move_Index equals the
// trail's size: the second step puts its tile in _groundList[1] and its position in
// _positionList[2]. The height is kStandHeight, not the tile's own.
void PlayerController::registerStep(Transform& tile) {
  _groundList.emplace_back(&tile);
  _move_Index = static_cast<int32_t>(_groundList.size());
  size_t k = at(_move_Index);
  Vector3 p = tile.localPosition();
  _positionList[k] = {p.x, kStandHeight, p.z};
  _directionList[k] = direction;
  _rotationList[k] = Quaternion::lookRotation(direction, Vector3::up());
}

// Moves the character to the entry registerStep just wrote and lays segment k - 1 where it stood
// before, facing the way it entered that tile. A missing or already shown segment ends the method
// before the turn records and lastDirection change.
void PlayerController::placeForward() {
  if (_move_Index < 1) return;
  lightPulse();
  size_t k = at(_move_Index);
  transform().setLocalPosition(_positionList[k]);
  transform().setLocalRotation(_rotationList[k]);
  if (animator) animator->SetTrigger(kMoveTrigger);
  Transform* segment = _playerBodyList[k - 1].get();
  if (!segment || segment->gameObject().activeSelf()) return;
  segment->gameObject().setActive(true);
  segment->setLocalPosition(_positionList[k - 1]);
  segment->setLocalRotation(_rotationList[k - 1]);
  // applySegmentKind reads the angle written here, so it must come second.
  updateTurnRecords();
  applySegmentKind();
}

// Packs two things into one vector: for level directions, x and z hold the leaving direction and y
// the turn in degrees. Forward (0,0,1) then right (1,0,0) gives (1,90,0). The angle has no sign,
// so cornerYaw has to tell left from right. A zero direction counts as no turn.
void PlayerController::updateTurnRecords() {
  for (size_t i = 0; i < _groundList.size(); ++i) {
    Vector3 a = _directionList[i], b = _directionList[i + 1];
    float turn = a == Vector3::zero() || b == Vector3::zero() ? 0.0f : Vector3::angle(a, b);
    _angleList[i] = b + Vector3(0, turn, 0);
  }
}

// Needs at least one registered step, since the last index comes from the trail's size. A turn
// other than 0 or 90 leaves the segment's piece as it was.
void PlayerController::applySegmentKind() {
  size_t last = _groundList.size() - 1;
  int turn = static_cast<int>(std::trunc(_angleList[last].y));
  // Trigger_EnableBody reads both directions from this controller, so currentDirection is set
  // before it and lastDirection only after. With lastDirection updated first, forward then right
  // would reach cornerYaw as right and right, which has no angle.
  currentDirection = direction;
  if (PlayerBody* body =
          _playerBodyList[last] ? _playerBodyList[last]->gameObject().getComponent<PlayerBody>() : nullptr) {
    if (turn == 90) {
      body->bodyType = PlayerBody::BodyType::angle;
      body->Trigger_EnableBody(this);
    } else if (turn == 0) {
      body->bodyType = PlayerBody::BodyType::straight;
      body->Trigger_EnableBody(this);
    }
  }
  lastDirection = currentDirection;
  direction = Vector3::zero();
}

// With _move_Index 3 the character returns to position 2, segment 2 on that tile is hidden, and
// the third tile, _groundList[2], leaves the trail. The other lists keep entry 3 until a later
// step overwrites it. At index 0 there is no step to undo.
void PlayerController::placeBackward() {
  int32_t k = _move_Index;
  if (k < 1) return;
  lightPulse();
  size_t prev = at(k - 1);
  transform().setLocalPosition(_positionList[prev]);
  transform().setLocalRotation(_rotationList[prev]);
  if (animator) animator->SetTrigger(kMoveTrigger);
  Transform* segment = _playerBodyList[prev].get();
  if (segment && segment->gameObject().activeSelf()) {
    segment->gameObject().setActive(false);
    // The next step forward turns from the direction in which this tile was entered, not from that
    // of the undone step.
    lastDirection = _directionList[prev];
    _groundList.erase(_groundList.begin() + static_cast<std::ptrdiff_t>(prev));
    _move_Index = static_cast<int32_t>(_groundList.size());
  }
  direction = Vector3::zero();
}

// Only a selected character acts on the contact, and it makes both bodies kinematic so that
// physics forces no longer move them.
void PlayerController::OnCollisionEnter(const Collision& collision) {
  if (!isSelectedPlayer) return;
  GameObject* other = collision.gameObject.get();
  if (!other || other->layer() != layerToMeet()) return;
  if (GameManager* gm = GameManager::instance(engine())) gm->Level_complete_actions();
  if (rigidbody) rigidbody->isKinematic = true;
  if (PlayerController* partner = other->getComponent<PlayerController>(); partner && partner->rigidbody)
    partner->rigidbody->isKinematic = true;
  if (levelComplete_VFX) levelComplete_VFX->setActive(true);
}

}  // namespace game

// Fields marked runtime hold the state of play; the others are set by the designer.
TESSLAR_TYPES(game_puzzle_player_controller) {
  using namespace tesslar;
  using namespace game;
  registerEnum<PlayerController::PlayerType>(reg, "PlayerController.PlayerType");
  registerEnum<PlayerController::MoveDirection>(
      reg, "PlayerController.MoveDirection");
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
}
