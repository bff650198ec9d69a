// What a user sees when something is wrong: each problem once, with its place, and the exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "app/commands/validate.hpp"
#include "app/commands/demo.hpp"
#include "app/commands/level.hpp"
#include "app/commands/play.hpp"
#include "app/runner.hpp"

using namespace tesslar;
namespace fs = std::filesystem;

namespace {

std::string toggle() { return std::string(TESSLAR_TEST_DIR) + "/projects/toggle"; }

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Counts line ends, so text without a final newline counts one less, and empty text gives 0.
size_t lines(const std::string& text) { return count(text, "\n"); }

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tesslar-messages-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // A test may leave folders with no permissions. The top folder is opened first, and in the
    // loop an entry gets its rights back before the iterator steps into it, so the walk can go on
    // and remove_all can succeed.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    for (auto& e : fs::recursive_directory_iterator(dir))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir);
  }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel) << text;
  }
  // Keeps stderr in err and drops stdout. A new call replaces err, so a test must check it before
  // the next run.
  int run(RunOptions o) {
    std::ostringstream out, e;
    int code = runProject(o, out, e);
    err = e.str();
    return code;
  }
  fs::path dir;
  std::string err;
};

// Names the run would only meet late (t = 50, 60, 70) are found before frame 0, with the
// structural problems, each once; nothing of the run happens.
TEST_F(Scratch, TheInputScriptIsCheckedWholeBeforeTheFirstFrame) {
  write("in.json", R"([
  {"t": 50, "type": "set", "asset": "I_Nope", "value": 1},
  {"t": 60, "type": "enable", "target": "a", "component": "NoSuchComp", "value": true},
  {"t": 70, "type": "call", "target": "A", "method": "SetActiv", "arg": true},
  {"t": 1, "type": "set_active", "target": "a", "value": 3, "bogus": 1},
  {"t": -1, "type": "snapshot", "label": "x"},
  {"t": 2, "type": "call", "target": "A", "method": "SetActive"}
])");
  RunOptions o;
  o.projectDir = toggle();
  o.inputFile = (dir / "in.json").string();
  // Thirty frames are half a second, so the events from t = 1 on lie past the end of the run and
  // can be reported just by a check made beforehand.
  o.frames = 30;
  EXPECT_EQ(run(o), 3);
  const std::string f = o.inputFile;
  const char* expected[] = {
      ":2:37: /0/asset: no shared variable named \"I_Nope\"\n",
      ":3:59: /1/component: unknown component type \"NoSuchComp\"\n",
      ":4:54: /2/method: no method \"SetActiv\" on an object (did you mean \"SetActive\"?)\n",
      ":5:58: /3/value: expected true or false, found the integer 3\n",
      ":5:61: /3/bogus: unknown key \"bogus\"\n",
      ":6:9: /4/t: \"t\" is seconds from the start, 0 or more, found the integer -1\n",
      ":7:3: /5: SetActive takes one bool argument (\"arg\")\n",
  };
  for (const char* e : expected) EXPECT_EQ(count(err, f + e), 1u) << e << "\n" << err;
  // With each text found once and as many lines as texts, there is no room for an extra or a
  // repeated message.
  EXPECT_EQ(lines(err), std::size(expected)) << err;
}

// A value of the wrong kind names its place once (it once printed the location twice).
TEST_F(Scratch, AVariableValueOfTheWrongKindIsNamedOnce) {
  // The shared project is copied, so that the two files written over it change the copy alone.
  fs::copy(toggle(), dir / "p", fs::copy_options::recursive);
  write("p/game.assets.json", R"({"variables": [{"name": "I_Score", "type": "Var_Integer", "value": 0}]})");
  write("p/project.json", R"({"name": "t", "scenes": ["scenes/main.scene.json"], "assets": ["game.assets.json"]})");
  write("in.json", R"([{"t": 0, "type": "set", "asset": "I_Score", "value": "many"}])");
  RunOptions o;
  o.projectDir = (dir / "p").string();
  o.inputFile = (dir / "in.json").string();
  EXPECT_EQ(run(o), 3);
  EXPECT_EQ(err, o.inputFile + ":1:55: /0/value: expected an integer, found the string \"many\"\n");
}

