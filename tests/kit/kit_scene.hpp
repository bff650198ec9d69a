#pragma once
// Small projects for kit tests: a scene written inline, run headless frame by frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/text.hpp"
#include "platform/io/headless.hpp"
#include "platform/io/reflect.hpp"

namespace kittest {

// Records when its methods are called, so tests can see what an event list fired and when.
class Probe final : public tesslar::Component {
 public:
  std::vector<double> hits;          // scaled time of each Hit
  std::vector<double> unscaledHits;  // unscaled time of each Hit
  std::vector<std::string> marks;    // the arguments of Mark, in call order
  void Hit();
  void Mark(const std::string& label);
};

// The engine's, the kit's and the test's types, in the global registry, once per binary.
void ensureTypes();

inline constexpr double kFrame = 1.0 / 60.0;

// A project directory with one scene (the objects given) and one assets file.
class SceneRun {
 public:
  // `objects` is the JSON array of the scene's objects; `variables`/`events` the assets' sections.
  SceneRun(const std::string& objects, const std::string& variables = "[]", const std::string& events = "[]",
           std::shared_ptr<tesslar::PreferenceStore> prefs = nullptr);
  ~SceneRun();
  SceneRun(const SceneRun&) = delete;

  bool loaded() const { return loaded_; }
  std::string problems() { return session_->diagnostics().format(); }
  tesslar::Engine& engine() { return session_->engine(); }
  tesslar::HeadlessSession& session() { return *session_; }

  // Steps 1/60 s frames until the unscaled clock reaches t.
  void until(double t);
  void frames(int n) { session_->stepFrames(n, kFrame); }
  double now() { return engine().time().time; }

  tesslar::GameObject* object(const std::string& id);
  tesslar::Component* component(const std::string& id, const std::string& type);
  template <class T>
  T* get(const std::string& id) {
    for (auto& c : object(id)->components())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  Probe& probe(const std::string& id) { return *get<Probe>(id); }
  // Calls a registered method as an event list or the runner's call would.
  void call(const std::string& id, const std::string& type, const std::string& method,
            tesslar::CallArg arg = {});
  template <class V>
  V* var(const std::string& name) {
    return session_->asset<V>(name);
  }
  // A registered field of a component as the state dump writes it.
  nlohmann::ordered_json field(const std::string& id, const std::string& type, const std::string& name);
  std::vector<std::string> infoLines();

 private:
  std::filesystem::path dir_;
  std::unique_ptr<tesslar::HeadlessSession> session_;
  bool loaded_ = false;
};

// Scene-file snippets: a probe object, and event-list calls on it.
inline std::string probeObject(const std::string& id) {
  return R"({"id": ")" + id + R"(", "components": [{"type": "Probe"}]})";
}
inline std::string hit(const std::string& id) {
  return R"({"target": {"ref": ")" + id + R"("}, "component": "Probe", "method": "Hit"})";
}
inline std::string mark(const std::string& id, const std::string& label) {
  return R"({"target": {"ref": ")" + id + R"("}, "component": "Probe", "method": "Mark", "arg": ")" + label + "\"}";
}

// Checks each hit came at its due time, in the first frame at or past it.
::testing::AssertionResult firedAt(const std::vector<double>& hits, const std::vector<double>& due);

}  // namespace kittest
