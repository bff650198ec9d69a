#pragma once

namespace tesslar {

// Exit codes of the command.
enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2, kExitLoad = 3, kExitPrefs = 4 };

}  // namespace tesslar