TEST_F(Scratch, ABrokenStartSceneIsReportedOnce) {
  write("p/project.json", R"({"name": "b", "scenes": ["scenes/main.scene.json"]})");
  write("p/scenes/main.scene.json", R"({"objects": [{"name": "A", "tag": "Plyer"}]})");
  RunOptions o;
  o.projectDir = (dir / "p").string();
  EXPECT_EQ(run(o), 3);
  EXPECT_EQ(lines(err), 1u) << err;
  EXPECT_NE(err.find("scenes/main.scene.json:1:35: /objects/0/tag: unknown tag \"Plyer\""), std::string::npos) << err;
}

TEST_F(Scratch, AnAssetsFileListedTwiceIsBlamedOnTheList) {
  write("p/project.json",
        R"({"name": "b", "scenes": ["scenes/main.scene.json"], "assets": ["a.assets.json", "a.assets.json"]})");
  write("p/a.assets.json", R"({"variables": [{"name": "I_X", "type": "Var_Integer", "value": 0}]})");
  write("p/scenes/main.scene.json", R"({"objects": []})");
  RunOptions o;
  o.projectDir = (dir / "p").string();
  EXPECT_EQ(run(o), 3);
  // The second entry is blamed, at index 1. Loading the file twice would also define I_X twice,
  // and the exact comparison shows that no such message follows.
  EXPECT_EQ(err, "project.json:1:81: /assets/1: the assets file \"a.assets.json\" is listed twice\n");
}

// Root reads any folder, so the case can only be shown as another user.
TEST_F(Scratch, AnUnreadableFolderSaysSo) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root, which reads any folder";
  write("p/project.json", R"({"name": "b", "scenes": ["scenes/main.scene.json"]})");
  write("p/scenes/main.scene.json", R"({"objects": []})");
  RunOptions o;
  o.projectDir = (dir / "p").string();
  // The inner folder is closed first, since nothing inside p can be changed once p itself is
  // closed. The first run still reads project.json and fails at the scene; the second cannot get
  // into the project at all.
  fs::permissions(dir / "p" / "scenes", fs::perms::none);
  EXPECT_EQ(run(o), 3);
  EXPECT_NE(err.find("\"scenes/main.scene.json\" cannot be read (permission denied)"), std::string::npos) << err;
  fs::permissions(dir / "p", fs::perms::none);
  EXPECT_EQ(run(o), 3);
  EXPECT_EQ(err, o.projectDir + ": the project directory cannot be read (permission denied)\n");
}

struct DemoCase {
  const char* name;
  std::optional<int> levels;
  std::optional<double> fps;
  const char* message;
};

class DemoOptions : public ::testing::TestWithParam<DemoCase> {};

// The project is a good one and the whole of stderr is compared, so the option alone can cause the
// message. 2 is the code for bad options, apart from 3 for a bad project.
TEST_P(DemoOptions, BadValuesAreUsageErrors) {
  DemoRequest r;
  r.projectDir = toggle();
  r.levels = GetParam().levels;
  r.fps = GetParam().fps;
  std::ostringstream out, err;
  EXPECT_EQ(runDemo(r, out, err), 2);
  EXPECT_EQ(err.str(), std::string("tesslar demo: ") + GetParam().message + "\n");
}

const DemoCase kDemoCases[] = {
    {"NoLevels", 0, std::nullopt, "--levels must be 1 or more"},
    {"NegativeLevels", -3, std::nullopt, "--levels must be 1 or more"},
    {"ZeroFps", std::nullopt, 0.0, "--fps must be 1 to 10000"},
    {"HugeFps", std::nullopt, 100000.0, "--fps must be 1 to 10000"},
};
INSTANTIATE_TEST_SUITE_P(Table, DemoOptions, ::testing::ValuesIn(kDemoCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Scratch, ADemoOfAProjectWithoutLevelScenesSaysSo) {
  write("p/project.json", R"({"name": "b", "scenes": ["scenes/main.scene.json"]})");
  write("p/scenes/main.scene.json", R"({"objects": []})");
  DemoRequest r;
  r.projectDir = (dir / "p").string();
  std::ostringstream out, e;
  EXPECT_EQ(runDemo(r, out, e), 3);
  EXPECT_NE(e.str().find("has no level scenes to play"), std::string::npos) << e.str();
}

}  // namespace

