#pragma once
// The command comes as two executables, so that headless work never loads the drawing and window
// libraries (OSMesa's compiler, SDL's video and sound backends, Graphviz), which cost most of a
// short run's start-up. `tesslar` has everything but the drawing side; a subcommand or flag that
// draws (play, run --screenshot or --screen, demo --screenshots, events --format svg) hands the
// whole command line to the drawing helper, the same command with the drawing side linked in
// (app/draw_side/). The helper is found only from the command's own place:
// PREFIX/bin/tesslar runs PREFIX/lib/tesslar/tesslar-draw (the build tree keeps the same layout).
#include <filesystem>
#include <iosfwd>

namespace tesslar {

// The helper is missing, cannot be run, or comes from another build of the command.
constexpr int kExitNoDrawing = 5;

// True in the helper (and in tests, which link the drawing side); false in the headless command.
bool drawingLinked();

// The command line a hand-over passes on; runCommand keeps it.
void keepCommandLine(int argc, char** argv);

// The drawing helper beside the running executable (empty when its place cannot be read).
std::filesystem::path drawingHelperPath();

// Runs the drawing helper in this process's place with the kept command line. Returns only when
// that cannot be done, with kExitNoDrawing after one line on `err`.
int handOverToDrawing(const char* what, std::ostream& err);

// The helper's start: checks that the command that ran it is of its own build, then runs the
// command line after the build mark.
int runDrawingHelper(int argc, char** argv);

// The largest width and height of a drawn frame here (the drawing side asks its GL context).
int screenSizeLimit();

}  // namespace tesslar
