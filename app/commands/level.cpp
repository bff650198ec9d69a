/*
 * Turns level files into a project's scenes, and finds the shortest win of levels taken from files
 * or from built scenes. Building parses all the level files, makes every output in memory, checks
 * the targets, writes scenes and prefabs, removes leftovers and writes project.json last. Solving
 * gathers levels from the given paths into one list, runs the solver on each and prints a line for
 * it, and can put the results into a Markdown table. Both go through the same capped reading and
 * the same writing that leaves unchanged files alone. Problems go to the error stream, and the
 * returned exit code tells bad usage, failed loading and other failure apart.
 */
#include "app/commands/level.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "app/bundled.hpp"
#include "app/commands/subcommand.hpp"
#include "app/exit_codes.hpp"
#include "app/options.hpp"
#include "app/level_play.hpp"
#include "app/session.hpp"
#include "platform/io/file_util.hpp"
#include "platform/io/type_groups.hpp"
#include "game/flow/game_manager.hpp"
#include "game/puzzle/level_scene.hpp"
#include "game/puzzle/model/solver.hpp"
#include "game/puzzle/scene_model.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/records.hpp"
#include "platform/core/text.hpp"

namespace tesslar {

namespace fs = std::filesystem;
using namespace game::puzzle;
using game::OrderedJson;

namespace {

// The most a level file, a project file or a levels document may hold.
constexpr size_t kMaxTextBytes = size_t{16} << 20;

// A file the command did not make: read capped, and only a regular file (a FIFO or device target
// is refused at once, not read for ever). `why` says what it is else.
std::string readText(const fs::path& p, bool& ok, std::string* why = nullptr) {
  // ok is set on success and on failure alike, so the caller's starting value doesn't matter; why
  // is touched only on failure and may be left null.
  std::string text, reason;
  ok = readFileCapped(p, kMaxTextBytes, text, reason);
  if (!ok && why) *why = printable(p.string()) + ": " + reason;
  return text;
}

// Whether `p` already holds `text`, so that rebuilding leaves unchanged files alone.
bool holds(const fs::path& p, const std::string& text) {
  // The read happens first and sets ok, which the right side of && then tests. Without that test,
  // a file that can't be read could pass as one that holds an empty text.
  bool ok = false;
  return readText(p, ok) == text && ok;
}

// Writes only when the content differs, so an unchanged file also keeps its modification time. The
// false return has already been reported on err, and callers just pass the failure on.
bool writeText(const fs::path& p, const std::string& text, std::ostream& err) {
  if (holds(p, text)) return true;
  std::string why;
  if (!writeFileSafely(p, text, why)) {
    err << "tesslar: " << why << "\n";
    return false;
  }
  return true;
}

// A folder that is missing or can't be read gives an empty list, not an exception; callers report
// that as no levels.
std::vector<fs::path> levelFiles(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == kLevelExtension) files.push_back(e.path());
  // Directory order is unspecified, and a level's position here becomes its scene number. The sort
  // compares text, so "level10" comes before "level2" unless the numbers in the names are
  // zero-padded.
  std::sort(files.begin(), files.end());
  return files;
}

// Zeros in front up to the width: 7 at width 2 gives "07", while 123 stays "123". The size test
// keeps the unsigned subtraction from wrapping round when the number is already wider.
std::string padded(int n, int width) {
  std::string s = formatInt(n);
  return std::string(s.size() < static_cast<size_t>(width) ? static_cast<size_t>(width) - s.size() : 0, '0') +
         s;
}


// The width depends on the whole set, so that the names sort in playing order: scene 7 is
// "level07" among 12 levels and "level007" among 120.
std::string sceneName(int index, int count) {
  return "level" + padded(index, count >= 100 ? 3 : 2);
}

struct LoadedLevel {
  std::string label;  // "level07" or the file's stem
  LevelData level;
};

// Goes on after a bad file, so one run reports the problems of all of them. Levels that did parse
// are still appended when the result is false, so the caller must test the result before using the
// list.
bool parseFiles(const std::vector<fs::path>& files, std::vector<LoadedLevel>& out, std::ostream& err) {
  bool ok = true;
  for (const fs::path& f : files) {
    bool read = false;
    std::string why;
    std::string text = readText(f, read, &why);
    if (!read) {
      err << why << "\n";
      ok = false;
      continue;
    }
    LevelParse p = parseLevel(text, levelNameFromPath(f.string()));
    // Errors are printed even when a level came out; only a parse that yields no level counts as
    // failed.
    for (const LevelError& e : p.errors) err << printable(formatLevelError(f.string(), e)) << "\n";
    if (!p.level) {
      ok = false;
      continue;
    }
    // Braced initialisers run from left to right, so the name is copied before the level that owns
    // it is moved away.
    out.push_back({p.level->name, std::move(*p.level)});
  }
  return ok;
}

// One number when both characters have the same budget, else both: 5 and 5 give "5", 5 and 7 give
// "5 + 7".
std::string budgets(const LevelData& l) {
  int a = l.characters[0].budget, b = l.characters[1].budget;
  return a == b ? formatInt(a) : formatInt(a) + " + " + formatInt(b);
}

}  // namespace