namespace {

// Nesting problems, through validate and run alike: one line each, naming the chain or shortening
// the pointer, exit 3.
TEST_F(Scratch, NestingProblemsAreReportedOnceWithTheirChain) {
  struct Case {
    const char* name;
    std::function<void()> make;
    // Without the line end, because validate follows it with a count of problems and run with
    // nothing.
    std::string expect;
  };
  const std::string project = R"({"name": "n", "scenes": ["scenes/main.scene.json"]})";
  const std::vector<Case> cases = {
      {"two-prefab cycle",
       [&] {
         write("p/project.json", project);
         // The scene leads to a, a to b and b back to a, so the message is placed in b, where the
         // circle closes, and its chain ends with the file it began with.
         write("p/scenes/main.scene.json", R"({"objects": [{"id": "x", "prefab": "prefabs/a.prefab.json"}]})");
         write("p/prefabs/a.prefab.json", R"({"name": "A", "children": [{"prefab": "prefabs/b.prefab.json"}]})");
         write("p/prefabs/b.prefab.json", R"({"name": "B", "children": [{"prefab": "prefabs/a.prefab.json"}]})");
       },
       "prefabs/b.prefab.json:1:39: /children/0/prefab: the prefab includes itself: prefabs/a.prefab.json -> "
       "prefabs/b.prefab.json -> prefabs/a.prefab.json"},
      {"prefabs 40 deep",
       [&] {
         write("p/project.json", project);
         write("p/scenes/main.scene.json", R"({"objects": [{"id": "x", "prefab": "prefabs/p0.prefab.json"}]})");
         // p0 is the first level, so p31 is the 32nd and its reference to p32 goes too deep. The
         // chain has 33 names, p0 to p32; the first three and last three are shown, which leaves
         // 27.
         for (int i = 0; i < 40; ++i)
           write("p/prefabs/p" + std::to_string(i) + ".prefab.json",
                   i < 39 ? R"({"name": "P", "children": [{"prefab": "prefabs/p)" + std::to_string(i + 1) + R"(.prefab.json"}]})"
                          : std::string(R"({"name": "P"})"));
       },
       "prefabs/p31.prefab.json:1:39: /children/0/prefab: prefabs nested deeper than 32 levels: prefabs/p0.prefab.json "
       "-> prefabs/p1.prefab.json -> prefabs/p2.prefab.json -> ... 27 more -> prefabs/p30.prefab.json -> "
       "prefabs/p31.prefab.json -> prefabs/p32.prefab.json"},
      {"JSON 300 deep",
       [&] {
         write("p/project.json", project);
         // Five brackets are open before the value of delayTime, so the 252nd of the 300 is level
         // 257, one past the limit. It stands at column 80 + 251 = 331. Its pointer has 256 steps:
         // 9 shown, 227 counted and 20 shown.
         write("p/scenes/main.scene.json", R"({"objects": [{"id": "x", "components": [{"type": "G_AddOnEnable", "delayTime": )" +
                                                 std::string(300, '[') + std::string(300, ']') + "}]}]}");
       },
       "scenes/main.scene.json:1:331: /objects/0/components/0/delayTime/0/0/0/0/... 227 steps .../0/0/0/0/0/0/0/0/0/0/0/"
       "0/0/0/0/0/0/0/0/0: nesting deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    // Starts from nothing, so that prefabs of the case before cannot stay behind.
    fs::remove_all(dir / "p");
    c.make();
    std::ostringstream vout, verr;
    EXPECT_EQ(validateProject((dir / "p").string(), vout, verr), 3) << c.name;
    EXPECT_EQ(verr.str(), c.expect + "\n1 problem in " + (dir / "p").string() + "\n") << c.name;
    RunOptions o;
    o.projectDir = (dir / "p").string();
    EXPECT_EQ(run(o), 3) << c.name;
    EXPECT_EQ(err, c.expect + "\n") << c.name;
  }
}

}  // namespace

namespace {

// A recording's target is checked before the session, not when it ends (when a refusal would lose
// the whole recording), and its missing folder is not made.
TEST_F(Scratch, ARecordingTargetIsRefusedBeforeThePlayStarts) {
  struct Case {
    const char* name;
    fs::path target;
    const char* says;
  };
  write("ro.json", "kept");
  fs::permissions(dir / "ro.json", fs::perms::owner_read);
  fs::create_directories(dir / "folder.json");
  const Case cases[] = {
      {"missing folder", dir / "none" / "rec.json", "its folder does not exist"},
      {"read-only", dir / "ro.json", "it is read-only"},
      {"folder", dir / "folder.json", "it is a folder"},
  };
  for (const Case& c : cases) {
    PlayOptions o;
    o.projectDir = toggle();
    o.recordFile = c.target.string();
    std::ostringstream out, e;
    EXPECT_EQ(runPlay(o, out, e), 1) << c.name;
    EXPECT_NE(e.str().find(c.says), std::string::npos) << c.name << ": " << e.str();
    EXPECT_EQ(e.str().find("display"), std::string::npos) << c.name << ": refused only after the window";
  }
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// Text that would end a problem line, forge the next one, set the terminal's title and clear it.
const std::string kPlantJson = R"(x\nscenes/s.scene.json:1:1: FORGED\u001b]0;title\u0007\u009b2J\u2028)";
// The same text as kPlantJson, but as the bytes themselves, for options and file names that no
// JSON parser decodes. c2 9b and e2 80 a8 are the UTF-8 forms of U+009B and U+2028. The literal is
// split before 2J because a hex escape takes in the hex digits after it, so \x9b2 would be one
// escape.
const std::string kPlantRaw = "x\nscenes/s.scene.json:1:1: FORGED\x1b]0;title\x07\xc2\x9b" "2J\xe2\x80\xa8";

struct Plant {
  const char* name;
  // Writes the project under dir and sets the options; the plant goes where the case says.
  std::function<void(const fs::path& dir, RunOptions& o)> make;
};

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

void plainProject(const fs::path& d, const std::string& scene) {
  put(d / "project.json", R"({"name": "p", "scenes": ["scenes/s.scene.json"], "assets": ["a.assets.json"]})");
  put(d / "a.assets.json", R"({"variables": [{"name": "I_X", "type": "Var_Integer", "value": 0}]})");
  put(d / "scenes/s.scene.json", scene);
}

// Text that goes into a file uses kPlantJson, which the parser decodes; text that goes into an
// option uses kPlantRaw. Apart from LogLine, the cases give the run something to refuse, so that a
// message has to quote the plant.
const Plant kPlants[] = {
    {"SceneKey", [](const fs::path& d, RunOptions&) { plainProject(d, R"({"objects": [{")" + kPlantJson + R"(": 1}]})"); }},
    {"TagValue", [](const fs::path& d, RunOptions&) { plainProject(d, R"({"objects": [{"tag": ")" + kPlantJson + R"("}]})"); }},
    {"ComponentType",
     [](const fs::path& d, RunOptions&) {
       plainProject(d, R"({"objects": [{"components": [{"type": ")" + kPlantJson + R"("}]}]})");
     }},
    {"AssetName",
     [](const fs::path& d, RunOptions&) {
       plainProject(d, R"({"objects": []})");
       // The entry is listed twice so that the name clashes with itself and has to be quoted.
       const std::string v = R"({"name": ")" + kPlantJson + R"(", "type": "Var_Integer"})";
       put(d / "a.assets.json", R"({"variables": [)" + v + "," + v + "]}");
     }},
    {"AssetFile",
     [](const fs::path& d, RunOptions&) {
       plainProject(d, R"({"objects": []})");
       put(d / "a.assets.json", R"({"textures": [{"name": "t", "file": ")" + kPlantJson + R"("}]})");
     }},
    {"SceneFileName",
     [](const fs::path& d, RunOptions&) {
       put(d / "project.json", R"({"name": "p", "scenes": [")" + kPlantJson + R"("]})");
     }},
    {"InputScriptTarget",
     [](const fs::path& d, RunOptions& o) {
       plainProject(d, R"({"objects": [{"id": "a", "name": "A"}]})");
       put(d / "in.json", R"([{"t": 0, "type": "set_active", "target": ")" + kPlantJson + R"(", "value": true}])");
       o.inputFile = (d / "in.json").string();
     }},
    {"InputFileName", [](const fs::path& d, RunOptions& o) {
       plainProject(d, R"({"objects": []})");
       o.inputFile = (d / kPlantRaw).string();
     }},
    {"SceneOption", [](const fs::path& d, RunOptions& o) {
       plainProject(d, R"({"objects": []})");
       o.scene = kPlantRaw;
     }},
    {"StoreFileName", [](const fs::path& d, RunOptions& o) {
       plainProject(d, R"({"objects": []})");
       // A folder stands where the store should be, so the store cannot be opened and its path is
       // reported. The plant contains a slash, which makes it two folders deep.
       fs::create_directories(d / kPlantRaw);
       o.prefsFile = (d / kPlantRaw).string();
     }},
    {"DumpFileName", [](const fs::path& d, RunOptions& o) {
       plainProject(d, R"({"objects": []})");
       o.dumpFile = (d / "none" / kPlantRaw).string();
     }},
    {"LogLine", [](const fs::path& d, RunOptions& o) {
       // The run succeeds here: at the start one component calls the other, which logs its message
       // under the object's name, and both hold the plant.
       plainProject(d, R"({"objects": [{"id": "l", "name": ")" + kPlantJson + R"(", "components": [
           {"type": "G_AddSetDebugLog", "message": {"constantValue": ")" + kPlantJson + R"("}},
           {"type": "G_AddOnStart", "targetEvents": [{"target": {"ref": "l"}, "component": "G_AddSetDebugLog",
                                                      "method": "OnTriggerPrintLogMessage"}]}]}]})");
       o.frames = 30;
     }},
};

