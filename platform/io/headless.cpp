/*
 * Loads a project folder into the session's shared objects and installs them in the engine only
 * once the load is accepted.
 */
#include "platform/io/headless.hpp"

namespace tesslar {

bool HeadlessSession::open(const std::filesystem::path& dir) {
  if (!loadProject(dir, *project_, *assets_, *diags_, registry_)) return false;
  installProject(*engine_, project_, assets_, diags_, registry_);
  return true;
}

bool HeadlessSession::openForChecks(const std::filesystem::path& dir) {
  // The load runs first, so listRead is looked at only after a failed one, and when set lets the
  // install go ahead.
  if (!loadProject(dir, *project_, *assets_, *diags_, registry_) && !project_->listRead) return false;
  installProject(*engine_, project_, assets_, diags_, registry_);
  return true;
}

bool HeadlessSession::start(int sceneIndex) { return engine_->loadSceneNow(sceneIndex); }

}  // namespace tesslar
