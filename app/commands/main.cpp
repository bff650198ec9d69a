// The `tesslar` command: one program holding every subcommand. Each subcommand's file adds its
// flags and runs when its part of the command line is parsed.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/components.hpp"
#include "app/commands/demo.hpp"
#include "app/commands/events.hpp"
#include "app/commands/level.hpp"
#include "app/commands/play.hpp"
#include "app/commands/run.hpp"
#include "app/commands/schema.hpp"
#include "app/commands/subcommand.hpp"
#include "app/commands/validate.hpp"
#include "app/exit_codes.hpp"
#include "platform/core/text.hpp"
#include "platform/io/diagnostics.hpp"

namespace tesslar {

int runCommand(int argc, char** argv) {
  holdStandardDescriptors();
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
  // CLI11 would call a stray word "not expected"; a word where a subcommand goes is named as one.
  if (argc > 1 && argv[1][0] != '-') {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) names.push_back(sub->get_name());
    if (std::find(names.begin(), names.end(), argv[1]) == names.end()) {
      std::string list;
      for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
      std::cerr << printable("tesslar: unknown subcommand \"" + std::string(argv[1]) + "\"" +
                             json::didYouMean(argv[1], names) + "; the subcommands are " + list)
                << "\n";
      return kExitUsage;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The parser's messages quote the command line, which is outside text like any other.
    std::ostringstream parseErr;
    const int code = app.exit(e, std::cout, parseErr);
    std::istringstream lines(parseErr.str());
    for (std::string line; std::getline(lines, line);) std::cerr << printable(line) << "\n";
    // A subcommand ends the parse with its own code; any other parse failure is a usage error.
    if (dynamic_cast<const CLI::RuntimeError*>(&e)) return code;
    return code == 0 ? kExitOk : kExitUsage;
  }
  std::cout << app.help();
  return standardOutputWritten() ? kExitOk : kExitFailure;
}

}  // namespace tesslar

int main(int argc, char** argv) { return tesslar::runCommand(argc, argv); }
