// `tesslar play`: the game in an SDL window with its audio device, the recording and the watch.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "app/exit_codes.hpp"
#include "app/bundled.hpp"
#include "app/commands/play.hpp"
#include "app/commands/subcommand.hpp"
#include "app/play_watch.hpp"
#include "app/session.hpp"
#include "app/options.hpp"
#include "app/state_dump.hpp"
#include "platform/audio/audio.hpp"
#include "platform/core/event_trace.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"
#include "platform/io/file_util.hpp"
#include "platform/io/reflect.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/window/window.hpp"

namespace tesslar {

namespace fs = std::filesystem;
using OJ = nlohmann::ordered_json;

namespace {

// Recorded events are stamped by frame at this rate, so a replay at the runner's default rate
// sees each one in the same frame the player's did.
constexpr double kRecordRate = 60;

const char* phaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "stationary";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Canceled:
      return "canceled";
  }
  return "moved";
}

bool hasDisplay() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* s = std::getenv(v); s && *s) return true;
  return false;
}

// A new store file holding what `from` holds now (an existing regular file there is replaced).
bool writeStoreCopy(PreferenceStore& from, const std::string& file, std::string& why) {
  std::error_code ec;
  auto st = fs::symlink_status(file, ec);
  if (fs::exists(st) && !fs::is_regular_file(st)) {
    why = "cannot write " + printable(file) + ": it is not a regular file";
    return false;
  }
  fs::remove(file, ec);
  for (const char* suffix : {"-wal", "-shm"}) fs::remove(file + suffix, ec);
  try {
    copyEntries(from, *openSqliteStore(file));
  } catch (const StoreError& e) {
    why = e.what();
    return false;
  }
  return true;
}
}  // namespace

