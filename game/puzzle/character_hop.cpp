/*
 * Lifts a model and sets it down again when the linked animator raises the chosen trigger. Awake
 * records the model's rest height, builds the tween id and hooks the animator; OnDestroy clears
 * that hook. Hop relies on the recorded height and id, so it must come after Awake.
 */
#include "game/puzzle/character_hop.hpp"
#include "platform/io/reflect.hpp"

#include "platform/anim/animator.hpp"
#include "platform/core/text.hpp"
#include "platform/tween/tween_system.hpp"

namespace game {

using namespace tesslar;

void CharacterHop::Awake() {
  if (model) restHeight_ = model->localPosition().y;
  tweenId_ = "hop_" + formatInt(instanceId().index) + "_" + formatInt(instanceId().generation);
  if (!animator) return;
  Ref<CharacterHop> self(this);
  animator->onTrigger = [self](Animator&, const std::string& name) {
    // The animator holds this function and may outlive the component, so self is tested on each
    // call. The trigger's name is read at call time, so a changed name takes effect.
    if (self && name == self->trigger) self->Hop();
  };
}

void CharacterHop::OnDestroy() {
  if (animator) animator->onTrigger = nullptr;
}

void CharacterHop::Hop() {
  if (!model) return;
  ++hops;
  Sequencer& seq = sequencer(engine());
  // A hop still under way is dropped and the model put back at rest height, so quick steps do not
  // pile up height.
  seq.kill(tweenId_);
  Transform& m = *model;
  Vector3 p = m.localPosition();
  m.setLocalPosition({p.x, restHeight_, p.z});
  float half = duration * 0.5f;
  seq.sequence()
      .append(seq.moveLocalY(m, restHeight_ + height, half).setEase(TweenEaseType::OutQuad))
      .append(seq.moveLocalY(m, restHeight_, half).setEase(TweenEaseType::InQuad))
      .setId(tweenId_)
      .linkTo(gameObject());
}

}  // namespace game

TESSLAR_TYPES(game_puzzle_character_hop) {
  using namespace tesslar;
  using namespace game;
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
