#pragma once
// A project loaded into a fresh engine, for the command's subcommands and for tests.
#include <filesystem>
#include <memory>

#include "platform/core/engine.hpp"
#include "platform/io/diagnostics.hpp"
#include "platform/io/project.hpp"

namespace tesslar {

class HeadlessSession {
 public:
  explicit HeadlessSession(const Registry& registry = Registry::global()) : registry_(registry) {}
  // Reads project.json and the assets files; false with the problems in diagnostics().
  bool open(const std::filesystem::path& dir);
  // As open, but assets files with problems do not stop it: the scenes can still be checked
  // against the assets that did load. False only when project.json itself has problems.
  bool openForChecks(const std::filesystem::path& dir);
  // Loads the build scene now (as a run starts); false when it cannot be loaded.
  bool start(int sceneIndex = 0);
  void stepFrames(int frames, double dt = 1.0 / 60.0) { engine_->stepFrames(frames, dt); }

  Engine& engine() { return *engine_; }
  Project& project() { return *project_; }
  AssetDatabase& assets() { return *assets_; }
  json::Diagnostics& diagnostics() { return *diags_; }
  template <class T>
  T* asset(std::string_view name) const {
    return dynamic_cast<T*>(assets_->find(name));
  }

 private:
  const Registry& registry_;
  std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();
  std::shared_ptr<Project> project_ = std::make_shared<Project>();
  std::shared_ptr<AssetDatabase> assets_ = std::make_shared<AssetDatabase>();
  std::shared_ptr<json::Diagnostics> diags_ = std::make_shared<json::Diagnostics>();
};

}  // namespace tesslar
