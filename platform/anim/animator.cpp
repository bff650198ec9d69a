/*
 * Keeps the set triggers without duplicates, logs each set and reset call, and tells the playback
 * hook about sets.
 */
#include "platform/anim/animator.hpp"

#include <algorithm>

#include "platform/io/reflect.hpp"

namespace tesslar {

// Setting "Hop" twice leaves one entry in triggers but logs two lines and calls the hook twice.
// The hook comes last, so it sees the trigger set and may reset it.
void Animator::SetTrigger(const std::string& name) {
  if (!isSet(name)) triggers.push_back(name);
  triggerLog.push_back("set " + name);
  if (onTrigger) onTrigger(*this, name);
}

// Logs even when the name was not set, and does not call the hook.
void Animator::ResetTrigger(const std::string& name) {
  triggers.erase(std::remove(triggers.begin(), triggers.end(), name), triggers.end());
  triggerLog.push_back("reset " + name);
}

bool Animator::isSet(const std::string& name) const {
  return std::find(triggers.begin(), triggers.end(), name) != triggers.end();
}

void registerAnimationTypes(Registry& reg) {
  registerComponent<Animator>(reg, "Animator", "", "Component/Miscellaneous/Animator")
      .summary("Named triggers; the dump shows the triggers set and every set and reset in order.")
      .field("triggers", &Animator::triggers).runtime()
      .field("triggerLog", &Animator::triggerLog).runtime()
      .method("SetTrigger", &Animator::SetTrigger)
      .method("ResetTrigger", &Animator::ResetTrigger);
}

}  // namespace tesslar

TESSLAR_TYPES(platform_anim) { tesslar::registerAnimationTypes(reg); }
