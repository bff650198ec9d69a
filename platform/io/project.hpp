#pragma once
// Project directories: the build (project.json), assets files, scene and prefab files.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"
#include "platform/io/diagnostics.hpp"

namespace tesslar {

// Caps that keep a hostile or broken file from exhausting the machine.
struct LoadLimits {
  static constexpr size_t kMaxObjectsPerScene = 100000;
  static constexpr int kMaxPrefabDepth = 32;
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;
};

struct ProjectSettings {
  double fixedTimestep = 0.02;
  Vector3 gravity{0, -9.81f, 0};
  Vector2 screen{1080, 1920};
  // Row i, bit j: layer i meets layer j. Every layer meets every layer unless the project says otherwise.
  std::vector<uint32_t> layerCollisionMatrix = std::vector<uint32_t>(32, 0xffffffffu);
};

struct Project {
  std::filesystem::path root;  // canonical project directory
  std::string name;
  std::vector<BuildScene> scenes;         // build order = build index
  std::vector<std::string> assetFiles;    // relative paths
  std::map<int, std::string> layerNames;  // 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI" and the project's
  std::vector<std::string> tags;          // built-ins first, then the project's
  ProjectSettings settings;
  // Set by loadProject: project.json read without problems (its lists hold), and the names of
  // asset entries that did not load (a use of one is not blamed again).
  bool listRead = false;
  std::set<std::string, std::less<>> failedAssets;

  std::optional<int> layerByName(std::string_view layerName) const;
  bool hasTag(std::string_view tag) const;
  // A path relative to the project that stays inside it (no absolute path, no "..", no link out);
  // nullopt, with a message, otherwise. The target is not opened.
  std::optional<std::filesystem::path> resolve(std::string_view relative, std::string* why = nullptr) const;
};

// Every asset of a project by name; they live for the whole run.
class AssetDatabase {
 public:
  Asset* find(std::string_view name) const;
  const std::vector<std::unique_ptr<Asset>>& all() const { return assets_; }
  Asset& add(std::unique_ptr<Asset> asset);
  template <class T>
  std::vector<T*> ofType() const {
    std::vector<T*> out;
    for (auto& a : assets_)
      if (auto* t = dynamic_cast<T*>(a.get())) out.push_back(t);
    return out;
  }

 private:
  std::vector<std::unique_ptr<Asset>> assets_;
  std::map<std::string, Asset*, std::less<>> byName_;
};

// Reads project.json and every assets file. Problems go to `diags`; false when any is an error
// (project.listRead tells whether project.json itself was fine and the assets files were read).
bool loadProject(const std::filesystem::path& dir, Project& project, AssetDatabase& assets, json::Diagnostics& diags,
                 const Registry& registry = Registry::global());

// Builds one scene file's objects into `scene` (all-or-nothing: on any error nothing is left and
// false is returned). Template trees of prefabs named by fields are cached in the engine.
bool loadSceneFile(Engine& engine, const Project& project, const AssetDatabase& assets, const std::string& path,
                   Scene& scene, json::Diagnostics& diags, const Registry& registry = Registry::global());

// A component as the loader made it, with the file and entry it came from (a prefab's component
// points into the prefab file).
struct LoadedComponent {
  Component* component = nullptr;
  std::string file;
  const json::Node* entry = nullptr;
};
// Looks at a valid scene's components before validation throws them away; checks that span the
// build (which scene can load which) collect what they need here.
using SceneInspector = std::function<void(const std::vector<LoadedComponent>&)>;

// Checks a scene or prefab file without keeping anything (the validate command). `inspect` is
// called for a scene that loads without errors, never for a prefab. `opened`, when given, gains
// every prefab file the check read (so that validate checks each once, in the context that used it).
bool validateFile(Engine& engine, const Project& project, const AssetDatabase& assets, const std::string& path,
                  json::Diagnostics& diags, const Registry& registry = Registry::global(),
                  const SceneInspector& inspect = {}, std::set<std::string>* opened = nullptr);

// Wires a loaded project into an engine: build list, scene builder (errors to the engine's log and
// to `diags`), settings and the asset database as a service.
void installProject(Engine& engine, std::shared_ptr<Project> project, std::shared_ptr<AssetDatabase> assets,
                    std::shared_ptr<json::Diagnostics> diags, const Registry& registry = Registry::global());

}  // namespace tesslar