// ---- level build ---------------------------------------------------------------------------------

int buildLevels(const std::string& levelsDir, const std::string& projectDir, std::ostream& out,
                std::ostream& err) {
  // All reading, parsing and generating comes before the first file is written, so bad input ends
  // the build with the project's files as they were.
  fs::path project(projectDir);
  std::vector<fs::path> files = levelFiles(levelsDir);
  if (files.empty()) {
    err << "tesslar level build: no " << kLevelExtension << " files in " << printable(levelsDir) << "\n";
    return kExitUsage;
  }
  std::vector<LoadedLevel> levels;
  if (!parseFiles(files, levels, err)) return kExitLoad;

  bool ok = false;
  std::string why;
  std::string projectText = readText(project / "project.json", ok, &why);
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next test
  // turns into a message. An unreadable file takes the same path, and ok picks which of the two
  // messages is printed.
  OrderedJson projectJson = ok ? OrderedJson::parse(projectText, nullptr, false) : OrderedJson();
  if (!ok || projectJson.is_discarded() || !projectJson.is_object()) {
    err << (ok ? printable((project / "project.json").string()) + ": not a JSON object" : why) << "\n";
    return kExitLoad;
  }
  std::string canvasText = readText(project / game::kCanvasPrefab, ok, &why);
  OrderedJson canvas = ok ? OrderedJson::parse(canvasText, nullptr, false) : OrderedJson();
  if (!ok || canvas.is_discarded()) {
    err << (ok ? printable((project / game::kCanvasPrefab).string()) + ": not JSON" : why) << "\n";
    return kExitLoad;
  }

  // The project-relative paths this build made, in the same form the clean-up below composes; a
  // file missing from this set counts as a leftover.
  std::set<std::string> written;
  // Keyed by path, so levels whose options lead to the same variant name share one prefab file.
  std::map<std::string, OrderedJson> variants;
  OrderedJson scenes = OrderedJson::array();
  // The start-up scene stays first, whatever it is called.
  std::string startup = "scenes/startup.scene.json";
  if (projectJson.contains("scenes") && projectJson["scenes"].is_array() && !projectJson["scenes"].empty() &&
      projectJson["scenes"][0].is_string() &&
      !projectJson["scenes"][0].get<std::string>().starts_with("scenes/level"))
    startup = projectJson["scenes"][0].get<std::string>();
  // A first entry starting with "scenes/level" is taken for a level scene, not a start-up scene,
  // and the default path is used in its place. Entry 0 has to be the start-up scene, since
  // levelsOfProject reads levels from index 1.
  scenes.push_back(startup);
  // Every file is made and every target checked before the first is written, so that a target
  // that would be refused leaves the set as it was, not half rebuilt.
  std::vector<std::pair<std::string, std::string>> outputs;  // project-relative path, text
  int count = static_cast<int>(levels.size());
  for (int i = 0; i < count; ++i) {
    const LevelData& l = levels[static_cast<size_t>(i)].level;
    std::string canvasPath = game::kCanvasPrefab;
    // No variant means the level's options are served by the plain canvas prefab, and the scene
    // refers to that one directly.
    if (auto v = game::canvasVariant(canvas, l.options)) {
      canvasPath = "prefabs/" + v->name + ".prefab.json";
      variants[canvasPath] = std::move(v->prefab);
    }
    // Scene numbers start at 1 while the list starts at 0, so the first file by name becomes
    // level01 and also build index 1, behind the start-up scene.
    std::string rel = "scenes/" + sceneName(i + 1, count) + ".scene.json";
    outputs.emplace_back(rel, game::formatJson(game::levelScene(l, canvasPath)));
    scenes.push_back(rel);
  }
  for (auto& [path, prefab] : variants) outputs.emplace_back(path, game::formatJson(prefab));
  for (const char* dir : {"scenes", "prefabs"}) {
    std::error_code ec;
    fs::create_directories(project / dir, ec);
  }
  projectJson["scenes"] = scenes;
  // Indexing adds a null member when there is none, which the next line turns into an array. The
  // scenes are set before this reference is taken because ordered_json stores its members in a
  // vector, and adding a key could leave the reference dangling.
  OrderedJson& assets = projectJson["assets"];
  if (!assets.is_array()) assets = OrderedJson::array();
  // Added only when absent, so building again doesn't pile up duplicates; the project's other
  // assets keep their places.
  if (std::find(assets.begin(), assets.end(), OrderedJson("puzzle.assets.json")) == assets.end())
    assets.push_back("puzzle.assets.json");
  // Must stay the last entry: the final write takes its text from outputs.back().
  outputs.emplace_back("project.json", game::formatJson(projectJson));
  // A target that already holds its text won't be written, so it isn't checked either; only files
  // that would change can stop the build.
  for (const auto& [rel, text] : outputs)
    if (!holds(project / rel, text) && !checkWriteTarget(project / rel, why)) {
      err << "tesslar level build: " << why << " (nothing was rebuilt)\n";
      return kExitFailure;
    }
  for (const auto& [rel, text] : outputs) {
    if (rel == "project.json") continue;  // last, once the scenes it lists are there
    if (!writeText(project / rel, text, err)) return kExitFailure;
    written.insert(rel);
  }
  // Scenes and canvas variants of an earlier build that this one no longer makes.
  int removed = 0;
  // Going from 12 levels to 10 removes level11 and level12, and passing 99 levels removes the
  // two-digit names once the three-digit ones are written. Ownership is judged by name alone, so a
  // scene made by hand under a level name in this folder is removed as well.
  for (const char* dir : {"scenes", "prefabs"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(project / dir, ec)) {
      std::string name = e.path().filename().string();
      std::string rel = std::string(dir) + "/" + name;
      bool ours = (name.starts_with("level") && name.ends_with(".scene.json")) ||
                  (name.starts_with("canvas_") && name.ends_with(".prefab.json"));
      if (ours && !written.count(rel)) {
        fs::remove(e.path(), ec);
        ++removed;
      }
    }
  }
  // The list changes only after the scenes it names exist, so a write that fails earlier leaves
  // the old project.json in place.
  if (!writeText(project / "project.json", outputs.back().second, err)) return kExitFailure;
  out << "level build: " << count << " levels from " << printable(levelsDir) << " into " << printable((project / "scenes").string())
      << ", " << variants.size() << " canvas variants";
  if (removed) out << ", " << removed << " old files removed";
  out << "\n";
  return kExitOk;
}

