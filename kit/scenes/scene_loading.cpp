/*
 * Opens scenes by build index and carries level progress from one scene to the next through the
 * engine's preference store. G_AddSetLoadScene reacts to its chosen moments and, past the end of
 * the build, starts over with updated counters. A level controller writes the active scene's index
 * under a key; an initializer later reads that key through openStoredLevel and opens the scene
 * through loadLevel. The two sides meet only when their key names match. An engine service
 * remembers a scene that reopened itself, so start-up does not loop.
 */
#include "kit/scenes/scene_loading.hpp"

#include <memory>
#include <string>

#include "kit/core/kit_types.hpp"
#include "kit/core/trigger_moments.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"

namespace Tesslar::GetSet {

namespace {
constexpr const char* kLoad = "TriggerLoadScene";
// Preference keys: after a rename, values already stored under the old name are no longer found.
constexpr const char* kRecycle = "GameStartedRecycle";
constexpr const char* kCompletions = "gameCompletionCount";
constexpr const char* kDisplay = "I_DisplayLevel-Index";
constexpr const char* kCurrent = "I_CurrentLevel-Index";
}  // namespace

// Must run before the handlers below, which consult selectedEnums and not selectTriggerEvent.
// Changing selectTriggerEvent after this point therefore has no effect on them.
void G_AddSetLoadScene::Awake() {
  selectedEnums = expandMoments<TimerEvent>(selectTriggerEvent);
  sceneBuildCount = engine().sceneCountInBuildSettings();
}

void G_AddSetLoadScene::OnEnable() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnEnable, kLoad, delayTime, &G_AddSetLoadScene::TriggerLoadScene);
}

void G_AddSetLoadScene::OnDisable() {
  // Named calls outlive disabling, so a load asked for here still happens.
  actAtMoment(*this, selectedEnums, TimerEvent::OnDisable, kLoad, delayTime, &G_AddSetLoadScene::TriggerLoadScene);
}

void G_AddSetLoadScene::OnTriggerLoadSceneByID() {
  actAtMoment(*this, selectedEnums, TimerEvent::OnTrigger, kLoad, delayTime, &G_AddSetLoadScene::TriggerLoadScene);
}

void G_AddSetLoadScene::TriggerLoadScene() {
  // Leaves before the flag is set, so a call without a scene or a mode does not use up the single
  // attempt.
  if (!scene_ID.isSet() || selectSceneMode == SceneMode::Nothing) return;
  tesslar::Engine& e = engine();
  tesslar::PreferenceStore& prefs = e.prefs();
  const auto mode = selectSceneMode == SceneMode::Single ? tesslar::LoadSceneMode::Single
                                                         : tesslar::LoadSceneMode::Additive;
  const int32_t v = scene_ID.Value();
  if (isSceneloadAlreadyTriggered) return;
  // One attempt per life, even when the start-over below finds no restart scene.
  isSceneloadAlreadyTriggered = true;
  // With 5 scenes in the build, 0 to 4 load directly and 5 starts over. A negative index also
  // takes this branch.
  if (v < sceneBuildCount) {
    prefs.setInt(kRecycle, 0);
    e.loadScene(scene_ID.Value(), mode);  // an index outside the build is the engine's logged error
    return;
  }
  if (!restartScene_ID.isSet()) return;
  // The completions counted before this one; both branches store k + 1.
  const int32_t k = prefs.getInt(kCompletions);
  if (selectSceneMode == SceneMode::Single) {
    const int32_t d = prefs.getInt(kDisplay);
    prefs.setInt(kRecycle, 1);
    prefs.setInt(kCompletions, k + 1);
    // In Single mode the display number carries on unchanged across the start-over; only a stored
    // 0 is lifted to 1.
    prefs.setInt(kDisplay, d == 0 ? 1 : d);
    // Moves the shared variable to the restart scene before the load, so the variable, the stored
    // current index and the scene being opened agree.
    scene_ID.setValue(restartScene_ID.Value());
    prefs.setInt(kCurrent, scene_ID.Value());
    e.loadScene(restartScene_ID.Value(), tesslar::LoadSceneMode::Single);
  } else {
    const int32_t n = e.sceneCountInBuildSettings();
    prefs.setInt(kRecycle, 1);
    prefs.setInt(kCompletions, k + 1);
    // Each completion adds n - 1 to the number. With n = 5, k = 0 gives 4 * 1 + 1 = 5 and k = 1
    // gives 4 * 2 + 1 = 9. Unlike the Single branch, scene_ID and the stored current index stay as
    // they were.
    prefs.setInt(kDisplay, (n - 1) * (k + 1) + 1);
    e.loadScene(restartScene_ID.Value(), tesslar::LoadSceneMode::Additive);
  }
}

