#pragma once
// Runs both tweening libraries in the engine's tween phase (after the delayed calls, before
// LateUpdate), each tween in scaled or real time as it asks.
#include "platform/core/engine.hpp"
#include "platform/tween/sequencer.hpp"
#include "platform/tween/tweens.hpp"

namespace tesslar {

class TweenSystem final : public EngineSystem {
 public:
  explicit TweenSystem(Engine& engine) : engine_(engine) {}
  Tweens& perCall() { return perCall_; }
  Sequencer& sequences() { return sequences_; }

  void beginFrame() override;
  void tweens() override;

 private:
  Engine& engine_;
  Tweens perCall_;
  Sequencer sequences_;
};

// Adds the tween system if the engine has none yet. Call it at start-up: adding a system from
// inside another system's phase (a contact or pointer callback) is not safe.
TweenSystem& installTweens(Engine& engine);

// The engine's libraries, made on first use.
Tweens& tweens(Engine& engine);
Sequencer& sequencer(Engine& engine);

}  // namespace tesslar