// ---- level solve ---------------------------------------------------------------------------------

namespace {

// What one level contributes to the report line and to the document's table. For a skipped level
// the solution stays as default-made and note says why.
struct Solved {
  std::string label;
  LevelData level;
  Solution solution;
  bool skipped = false;
  std::string note;
};

// Takes the levels from the built scenes by loading each in an engine, so what gets solved is what
// the project would play. A scene that fails is reported and passed over; the rest are still read,
// and the result is false.
bool levelsOfProject(const fs::path& dir, std::vector<LoadedLevel>& out, std::ostream& err) {
  ensureAllTypesRegistered();
  AppSession session;
  if (!session.open(dir, {})) {
    err << session.diagnostics().format();
    return false;
  }
  session.openStore();
  Engine& engine = session.engine();
  bool ok = true;
  // Starts at 1, as scene 0 is the start-up scene and has no board.
  for (int i = 1; i < engine.sceneCountInBuildSettings(); ++i) {
    std::string name = engine.build()[static_cast<size_t>(i)].name;
    // Loaded as a frame ends, so that the scene before it is gone.
    size_t errorsBefore = session.diagnostics().errorCount();
    // The load takes effect only during the step that follows, so the active scene is looked at
    // after it. The error count is cumulative, hence the comparison with the count before: errors
    // from an earlier scene must not fail this one.
    engine.loadScene(i);
    engine.step(1.0 / 60.0);
    if (engine.activeScene().buildIndex() != i || session.diagnostics().errorCount() > errorsBefore) {
      err << session.diagnostics().format();
      err << printable(dir.string() + ": scene " + name + " could not be loaded") << "\n";
      ok = false;
      continue;
    }
    std::string problem;
    auto board = game::boardFromScene(engine, problem);
    if (!board) {
      err << printable(dir.string() + ": " + name + ": " + problem) << "\n";
      ok = false;
      continue;
    }
    // The table's title column then shows the scene name for levels read from a project.
    board->level.title = name;
    out.push_back({name, std::move(board->level)});
  }
  return ok;
}

// Writes the solved levels as a table between two marker comments, so that text around them
// survives a rewrite. Returns false after reporting when the document can't be read or written.
bool writeDoc(const std::string& file, const std::vector<Solved>& solved, std::ostream& err) {
  static const std::string kBegin = "<!-- levels:begin -->", kEnd = "<!-- levels:end -->";
  std::string table =
      kBegin +
      "\n| # | level | title | budget | optimum | difficulty | solution |\n|---|---|---|---|---|---|---|\n";
  int n = 0;
  for (const Solved& s : solved) {
    ++n;
    std::string steps = s.solution.won() ? formatInt(static_cast<int64_t>(s.solution.moves.size())) : "–";
    // The difficulty column is the number of states the solver explored, and the optimum is the
    // length of its shortest win, or a dash when there is none.
    table += "| " + formatInt(n) + " | " + s.label + " | " + s.level.title + " | " + budgets(s.level) +
             " | " + steps + " | " + formatInt(static_cast<int64_t>(s.solution.explored)) + " | `" +
             formatMoves(s.solution.moves) + "` |\n";
  }
  table += kEnd;
  // A missing document is made; one that is there but cannot be read (a folder, a FIFO, a link
  // out) is refused rather than replaced.
  std::string text, why;
  std::error_code ec;
  // symlink_status looks at the link itself, so a link pointing nowhere still counts as existing
  // and goes through the target check, where plain exists would call it missing.
  const bool exists = fs::exists(fs::symlink_status(file, ec));
  if (exists && !checkWriteTarget(file, why)) {
    err << "tesslar level solve: " << why << "\n";
    return false;
  }
  bool ok = false;
  if (exists && fs::is_regular_file(fs::symlink_status(file, ec))) {
    text = readText(file, ok, &why);
    if (!ok) {
      err << "tesslar level solve: " << why << "\n";
      return false;
    }
  }
  // The old table is replaced only when both markers are there in the right order. Otherwise the
  // new one goes at the end, after a line break if there is text before it; as it brings its own
  // markers, the next run finds and replaces it.
  size_t b = text.find(kBegin), e = text.find(kEnd);
  if (b != std::string::npos && e != std::string::npos && e > b)
    text = text.substr(0, b) + table + text.substr(e + kEnd.size());
  else
    text += (text.empty() ? "" : "\n") + table + "\n";
  return writeText(file, text, err);
}

}  // namespace

