#pragma once
// Screenshots without a display: the runner's --screenshot FILE and the demo's --screenshots DIR.
#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace tesslar {

class Engine;

// Writes the engine's current frame as a PNG; false, with one line on `err`, when it cannot. On the
// drawing side (app/drawing.hpp).
bool writeFrameScreenshot(Engine& engine, const std::string& file, std::ostream& err);

// Adds --screenshots DIR to the demo subcommand of `app` (nothing when there is none).
void addDemoScreenshotsOption(CLI::App& app);
// Whether the demo was given --screenshots.
bool demoWantsScreenshots();
// The demo calls this while a level's end panel shows: DIR/levelNN.png when --screenshots was
// given (the folder is made when missing), nothing otherwise.
bool levelEndScreenshot(Engine& engine, int level, std::ostream& err);
// The same, into a folder named here.
bool writeLevelScreenshot(Engine& engine, const std::string& dir, int level, std::ostream& err);

}  // namespace tesslar
