#pragma once
// What `tesslar validate` says about the start-up loaders: one that can open the scene it sits in.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/io/diagnostics.hpp"
#include "platform/io/project.hpp"

namespace Tesslar::Levels {

// A loader (G_AddLevel_Initializer, G_AddSetInitializeScenes) can open level 1 (a first start) and
// any level a G_AddLevel_Controller with the same level key records: the scene it sits in, and the
// next one when it advances. One that sits in such a scene gets a warning.
class LevelLoaderCheck {
 public:
  // Notes the loaders and controllers of one scene of the build.
  void addScene(int32_t buildIndex, const std::string& sceneFile,
                const std::vector<tesslar::LoadedComponent>& components);
  void report(tesslar::json::Diagnostics& diags) const;

 private:
  struct Loader {
    std::string type, key, sceneFile, file, pointer;
    tesslar::json::Position at;
    int32_t scene = 0;
  };
  struct Record {
    std::string key;
    int32_t scene = 0;
  };
  std::vector<Loader> loaders_;
  std::vector<Record> records_;
};

}  // namespace Tesslar::Levels
