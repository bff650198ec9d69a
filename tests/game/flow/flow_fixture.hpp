#pragma once
// Small game projects written to a temporary directory and played through the runner in-process:
// a start-up scene and N copies of a compact level scene (level.scene.json beside this file).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace flowtest {

using json = nlohmann::json;
using OJ = nlohmann::ordered_json;

// Finds an object of a scene (or prefab) by its id, among children too; nullptr when missing.
OJ* findObject(OJ& objects, const std::string& id);
// Sets (or adds) a field of a component of the object with the id.
void setField(OJ& scene, const std::string& id, const std::string& type, const std::string& field, OJ value);
void removeObject(OJ& scene, const std::string& id);

class TestProject {
 public:
  // `levels` level scenes after the start-up scene; `edit` changes the level scene first.
  explicit TestProject(int levels, const std::function<void(OJ&)>& edit = {});
  ~TestProject();
  TestProject(const TestProject&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // Replaces one build scene (0 the start-up scene).
  void writeScene(int index, const OJ& scene);
  static OJ levelTemplate();

 private:
  std::filesystem::path dir_;
};

struct RunOptions {
  double seconds = 2;
  std::string scene;  // empty: the start-up scene
  std::string prefsFile;
};

struct RunResult {
  int code = -1;
  std::string err;
  json dump;

  // The object with the id in the final state (or in a snapshot's objects).
  const json& object(const std::string& id) const { return objectIn(dump["objects"], id); }
  static const json& objectIn(const json& objects, const std::string& id);
  const json& snapshot(const std::string& label) const;
  // A component's registered field, as the dump writes it.
  static const json& field(const json& object, const std::string& type, const std::string& name);
  int prefInt(const std::string& key) const { return dump["prefs"].value(key, 0); }
  size_t reports(const std::string& kind) const;
  size_t haptics(const std::string& service, const std::string& kind) const;
};

RunResult run(const TestProject& project, const json& script, const RunOptions& options);
inline RunResult run(const TestProject& project, const json& script, double seconds = 2) {
  RunOptions o;
  o.seconds = seconds;
  return run(project, script, o);
}

// A store file holding the values, for --prefs; removed with the project.
std::string prefsFile(const TestProject& project, const std::map<std::string, int>& values,
                      const std::string& name = "prefs.db");

// Input-script events.
json call(double t, const std::string& target, const std::string& component, const std::string& method);
json call(double t, const std::string& target, const std::string& component, const std::string& method, json arg);
json snapshot(double t, const std::string& label);
// A touch of the canvas's touch area, as its event list does it.
inline json touch(double t) { return call(t, "canvas", "GameCanvasControl", "OnTouched"); }
inline json complete(double t) { return call(t, "game", "GameManager", "Level_complete_actions"); }
inline json next(double t) { return call(t, "gameover", "GameOverPanelControl", "OnNextButtonPressed"); }

}  // namespace flowtest
