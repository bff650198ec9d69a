/*
 * Runs bundled example projects in-process and checks their events in two forms: the log of
 * firings that a run adds to its JSON dump, and the graph printed for a project without running
 * frames here. The log tests call runProject with the dump sent to their own stream, then parse
 * it; the graph tests call printEventMap and compare its text, exit code and error messages. The
 * tests share only the examples folder and the process's PATH, which the SVG test replaces and
 * puts back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/commands/events.hpp"
#include "app/event_map.hpp"
#include "app/runner.hpp"

using namespace tesslar;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const fs::path kExamples = fs::path(TESSLAR_SOURCE_DIR) / "examples";

// A file that can't be opened gives an empty string, not an error, so the graph test checks that
// the file exists first.
std::string readFile(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(TraceEvents, EventBroadcastFiringLog) {
  RunOptions o;
  o.projectDir = (kExamples / "event_broadcast").string();
  // Long enough for both firings of the timer, at frames 30 and 90, and A's second answer at 91. B
  // answers 15 frames after a firing, so its second answer would come at 105, which is why it's
  // expected only once.
  o.frames = 100;
  o.dumpFile = "-";
  o.traceEvents = true;
  std::ostringstream out, err;
  ASSERT_EQ(runProject(o, out, err), 0) << err.str();
  const json log = json::parse(out.str())["events"];
  struct Row {
    int frame;
    // Also the name of the field that holds the source, and it decides where the targets are:
    // "calls" for a list, "answeredBy" for an event.
    const char* key;  // "list" or "event"
    const char* source;
    // Compared as a JSON array, so the order counts: B before A.
    std::vector<std::string> targets;
  };
  // The timer raises at 0.5 s; the latest registered listener hears first; A's zero delay still
  // waits for the next frame's delayed calls, B answers 0.25 s later. Each count then shows itself.
  const char* showA = "A count UI_AddDisplayIntegerTextMesh.OnTriggerDisplayText";
  const char* showB = "B count UI_AddDisplayIntegerTextMesh.OnTriggerDisplayText";
  const std::vector<Row> expected{
      {30, "list", "Pinger G_AddSetTimerRepeat.targetEvents", {"asset E_Ping.TriggerEvent"}},
      {30, "event", "E_Ping", {"Listener B G_AddEventListener", "Listener A G_AddEventListener"}},
      {31, "list", "Listener A G_AddEventListener.responseEvents", {"Listener A G_AddSetCounterInteger.OnTriggerSetCounter"}},
      {31, "list", "Listener A G_AddSetCounterInteger.targetEvents", {showA}},
      {45, "list", "Listener B G_AddEventListener.responseEvents", {"Listener B G_AddSetCounterInteger.OnTriggerSetCounter"}},
      {45, "list", "Listener B G_AddSetCounterInteger.targetEvents", {showB}},
      {90, "list", "Pinger G_AddSetTimerRepeat.targetEvents", {"asset E_Ping.TriggerEvent"}},
      {90, "event", "E_Ping", {"Listener B G_AddEventListener", "Listener A G_AddEventListener"}},
      {91, "list", "Listener A G_AddEventListener.responseEvents", {"Listener A G_AddSetCounterInteger.OnTriggerSetCounter"}},
      {91, "list", "Listener A G_AddSetCounterInteger.targetEvents", {showA}},
  };
  // Stops here on a different count, since the loop below indexes the log by the positions of the
  // expected rows.
  ASSERT_EQ(log.size(), expected.size()) << log.dump(1);
  for (size_t i = 0; i < expected.size(); ++i) {
    const Row& r = expected[i];
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(log[i]["frame"], r.frame);
    // The time must follow from the frame at 60 frames a second: frame 45 is stamped 0.75.
    EXPECT_NEAR(log[i]["time"].get<double>(), r.frame / 60.0, 1e-6);
    EXPECT_EQ(log[i][r.key], r.source);
    EXPECT_EQ(log[i][std::string(r.key) == "list" ? "calls" : "answeredBy"], json(r.targets));
  }
}

TEST(TraceEvents, WithoutTheFlagTheDumpHasNoLog) {
  RunOptions o;
  o.projectDir = (kExamples / "event_broadcast").string();
  // Past the first firing at frame 30, so there is something to log and its absence comes from the
  // flag.
  o.frames = 40;
  o.dumpFile = "-";
  std::ostringstream out, err;
  ASSERT_EQ(runProject(o, out, err), 0) << err.str();
  EXPECT_FALSE(json::parse(out.str()).contains("events"));
}

// Every bundled example's graph against its expected file (regenerate with
// `tesslar events examples/NAME --format dot > examples/NAME/events.dot` after a deliberate change).
TEST(EventGraph, BundledExamplesMatchTheirExpectedGraphs) {
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (!fs::exists(entry.path() / "project.json")) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ostringstream out, err;
    ASSERT_EQ(printEventMap(entry.path().string(), "", EventFormat::Dot, out, err), 0) << err.str();
    // A missing file ends the whole test, while a graph that differs is reported and the loop goes
    // on to the next example.
    ASSERT_TRUE(fs::exists(entry.path() / "events.dot"));
    EXPECT_EQ(out.str(), readFile(entry.path() / "events.dot"));
    ++checked;
  }
  // Without this count the test would pass if the loop found no projects at all.
  EXPECT_GT(checked, 10);
}

TEST(EventGraph, SceneLimitsTheGraphAndBadScenesAreUsageErrors) {
  const std::string dir = (kExamples / "level_controller").string();
  std::ostringstream all, byIndex, byName, err;
  ASSERT_EQ(printEventMap(dir, "", EventFormat::Dot, all, err), 0) << err.str();
  ASSERT_EQ(printEventMap(dir, "1", EventFormat::Dot, byIndex, err), 0) << err.str();
  // The number after "cluster_s" is the scene's index from 0. The slash ends it, so a search for
  // scene 1 can't match a scene 10.
  EXPECT_NE(all.str().find("cluster_s0/"), std::string::npos);
  EXPECT_EQ(byIndex.str().find("cluster_s0/"), std::string::npos);
  EXPECT_NE(byIndex.str().find("cluster_s1/"), std::string::npos);
  EXPECT_EQ(byIndex.str().find("cluster_s2/"), std::string::npos);
  ASSERT_EQ(printEventMap(dir, "level1", EventFormat::Dot, byName, err), 0) << err.str();
  EXPECT_EQ(byName.str(), byIndex.str());

  // With three scenes the indexes are 0 to 2, so 3 is the first one outside. "-1" is taken as a
  // number, not as a name.
  struct Bad {
    const char* scene;
    const char* message;
  } cases[] = {{"3", "--scene 3 is outside the build (3 scenes)"}, {"-1", "outside the build"},
               {"levl01", "no scene named \"levl01\""}};
  for (const Bad& c : cases) {
    std::ostringstream out, e;
    EXPECT_EQ(printEventMap(dir, c.scene, EventFormat::Dot, out, e), 2) << c.scene;
    EXPECT_NE(e.str().find(c.message), std::string::npos) << e.str();
    EXPECT_TRUE(out.str().empty());
  }
}

// The picture comes from Graphviz's dot program on the PATH; without it, one line says how to get it.
TEST(EventGraph, SvgIsDrawnByDotFromThePath) {
  const std::string dir = (kExamples / "event_broadcast").string();
  const char* path = std::getenv("PATH");
  // Copied before setenv runs, because changing the variable can invalidate the pointer getenv
  // returned.
  const std::string saved = path ? path : "";
  struct Case {
    std::string path;
    int code;
  };
  // A folder with no programs in it, used as the whole PATH so that dot can't be found; the
  // process id keeps parallel test runs apart.
  const fs::path empty = fs::temp_directory_path() / ("tesslar-svg-" + std::to_string(::getpid()));
  fs::create_directories(empty);
  for (const Case& c : {Case{saved, 0}, Case{empty.string(), 2}}) {
    setenv("PATH", c.path.c_str(), 1);
    std::ostringstream out, err;
    const int code = printEventMap(dir, "", EventFormat::Svg, out, err);
    // Put back before any check or skip, so no way out of the loop leaves later tests with the
    // empty folder as PATH.
    setenv("PATH", saved.c_str(), 1);
    // Only the case that expects success may skip, and only for this message; another failure
    // still fails the test.
    if (c.code == 0 && code == 2 && err.str().find("not on the PATH") != std::string::npos)
      GTEST_SKIP() << "Graphviz's dot is not installed here (scripts/deps.sh installs it)";
    EXPECT_EQ(code, c.code) << err.str();
    if (c.code == 0) {
      EXPECT_NE(out.str().find("<svg"), std::string::npos);
      EXPECT_NE(out.str().find("E_Ping"), std::string::npos);
      EXPECT_TRUE(err.str().empty()) << err.str();
    } else {
      EXPECT_TRUE(out.str().empty());
      EXPECT_EQ(err.str(),
                "tesslar events: --format svg needs Graphviz's dot program, which is not on the PATH: install "
                "Graphviz (on Debian, apt-get install graphviz), or write the graph with --format dot\n");
    }
  }
  fs::remove_all(empty);
}

}  // namespace