void G_AddGetSceneBuildIndex::OnEnable() {
  if (selectTriggerEvent == TimerEvent::OnEnable) read();
}

void G_AddGetSceneBuildIndex::OnTriggerGetCurrentSceneIndex() {
  if (selectTriggerEvent == TimerEvent::OnTrigger) read();
}

// Reads the active scene, which need not be the one this component sits in once scenes are loaded
// additively. Without a variable to fill, the handle is not refreshed either.
void G_AddGetSceneBuildIndex::read() {
  if (!sceneIndex.isSet()) return;
  tesslar::Scene& s = engine().activeScene();
  scene = s.handle();
  sceneIndex.setValue(s.buildIndex());
}

}  // namespace Tesslar::GetSet

namespace Tesslar::Levels {

namespace {
// Which scene an initializer opened because it named the scene it runs in; the initializer of the
// reopened scene then stays still instead of reopening it again for ever.
struct SelfLoad {
  // -1 means that no self-load is pending.
  int32_t index = -1;
};
// Kept with the engine because the mark has to survive the scene load that replaces the component
// setting it. Created on first use.
SelfLoad& selfLoadOf(tesslar::Engine& e) {
  if (auto* s = e.service<SelfLoad>()) return *s;
  return e.setService(std::make_shared<SelfLoad>());
}
}  // namespace

// Only picks the level; the caller does the loading. A stored 0 counts as a first start. Any other
// value goes into the level variable unchecked, and the display variable is then left alone.
void openStoredLevel(tesslar::Component& self, Variables::Reference_Integer& level, const std::string& levelKey,
                     Variables::Reference_Integer& display, const std::string& displayKey, int32_t* storedOut) {
  tesslar::Engine& e = self.engine();
  const int32_t s = e.prefs().getInt(levelKey);
  // Hands out the raw value before the fallback: on a first start the caller sees 0 here while the
  // level variable becomes 1.
  if (storedOut) *storedOut = s;
  if (s != 0) {
    level.setValue(s);
  } else {
    level.setValue(1);
    display.setValue(1);
    // Stored as well as set, because a controller in the opened scene takes its display number
    // from the preferences. The level key is not written here; the controller does that.
    e.prefs().setInt(displayKey, 1);
  }
}

namespace {
// Suppose the initializer sits in scene 1 and the level is 1. The first pass finds the mark at -1,
// sets it to 1 and loads scene 1 again. The second pass finds the mark at 1, clears it and
// returns, so the scene stays open.
void loadLevel(tesslar::Component& self, int32_t index) {
  tesslar::Engine& e = self.engine();
  SelfLoad& mark = selfLoadOf(e);
  const tesslar::Scene* own = self.gameObject().scene();
  const bool names_own = own && own->buildIndex() == index;
  // Both tests are needed: the mark alone would also block a load of that index from a different
  // scene.
  if (names_own && mark.index == index) {
    mark.index = -1;  // this is the reopened scene: stop here
    return;
  }
  // Set before the load so that the reopened scene's initializer finds it. Opening a different
  // scene clears any older mark.
  mark.index = names_own ? index : -1;
  e.loadScene(index, tesslar::LoadSceneMode::Single);
}
}  // namespace

void G_AddLevel_Initializer::Awake() {
  // Without a level variable nothing is loaded and the preferences stay untouched.
  if (!loadIndex.isSet()) return;
  openStoredLevel(*this, loadIndex, loadIndexName.Value(), displayIndex, displayIndexName.Value(), nullptr);
  loadLevel(*this, loadIndex.Value());
}

void G_AddLevel_Controller::OnEnable() {
  // Read again at every enable: the level may have changed while this object was off.
  tesslar::Scene& s = engine().activeScene();
  scene = s.handle();
  // The active scene is the source here, so whatever the variable held before is overwritten, then
  // recorded for the next start-up.
  loadIndex.setValue(s.buildIndex());
  engine().prefs().setInt(loadIndexName.Value(), loadIndex.Value());
  displayIndex.setValue(engine().prefs().getInt(displayIndexName.Value()));
}

void G_AddLevel_Controller::OnTriggerUpdateValues() {
  // OnEnable does not clear this flag, so repeated triggers advance the level by one and no more.
  if (isAlreadyUapdatedValue) return;
  isAlreadyUapdatedValue = true;
  // Only the numbers move; no scene is loaded. From level 3 shown as 7, the variables and the
  // store become 4 and 8.
  loadIndex.setValue(loadIndex.Value() + 1);
  displayIndex.setValue(displayIndex.Value() + 1);
  engine().prefs().setInt(loadIndexName.Value(), loadIndex.Value());
  engine().prefs().setInt(displayIndexName.Value(), displayIndex.Value());
}

// Opens build index 0 and leaves the stored level and display number as they are.
void G_AddLevel_Controller::OnTriggerResetGame() { engine().loadScene(0, tesslar::LoadSceneMode::Single); }

// Gives code outside this namespace access to loadLevel, and with it the same self-load mark.
void loadStoredLevelOf(tesslar::Component& self, int32_t index) { loadLevel(self, index); }

}  // namespace Tesslar::Levels

