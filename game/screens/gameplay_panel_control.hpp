#pragma once
// The panel shown during play: the level number, a progress bar and the start hint.
#include "platform/core/engine.hpp"
#include "platform/ui/ui.hpp"

namespace game {

class HandTutorialControl;

class GameplayPanelControl final : public tesslar::Component {
 public:
  static inline tesslar::Ref<GameplayPanelControl> Instance;
  static GameplayPanelControl* instance(tesslar::Engine& engine);

  bool useLevelNumber = false;
  bool useProgressBar = false;
  bool useTapControlTutorial = false;
  bool useHandSliderTutorial = false;
  tesslar::Ref<tesslar::Label> levelNumberText;
  tesslar::Ref<tesslar::GameObject> progressBar;
  tesslar::Ref<tesslar::Image> progressFillBar;
  tesslar::Ref<tesslar::Label> tapToPlayText;
  tesslar::Ref<HandTutorialControl> handTutorialControl;

  void Awake() override;
  void OnEnable() override;

  // The first touch: the hint fades out and the level starts.
  void GameStarted();
  void HidePanel();

  static constexpr float kTapPulseAlpha = 0.5f;
  static constexpr float kTapPulseTime = 0.35f;
  static constexpr float kHintFadeTime = 0.25f;
};

}  // namespace game
