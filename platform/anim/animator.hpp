#pragma once
// Named triggers, as the characters' hop and the UI animations use them. What a trigger plays is
// up to whoever plugs in: the animator only keeps the triggers and their order.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"

namespace tesslar {

class Animator : public Component {
 public:
  std::vector<std::string> triggers;    // set and not yet reset
  std::vector<std::string> triggerLog;  // every "set X" and "reset X" in order
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool isSet(const std::string& name) const;
  // Playback plugs in here (the puzzle's hop): called after a trigger is set.
  std::function<void(Animator&, const std::string&)> onTrigger;
};

void registerAnimationTypes(Registry& registry);

}  // namespace tesslar
