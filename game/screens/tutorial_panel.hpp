#pragma once
// The looping tutorial overlays of the first levels: the two characters meeting under a heart,
// and the hand swinging along a slider. Both fade out when play starts.
#include "platform/core/engine.hpp"
#include "platform/tween/sequencer.hpp"
#include "platform/ui/ui.hpp"

namespace game {

class TutorialPanel final : public tesslar::Component {
 public:
  static inline tesslar::Ref<TutorialPanel> Instance;
  static TutorialPanel* instance(tesslar::Engine& engine);

  float startInterval = 0;
  float transationTime = 0;
  float loopInterval = 0;
  float fadeOutTime = 0;
  tesslar::Ref<tesslar::Transform> player_male;
  tesslar::Ref<tesslar::Transform> player_female;
  tesslar::Ref<tesslar::Transform> heart;
  tesslar::Ref<tesslar::CanvasGroup> canvas;

  void Awake() override;
  // Fades the overlay out and then hides it; the loop itself keeps running.
  void DisableTutorialPanel();

  static constexpr float kMaleX = -118.5f;
  static constexpr float kFemaleX = 118.0f;
  static constexpr float kHeartScale = 0.8f;
  static constexpr float kHeartY = 90.0f;

 private:
  tesslar::Sequence animation_;
};

class HandTutorialControl final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::Image> Hand;
  tesslar::Ref<tesslar::Image> HandSlider;

  void EnableHandAnimation();
  void DisablePanel();

  static constexpr float kSwingAngle = 35.0f;
  static constexpr float kSwingX = 120.0f;
  static constexpr double kFadeTime = 0.25;
};

}  // namespace game
