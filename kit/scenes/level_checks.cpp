/*
 * Finds start-up loaders that could open the very scene they sit in. Each scene of the build is
 * first passed to addScene, which sorts its components into loaders and the level records that
 * controllers write. The report then compares every loader with those records by key and scene
 * index. It must come after the last addScene call, because a loader may be matched by a
 * controller from a scene added later.
 */
#include "kit/scenes/level_checks.hpp"

#include "kit/scenes/scene_loading.hpp"
#include "platform/core/text.hpp"

namespace Tesslar::Levels {

void LevelLoaderCheck::addScene(int32_t buildIndex, const std::string& sceneFile,
                                const std::vector<tesslar::LoadedComponent>& components) {
  for (const tesslar::LoadedComponent& c : components) {
    if (!c.component || !c.entry || !c.component->gameObject().scene()) continue;  // templates live in no scene
    Loader l{"", "", sceneFile, c.file, c.entry->pointer(), c.entry->position(), buildIndex};
    if (auto* i = dynamic_cast<G_AddLevel_Initializer*>(c.component)) {
      if (!i->loadIndex.isSet()) continue;  // it opens nothing
      l.type = "G_AddLevel_Initializer";
      l.key = i->loadIndexName.Value();
    } else if (auto* s = dynamic_cast<G_AddSetInitializeScenes*>(c.component)) {
      if (!s->currentSceneIndex.isSet()) continue;
      l.type = "G_AddSetInitializeScenes";
      l.key = s->currentSceneIndexName.Value();
    } else if (auto* r = dynamic_cast<G_AddLevel_Controller*>(c.component)) {
      // A controller is noted by key and scene alone, since it opens no level at start-up; it only
      // stores the number a loader later reads.
      records_.push_back({r->loadIndexName.Value(), buildIndex});
      continue;
    } else {
      continue;
    }
    loaders_.push_back(std::move(l));
  }
}

void LevelLoaderCheck::report(tesslar::json::Diagnostics& diags) const {
  for (const Loader& l : loaders_) {
    std::string why;
    // Scene 1 needs no matching record: with nothing stored, the loaders fall back to level 1
    // themselves.
    if (l.scene == 1) {
      why = "a first start opens level 1";
    } else {
      // A controller in scene 2 stores 2 when enabled and 3 when it advances, so it matches
      // loaders with its key in scenes 2 and 3. The first match ends the search, which gives one
      // warning per loader.
      for (const Record& r : records_) {
        if (r.key != l.key) continue;
        if (r.scene == l.scene)
          why = "the G_AddLevel_Controller there records it under " + tesslar::json::quote(l.key);
        else if (r.scene + 1 == l.scene)
          why = "the G_AddLevel_Controller of scene " + tesslar::formatInt(r.scene) + " advances to it under " +
                tesslar::json::quote(l.key);
        if (!why.empty()) break;
      }
    }
    if (why.empty()) continue;
    const std::string advice = l.scene == 0 ? "the start-up scene needs no G_AddLevel_Controller"
                                            : "a start-up loader belongs in the start-up scene (0)";
    diags.warning(l.file, l.at, l.pointer,
                  l.type + " can open its own scene " + tesslar::formatInt(l.scene) + " (" + l.sceneFile +
                      "): " + why + ". The scene is reopened once, then its loader stays still; " + advice);
  }
}

}  // namespace Tesslar::Levels
