#pragma once
// `tesslar play --watch`: the window reloads the scene it shows when a scene, prefab or assets file
// of the project changes; a file that does not load leaves the last good scene running and its
// problems over the game until it loads again.
#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/io/file_watch.hpp"

namespace tesslar {

class AppSession;
class GameWindow;

class SceneWatch {
 public:
  // restartValues: each reload also sets the shared variables back to the assets files' values.
  SceneWatch(AppSession& session, GameWindow& window, bool restartValues, std::ostream& log);
  bool start(std::string& why);
  // Between frames. Cheap while nothing changed; reloads once the files have rested briefly, so an
  // editor's several writes of one save load once.
  void poll();
  int reloads() const { return reloads_; }

 private:
  void reload();

  AppSession& session_;
  GameWindow& window_;
  bool restart_;
  std::ostream& log_;
  FileWatch files_;
  std::optional<std::chrono::steady_clock::time_point> changedAt_;
  bool assetsChanged_ = false;
  std::vector<std::string> prefabsChanged_;
  int reloads_ = 0;
};

}  // namespace tesslar
