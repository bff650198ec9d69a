#include "app/cli.hpp"

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/type_list.hpp"

namespace tesslar {

int runCommand(int argc, char** argv) {
  CLI::App app{"tesslar: the path puzzle game, its no-code component kit and the engine they run in"};
  app.set_version_flag("--version", std::string("tesslar ") + TESSLAR_VERSION);
  app.require_subcommand(0, 1);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  }
  if (app.get_subcommands().empty()) {
    std::cout << app.help();
    return kExitOk;
  }
  return kExitOk;
}

}  // namespace tesslar
