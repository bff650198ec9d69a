#pragma once
// Per-level scene switching for event lists and buttons, by build index only.
#include <cstdint>

#include "platform/core/engine.hpp"

namespace game {

class LevelManager final : public tesslar::Component {
 public:
  static inline tesslar::Ref<LevelManager> Instance;
  static LevelManager* instance(tesslar::Engine& engine);

  int32_t currentSceneIndex = 0;
  int32_t totalSceneCount = 0;  // run time
  tesslar::Ref<tesslar::GameObject> levelComplete_VFX;

  void Awake() override;

  void Load_CurrentLevel();
  // The next build index, or 1 after the last; the stored level number is not touched.
  void Load_NextLevel();
  void EnableLevelComplete_VFX();
  int sceneHandle() const { return sceneHandle_; }

 private:
  int sceneHandle_ = 0;  // the scene that was active when this was created
};

}  // namespace game
