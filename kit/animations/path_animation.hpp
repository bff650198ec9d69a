#pragma once
// Path motion: carries a target along a smooth curve through the children of a path object.
#include <cstdint>
#include <vector>

#include "platform/core/enum_table.hpp"
#include "platform/core/game_object.hpp"
#include "platform/tween/ease.hpp"

namespace Ombrix::Animations {

class G_OnAnimMovePath final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(eventType, Nothing = 0, OnEnable = 1, OnAwake = 2, OnStart = 3, OnTrigger = 4)

  tesslar::TweenEaseType selectAnimType = tesslar::TweenEaseType::None;
  eventType selectTriggerEvent = eventType::Nothing;
  tesslar::Ref<tesslar::GameObject> target;
  tesslar::Ref<tesslar::GameObject> startPositionObject;  // kept for the designer; the motion ignores it
  tesslar::Ref<tesslar::GameObject> pathObject;
  int32_t loopCount = 1;
  float animTransitionTime = 1;
  float animDelayTime = 0;
  std::vector<tesslar::Vector3> paths;  // world positions of the path's children, in child order

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnTriggerTargetAnim();

 private:
  void collectPath();
  void TriggerMove();
};

}  // namespace Ombrix::Animations
