// The `tesslar` command: one program holding every subcommand. Each subcommand's file adds its
// flags and runs when its part of the command line is parsed.
#include <CLI/CLI.hpp>
#include <iostream>

#include "app/commands/components.hpp"
#include "app/commands/demo.hpp"
#include "app/commands/events.hpp"
#include "app/commands/level.hpp"
#include "app/commands/play.hpp"
#include "app/commands/run.hpp"
#include "app/commands/schema.hpp"
#include "app/commands/validate.hpp"
#include "app/exit_codes.hpp"

namespace tesslar {

int runCommand(int argc, char** argv) {
  CLI::App app{"tesslar: the path puzzle game, its no-code component kit and the engine they run in."};
  app.set_version_flag("--version", std::string("tesslar ") + TESSLAR_VERSION);
  app.require_subcommand(0, 1);
  app.footer("Run `tesslar SUBCOMMAND --help` for the flags of each subcommand.");
  addRunCommand(app);
  addValidateCommand(app);
  addComponentsCommand(app);
  addSchemaCommand(app);
  addEventsCommand(app);
#if !defined(__EMSCRIPTEN__)  // the browser build's play is its page
  addPlayCommand(app);
#endif
  addLevelCommand(app);
  addDemoCommand(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    // A subcommand ends the parse with its own code; any other parse failure is a usage error.
    if (dynamic_cast<const CLI::RuntimeError*>(&e)) return code;
    return code == 0 ? kExitOk : kExitUsage;
  }
  std::cout << app.help();
  return kExitOk;
}

}  // namespace tesslar

int main(int argc, char** argv) { return tesslar::runCommand(argc, argv); }
