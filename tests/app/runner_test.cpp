#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/commands/components.hpp"
#include "app/commands/events.hpp"
#include "app/commands/validate.hpp"
#include "app/runner.hpp"
#include "platform/core/prefs.hpp"
#include <unistd.h>

using namespace tesslar;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string project(const char* name) { return std::string(TESSLAR_TEST_DIR) + "/projects/" + name; }

struct Result {
  int code;
  std::string out, err;
  json dump() const { return json::parse(out); }
};

Result run(RunOptions o) {
  std::ostringstream out, err;
  int code = runProject(o, out, err);
  return {code, out.str(), err.str()};
}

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
  EXPECT_EQ((*b)["activeInHierarchy"], false);
  EXPECT_EQ((*b)["path"], "A/B");
  EXPECT_EQ((*b)["layer"], 8);
  // B sits 2 ahead of A, and A faces +x.
  EXPECT_EQ((*b)["position"], json::parse("[3, 2, 3]"));
  EXPECT_EQ((*b)["localPosition"], json::parse("[0, 0, 2]"));
  EXPECT_EQ((*b)["rotation"], json::parse("[0, 90, 0]"));
  ASSERT_EQ(d["snapshots"].size(), 1u);
  const json& s = d["snapshots"][0];
  EXPECT_EQ(s["label"], "b-on");
  EXPECT_EQ(s["frame"], 30);
  EXPECT_EQ((*object(s["objects"], "b"))["activeInHierarchy"], true);
}

TEST(Runner, SameInputGivesTheSameDumpByteForByte) {
  RunOptions o;
  o.projectDir = project("toggle");
  o.inputFile = project("toggle") + "/input.json";
  o.dumpFile = "-";
  EXPECT_EQ(run(o).out, run(o).out);
}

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
  int code;
  const char* message;
};

class RunnerErrors : public ::testing::TestWithParam<ExitCase> {};

TEST_P(RunnerErrors, OneClearMessageAndADistinctCode) {
  fs::path tmp = fs::temp_directory_path() / ("tesslar-runner-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  RunOptions o;
  o.projectDir = project("toggle");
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
    {"EmptyPrefsPath", [](RunOptions& o, const fs::path&) { o.prefsFile = ""; }, 2, "--prefs needs a file name"},
    {"FramesOutOfRange", [](RunOptions& o, const fs::path&) { o.frames = -1; }, 2, "--frames must be 0 to 100000000"},
    {"ScreenPastTheBackend", [](RunOptions& o, const fs::path&) { o.screen = "16384x16384"; }, 2,
     "--screen must be WIDTHxHEIGHT in pixels, each 1 to"},
    {"BadPrefsFile",
     [](RunOptions& o, const fs::path& t) {
       std::ofstream(t / "prefs.db") << "this is not a store";
       o.prefsFile = (t / "prefs.db").string();
     },
     4, "prefs.db"},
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
  EXPECT_NE(e.find("3 problems"), std::string::npos) << e;
}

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
    auto prefs = openSqliteStore(store);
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
  EXPECT_NE(r.out.find("\"minus zero\": -0.0"), std::string::npos);
}

}  // namespace

namespace {

// An event time past any frame a run can reach is accepted and never comes due (no overflowing cast).
TEST(Runner, AnEventFarInTheFutureNeverLands) {
  fs::path tmp = fs::temp_directory_path() / ("tesslar-far-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  std::ofstream(tmp / "in.json") << R"([{"t": 1e300, "type": "set_active", "target": "a", "value": false}])";
  RunOptions o;
  o.projectDir = project("toggle");
  o.inputFile = (tmp / "in.json").string();
  o.frames = 3;
  o.dumpFile = "-";
  Result r = run(o);
  fs::remove_all(tmp);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ((*object(r.dump()["objects"], "a"))["active"], true);
}

}  // namespace
