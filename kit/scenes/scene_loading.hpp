#pragma once
// Loading scenes by build index, and the level number kept in the preference store.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::GetSet {

class G_AddSetLoadScene final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnEnable = 1, OnDisable = 2, OnTrigger = 3)
  TESSLAR_MEMBER_ENUM(SceneMode, Nothing = 0, Single = 1, Additive = 2)

  int32_t selectTriggerEvent = 0;
  SceneMode selectSceneMode = SceneMode::Nothing;
  float delayTime = 0.1f;
  Variables::Reference_Integer scene_ID;
  Variables::Reference_Integer restartScene_ID;
  int32_t sceneBuildCount = 0;
  bool isSceneloadAlreadyTriggered = false;
  std::vector<int32_t> selectedEnums;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerLoadSceneByID();
  const std::vector<int32_t>& GetSelectedEnums() const { return selectedEnums; }

 private:
  void TriggerLoadScene();
};

class G_AddGetSceneBuildIndex final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnEnable = 1, OnTrigger = 2)

  TimerEvent selectTriggerEvent = TimerEvent::Nothing;
  Variables::Reference_Integer sceneIndex;
  int32_t scene = -1;  // the active scene's handle at the last read

  void OnEnable() override;
  void OnTriggerGetCurrentSceneIndex();

 private:
  void read();
};

}  // namespace Tesslar::GetSet

namespace Tesslar::Levels {

class G_AddLevel_Controller final : public tesslar::Component {
 public:
  Variables::Reference_String loadIndexName;
  Variables::Reference_Integer loadIndex;
  Variables::Reference_String displayIndexName;
  Variables::Reference_Integer displayIndex;
  int32_t scene = -1;
  bool isAlreadyUapdatedValue = false;

  void OnEnable() override;
  void OnTriggerUpdateValues();
  void OnTriggerResetGame();
};

class G_AddLevel_Initializer final : public tesslar::Component {
 public:
  Variables::Reference_String loadIndexName;
  Variables::Reference_Integer loadIndex;
  Variables::Reference_String displayIndexName;
  Variables::Reference_Integer displayIndex;

  void Awake() override;
};

}  // namespace Tesslar::Levels

class G_AddSetInitializeScenes final : public tesslar::Component {
 public:
  Tesslar::Variables::Reference_Integer currentSceneIndex;
  Tesslar::Variables::Reference_String currentSceneIndexName;
  Tesslar::Variables::Reference_Integer currentDisplayIndex;
  Tesslar::Variables::Reference_String currentDisplayIndexName;
  int32_t scene_ID = 0;

  void OnEnable() override;
};

namespace Tesslar::Levels {
// The start-up rule both initializers share: the stored level, or level 1 on a first start.
void openStoredLevel(tesslar::Component& self, Variables::Reference_Integer& level, const std::string& levelKey,
                     Variables::Reference_Integer& display, const std::string& displayKey, int32_t* storedOut);
// Opens it; a level that names the running scene is opened once, not again by the reopened scene.
void loadStoredLevelOf(tesslar::Component& self, int32_t index);
}  // namespace Tesslar::Levels
