/*
 * Turns the stored level number into a build index and loads that scene. The number in the
 * preference store is the shared state: LevelCompleted raises it and SetLevelIndexForDirectPlay
 * overwrites it, both without loading anything, so a LoadLevel has to follow before the change
 * shows. Level_init goes round all this.
 */
#include "game/flow/level_loader.hpp"
#include "platform/io/reflect.hpp"

#include "game/flow/constants.hpp"
#include "platform/core/prefs.hpp"

namespace game {

using namespace tesslar;

int32_t sceneIndexForLevel(int32_t v, int32_t n, int32_t k) {
  if (v == 0) return 1;
  if (n == 2) return 1;
  if (v <= n - 1) return v;
  // Past the last scene: cycle through the scenes after the first k, in order.
  int64_t m = int64_t{n} - 1 - k;
  if (m == 0) return static_cast<int32_t>(v);  // cannot happen with k = 1 (that is n = 2, above)
  // r is v modulo m. With n = 6 and k = 1, m is 4 and scenes 2 to 5 repeat: v = 6 gives 2, v = 8
  // gives r = 0 and so 4, v = 9 gives r = 1 and so 5, and v = 10 is back at 2.
  int64_t r = v - m * (v / m);
  return static_cast<int32_t>(r > k ? r : r + m);
}

void LevelLoader::OnEnable() {
  if (isInitScene) LoadLevel();
}

void LevelLoader::LoadLevel() { engine().loadScene(Actual_Level_Index(), LoadSceneMode::Single); }

int32_t LevelLoader::Actual_Level_Index() {
  PreferenceStore& prefs = engine().prefs();
  int32_t v = prefs.getInt(Constants::CurrentLevel, 0);
  if (v == 0) {
    // Without this write LevelCompleted would raise 0 to 1, and the first level would be played
    // twice.
    prefs.setInt(Constants::CurrentLevel, 1);
    return 1;
  }
  return sceneIndexForLevel(v, engine().sceneCountInBuildSettings(), initialLevels);
}

void LevelLoader::LevelCompleted() {
  PreferenceStore& prefs = engine().prefs();
  int32_t v = prefs.getInt(Constants::CurrentLevel, 0);
  // The number stays at the top value, since adding one there would overflow a signed integer.
  prefs.setInt(Constants::CurrentLevel, v == INT32_MAX ? v : v + 1);
}

int32_t LevelLoader::SetLevelIndexForDirectPlay() {
  isInitScene = true;
  int32_t index = engine().activeScene().buildIndex();
  engine().prefs().setInt(Constants::CurrentLevel, index);
  return index;
}

void Level_init::Awake() { engine().loadScene(1, LoadSceneMode::Single); }

}  // namespace game

TESSLAR_TYPES(game_flow_level_loader) {
  using namespace tesslar;
  using namespace game;
  registerComponent<LevelLoader>(reg, "LevelLoader", "", "Game/LevelLoader")
      .summary("Loads the level scene of the stored level number; one for the whole run, kept across loads.")
      .field("isInitScene", &LevelLoader::isInitScene)
      .field("initialLevels", &LevelLoader::initialLevels).runtime()
      .method("LoadLevel", &LevelLoader::LoadLevel)
      .method("Actual_Level_Index", &LevelLoader::CallActual_Level_Index)
      .method("LevelCompleted", &LevelLoader::LevelCompleted)
      .method("SetLevelIndexForDirectPlay", &LevelLoader::CallSetLevelIndexForDirectPlay);
  registerComponent<Level_init>(reg, "Level_init", "", "Game/Level_init")
      .summary("Loads build index 1 when created, whatever the level number.");
}
