/*
 * Runs whole projects through runProject, validateProject and printEvents and compares exit codes,
 * messages and dumps with what is expected. A test fills a RunOptions, at times after writing a
 * small project, script or store under a name that holds the process id, and hands it to run,
 * which gathers the code and both streams in a Result. With dumpFile set to "-" the dump goes to
 * stdout, where Result::dump parses it, so the code is asserted to be 0 first. The projects in the
 * source tree are shared between tests and are read in place; tests that need other content write
 * their own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/commands/components.hpp"
#include "app/commands/events.hpp"
#include "app/commands/validate.hpp"
#include "app/options.hpp"
#include "app/runner.hpp"
#include "platform/core/prefs.hpp"
#include <sys/stat.h>
#include <unistd.h>

using namespace tesslar;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string project(const char* name) { return std::string(TESSLAR_TEST_DIR) + "/projects/" + name; }

struct Result {
  int code;
  std::string out, err;
  // Throws if stdout is not JSON. A call builds a new tree, so a pointer into it lasts no longer
  // than the caller keeps that tree.
  json dump() const { return json::parse(out); }
};

Result run(RunOptions o) {
  std::ostringstream out, err;
  int code = runProject(o, out, err);
  return {code, out.str(), err.str()};
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The result points into the array passed in and is null when no object has the id. An object
// without an id reads as the empty id instead of throwing.
const json* object(const json& objects, const std::string& id) {
  for (const json& o : objects)
    if (o.value("id", "") == id) return &o;
  return nullptr;
}

TEST(Runner, InputScriptDrivesActiveFlagsAndTheDumpShowsTransforms) {
  RunOptions o;
  o.projectDir = project("toggle");
  o.inputFile = project("toggle") + "/input.json";
  o.frames = 120;
  o.dumpFile = "-";
  Result r = run(o);
  ASSERT_EQ(r.code, 0) << r.err;
  json d = r.dump();
  EXPECT_EQ(d["frame"], 120);
  EXPECT_EQ(d["time"], 2);
  EXPECT_EQ(d["timeScale"], 0.5);
  EXPECT_EQ(d["activeScene"], json({{"index", 0}, {"name", "main"}}));
  const json* a = object(d["objects"], "a");
  const json* b = object(d["objects"], "b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)["active"], false);
  EXPECT_EQ((*b)["active"], true);
  // B's own flag is on, but its parent A is off, so B is not active in the hierarchy.
  EXPECT_EQ((*b)["activeInHierarchy"], false);
  EXPECT_EQ((*b)["path"], "A/B");
  EXPECT_EQ((*b)["layer"], 8);
  // B sits 2 ahead of A, and A faces +x.
  EXPECT_EQ((*b)["position"], json::parse("[3, 2, 3]"));
  // A is turned 90 degrees about y, which takes the local [0, 0, 2] to [2, 0, 0] in the world;
  // with A at [1, 2, 3] that gives the [3, 2, 3] above.
  EXPECT_EQ((*b)["localPosition"], json::parse("[0, 0, 2]"));
  EXPECT_EQ((*b)["rotation"], json::parse("[0, 90, 0]"));
  ASSERT_EQ(d["snapshots"].size(), 1u);
  const json& s = d["snapshots"][0];
  EXPECT_EQ(s["label"], "b-on");
  // Frame 30 is half a second in, when B was still active through A. The end state differs, so the
  // snapshot has to be a copy taken then, not a view of the objects.
  EXPECT_EQ(s["frame"], 30);
  EXPECT_EQ((*object(s["objects"], "b"))["activeInHierarchy"], true);
}

TEST(Runner, SameInputGivesTheSameDumpByteForByte) {
  RunOptions o;
  o.projectDir = project("toggle");
  o.inputFile = project("toggle") + "/input.json";
  o.dumpFile = "-";
  // Compares the text, not parsed JSON, so the order of keys and the form of numbers count too.
  EXPECT_EQ(run(o).out, run(o).out);
}

// The dump is written as it is made; it is byte for byte what the whole-tree dump gave, kept in
// files made by that one: snapshots (labels with escapes and UTF-8), the firing log, prefs, input.
// The projects are kept beside the dumps as they were then (three examples before they drew).
struct GoldenCase {
  const char* name;
  const char* project;  // under the source tree
  const char* input;    // under the source tree, or ""
  // The frames and the trace flag shape the dump, so a change to either needs a new kept file.
  int64_t frames;
  bool trace;
};

class RunnerGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(RunnerGolden, DumpIsByteForByteTheKeptOne) {
  const GoldenCase& c = GetParam();
  const fs::path source = TESSLAR_SOURCE_DIR;
  RunOptions o;
  o.projectDir = (source / c.project).string();
  if (*c.input) o.inputFile = (source / c.input).string();
  o.frames = c.frames;
  o.traceEvents = c.trace;
  o.dumpFile = "-";
  Result r = run(o);
  ASSERT_EQ(r.code, 0) << r.err;
  std::ifstream in(fs::path(TESSLAR_TEST_DIR) / "data" / "dumps" / (std::string(c.name) + ".dump.json"), std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  // A kept file that cannot be opened reads as empty text; this tells that apart from a dump that
  // differs.
  ASSERT_FALSE(kept.str().empty());
  // The comparison is wrapped in EXPECT_TRUE so that a failure prints the name of the file and not
  // both dumps.
  EXPECT_TRUE(r.out == kept.str()) << "the dump differs from data/dumps/" << c.name << ".dump.json";
}

const GoldenCase kGoldenCases[] = {
    {"toggle", "tests/app/projects/toggle", "tests/app/projects/toggle/input.json", 120, true},
    {"drag_sort_snapshots", "tests/app/data/dumps/projects/drag_sort", "tests/app/data/dumps/drag_sort_snapshots.input.json", 90, true},
    {"stored_value", "tests/app/data/dumps/projects/stored_value", "", 30, false},
    {"joystick_character", "tests/app/data/dumps/projects/joystick_character",
     "tests/app/data/dumps/projects/joystick_character/input.json", 60, false},
};

INSTANTIATE_TEST_SUITE_P(Kept, RunnerGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Runner, StartSceneByName) {
  RunOptions o;
  o.projectDir = project("toggle");
  o.scene = "second";
  o.frames = 1;
  o.dumpFile = "-";
  Result r = run(o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.dump()["activeScene"]["index"], 1);
}

struct ExitCase {
  const char* name;
  std::function<void(RunOptions&, const fs::path& tmp)> setup;
  // In the table 1 stands for a dump that cannot be written, 2 for a bad option, 3 for a bad
  // project or script, 4 for a preference store and 5 for the snapshot limits.
  int code;
  const char* message;
};

class RunnerErrors : public ::testing::TestWithParam<ExitCase> {};

TEST_P(RunnerErrors, OneClearMessageAndADistinctCode) {
  fs::path tmp = fs::temp_directory_path() / ("tesslar-runner-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  RunOptions o;
  o.projectDir = project("toggle");
  // 70 frames are a little over a second, so the scripts' events at t = 1 or before come due
  // within the run.
  o.frames = 70;
  GetParam().setup(o, tmp);
  Result r = run(o);
  EXPECT_EQ(r.code, GetParam().code) << r.err;
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  fs::remove_all(tmp);
}

void script(RunOptions& o, const fs::path& tmp, const std::string& text) {
  std::ofstream(tmp / "in.json") << text;
  o.inputFile = (tmp / "in.json").string();
}

// A row spoils one thing, so its message can have one cause. TinyFps takes a positive number,
// which a mere test for above zero would let through, while the message sets the range at 1 to
// 10000.
const ExitCase kExitCases[] = {
    {"BadFps", [](RunOptions& o, const fs::path&) { o.fps = 0; }, 2, "--fps must be 1 to 10000"},
    {"TinyFps", [](RunOptions& o, const fs::path&) { o.fps = 1e-300; }, 2, "--fps must be 1 to 10000"},
    {"NegativeSeconds", [](RunOptions& o, const fs::path&) { o.seconds = -1; }, 2, "--seconds must be 0 or more"},
    {"BadScreen", [](RunOptions& o, const fs::path&) { o.screen = "wide"; }, 2, "--screen must be WIDTHxHEIGHT"},
    {"BadClock", [](RunOptions& o, const fs::path&) { o.clock = "noon"; }, 2, "--clock must be a local date"},
    {"SceneOutOfBuild", [](RunOptions& o, const fs::path&) { o.scene = "5"; }, 2, "outside the build"},
    {"MissingProject", [](RunOptions& o, const fs::path& t) { o.projectDir = (t / "nope").string(); }, 3,
     "not a project directory"},
    {"MissingInput", [](RunOptions& o, const fs::path& t) { o.inputFile = (t / "none.json").string(); }, 3,
     "the file does not exist"},
    {"UnknownEventType", [](RunOptions& o, const fs::path& t) { script(o, t, R"([{"t": 0, "type": "pointer_dwn"}])"); },
     3, "unknown event type \"pointer_dwn\" (did you mean \"pointer_down\"?)"},
    {"UnknownTarget",
     [](RunOptions& o, const fs::path& t) {
       script(o, t, R"([{"t": 0, "type": "snapshot", "label": "x"}, {"t": 1, "type": "set_active", "target": "nobody", "value": true}])");
     },
     3, "in.json:1:87: /1/target: no object with id, path or name \"nobody\" in the project's scenes or prefabs"},
    // "z" is in the second scene: known to the project, but not there when the event lands.
    {"TargetNotThereYet",
     [](RunOptions& o, const fs::path& t) { script(o, t, R"([{"t": 0.5, "type": "set_active", "target": "z", "value": true}])"); },
     3, "in.json:1:45: /0/target: no object with id or path \"z\" at this moment"},
    {"ArgRefToNobody",
     [](RunOptions& o, const fs::path& t) {
       script(o, t, R"([{"t": 0, "type": "call", "target": "a", "component": "G_AddCameraMultipleTargets", "method": "OnRegisterAsTarget", "arg": {"ref": "nobody"}}])");
     },
     3, "in.json:1:132: /0/arg/ref: no object with id, path or name \"nobody\" in the project's scenes or prefabs"},
    {"ArgRefUnknownComponent",
     [](RunOptions& o, const fs::path& t) {
       // The ref is a known object, so the component name alone is at fault and the pointer goes
       // to it, not to the argument as a whole.
       script(o, t, R"([{"t": 0, "type": "call", "target": "a", "component": "G_AddCameraMultipleTargets", "method": "OnRegisterAsTarget", "arg": {"ref": "a", "component": "Nope"}}])");
     },
     3, "/0/arg/component: unknown component type \"Nope\""},
    {"ArgRefUnknownKey",
     [](RunOptions& o, const fs::path& t) {
       script(o, t, R"([{"t": 0, "type": "call", "target": "a", "component": "G_AddCameraMultipleTargets", "method": "OnRegisterAsTarget", "arg": {"ref": "a", "path": "A"}}])");
     },
     3, "/0/arg/path: unknown key \"path\""},
    {"EmptyPrefsPath", [](RunOptions& o, const fs::path&) { o.prefsFile = ""; }, 2, "--prefs needs a file name"},
    {"FramesOutOfRange", [](RunOptions& o, const fs::path&) { o.frames = -1; }, 2, "--frames must be 0 to 100000000"},
    {"ScreenPastTheBackend", [](RunOptions& o, const fs::path&) { o.screen = "16384x16384"; }, 2,
     "--screen must be WIDTHxHEIGHT in pixels, each 1 to"},
    // Each snapshot is a copy of the whole state: their count and their text together are capped.
    {"TooManySnapshots",
     [](RunOptions& o, const fs::path& t) {
       // Two snapshots fill the limit exactly and are accepted; the third, index 2 on the script's
       // second line, is refused. All three fall at t = 0, so the count and not the time decides.
       o.maxSnapshots = 2;
       script(o, t, R"([{"t": 0, "type": "snapshot", "label": "a"}, {"t": 0, "type": "snapshot", "label": "b"},
                       {"t": 0, "type": "snapshot", "label": "c"}])");
     },
     5, "in.json:2:24: /2: more than 2 snapshots (the limit of a run)"},
    {"SnapshotsTooLarge",
     [](RunOptions& o, const fs::path& t) {
       // The limit holds for the sum: the first snapshot fits in 3000 bytes, the second takes the
       // total past them and is blamed, and the third is not reached.
       o.maxSnapshotBytes = 3000;
       script(o, t, R"([{"t": 0.1, "type": "snapshot", "label": "a"}, {"t": 0.2, "type": "snapshot", "label": "b"},
                       {"t": 0.3, "type": "snapshot", "label": "c"}])");
     },
     5, "in.json:1:48: /1: with this snapshot the snapshots come to more than 3000 bytes of dump (the limit of a run)"},
    {"BadPrefsFile",
     [](RunOptions& o, const fs::path& t) {
       std::ofstream(t / "prefs.db") << "this is not a store";
       o.prefsFile = (t / "prefs.db").string();
     },
     4, "prefs.db"},
    {"SeedThatIsNotAStore",
     [](RunOptions& o, const fs::path& t) {
       std::ofstream(t / "seed.db") << "this is not a store";
       o.prefsSeed = (t / "seed.db").string();
     },
     4, "seed.db: is not a preference store"},
    {"SeedThatIsAFifo",
     [](RunOptions& o, const fs::path& t) {
       // A plain open of a FIFO for reading waits for a writer, so the seed has to be refused by
       // its kind before it is read.
       ASSERT_EQ(::mkfifo((t / "seed.db").c_str(), 0600), 0);
       o.prefsSeed = (t / "seed.db").string();
     },
     4, "it is a FIFO"},
    // Refused before the run, not after it.
    {"ReadOnlyDumpTarget",
     [](RunOptions& o, const fs::path& t) {
       std::ofstream(t / "dump.json") << "kept";
       fs::permissions(t / "dump.json", fs::perms::owner_read);
       o.dumpFile = (t / "dump.json").string();
       // With kMaxFrames to run, a target looked at after the frames would keep the test going for
       // a very long time, so a quick answer shows the check comes first.
       o.frames = kMaxFrames;
     },
     1, "dump.json: it is read-only"},
    {"DumpIntoAMissingFolder",
     [](RunOptions& o, const fs::path& t) {
       o.dumpFile = (t / "none" / "dump.json").string();
       o.frames = kMaxFrames;
     },
     1, "its folder does not exist"},
};

INSTANTIATE_TEST_SUITE_P(Table, RunnerErrors, ::testing::ValuesIn(kExitCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Validate, NamesEveryMistakeWithItsLine) {
  std::ostringstream out, err;
  EXPECT_EQ(validateProject(project("three-mistakes"), out, err), 3);
  std::string e = err.str();
  EXPECT_NE(e.find("scenes/main.scene.json:2:35: /objects/0/tag: unknown tag \"Plyer\""), std::string::npos) << e;
  EXPECT_NE(e.find("scenes/main.scene.json:3:10: /objects/1/id: duplicate id \"a\""), std::string::npos) << e;
  EXPECT_NE(e.find("scenes/main.scene.json:4:44: /objects/2/position/1: expected a number"), std::string::npos) << e;
  // The count catches a fourth problem, which the three searches above would miss.
  EXPECT_NE(e.find("3 problems"), std::string::npos) << e;
}

// Every problem at once: the assets file's and the scenes' (checked against the assets that did
// load) together; a name whose entry failed is blamed there only, not again at each use.
struct ValidateCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;
  std::vector<std::string> expected;  // the whole report, line by line; DIR is the project folder
};

class ValidateReports : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateReports, EveryProblemOnceWithItsPlace) {
  const fs::path dir = fs::temp_directory_path() / ("tesslar-validate-" + std::to_string(::getpid()) + "-" + GetParam().name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (auto& [file, text] : GetParam().files) {
    fs::create_directories((dir / file).parent_path());
    std::ofstream(dir / file) << text;
  }
  std::ostringstream out, err;
  EXPECT_EQ(validateProject(dir.string(), out, err), 3);
  std::string expected;
  for (std::string line : GetParam().expected) {
    // The folder is known at run time alone, so the table writes DIR. One place in a line is
    // replaced, the first.
    if (auto at = line.find("DIR"); at != std::string::npos) line.replace(at, 3, dir.string());
    expected += line + "\n";
  }
  // The whole text is compared, so the order of the problems counts too: the assets file first,
  // then the scene from top to bottom.
  EXPECT_EQ(err.str(), expected);
  fs::remove_all(dir);
}

// In the first case I_Score fails to load because of its type. The scene uses it twice, as
// targetVariable and targetValue, and neither use is reported; I_Lives did load, so its use is
// good. That leaves one problem in the assets and three in the scene, 4 in all.
const ValidateCase kValidateCases[] = {
    {"AssetsAndScenesTogether",
     {{"project.json", R"({"name": "v", "scenes": ["scenes/main.scene.json"], "assets": ["game.assets.json"]})"},
      {"game.assets.json", R"({"variables": [{"name": "I_Score", "type": "Var_Integr", "value": 0},
                                             {"name": "I_Lives", "type": "Var_Integer", "value": 3}]})"},
      {"scenes/main.scene.json", R"({"objects": [
  {"id": "a", "tag": "Plyer", "components": [{"type": "G_AddSetCounterInteger", "targetVariable": {"asset": "I_Score"},
    "targetValue": {"asset": "I_Score"}}]},
  {"id": "a", "components": [{"type": "G_AddSetCounterInteger", "targetVariable": {"asset": "I_Lives"}}]},
  {"position": [0, "up", 0]}]})"}},
     {"game.assets.json:1:44: /variables/0/type: unknown asset type \"Var_Integr\" in variables (did you mean \"Var_Integer\"?)",
      "scenes/main.scene.json:2:22: /objects/0/tag: unknown tag \"Plyer\" (add it to the project's tags) (did you mean \"Player\"?)",
      "scenes/main.scene.json:4:10: /objects/1/id: duplicate id \"a\"",
      "scenes/main.scene.json:5:20: /objects/2/position/1: expected a number, found the string \"up\"",
      "4 problems in DIR"}},
    {"NoProjectHere", {{"notes.txt", "not a project"}},
     {"DIR: not a project directory (it has no project.json)", "1 problem in DIR"}},
};

INSTANTIATE_TEST_SUITE_P(Table, ValidateReports, ::testing::ValuesIn(kValidateCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Validate, AGoodProjectPasses) {
  std::ostringstream out, err;
  EXPECT_EQ(validateProject(project("toggle"), out, err), 0) << err.str();
  EXPECT_NE(out.str().find("2 scenes"), std::string::npos);
}

}  // namespace

namespace {

TEST(Events, MapShowsWhoRaisesAndAnswersEachEvent) {
  std::ostringstream out, err;
  std::string dir = std::string(TESSLAR_SOURCE_DIR) + "/examples/event_broadcast";
  ASSERT_EQ(printEvents(dir, false, out, err), 0) << err.str();
  std::string text = out.str();
  // The search covers four lines with their indents, so it also proves that both answers stand
  // right below the raiser and in this order.
  EXPECT_NE(text.find("  event E_Ping\n    raised by   Pinger G_AddSetTimerRepeat.targetEvents\n"
                      "    answered by Listener A G_AddEventListener\n    answered by Listener B G_AddEventListener\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("written by Listener A G_AddSetCounterInteger.targetVariable"), std::string::npos) << text;
  std::ostringstream jout;
  ASSERT_EQ(printEvents(dir, true, jout, err), 0);
  json j = json::parse(jout.str());
  EXPECT_EQ(j["scenes"][0]["events"][0]["answeredBy"].size(), 2u);
}

}  // namespace

namespace {

// A store may hold any bytes; the dump shows them (escaped where they are not UTF-8) and the run
// still succeeds. A negative zero keeps its sign.
TEST(Runner, TheDumpShowsAnyStoreContentAndKeepsTheSignOfZero) {
  fs::path store = fs::temp_directory_path() / ("tesslar-bytes-" + std::to_string(::getpid()) + ".sqlite");
  fs::remove(store);
  {
    // The inner block lets go of the store before the run opens the same file.
    auto prefs = openSqliteStore(store);
    // ff never occurs in UTF-8. c3 opens a two-byte character that ( cannot finish, and 80 has no
    // opening byte. Those three bytes are escaped in the dump, while the ( stays.
    ASSERT_TRUE(prefs->setString(std::string("key\xff", 4), std::string("v\xc3(\x80", 4)));
    ASSERT_TRUE(prefs->setFloat("minus zero", -0.0f));
  }
  RunOptions o;
  o.projectDir = project("toggle");
  o.frames = 1;
  o.dumpFile = "-";
  o.prefsFile = store.string();
  Result r = run(o);
  fs::remove(store);
  ASSERT_EQ(r.code, 0) << r.err;
  json d = r.dump();
  EXPECT_EQ(d["prefs"]["key\\xFF"], "v\\xC3(\\x80");
  // Looked for in the text, because a parsed -0.0 compares equal to 0.0 and would not show the
  // sign.
  EXPECT_NE(r.out.find("\"minus zero\": -0.0"), std::string::npos);
}

}  // namespace

namespace {

// A recording's starting store is only read: a read-only one serves, and its bytes stay as they
// were (its journal mode too), with nothing made beside it.
TEST(Runner, TheStartingStoreIsReadAndNeverChanged) {
  const fs::path dir = fs::temp_directory_path() / ("tesslar-seed-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path seed = dir / "seed.sqlite";
  {
    // The block closes the store, so its content is settled in the file before the bytes are read
    // below.
    auto prefs = openSqliteStore(seed);
    ASSERT_TRUE(prefs->setInt("Visits", 41));
  }
  fs::permissions(seed, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::ifstream in(seed, std::ios::binary);
  const std::string before{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  RunOptions o;
  o.projectDir = project("toggle");
  o.frames = 1;
  o.dumpFile = "-";
  o.prefsSeed = seed.string();
  Result r = run(o);
  std::ifstream again(seed, std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()};
  // Counted before the folder is removed. SQLite's journal files would lie in the same folder, so
  // a count of 1 means the seed is alone.
  const auto names = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  fs::remove_all(dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // Shows that the seed was really used, since a run that ignored it would also leave it
  // unchanged.
  EXPECT_EQ(r.dump()["prefs"]["Visits"], 41);
  EXPECT_TRUE(after == before) << "the seed's bytes changed";
  EXPECT_EQ(names, 1) << "something was made beside the seed";
}

// An event time past any frame a run can reach is accepted and never comes due (no overflowing cast).
TEST(Runner, AnEventFarInTheFutureNeverLands) {
  fs::path tmp = fs::temp_directory_path() / ("tesslar-far-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  // 1e300 seconds times 60 frames is far beyond a 64-bit integer, so the time must not be cast to
  // a frame number before it is compared with the range.
  std::ofstream(tmp / "in.json") << R"([{"t": 1e300, "type": "set_active", "target": "a", "value": false}])";
  RunOptions o;
  o.projectDir = project("toggle");
  o.inputFile = (tmp / "in.json").string();
  o.frames = 3;
  o.dumpFile = "-";
  Result r = run(o);
  fs::remove_all(tmp);
  ASSERT_EQ(r.code, 0) << r.err;
  // The tree from dump is a temporary that lives to the end of the comparison, long enough for the
  // pointer used inside it.
  EXPECT_EQ((*object(r.dump()["objects"], "a"))["active"], true);
}

}  // namespace

// A line that one object writes frame after frame is printed once and counted; the count is in
// the dump. Another object's same line has its own count, and a gap starts a new line.
TEST(Runner, RepeatedLogLinesCollapseByObjectIntoOneCountedLine) {
  const fs::path dir = fs::temp_directory_path() / ("tesslar-repeats-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "project.json") << R"({"name": "repeats", "scenes": ["scenes/main.scene.json"]})";
  std::ofstream(dir / "scenes/main.scene.json")
      << R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "G_AddSetDebugLog", "message": "hi"}]},
                         {"id": "b", "name": "B", "components": [{"type": "G_AddSetDebugLog", "message": "hi"}]}]})";
  json events = json::array();
  // The time lies half a frame before the frame it is meant for, so rounding cannot move it to a
  // neighbour: frame 1 gets 0.5 / 60 = 0.0083 s and lands in frame 1, which is due at 0.0167 s.
  auto say = [&](const char* who, int frame) {
    events.push_back({{"t", (frame - 0.5) / 60}, {"type", "call"}, {"target", who},
                      {"component", "G_AddSetDebugLog"}, {"method", "OnTriggerPrintLogMessage"}});
  };
  for (int f = 1; f <= 5; ++f) say("a", f);  // five frames in a row
  say("a", 8);                                // after a gap: a new line
  // These come after frame 8 in the script though they are due earlier; the log below follows the
  // time, not the order of the script.
  for (int f = 3; f <= 4; ++f) say("b", f);
  std::ofstream(dir / "in.json") << events.dump();
  RunOptions o;
  o.projectDir = dir.string();
  o.inputFile = (dir / "in.json").string();
  o.frames = 10;
  o.dumpFile = "-";
  Result r = run(o);
  fs::remove_all(dir);
  ASSERT_EQ(r.code, 0) << r.err;
  // The entry keeps the frame of the first line, and repeated counts the ones after it: frames 1
  // to 5 give 4. B's lines at 3 and 4 fall within A's streak and do not break it. A line that
  // stands alone has no repeated key.
  EXPECT_EQ(r.dump()["log"], json::parse(R"([
      {"frame": 1, "level": "info", "text": "A (GameObject) : hi", "repeated": 4},
      {"frame": 3, "level": "info", "text": "B (GameObject) : hi", "repeated": 1},
      {"frame": 8, "level": "info", "text": "A (GameObject) : hi"}])"));
  // On the terminal the first line comes in its place and the count after the streak, marked with
  // its last frame, so B's count at 4 comes before A's at 5.
  EXPECT_EQ(r.err,
            "[1] info: A (GameObject) : hi\n"
            "[3] info: B (GameObject) : hi\n"
            "[4] info: B (GameObject) : hi (repeated 1 times)\n"
            "[5] info: A (GameObject) : hi (repeated 4 times)\n"
            "[8] info: A (GameObject) : hi\n");
}

// A line written at each fixed step (50 a second under 60 frames a second) is one streak too: the
// car track's torque line is printed once for the whole run.
TEST(Runner, ALineWrittenAtEachFixedStepCollapsesToo) {
  RunOptions o;
  o.projectDir = std::string(TESSLAR_SOURCE_DIR) + "/examples/car_track";
  // Five seconds hold about 250 fixed steps but 300 frames, so in some frames the line is not
  // written; such a frame must not count as the gap that starts a new line.
  o.seconds = 5;
  o.dumpFile = "-";
  Result r = run(o);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(count(r.err, "maxMotorTorque: 400"), 2u) << r.err;  // the line, then its count
  EXPECT_NE(r.err.find("maxMotorTorque: 400 (repeated 2"), std::string::npos) << r.err;
  int lines = 0;
  // Kept in a variable because the loop walks a part of the tree; a temporary could be gone before
  // the first step.
  const json d = r.dump();
  for (const json& e : d["log"])
    if (e["text"] == "maxMotorTorque: 400") {
      ++lines;
      EXPECT_GT(e["repeated"].get<int>(), 200);
    }
  EXPECT_EQ(lines, 1);
}

// A call's object argument in the forms of event lists: {"ref": "id"} for the object and
// {"ref": "id", "component": "Type"} for one of its components.
TEST(Runner, ACallArgumentNamesAnObjectOrAComponentAsEventListsDo) {
  const fs::path dir = fs::temp_directory_path() / ("tesslar-callargs-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "project.json") << R"({"name": "args", "scenes": ["scenes/main.scene.json"]})";
  std::ofstream(dir / "scenes/main.scene.json") << R"({"objects": [
      {"id": "m", "components": [{"type": "G_AddCameraMultipleTargets"}]},
      {"id": "a", "position": [1, 0, 0]},
      {"id": "b", "position": [2, 0, 0], "components": [{"type": "G_AddCameraTarget", "selectTargetType": "Nothing"}]}]})";
  // Both calls are due at t = 0 and are made in the order of the script, so a comes before b in
  // the list.
  std::ofstream(dir / "in.json") << R"([
      {"t": 0, "type": "call", "target": "m", "component": "G_AddCameraMultipleTargets", "method": "OnRegisterAsTarget",
       "arg": {"ref": "a"}},
      {"t": 0, "type": "call", "target": "m", "component": "G_AddCameraMultipleTargets", "method": "OnRegisterAsTarget",
       "arg": {"ref": "b", "component": "G_AddCameraTarget"}}])";
  RunOptions o;
  o.projectDir = dir.string();
  o.inputFile = (dir / "in.json").string();
  o.frames = 2;
  o.dumpFile = "-";
  Result r = run(o);
  fs::remove_all(dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const json d = r.dump();
  const json* m = object(d["objects"], "m");
  ASSERT_TRUE(m);
  // The second argument named a component, yet the list shows just its object, so both forms end
  // up as the same kind of reference.
  EXPECT_EQ((*m)["components"][0]["fields"]["targetList"], json::parse(R"([{"ref": "a"}, {"ref": "b"}])"));
}