// Same rule as G_AddLevel_Initializer, but run at each enable instead of once at creation.
void G_AddSetInitializeScenes::OnEnable() {
  if (!currentSceneIndex.isSet()) return;
  Tesslar::Levels::openStoredLevel(*this, currentSceneIndex, currentSceneIndexName.Value(), currentDisplayIndex,
                                   currentDisplayIndexName.Value(), &scene_ID);
  // Logs the stored value first, then the level to be opened; on a first start these are 0 and 1.
  engine().log().info(this, "scene_ID: " + tesslar::formatInt(scene_ID));
  engine().log().info(this, "scene_ID: " + tesslar::formatInt(currentSceneIndex.Value()));
  Tesslar::Levels::loadStoredLevelOf(*this, currentSceneIndex.Value());
}

// The strings are the names under which types, fields and methods are registered, so they have to
// be kept in step with the C++ members by hand.
TESSLAR_TYPES(kit_scenes_scene_loading) {
  using namespace Tesslar;
  using namespace Tesslar::GetSet;
  using namespace Tesslar::Levels;
  using L = G_AddSetLoadScene;
  // Enum names carry the component's name because several components declare their own TimerEvent
  // with different values.
  registerEnum<L::TimerEvent>(reg, "G_AddSetLoadScene.TimerEvent");
  registerEnum<L::SceneMode>(reg, "G_AddSetLoadScene.SceneMode");
  // selectTriggerEvent is registered with flags because one integer holds several moments, which
  // Awake expands.
  registerComponent<L>(reg, "G_AddSetLoadScene", "Tesslar::GetSet", "_Tesslar/GetSet/G_AddSetLoadScene")
      .summary("Loads the scene its reference names, once in its life; past the last scene it starts over.")
      .field("selectTriggerEvent", &L::selectTriggerEvent).flags<L::TimerEvent>().header(kTriggerHint)
      .field("selectSceneMode", &L::selectSceneMode).header("HINT: Select scene load mode!")
      .field("delayTime", &L::delayTime).header(kDelayHint).range(0, 1000)
      .field("scene_ID", &L::scene_ID).header("HINT: Input scene build index!")
      .field("restartScene_ID", &L::restartScene_ID).header("HINT: Input restart scene build index!").reads()
      .field("sceneBuildCount", &L::sceneBuildCount).runtime()
      .field("isSceneloadAlreadyTriggered", &L::isSceneloadAlreadyTriggered).runtime()
      .field("selectedEnums", &L::selectedEnums).runtime()
      .method("OnTriggerLoadSceneByID", &L::OnTriggerLoadSceneByID);

  using B = G_AddGetSceneBuildIndex;
  registerEnum<B::TimerEvent>(reg, "G_AddGetSceneBuildIndex.TimerEvent");
  registerComponent<B>(reg, "G_AddGetSceneBuildIndex", "Tesslar::GetSet", "_Tesslar/GetSet/Get/G_AddGetSceneBuildIndex")
      .summary("Copies the active scene's build index into an integer reference.")
      .field("selectTriggerEvent", &B::selectTriggerEvent).header(kTriggerHint)
      .field("sceneIndex", &B::sceneIndex).header("HINT: Input scene index variable!").writes()
      .field("scene", &B::scene).runtime()
      .method("OnTriggerGetCurrentSceneIndex", &B::OnTriggerGetCurrentSceneIndex);

  using C = G_AddLevel_Controller;
  // Only the two trigger methods are registered by name; OnEnable is an override of the component
  // base.
  registerComponent<C>(reg, "G_AddLevel_Controller", "Tesslar::Levels", "_Tesslar/Levels/G_AddLevel_Controller")
      .summary("Records the running level's build index and number, and advances both once.")
      .field("loadIndexName", &C::loadIndexName).header("HINT: Input level index key!").reads()
      .field("loadIndex", &C::loadIndex).header("HINT: Input level index variable!")
      .field("displayIndexName", &C::displayIndexName).header("HINT: Input display index key!").reads()
      .field("displayIndex", &C::displayIndex).header("HINT: Input display index variable!")
      .field("scene", &C::scene).runtime()
      .field("isAlreadyUapdatedValue", &C::isAlreadyUapdatedValue).runtime()
      .method("OnTriggerUpdateValues", &C::OnTriggerUpdateValues)
      .method("OnTriggerResetGame", &C::OnTriggerResetGame);

  using N = G_AddLevel_Initializer;
  registerComponent<N>(reg, "G_AddLevel_Initializer", "Tesslar::Levels", "_Tesslar/Levels/G_AddLevel_Initializer")
      .summary("At creation opens the stored level (level 1 on a first start).")
      .field("loadIndexName", &N::loadIndexName).header("HINT: Input level index key!").reads()
      .field("loadIndex", &N::loadIndex).header("HINT: Input level index variable!")
      .field("displayIndexName", &N::displayIndexName).header("HINT: Input display index key!").reads()
      .field("displayIndex", &N::displayIndex).header("HINT: Input display index variable!");

  using S = G_AddSetInitializeScenes;
  // Registered without a namespace, matching the class, which is declared at global scope.
  registerComponent<S>(reg, "G_AddSetInitializeScenes", "", "")
      .summary("When enabled opens the stored level, logging what it read.")
      .field("currentSceneIndex", &S::currentSceneIndex).header("HINT: Input level index variable!")
      .field("currentSceneIndexName", &S::currentSceneIndexName).header("HINT: Input level index key!").reads()
      .field("currentDisplayIndex", &S::currentDisplayIndex).header("HINT: Input display index variable!")
      .field("currentDisplayIndexName", &S::currentDisplayIndexName).header("HINT: Input display index key!").reads()
      .field("scene_ID", &S::scene_ID).runtime();
}
