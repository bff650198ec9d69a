#pragma once
// How a subcommand ends: each runs as its part of the command line is parsed (a CLI11 callback)
// and ends the parse with its exit code, which runCommand returns.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "app/exit_codes.hpp"

namespace tesslar {

// Whether everything written to standard output reached it; when not, says so in one line. A
// full disk or a closed output must not end as a success with the output cut short.
bool standardOutputWritten();

// A standard descriptor left closed would be taken by the next file opened (a store, a dump), and
// what is meant for the terminal written into it: each gets /dev/null opened read-only instead, so
// that writing to it fails and is reported.
void holdStandardDescriptors();

// Ends parsing with the command's exit code: CLI11 reports a RuntimeError's code unchanged.
[[noreturn]] inline void finishSubcommand(int code) {
  if (!standardOutputWritten() && code == kExitOk) code = kExitFailure;
  if (code == kExitOk) throw CLI::Success();
  throw CLI::RuntimeError(code);
}

// Runs `f` (returning an exit code); an exception is one line and exit 1.
template <class F>
[[noreturn]] void runSubcommand(F f) {
  int code = kExitFailure;
  try {
    code = f();
  } catch (const std::exception& e) {
    std::cerr << "tesslar: " << e.what() << "\n";
  }
  finishSubcommand(code);
}

}  // namespace tesslar
