/*
 * Declares the play subcommand and later runs it from one shared set of options. addPlayCommand
 * binds the flags to that object, parsing fills it, and runPlayCommand passes it on, so the order
 * must be add, parse, run.
 */
#include "app/play.hpp"

#include <CLI/CLI.hpp>

#include "app/bundled.hpp"
#include "platform/core/prefs.hpp"

namespace tesslar {

namespace {

PlayOptions& commandOptions() {
  // Static because the parser keeps references to these fields and writes to them after
  // addPlayCommand has returned.
  static PlayOptions options;
  return options;
}

}  // namespace

std::string bundledProjectDir() { return bundledDir("assets").string(); }

CLI::App* addPlayCommand(CLI::App& app) {
  PlayOptions& o = commandOptions();
  auto* cmd = app.add_subcommand(
      "play", "Play a project in a window with the mouse or a touch screen (default: the bundled game).");
  cmd->add_option("project", o.projectDir, "The project directory (default: the bundled game, found beside this command).");
  cmd->add_option("--record", o.recordFile,
                  "Write what the player did as an input script; `tesslar run PROJECT --input FILE` replays "
                  "it headless.");
  cmd->add_option("--dump", o.dumpFile, "Write the state dump (as `run --dump`) when the window closes.");
  cmd->add_flag("--inspect", o.inspect,
                "Show the inspector: hierarchy, live-editable components, shared variables, log, pending "
                "delayed calls.");
  auto* watch = cmd->add_flag("--watch", o.watch,
                              "Reload the scene when a scene, prefab or assets file of the project changes; a file "
                              "that does not load keeps the last good scene and shows its problems over the game. "
                              "Shared variables and the store keep their values.");
  // needs makes parsing fail when --watch-restart is given without --watch, so the pair never
  // reaches runPlay half set.
  cmd->add_flag("--watch-restart", o.watchRestart,
                "With --watch: each reload also sets the shared variables back to the assets files' values.")
      ->needs(watch);
  // Stays empty without the flag, which keeps "no limit given" distinct from a limit of 0.
  cmd->add_option("--frames", o.frames, "Quit after this many frames (for scripted checks).");
  // The store path is looked up while the command is being added, so this runs even when another
  // subcommand is chosen.
  cmd->footer("Escape or closing the window quits. Progress is kept in the player's preference store (" +
              defaultStorePath().string() + ").");
  return cmd;
}

int runPlayCommand(std::ostream& out, std::ostream& err) {
  return runPlay(commandOptions(), out, err);
}

}  // namespace tesslar
