#pragma once
// `tesslar play`: the game in a window, played with the mouse or a touch screen.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace tesslar {

class Engine;
class GameWindow;

struct PlayOptions {
  std::string projectDir;         // empty: the bundled game
  std::string recordFile;         // the player's input as a runner script
  std::string dumpFile;           // the state dump at the end, as `run --dump` writes it
  bool inspect = false;           // the ImGui inspector overlay
  std::optional<int64_t> frames;  // quit after this many frames
  bool watch = false;             // reload the scene when the project's files change
  bool watchRestart = false;      // and set the shared variables back to the files' values each time
  // Each frame lasts this long (tests that measure gestures); none: the time since the last one.
  std::optional<double> frameTime;
  std::string command = "tesslar";  // the program as it was run (a path or a name on PATH), for the replay hint
  int windowWidth = 0, windowHeight = 0;  // 0: portrait, fitted to the display
  // Called before each frame reads the window's events (tests push SDL events here).
  std::function<void(Engine&, GameWindow&, int64_t frame)> beforeFrame;
};

void addPlayCommand(CLI::App& app);

// Exit codes as the runner's; 1 also when there is no display (the message points to the demo).
int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace tesslar
