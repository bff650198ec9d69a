// Hostile and careless projects: each is refused (or loaded) with one clear message and a distinct
// exit code, the terminal gets no raw control bytes, and nothing but the dump is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/runner.hpp"

using namespace tesslar;
namespace fs = std::filesystem;

namespace {

// Text goes out in binary mode, so the bytes on disk are those of the string. The stream is a
// temporary that closes at the end of the statement, so the file is complete before the run reads
// it.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string project(const std::string& scenes = R"(["scenes/s.scene.json"])", const std::string& tags = "[]") {
  return R"({"name": "h", "scenes": )" + scenes + R"(, "tags": )" + tags + "}";
}

// Everything under dir with its size and modification time: what a run must leave alone.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> listing(const fs::path& dir) {
  std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    std::error_code ec;
    // The status is that of the entry itself, not of what a link points to, so a link, a FIFO or a
    // folder gets size 0 and is not opened. The error code keeps a dangling link from throwing.
    auto st = it->symlink_status();
    uintmax_t size = fs::is_regular_file(st) ? fs::file_size(it->path(), ec) : 0;
    out[it->path().string()] = {size, fs::last_write_time(it->path(), ec)};
  }
  return out;
}

struct Case {
  const char* name;
  std::function<void(const fs::path&)> make;  // the project in the folder
  int code;
  std::string message;  // a part of the one problem line (or "" for a run that loads)
};

std::string objects(const std::string& body) { return R"({"objects": [)" + body + "]}"; }

// Joins n pieces with commas and no trailing one, as a JSON list needs: n = 3 with a constant "1"
// gives 1,1,1. The index lets a caller make the names differ.
std::string repeated(size_t n, const std::function<std::string(size_t)>& one) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + one(i);
  return out;
}

// 31 prefab files, each a chain of 120 children ending in the next file: about 3,700 levels.
void deepPrefabs(const fs::path& dir) {
  // Both numbers stay inside the loader's limits, so that total depth alone is tested. A level
  // opens an object and an array, so 120 levels nest 240 brackets (241 with the leaf) against a
  // limit of 256, and 31 files stay within the 32 levels of prefabs.
  constexpr int kFiles = 31, kLevels = 120;
  for (int f = 0; f < kFiles; ++f) {
    std::string open, close;
    for (int l = 0; l < kLevels; ++l) {
      open += R"({"name": "n)" + std::to_string(l) + R"(", "children": [)";
      close += "]}";
    }
    std::string leaf = f + 1 < kFiles ? R"({"prefab": "prefabs/p)" + std::to_string(f + 1) + R"(.prefab.json"})" : "";
    write(dir / ("prefabs/p" + std::to_string(f) + ".prefab.json"), open + leaf + close);
  }
  write(dir / "project.json", project());
  write(dir / "scenes/s.scene.json", objects(R"({"prefab": "prefabs/p0.prefab.json"})"));
}

// A project whose one assets file holds `sections`.
void assetsNaming(const fs::path& d, const std::string& sections) {
  // The scene has no objects, so a problem the run reports comes from the assets file. The
  // sections text is the inside of a JSON object, without its braces.
  write(d / "project.json", R"({"name": "h", "scenes": ["scenes/s.scene.json"], "assets": ["a.assets.json"]})");
  write(d / "a.assets.json", "{" + sections + "}");
  write(d / "scenes/s.scene.json", objects(""));
}