void PrintTo(const Plant& p, std::ostream* os) { *os << p.name; }

class ControlBytes : public testing::TestWithParam<Plant> {};

// Wherever outside text is printed, it is printed as text: each line of stderr is one line of
// ours, with no byte a terminal would act on.
TEST_P(ControlBytes, NeverReachTheTerminal) {
  const fs::path d = fs::temp_directory_path() / ("tesslar-plant-" + std::to_string(::getpid()) + "-" + GetParam().name);
  fs::remove_all(d);
  RunOptions o;
  o.projectDir = d.string();
  o.frames = 1;
  // Comes after the defaults, so that a case can change them, as LogLine does with its 30 frames.
  GetParam().make(d, o);
  std::ostringstream out, e;
  const int code = runProject(o, out, e);
  const std::string err = e.str();
  // Removed before the checks, since a failed ASSERT would leave the test and the folder behind.
  fs::remove_all(d);
  // Without this a message that left the text out would pass the checks below.
  EXPECT_NE(err.find("FORGED"), std::string::npos) << "the plant was not printed at all: " << err;
  if (std::string(GetParam().name) == "LogLine") {
    EXPECT_EQ(code, 0) << err;
  }
  for (size_t i = 0; i < err.size(); ++i) {
    const auto c = static_cast<unsigned char>(err[i]);
    // Bytes from 0x80 up are let through as parts of UTF-8 characters; the two checks after this
    // one look for sequences that still act.
    ASSERT_TRUE((c >= 0x20 && c != 0x7f) || c == '\n') << "byte " << int(c) << " at " << i << ": " << err;
    // c2 followed by 80 to 9f encodes the control characters U+0080 to U+009F, among them U+009B,
    // which can start a terminal command as escape and [ do. From c2 a0 on they are no longer
    // controls.
    ASSERT_FALSE(c == 0xc2 && i + 1 < err.size() && static_cast<unsigned char>(err[i + 1]) < 0xa0) << err;
    // This is the line separator U+2028, which some readers treat as a line end. Near the end of
    // the text compare takes the bytes that are left, so it finds no match and does not read past
    // them.
    ASSERT_FALSE(err.compare(i, 3, "\xe2\x80\xa8") == 0) << err;
  }
  // A newline passes the loop, so the forged line is looked for on its own: the plant may appear
  // within a line but not start one.
  EXPECT_EQ(err.find("\nscenes/s.scene.json:1:1: FORGED"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Places, ControlBytes, testing::ValuesIn(kPlants),
                         [](const testing::TestParamInfo<Plant>& i) { return std::string(i.param.name); });

}  // namespace
