#pragma once

namespace tesslar {

// Exit codes of the command.
enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitLoad = 3 };

// The `tesslar` command: parses the command line and runs one subcommand.
int runCommand(int argc, char** argv);

}  // namespace tesslar
