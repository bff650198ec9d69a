/*
 * Turns the command line into one subcommand call and one exit code. The options are bound to
 * local variables that stay unset or at their defaults until the parse fills them, so nothing may
 * read them before it. After the parse, work that draws is handed to the drawing helper when this
 * executable has no drawing linked in; everything else goes to the function of the subcommand that
 * was parsed.
 */
#include "app/cli.hpp"

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/commands.hpp"
#include "app/drawing.hpp"
#include "app/event_map.hpp"
#include "app/level_commands.hpp"
#include "app/play.hpp"
#include "app/runner.hpp"
#include "app/screenshots.hpp"
#include "platform/io/type_groups.hpp"

namespace tesslar {

int runCommand(int argc, char** argv) {
  // Must come first: handOverToDrawing below is given only a label and a stream, not argc and
  // argv.
  keepCommandLine(argc, argv);
  CLI::App app{"tesslar: the path puzzle game, its no-code component kit and the engine they run in."};
  app.set_version_flag("--version", std::string("tesslar ") + TESSLAR_VERSION);
  // Zero subcommands is allowed so that a bare `tesslar` reaches the help text at the end instead
  // of failing in the parse.
  app.require_subcommand(0, 1);
  app.footer("Run `tesslar SUBCOMMAND --help` for the flags of each subcommand.");

  RunOptions run;
  auto* runCmd = app.add_subcommand("run", "Run a project headless for a number of frames and dump its state.");
  runCmd->add_option("project", run.projectDir, "The project directory (holds project.json).")->required();
  runCmd->add_option("--scene", run.scene, "Start scene: a build index or a scene name (default: 0).");
  // The option is kept so that --seconds can exclude it; giving both is a usage error, so the
  // frame count has one source.
  auto* framesOpt = runCmd->add_option("--frames", run.frames, "Number of frames to run (default: 60).");
  runCmd->add_option("--seconds", run.seconds, "Run for this many seconds instead (frames = seconds x fps).")
      ->excludes(framesOpt);
  runCmd->add_option("--fps", run.fps, "Frames per second; each frame is exactly 1/fps seconds (default: 60).");
  runCmd->add_option("--input", run.inputFile, "Input script: a JSON array of timed events (see docs/tesslar.md).");
  auto* prefsOpt = runCmd->add_option("--prefs", run.prefsFile,
                                      "Preference store file, created if missing and kept (default: an empty store in memory).");
  runCmd->add_option("--prefs-seed", run.prefsSeed,
                     "Start from a copy of this store file's content, in memory; the file is not changed (a "
                     "recording's starting store).")
      ->excludes(prefsOpt);
  runCmd->add_option("--seed", run.seed, "Seed of the engine's random source (default: a fixed seed).");
  runCmd->add_option("--clock", run.clock, "Fix the device clock at this local time, e.g. 2026-12-23T14:05:00.");
  runCmd->add_option("--screen", run.screen, "Logical screen size WIDTHxHEIGHT (default: the project's, 1080x1920).");
  runCmd->add_option("--dump", run.dumpFile, "Write the state dump (JSON) to this file, or - for standard output.");
  runCmd->add_option("--screenshot", run.screenshotFile, "Write the last frame as a PNG (drawn offscreen; no display needed).");
  runCmd->add_flag("--trace-events", run.traceEvents,
                   "Add the firing log to the dump as `events`: each event list and event asset that fired, when, "
                   "and what it called or who answered.");

  std::string validateDir;
  auto* validateCmd = app.add_subcommand("validate", "Load every scene, prefab and assets file of a project; print every problem.");
  validateCmd->add_option("project", validateDir, "The project directory.")->required();

  bool componentsJson = false;
  auto* componentsCmd = app.add_subcommand("components", "List every registered type with its fields and methods.");
  componentsCmd->add_flag("--json", componentsJson, "As JSON, for tools.");

  auto* schemaCmd = app.add_subcommand("schema", "Print a JSON Schema (draft 2020-12) of scene files.");

  std::string eventsDir;
  bool eventsJson = false;
  auto* eventsCmd = app.add_subcommand("events", "Show which objects raise and answer each event and use each variable.");
  eventsCmd->add_option("project", eventsDir, "The project directory.")->required();
  auto* eventsJsonFlag = eventsCmd->add_flag("--json", eventsJson, "As JSON, for tools.");
  std::string eventsFormat, eventsScene;
  // The --json flag goes in as well as the two strings, which the parse fills in and the code
  // below reads. They must outlive the parse, hence locals of this function.
  addEventsOptions(*eventsCmd, eventsJsonFlag, eventsFormat, eventsScene);

  CLI::App* playCmd = addPlayCommand(app);
  addLevelCommands(app);
  addDemoScreenshotsOption(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit prints the help, the version or the error message, and returns 0 for --help and
    // --version, which CLI11 also reports by throwing.
    int code = app.exit(e);
    // Subcommands that run inside the parse end with their own code; parse failures are usage.
    if (dynamic_cast<const CLI::RuntimeError*>(&e)) return code;
    // CLI11 has a code of its own for each kind of parse error, such as 106 for a missing required
    // option; callers of the command see them all as 2.
    return code == 0 ? kExitOk : kExitUsage;
  }
  // Each test may replace the label set before it, so the last match names the work: `run
  // --screenshot a.png --screen 800x600` is labelled "tesslar run --screen". Any label at all
  // causes the hand-over.
  if (!drawingLinked()) {
    const char* draws = nullptr;
    if (playCmd->parsed()) draws = "tesslar play";
    if (runCmd->parsed() && !run.screenshotFile.empty()) draws = "tesslar run --screenshot";
    if (runCmd->parsed() && !run.screen.empty()) draws = "tesslar run --screen";  // its limit is the GL context's
    // --json takes precedence over --format here just as in the dispatch below; the two must
    // agree, or a JSON listing would be handed over needlessly.
    if (eventsCmd->parsed() && !eventsJson && parseEventFormat(eventsFormat) == EventFormat::Svg)
      draws = "tesslar events --format svg";
    // The hand-over's result is the exit code; no subcommand runs in this process afterwards.
    if (draws) return handOverToDrawing(draws, std::cerr);
  }
  // An exception that escapes a subcommand becomes one line on standard error and exit code 1,
  // rather than ending the process through terminate.
  try {
    if (runCmd->parsed()) return runProject(run, std::cout, std::cerr);
    if (playCmd->parsed()) return runPlayCommand(std::cout, std::cerr);
    if (validateCmd->parsed()) return validateProject(validateDir, std::cout, std::cerr);
    if (componentsCmd->parsed()) return listComponents(componentsJson, std::cout);
    if (schemaCmd->parsed()) return printSchema(std::cout);
    if (eventsCmd->parsed()) {
      EventFormat format = eventsJson ? EventFormat::Json : parseEventFormat(eventsFormat);
      return printEventMap(eventsDir, eventsScene, format, std::cout, std::cerr);
    }
  } catch (const std::exception& e) {
    std::cerr << "tesslar: " << e.what() << "\n";
    return kExitFailure;
  }
  // Reached when none of the subcommands above was parsed; showing the help this way counts as
  // success.
  std::cout << app.help();
  return kExitOk;
}

}  // namespace tesslar
