/*
 * Steps the per-call tweens and then the sequences in each frame hook, handing both the scaled and
 * unscaled frame times. The free functions reach them through installTweens().
 */
#include "platform/tween/tween_system.hpp"

#include <memory>

namespace tesslar {

void TweenSystem::beginFrame() {
  perCall_.beginFrame();
  sequences_.beginFrame();
}

void TweenSystem::tweens() {
  const Time& time = engine_.time();
  perCall_.advance(time.deltaTime, time.unscaledDeltaTime);
  sequences_.advance(time.deltaTime, time.unscaledDeltaTime);
}

TweenSystem& installTweens(Engine& engine) {
  // Repeated calls share one system, and with it one set of tweens.
  if (auto* s = engine.system<TweenSystem>()) return *s;
  return static_cast<TweenSystem&>(engine.addSystem(std::make_unique<TweenSystem>(engine)));
}

Tweens& tweens(Engine& engine) { return installTweens(engine).perCall(); }
Sequencer& sequencer(Engine& engine) { return installTweens(engine).sequences(); }

}  // namespace tesslar
