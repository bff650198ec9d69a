#pragma once
// Screenshots without a display: the runner's --screenshot FILE and the demo's --screenshots DIR.
#include <iosfwd>
#include <string>

namespace tesslar {

class Engine;

// Writes the engine's current frame as a PNG (drawn offscreen); false, with one line on `err`,
// when it cannot.
bool writeFrameScreenshot(Engine& engine, const std::string& file, std::ostream& err);

// DIR/levelNN.png (the folder is made when missing); nothing when `dir` is empty.
bool writeLevelScreenshot(Engine& engine, const std::string& dir, int level, std::ostream& err);

}  // namespace tesslar
