/*
 * Turns file changes under the project root into reloads of the active scene. poll collects
 * changes, remembers which kinds of file they touched and waits for a quiet spell; reload then
 * checks the files and loads the scene only when they have no errors. The changed-assets flag and
 * the list of prefabs carry over from a refused reload to the next, so a broken file is checked
 * again even if the next save touches another one.
 */
#include "app/play_watch.hpp"

#include <algorithm>
#include <ostream>

#include "app/session.hpp"
#include "app/state_dump.hpp"
#include "platform/window/inspector.hpp"
#include "platform/window/window.hpp"

namespace tesslar {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
// Long enough for an editor's write-rename-chmod, short enough to feel at once.
constexpr auto kSettle = std::chrono::milliseconds(150);
}  // namespace

SceneWatch::SceneWatch(AppSession& session, GameWindow& window, bool restartValues, std::ostream& log)
    : session_(session), window_(window), restart_(restartValues), log_(log) {}

bool SceneWatch::start(std::string& why) { return files_.start(session_.project().root, why); }

void SceneWatch::poll() {
  const fs::path& root = session_.project().root;
  for (const fs::path& p : files_.changes()) {
    const std::string name = p.filename().string();
    // Dot files are skipped even when they end in .json.
    if (!name.ends_with(".json") || name.starts_with(".")) continue;
    const std::string rel = fs::relative(p, root).generic_string();
    if (name.ends_with(".prefab.json")) {
      // Each prefab is listed once, and a deleted one is not listed because there is nothing to
      // validate, though its removal still leads to a reload.
      if (std::find(prefabsChanged_.begin(), prefabsChanged_.end(), rel) == prefabsChanged_.end() && fs::exists(p))
        prefabsChanged_.push_back(rel);
    } else if (name == "project.json" ||
               std::find(session_.project().assetFiles.begin(), session_.project().assetFiles.end(), rel) !=
                   session_.project().assetFiles.end()) {
      assetsChanged_ = true;
    } else if (!name.ends_with(".scene.json")) {
      continue;  // the project's other files (expected results, input scripts) are not the scene's
    }
    changedAt_ = Clock::now();
  }
  // Each relevant change restarts the wait: with changes seen at 0 and 100 ms, the reload comes at
  // the first poll from 250 ms on.
  if (changedAt_ && Clock::now() - *changedAt_ >= kSettle) {
    changedAt_.reset();
    reload();
  }
}

void SceneWatch::reload() {
  Engine& engine = session_.engine();
  const int index = engine.activeScene().buildIndex();
  const auto& scenes = session_.project().scenes;
  if (index < 0 || static_cast<size_t>(index) >= scenes.size()) return;
  json::Diagnostics diags;
  // The assets files are read afresh to check them; the running ones stay, so variables keep their
  // values (and, with the restart flag, take the files' values).
  Project freshProject;
  AssetDatabase freshAssets;
  const bool assetsOk = !(assetsChanged_ || restart_) || loadProject(session_.project().root, freshProject, freshAssets, diags);
  validateFile(engine, session_.project(), session_.assets(), scenes[static_cast<size_t>(index)].path, diags);
  for (const auto& p : prefabsChanged_) validateFile(engine, session_.project(), session_.assets(), p, diags);
  // Returning before the flags are cleared keeps the pending files on the list for the next
  // attempt.
  if (!assetsOk || diags.hasErrors()) {
    window_.setProblems(diags.format());
    log_ << diags.format();
    return;
  }
  assetsChanged_ = false;
  prefabsChanged_.clear();
  // With restart_ set, loadProject has run above, so freshAssets is filled. The values go in
  // before the scene loads, so that its objects start from them.
  if (restart_)
    for (auto& fresh : freshAssets.all()) {
      Asset* running = session_.assets().find(fresh->name());
      // An asset that is new, is not a variable or has changed its type since the start is left
      // alone.
      if (!running || !isVariable(*fresh) || running->typeInfo() != fresh->typeInfo()) continue;
      const FieldInfo& value = *fresh->typeInfo()->allFields().front();
      std::string why;
      Inspector::applyField(engine, *running, value, Inspector::fieldJson(*fresh, value), why);
    }
  if (!engine.loadSceneNow(index)) {
    window_.setProblems(session_.diagnostics().format());
    return;
  }
  window_.setProblems("");
  ++reloads_;
  log_ << "reloaded " << scenes[static_cast<size_t>(index)].path << "\n";
}

}  // namespace tesslar
