#pragma once
// From the stored level number to the level scene: the persistent loader and the plain start-up.
#include <cstdint>

#include "game/flow/singleton.hpp"

namespace game {

// The level number (progress, never wrapped) lives in the preference store; the scene index is
// the build index of the level scene played for it. Scene 0 is the start-up scene.
class LevelLoader final : public Singleton<LevelLoader> {
 public:
  static constexpr const char* kTypeName = "LevelLoader";

  bool isInitScene = false;
  int32_t initialLevels = 1;  // leading level scenes played only once; fixed

  void OnEnable() override;

  // Loads the scene of the stored level number in single mode.
  void LoadLevel();
  // The scene index for the stored level number; a first launch stores 1.
  int32_t Actual_Level_Index();
  // The stored level number grows by one.
  void LevelCompleted();
  // A level scene opened directly: its build index becomes the level number.
  int32_t SetLevelIndexForDirectPlay();

  // Event lists call operations without results.
  void CallActual_Level_Index() { Actual_Level_Index(); }
  void CallSetLevelIndexForDirectPlay() { SetLevelIndexForDirectPlay(); }
};

// The scene index played for a level number, with `scenes` scenes in the build (start-up included)
// and `initialLevels` leading level scenes played once. `v` 0 is a first launch (scene 1).
int32_t sceneIndexForLevel(int32_t v, int32_t scenes, int32_t initialLevels = 1);

// A start-up that loads the first level scene whatever the level number.
class Level_init final : public tesslar::Component {
 public:
  void Awake() override;
};

}  // namespace game
