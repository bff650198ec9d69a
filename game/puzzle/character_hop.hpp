#pragma once
// The step animation: when its animator's trigger is set, the character's model hops once.
#include <string>

#include "platform/core/engine.hpp"

namespace tesslar {
class Animator;
}

namespace game {

class CharacterHop final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::Animator> animator;
  tesslar::Ref<tesslar::Transform> model;  // the part that hops; the character itself stays put
  std::string trigger = "anim_move";
  float height = 0.25f;
  float duration = 0.18f;
  int32_t hops = 0;  // run-time: hops started

  void Awake() override;
  void OnDestroy() override;
  void Hop();

 private:
  float restHeight_ = 0;
  std::string tweenId_;
};

}  // namespace game