// The name of a case is also its folder and the suffix of its test, so it must be unique and made
// of letters, digits or underscores. The counted cases expect 100 problems listed and the rest
// summed: 200,000 wrong entries leave 199,900.
const Case kCases[] = {
    {"SceneIsAFolder",
     [](const fs::path& d) {
       write(d / "project.json", project());
       fs::create_directories(d / "scenes/s.scene.json");
     },
     3, "\"scenes/s.scene.json\": it is a folder, not a file"},
    {"SceneIsAFifo",
     [](const fs::path& d) {
       write(d / "project.json", project());
       fs::create_directories(d / "scenes");
       // mkfifo makes no parent folders, hence the line above. Opening a FIFO to read blocks until
       // a writer comes, so a run that opened it plainly would hang here. A failed ASSERT leaves
       // just this lambda, not the test.
       ASSERT_EQ(::mkfifo((d / "scenes/s.scene.json").c_str(), 0600), 0);
     },
     3, "it is a FIFO, not a regular file"},
    {"ProjectFileLinksOut",
     [](const fs::path& d) {
       // The target is a valid project file that exists beside the folder, so the run can refuse
       // it for its place and for no other reason.
       write(d.parent_path() / (d.filename().string() + "-outside.json"), project());
       fs::create_directories(d);
       fs::create_symlink(d.parent_path() / (d.filename().string() + "-outside.json"), d / "project.json");
     },
     3, "leads out of the project directory"},
    {"PositionPastFloat",
     [](const fs::path& d) {
       write(d / "project.json", project());
       // 1e39 is an ordinary double but lies past the largest float, about 3.4e38.
       write(d / "scenes/s.scene.json", objects(R"({"position": [0, 1e39, 0]})"));
     },
     3, "the number 1e+39 is too large for a 32-bit float"},
    {"ControlBytesInNames",
     [](const fs::path& d) {
       write(d / "project.json", project());
       // In a raw string the escapes reach the file as JSON escapes and become control bytes when
       // parsed; the message must turn them back into visible text.
       write(d / "scenes/s.scene.json", objects(R"({"tag": "a\u001b[2Jb\u0007", "layer": "\u0000x"})"));
     },
     3, R"(unknown tag "a\u001B[2Jb\u0007")"},
    {"AMillionWrongEntriesAreCounted",
     [](const fs::path& d) {
       write(d / "project.json", project());
       write(d / "scenes/s.scene.json", objects(repeated(200'000, [](size_t) { return "1"; })));
     },
     3, "... and 199900 more problems"},
    {"UnknownFieldsAreCounted",
     [](const fs::path& d) {
       write(d / "project.json", project());
       write(d / "scenes/s.scene.json",
             objects(R"({"components": [{"type": "Camera", )" +
                     repeated(100'000, [](size_t i) { return "\"f" + std::to_string(i) + "\": 1"; }) + "}]}"));
     },
     3, "... and 99900 more problems"},
    {"DanglingReferencesAreCounted",
     [](const fs::path& d) {
       write(d / "project.json", project());
       write(d / "scenes/s.scene.json", objects(repeated(20'000, [](size_t i) {
               return R"({"id": "o)" + std::to_string(i) +
                      R"(", "components": [{"type": "G_AddSetPosition", "targetObject": {"ref": "x)" + std::to_string(i) +
                      R"("}}]})";
             })));
     },
     3, "... and 19900 more problems"},
    {"DeepPrefabTreesLoad", deepPrefabs, 0, ""},
    // What an asset names is opened beneath the project as scene files are, and checked at load.
    {"TextureLinksOut",
     [](const fs::path& d) {
       write(d.parent_path() / "outside.png", "not ours");
       assetsNaming(d, R"("textures": [{"name": "t", "file": "images/t.png"}])");
       fs::create_directories(d / "images");
       fs::create_symlink(d.parent_path() / "outside.png", d / "images/t.png");
     },
     3, "\"images/t.png\" leads out of the project directory"},
    {"ImageFolderLinksOut",
     [](const fs::path& d) {
       write(d.parent_path() / "outside/s.png", "not ours");
       assetsNaming(d, R"("sprites": [{"name": "s", "file": "images/s.png"}])");
       // The folder is the link and s.png an ordinary file, so a look at the last part of the path
       // alone would find nothing wrong.
       fs::create_symlink(d.parent_path() / "outside", d / "images");
     },
     3, "leads out of the project directory"},
    {"SoundIsAFifo",
     [](const fs::path& d) {
       assetsNaming(d, R"("sounds": [{"name": "s", "file": "sounds/s.wav"}])");
       fs::create_directories(d / "sounds");
       ASSERT_EQ(::mkfifo((d / "sounds/s.wav").c_str(), 0600), 0);
     },
     3, "the AudioClip \"s\" cannot use \"sounds/s.wav\": it is a FIFO"},
    {"FixedTimestepBelowTheShortestStep",
     [](const fs::path& d) {
       write(d / "project.json", R"({"name": "h", "scenes": ["scenes/s.scene.json"], "settings": {"fixedTimestep": 1e-7}})");
       write(d / "scenes/s.scene.json", objects(""));
     },
     3, "/settings/fixedTimestep: the fixed timestep is a number of seconds from 0.0005 to 1"},
    {"TextureMissing",
     [](const fs::path& d) { assetsNaming(d, R"("textures": [{"name": "t", "file": "images/none.png"}])"); },
     3, "the Texture \"t\" cannot use \"images/none.png\": the file does not exist"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HostileInput : public testing::TestWithParam<Case> {};

TEST_P(HostileInput, OneMessageAnExitCodeAndNothingElseWritten) {
  const Case& c = GetParam();
  fs::path base = fs::temp_directory_path() / ("tesslar-hostile-" + std::to_string(::getpid()));
  fs::path dir = base / c.name;
  fs::remove_all(base);
  fs::create_directories(base);
  c.make(dir);
  fs::path dump = base / "dump.json";
  // Taken after the project is made and before the run. The listing starts below base and leaves
  // base itself out, so the new time that base gets from the dump does not count as a change.
  auto before = listing(base);

  RunOptions o;
  o.projectDir = dir.string();
  o.frames = 2;
  o.prefsFile = (base / "prefs.sqlite").string();
  o.dumpFile = dump.string();
  std::ostringstream out, err;
  int code = runProject(o, out, err);
  std::string e = err.str();

  EXPECT_EQ(code, c.code) << e.substr(0, 2000);
  // A run that loads has no message to find. The bound below is 205 lines, far under the 200,000
  // problems of the largest case.
  if (!c.message.empty()) {
    EXPECT_NE(e.find(c.message), std::string::npos) << e.substr(0, 2000);
    // The log's echo of the refusal and the final list: each capped, with a count of the rest.
    EXPECT_LE(std::count(e.begin(), e.end(), '\n'), 2 * 102 + 1) << "the problems are not capped";
  }
  EXPECT_TRUE(std::none_of(e.begin(), e.end(), [](char ch) { return ch == '\x1b' || ch == '\a' || ch == '\0'; }))
      << "a control byte reached the terminal";
  auto after = listing(base);
  // Erasing a path that is not in the map does nothing, so this also serves runs that were refused
  // before they wrote a dump or a store.
  after.erase(dump.string());
  after.erase(o.prefsFile.value_or(""));
  before.erase(o.prefsFile.value_or(""));
  EXPECT_EQ(after, before) << "the run wrote outside its dump and store";
  fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
