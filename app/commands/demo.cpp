// `tesslar demo`: plays each level of the bundled game (or a project) headless through the pointer,
// from a fresh store, with the solver's shortest win.
#include "app/commands/demo.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>

#include "app/bundled.hpp"
#include "app/commands/subcommand.hpp"
#include "app/exit_codes.hpp"
#include "app/level_play.hpp"
#include "app/options.hpp"
#include "app/screenshots.hpp"
#include "app/session.hpp"
#include "game/flow/game_manager.hpp"
#include "game/puzzle/model/solver.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/records.hpp"
#include "platform/core/text.hpp"
#include "platform/io/type_groups.hpp"

namespace tesslar {

using namespace game::puzzle;

namespace {

// A running total over the whole session, not per level: the caller takes it before and after a
// level and subtracts. Only records with both this service and this kind count.
size_t lightPulses(const RunRecords& r) {
  return static_cast<size_t>(std::count_if(r.haptics.begin(), r.haptics.end(), [](const HapticsRecord& h) {
    return h.service == "plugin" && h.kind == "light";
  }));
}

}  // namespace

// Checks the request, opens and starts the project, then plays level after level in the one
// session, each reached through the end panel of the one before. Refused options and a missing
// game give the usage code, a project that won't open or start gives the load code, and a level
// that fails gives plain failure.
int runDemo(const DemoRequest& request, std::ostream& out, std::ostream& err) {
  ensureAllTypesRegistered();
  if (!checkLevels("demo", request.levels, err) || (request.fps && !checkFps("demo", *request.fps, err)))
    return kExitUsage;
  std::string dir = request.projectDir.empty() ? bundledDir("assets").string() : request.projectDir;
  if (dir.empty()) {
    err << "tesslar demo: the bundled game is not installed beside this command; name a project directory\n";
    return kExitUsage;
  }
  SessionPlan plan;
  plan.logSink = printLog(err, !request.verbose);
  AppSession session;
  if (!session.open(dir, std::move(plan))) {
    err << session.diagnostics().format();
    return kExitLoad;
  }
  Engine& engine = session.engine();
  if (!session.start(0)) {
    err << session.diagnostics().format();
    return kExitLoad;
  }
  // With 13 scenes in the build this gives 12 levels. A build holding only the start screen gives
  // 0 and is refused below.
  const int levelScenes = engine.sceneCountInBuildSettings() - 1;  // scene 0 is the start screen
  if (levelScenes < 1) {
    err << "tesslar demo: " << printable(dir) << " has no level scenes to play (its build lists only the start scene)\n";
    return kExitLoad;
  }
  int total = request.levels ? *request.levels : levelScenes;
  PuzzleDriver driver(engine);
  // The option is a rate and the driver takes a duration, so 50 frames a second becomes 0.02
  // seconds a frame. Without the option the driver keeps its own frame time.
  if (request.fps) driver.setFrameTime(1.0 / *request.fps);
  int won = 0, played = 0;
  bool stopped = false;
  for (int n = 0; n < total && !stopped; ++n) {
    std::string why;
    // Read before the level is played, because the stored number is expected to move on with a
    // win; the report line and the screenshot need the number this level had.
    int32_t number = engine.prefs().getInt("CurrentLevel", 0);
    std::string line;
    // From here on ok gates each stage: once one fails, the later ones are passed over and why
    // keeps the reason for the report line.
    bool ok = driver.waitForBoard(600, why);
    std::string scene = engine.activeScene().name();
    line = "level " + alignRight(formatInt(number), 3) + "  " + alignLeft(scene, 8);
    Solution solution;
    if (ok) {
      // Solved from the level of the board that is running in the scene, so the moves fit what was
      // really loaded and not what some level file says.
      solution = solve(Board(driver.board().level));
      if (!solution.won()) {
        ok = false;
        why = "the solver finds no win";
      }
    }
    // Steps are measured by the light haptic pulses they leave in the records. A total of 40
    // before and 52 after means this level took 12 steps.
    size_t pulsesBefore = lightPulses(session.records());
    ok = ok && driver.play(solution.moves, why);
    size_t steps = lightPulses(session.records()) - pulsesBefore;
    if (ok) {
      game::GameManager* gm = game::GameManager::instance(engine);
      // Completion may come some frames after the last move, so up to 120 more are run, stopping
      // at the first that shows the completed state. Without a manager the wait runs out and the
      // level fails.
      for (int f = 0; f < 120 && !(gm && gm->gameState == game::GameManager::GameStates::levelCompleted); ++f)
        driver.frames(1);
      if (!gm || gm->gameState != game::GameManager::GameStates::levelCompleted) {
        ok = false;
        why = "the characters met but the level did not complete";
      }
    }
    // A win alone isn't enough: the steps counted in the running game must equal the solver's move
    // count, which catches a drag that moved a character too often or not at all.
    if (ok && steps != solution.moves.size()) {
      ok = false;
      why = "took " + formatInt(static_cast<int64_t>(steps)) + " steps, the solver " +
            formatInt(static_cast<int64_t>(solution.moves.size()));
    }
    GameObject* next = ok ? driver.waitForNextButton(600) : nullptr;
    if (ok && !next) {
      ok = false;
      why = "the level-end panel did not come up";
    }
    // Taken while the end panel is still up; the tap further down leaves this scene.
    if (ok) writeLevelScreenshot(engine, request.screenshotsDir, number, err);
    ++played;
    line += "  steps " + alignRight(formatInt(static_cast<int64_t>(steps)), 3) + "  ";
    if (ok) {
      ++won;
      line += "won";
      if (request.verbose) line += "  " + formatMoves(solution.moves);
      // The handle tells when the scene has really been replaced. Without this wait the next round
      // could find the finished board still loaded and take it for the new level.
      int handle = engine.activeScene().handle();
      driver.tap(*next);
      for (int f = 0; f < 120 && engine.activeScene().handle() == handle; ++f) driver.frames(1);
    } else {
      line += "FAILED: " + why;
      stopped = true;  // the next level is reached only through this one's panel
    }
    // Flushed per level, so progress shows during a long run even when the output is a pipe.
    out << line << "\n" << std::flush;
  }
  int32_t stored = engine.prefs().getInt("CurrentLevel", 0);
  // At most one level is counted as not won, since the first failure ends the loop; the levels
  // after it are reported as not reached.
  out << "demo: " << played << (played == 1 ? " level" : " levels") << " played, " << won << " won, "
      << (played - won) << " not";
  if (played < total) out << ", " << (total - played) << " not reached";
  out << "; stored level " << stored << "\n";
  // Success needs two things: all the wanted levels won, and the store one past the last of them.
  // After 12 levels played, the stored level must be 13.
  bool good = won == total && stored == played + 1;
  if (won == total && !good) err << "demo: the stored level should be " << played + 1 << "\n";
  return good ? kExitOk : kExitFailure;
}

void addDemoCommand(CLI::App& app) {
  // Shared with the callback, since the options are filled in during parsing, when this function
  // has already returned.
  auto demo = std::make_shared<DemoRequest>();
  auto* cmd = app.add_subcommand(
      "demo",
      "Play every bundled level headless through the pointer, from a fresh store; one line per level.");
  cmd->add_option("project", demo->projectDir, "The project directory (default: the bundled game).");
  cmd->add_option("--levels", demo->levels, "Play only this many levels (default: every level scene).");
  cmd->add_flag("--verbose", demo->verbose, "Show the log and each level's steps.");
  cmd->add_option(
      "--fps", demo->fps,
      "Frames a second (default: one frame a physics step, so that each tile reports the character "
      "before the next drag frame).");
  cmd->add_option("--screenshots", demo->screenshotsDir,
                  "Write a PNG of each level's end panel into this folder (drawn offscreen).");
  cmd->callback([demo] {
    runSubcommand([&] { return runDemo(*demo, std::cout, std::cerr); });
  });
}

}  // namespace tesslar
