/*
 * Builds a label's endless alpha fade on its engine's sequencer, and registers GameState for
 * reflection.
 */
#include "game/flow/constants.hpp"
#include "platform/io/reflect.hpp"

#include "platform/tween/tween_system.hpp"
#include "platform/ui/ui_tween.hpp"

namespace game {

using namespace tesslar;

// A null label gives a default Tween, and no sequence is started.
Tween Constants::FadeInOutAnimation(Label* label, float to, float time) {
  if (!label) return Tween{};
  return sequencer(label->engine())
      .fade(alphaOf(*label), to, time)
      .setLoops(kEndless, LoopType::Yoyo)
      .setId(label->gameObject().name());
}

}  // namespace game

TESSLAR_TYPES(game_flow_constants) {
  using namespace tesslar;
  using namespace game;
  registerEnum<GameState>(reg, "GameState");
}
