#pragma once
// The level-end panel: hidden during play; a banner, a status text and a "tap to continue" line or
// a "next" button come up when the level ends, and its button loads the next level.
#include "game/flow/constants.hpp"
#include "platform/core/engine.hpp"
#include "platform/render/render_components.hpp"
#include "platform/ui/ui.hpp"

namespace game {

class GameOverPanelControl final : public tesslar::Component {
 public:
  static inline tesslar::Ref<GameOverPanelControl> Instance;
  static GameOverPanelControl* instance(tesslar::Engine& engine);

  bool useBGColor = false;
  bool useFailBanner = false;
  bool useBanner = false;
  bool useTextUI = false;
  tesslar::Ref<tesslar::Image> BGImage;
  tesslar::Color BGColor = tesslar::Color::white();
  tesslar::Ref<tesslar::GameObject> HiddenNextButton;
  tesslar::Ref<tesslar::Label> tapToNextText;
  tesslar::Ref<tesslar::Button> NextButton;
  tesslar::Ref<tesslar::Label> NextButtonText;
  tesslar::Sprite* CompleteButtonSprite = nullptr;
  tesslar::Sprite* FailButtonSprite = nullptr;
  tesslar::Ref<tesslar::Image> LevelStatePanel;
  tesslar::Sprite* CompleteBannerSprite = nullptr;
  tesslar::Sprite* FailBannerSprite = nullptr;
  tesslar::Ref<tesslar::Label> LevelStateText;
  tesslar::Ref<tesslar::GameObject> FailBanner;

  void Awake() override { Instance = this; }

  // LevelCompleted gives the completed variant (and advances the level number); any other state
  // the failed one. The elements come in after `appearDelay` seconds of real time.
  void EnablePanel(GameState gameState, float appearDelay);
  void ResetPanel();
  void OnNextButtonPressed();

  // Event lists pass one argument: the state's value (no delay), or the delay of a variant.
  void EnablePanelState(int32_t gameState) { EnablePanel(static_cast<GameState>(gameState), 0); }
  void EnablePanelCompleted(float appearDelay) { EnablePanel(GameState::LevelCompleted, appearDelay); }
  void EnablePanelFailed(float appearDelay) { EnablePanel(GameState::LevelFailed, appearDelay); }

  static constexpr float kBannerStartScale = 0.7f;
  static constexpr double kBannerTime = 0.35;
  static constexpr double kBannerLead = 0.2;
  static constexpr double kFailBannerTime = 0.5;
  static constexpr double kFailBannerLead = 0.6;
  static constexpr double kTextFadeTime = 0.25;
  static constexpr double kButtonGrowTime = 0.25;

 private:
  void Appear(GameState gameState);
};

}  // namespace game
