// `tesslar run`: a project stepped headless frame by frame from a scripted input, its state dumped.
#include "app/commands/run.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>

#include "app/commands/subcommand.hpp"
#include "app/runner.hpp"

namespace tesslar {

// CLI11 keeps references to the fields bound here and writes them during the parse, after this
// function has returned. The callback's copy of the shared pointer keeps the fields alive until
// then.
void addRunCommand(CLI::App& app) {
  auto run = std::make_shared<RunOptions>();
  auto* cmd = app.add_subcommand("run", "Run a project headless for a number of frames and dump its state.");
  cmd->add_option("project", run->projectDir, "The project directory (holds project.json).")->required();
  cmd->add_option("--scene", run->scene, "Start scene: a build index or a scene name (default: 0).");
  auto* framesOpt = cmd->add_option("--frames", run->frames, "Number of frames to run (default: 60).");
  // Both flags set the length of the run, so a command line giving the two together fails to
  // parse.
  cmd->add_option("--seconds", run->seconds, "Run for this many seconds instead (frames = seconds x fps).")
      ->excludes(framesOpt);
  cmd->add_option("--fps", run->fps, "Frames per second; each frame is exactly 1/fps seconds (default: 60).");
  cmd->add_option("--input", run->inputFile, "Input script: a JSON array of timed events (see docs/tesslar.md).");
  auto* prefsOpt = cmd->add_option("--prefs", run->prefsFile,
                                   "Preference store file, created if missing and kept (default: an empty store in memory).");
  cmd->add_option("--prefs-seed", run->prefsSeed,
                  "Start from a copy of this store file's content, in memory; the file is not changed (a "
                  "recording's starting store).")
      ->excludes(prefsOpt);
  // Checked as text: the number parser would clamp 2^64 and wrap -1 into a seed without a word.
  cmd->add_option("--seed", run->seed, "Seed of the engine's random source (default: a fixed seed).")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            uint64_t value = 0;
            // An unsigned from_chars accepts no minus sign, so -1 fails at its first character,
            // and 18446744073709551616 fails as out of range. For 12x it reads 12 and stops before
            // the x, so r.ptr falls short of the end and the text is refused.
            const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
            // To CLI11 an empty result means the text passed; anything else is the error shown.
            // The parsed number serves this check only.
            if (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty()) return "";
            return "must be a whole number from 0 to 18446744073709551615";
          },
          "0..18446744073709551615"));
  cmd->add_option("--clock", run->clock, "Fix the device clock at this local time, e.g. 2026-12-23T14:05:00.");
  cmd->add_option("--screen", run->screen, "Logical screen size WIDTHxHEIGHT (default: the project's, 1080x1920).");
  cmd->add_option("--dump", run->dumpFile, "Write the state dump (JSON) to this file, or - for standard output.");
  cmd->add_option("--screenshot", run->screenshotFile, "Write the last frame as a PNG (drawn offscreen; no display needed).");
  cmd->add_flag("--trace-events", run->traceEvents,
                "Add the firing log to the dump as `events`: each event list and event asset that fired, when, "
                "and what it called or who answered.");
  // CLI11 calls this inside app.parse, once the flags are filled in, so runProject reads the final
  // values.
  cmd->callback([run] { runSubcommand([&] { return runProject(*run, std::cout, std::cerr); }); });
}

}  // namespace tesslar
