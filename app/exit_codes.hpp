#pragma once

namespace tesslar {

// Exit codes of the command. kExitLimit: the input script asks a run for more than it makes.
enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitLoad = 3, kExitPrefs = 4, kExitLimit = 5 };

}  // namespace tesslar
