/*
 * Switches level scenes by build index. Awake copies the active scene's index and the build's
 * scene count, and both load methods work from these copies, so Awake has to run before them.
 */
#include "game/flow/level_manager.hpp"
#include "platform/io/reflect.hpp"

#include "game/flow/singleton.hpp"

namespace game {

using namespace tesslar;

LevelManager* LevelManager::instance(Engine& engine) { return sceneInstance(Instance, engine); }

void LevelManager::Awake() {
  Instance = this;
  // The effect starts hidden however the scene was saved; EnableLevelComplete_VFX brings it up.
  if (GameObject* vfx = levelComplete_VFX.get()) vfx->setActive(false);
  Scene& scene = engine().activeScene();
  sceneHandle_ = scene.handle();
  totalSceneCount = engine().sceneCountInBuildSettings();
  currentSceneIndex = scene.buildIndex();
}

void LevelManager::Load_CurrentLevel() { engine().loadScene(currentSceneIndex, LoadSceneMode::Single); }

void LevelManager::Load_NextLevel() {
  // With 6 scenes, index 4 leads to 5 and index 5 leads to 1, which passes over scene 0.
  int32_t i = currentSceneIndex + 1 < totalSceneCount ? currentSceneIndex + 1 : 1;
  // The index moves on at the call, so a second call on this same component steps one scene
  // further.
  currentSceneIndex = i;
  engine().loadScene(i, LoadSceneMode::Single);
}

void LevelManager::EnableLevelComplete_VFX() {
  if (GameObject* vfx = levelComplete_VFX.get()) vfx->setActive(true);
}

}  // namespace game

TESSLAR_TYPES(game_flow_level_manager) {
  using namespace tesslar;
  using namespace game;
  registerComponent<LevelManager>(reg, "LevelManager", "", "Game/LevelManager")
      .summary("Reloads the level scene or loads the next build index, for buttons and event lists.")
      .field("currentSceneIndex", &LevelManager::currentSceneIndex)
      .field("totalSceneCount", &LevelManager::totalSceneCount).runtime()
      .field("levelComplete_VFX", &LevelManager::levelComplete_VFX)
      .method("Load_CurrentLevel", &LevelManager::Load_CurrentLevel)
      .method("Load_NextLevel", &LevelManager::Load_NextLevel)
      .method("EnableLevelComplete_VFX", &LevelManager::EnableLevelComplete_VFX);
}
