#pragma once
// How the animation components hand their tweens to the per-call library.
#include <cstdint>

#include "platform/core/game_object.hpp"
#include "platform/tween/tweens.hpp"

namespace Tesslar::Animations {

// The engine's per-call library (made on first use, as a bare engine has none).
tesslar::Tweens& perCallTweens(const tesslar::Component& self);

// One tween's settings as the designer sets them: the library turns PingPong into linear
// back-and-forth passes, and a loop count of 0 into endless passes.
inline tesslar::TweenOptions passOptions(tesslar::TweenEaseType ease, int32_t loops, float delay) {
  tesslar::TweenOptions o;
  o.ease = ease;
  o.loops = loops;
  o.delay = delay;
  return o;
}

}  // namespace Tesslar::Animations