int runPlay(const PlayOptions& o, std::ostream& out, std::ostream& err) {
  ensureAllTypesRegistered();
  std::string dir = o.projectDir.empty() ? bundledDir("assets").string() : o.projectDir;
  if (dir.empty()) {
    err << "tesslar play: the bundled game is not installed beside this command; name a project directory\n";
    return kExitUsage;
  }
  if (o.frames && (*o.frames < 0 || *o.frames > kMaxFrames)) {
    err << "tesslar play: --frames must be 0 to " << kMaxFrames << "\n";
    return kExitUsage;
  }
  // Before the window opens: a target refused at the end would lose the whole session. Missing
  // folders are not made, as for any other target.
  const std::string recordStore = o.recordFile.empty() ? std::string() : o.recordFile + ".prefs.sqlite";
  for (const std::string& target : {o.recordFile, recordStore, o.dumpFile == "-" ? std::string() : o.dumpFile})
    if (std::string why; !target.empty() && !checkWriteTarget(target, why)) {
      err << "tesslar play: " << why << "\n";
      return kExitFailure;
    }
  SessionPlan plan;
  plan.device = DeviceBackends::Desktop;  // a player's session: pulses to the log, reports to the file
  plan.logSink = printLog(err);
  plan.storeFile = defaultStorePath();
  AppSession session;
  if (!session.open(dir, std::move(plan))) {
    err << session.diagnostics().format();
    return kExitLoad;
  }
  Engine& engine = session.engine();

  WindowOptions wo;
  wo.title = session.project().name.empty() ? "Tesslar" : session.project().name;
  wo.inspector = o.inspect;
  wo.problems = o.watch;
  wo.width = o.windowWidth;
  wo.height = o.windowHeight;
  // The recorded points are pixels of the window: it keeps its size so the replay's screen is one.
  wo.resizable = o.recordFile.empty();
  std::string why;
  std::unique_ptr<GameWindow> window = GameWindow::open(engine, wo, why);
  if (!window) {
    if (!hasDisplay())
      err << "tesslar play: there is no display to open a window on; `tesslar demo` plays the bundled game "
             "headless\n";
    else
      err << "tesslar play: cannot open the game window: " << why
          << "; `tesslar demo` plays the bundled game headless\n";
    return kExitFailure;
  }
  // Only now: a play that cannot show a window leaves the player's files as they were.
  try {
    session.openStore();
  } catch (const StoreError& e) {
    err << "tesslar play: " << e.what() << "\n";
    return kExitPrefs;
  }
  installAudioDevice(engine);

  OJ recorded = OJ::array();
  if (!o.recordFile.empty())
    window->onInput = [&](const FedInput& in) {
      OJ e;
      e["t"] = jsonNumber(static_cast<double>(engine.time().frameCount + 1) / kRecordRate);
      switch (in.kind) {
        case FedInput::PointerDown:
          e["type"] = "pointer_down";
          break;
        case FedInput::PointerMove:
          e["type"] = "pointer_move";
          break;
        case FedInput::PointerUp:
          e["type"] = "pointer_up";
          break;
        case FedInput::Touch:
          e["type"] = "touch";
          e["id"] = in.touchId;
          e["phase"] = phaseName(in.phase);
          break;
      }
      e["screen"] = OJ::array(
          {jsonNumber(std::round(in.screen.x * 10) / 10), jsonNumber(std::round(in.screen.y * 10) / 10)});
      // A run of moves within one frame: only the last one matters to the frame.
      if (e["type"] == "pointer_move" && !recorded.empty() && recorded.back()["type"] == "pointer_move" &&
          recorded.back()["t"] == e["t"])
        recorded.back() = std::move(e);
      else
        recorded.push_back(std::move(e));
    };

  // A recording replays exactly: it keeps the store the play started from beside it, and the frames
  // step by the recording's fixed time rather than the wall clock's.
  const std::string& seedFile = recordStore;
  if (!o.recordFile.empty()) {
    std::string failure;
    if (!writeStoreCopy(engine.prefs(), seedFile, failure)) {
      err << "tesslar play: " << failure << "\n";
      return kExitFailure;
    }
  }

  // The inspector's event view reads the firing log; kept short, a long play would only grow it.
  std::optional<EventTrace> trace;
  if (o.inspect) {
    trace.emplace(engine);
    trace->setLimit(4096);
  }
  if (!session.start(0)) {
    err << session.diagnostics().format();
    return kExitLoad;
  }

  std::optional<SceneWatch> watch;
  if (o.watch) {
    watch.emplace(session, *window, o.watchRestart, err);
    if (!watch->start(why)) {
      err << "tesslar play: " << why << "\n";
      return kExitFailure;
    }
  }

  const Vector2 recordedScreen = engine.screenSize();
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  int64_t frames = 0;
  bool first = true;
  while (!o.frames || frames < *o.frames) {
    const auto frameStart = Clock::now();
    if (watch) watch->poll();
    if (o.beforeFrame) o.beforeFrame(engine, *window, frames);
    if (!window->pollEvents()) break;
    const int target = engine.time().targetFrameRate > 0 ? engine.time().targetFrameRate : 60;
    double dt = first ? 1.0 / target : std::chrono::duration<double>(frameStart - last).count();
    first = false;
    last = frameStart;
    if (!o.recordFile.empty()) dt = 1.0 / kRecordRate;
    if (o.frameTime) dt = *o.frameTime;
    // A stall (a dragged window, a debugger) counts as a slow frame, not as lost seconds.
    engine.step(std::clamp(dt, 0.0, 0.1));
    ++frames;
    std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(1.0 / target)));
  }

  engine.log().endRepeats();
  int rc = kExitOk;
  if (!o.recordFile.empty()) {
    std::string failure;
    if (writeFileSafely(o.recordFile, recorded.dump(1) + "\n", failure)) {
      out << printable("recorded " + formatInt(static_cast<int64_t>(recorded.size())) + " input events to " + o.recordFile +
                       "; replay: " + o.command + " run " + dir + " --input " + o.recordFile + " --prefs-seed " + seedFile +
                       " --frames " + formatInt(frames) + " --screen " + formatInt(static_cast<int64_t>(recordedScreen.x)) +
                       "x" + formatInt(static_cast<int64_t>(recordedScreen.y)))
          << "\n";
      if (engine.screenSize() != recordedScreen)
        err << "tesslar play: the window was resized during the recording; its points after that do not replay "
               "at the first size\n";
    } else {
      err << "tesslar play: " << failure << "\n";
      rc = kExitFailure;
    }
  }
  if (!o.dumpFile.empty()) {
    std::string text = finalDumpText(engine, session.assets(), {});
    std::string failure;
    if (o.dumpFile == "-") {
      out << text;
    } else if (!writeFileSafely(o.dumpFile, text, failure)) {
      err << "tesslar play: " << failure << "\n";
      rc = kExitFailure;
    }
  }
  return rc;
}

void addPlayCommand(CLI::App& app) {
  auto options = std::make_shared<PlayOptions>();
  PlayOptions& o = *options;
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
  cmd->add_flag("--watch-restart", o.watchRestart,
                "With --watch: each reload also sets the shared variables back to the assets files' values.")
      ->needs(watch);
  cmd->add_option("--frames", o.frames, "Quit after this many frames (for scripted checks).");
  cmd->footer("Escape or closing the window quits. Progress is kept in the player's preference store (" +
              defaultStorePath().string() + ").");
  cmd->callback([options, cmd] {
    // The parse names the program by the path it was run as: a build folder's or a prefix's
    // command is usually not on PATH.
    if (!cmd->get_parent()->get_name().empty()) options->command = cmd->get_parent()->get_name();
    runSubcommand([&] { return runPlay(*options, std::cout, std::cerr); });
  });
}

}  // namespace tesslar