// Works in two stages: all paths are loaded into one list, then each level is solved and reported
// in that order. The exit code is failure if some level wasn't won within the limits, or if the
// document couldn't be written.
int solveLevels(const SolveRequest& request, std::ostream& out, std::ostream& err) {
  std::vector<LoadedLevel> levels;
  bool loaded = true;
  // In each branch the loader stands left of &&, so it still runs after an earlier path has
  // failed, and every path gets its errors reported in one go.
  for (const std::string& path : request.paths) {
    fs::path p(path);
    // project.json is what tells a project from a folder of level files, so it is tested first; a
    // project's levels come from its scenes.
    if (fs::is_directory(p) && fs::exists(p / "project.json"))
      loaded = levelsOfProject(p, levels, err) && loaded;
    else if (fs::is_directory(p))
      loaded = parseFiles(levelFiles(p), levels, err) && loaded;
    else if (fs::exists(p))
      loaded = parseFiles({p}, levels, err) && loaded;
    else {
      err << printable(path) << ": no such file or directory\n";
      loaded = false;
    }
  }
  // One unreadable level stops the command before any solving, which keeps a partial set out of
  // the summary and the document.
  if (!loaded) return kExitLoad;
  if (levels.empty()) {
    err << "tesslar level solve: no levels found\n";
    return kExitUsage;
  }
  std::vector<Solved> solved;
  int failed = 0;
  size_t width = 8;
  // The label column is as wide as the longest label, and at least 8, so the columns line up for
  // all levels.
  for (const LoadedLevel& l : levels) width = std::max(width, l.label.size());
  for (const LoadedLevel& l : levels) {
    Solved s{l.label, l.level, {}, false, {}};
    if (l.level.kind == CharacterKind::Swipe) {
      s.skipped = true;
      s.note = "swipe-steered characters: not solved";
    } else {
      SolveOptions o;
      o.maxStates = request.maxStates;
      std::string label = l.label;
      // Called back while the solver runs. The label is captured by value; err is captured by
      // reference and outlives the solve call that uses it.
      o.progress = [&err, label](uint64_t explored, int bound) {
        err << "  " << label << ": " << explored << " states explored, looking at " << bound << " steps\n";
      };
      s.solution = solve(Board(l.level), o);
    }
    std::string line = alignLeft(l.label, width) + "  budget " + alignLeft(budgets(l.level), 7);
    if (s.skipped) {
      line += "  " + s.note;
    } else if (s.solution.won()) {
      line += "  steps " + alignRight(formatInt(static_cast<int64_t>(s.solution.moves.size())), 3) +
              "  explored " + alignRight(formatInt(static_cast<int64_t>(s.solution.explored)), 8) + "  " +
              formatMoves(s.solution.moves);
    } else if (s.solution.status == Solution::Status::GaveUp) {
      // Running out of states proves nothing about the level, so the wording differs from the case
      // below, where the search ended without a win. Both count as failed.
      line += "  GAVE UP after " + formatInt(static_cast<int64_t>(s.solution.explored)) + " states";
      ++failed;
    } else {
      line += "  CANNOT BE WON within its budget (" + formatInt(static_cast<int64_t>(s.solution.explored)) +
              " states explored)";
      ++failed;
    }
    if (!request.quiet || !s.solution.won()) out << line << "\n";
    solved.push_back(std::move(s));
  }
  out << "level solve: " << solved.size() - static_cast<size_t>(failed) << " of " << solved.size()
      << " levels can be won\n";
  // The document is written even when some levels failed, so the table shows them too; only after
  // that does the failure count decide the exit code.
  if (!request.docFile.empty() && !writeDoc(request.docFile, solved, err)) return kExitFailure;
  return failed ? kExitFailure : kExitOk;
}

// ---- the subcommand ----------------------------------------------------------------------------

void addLevelCommand(CLI::App& app) {
  auto* level = app.add_subcommand(
      "level", "Tools for the puzzle's levels: build scenes from level files, solve levels.");
  // Exactly one of the tools below has to be named; "level" alone is a usage error from the
  // parser.
  level->require_subcommand(1);

  // First is the levels folder and second the project. The pair is shared with the callback, which
  // runs after this function has returned.
  auto build = std::make_shared<std::pair<std::string, std::string>>();
  auto* buildCmd = level->add_subcommand(
      "build", "Turn a folder of level files (*.level) into level scenes and the project's scene list.");
  buildCmd->add_option("levels", build->first, "The folder of level files (default: the bundled levels).");
  buildCmd->add_option("project", build->second, "The project directory to write into (default: the bundled game).");
  buildCmd->callback([build] {
    runSubcommand([&] {
      // Each argument falls back by itself, so naming only a levels folder builds it into the
      // bundled game. An empty result means that bundledDir found nothing.
      std::string levels = build->first.empty() ? bundledDir("levels").string() : build->first;
      std::string project = build->second.empty() ? bundledDir("assets").string() : build->second;
      if (levels.empty() || project.empty()) {
        std::cerr << "tesslar level build: the bundled levels are not beside this command; name LEVELS_DIR and "
                     "PROJECT_DIR\n";
        // The cast makes both returns of this lambda an int; with the bare enumerator the return
        // type could not be deduced.
        return static_cast<int>(kExitUsage);
      }
      return buildLevels(levels, project, std::cout, std::cerr);
    });
  });

  auto solveReq = std::make_shared<SolveRequest>();
  auto* solveCmd = level->add_subcommand(
      "solve", "Find each level's shortest win; report levels that cannot be won within their budget.");
  solveCmd
      ->add_option("paths", solveReq->paths,
                   "A project directory (its level scenes), a folder of level files, or level files.")
      ->required();
  solveCmd->add_option("--max-states", solveReq->maxStates,
                       "Give up on a level after exploring this many states (default: 5000000).");
  solveCmd->add_option("--doc", solveReq->docFile,
                       "Rewrite the table of levels in this Markdown file (docs/levels.md).");
  solveCmd->add_flag("--quiet", solveReq->quiet,
                     "Print only the levels that cannot be won, and the summary.");
  solveCmd->callback(
      [solveReq] { runSubcommand([&] { return solveLevels(*solveReq, std::cout, std::cerr); }); });
}

}  // namespace tesslar
