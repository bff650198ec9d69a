/*
 * Builds throwaway game projects on disk, runs them in-process through runProject and answers
 * questions about the JSON dump that comes back. A test makes a TestProject, optionally edits its
 * scenes as ordered JSON, composes a script from the event builders and passes both to run. Input
 * scripts and store files go into the project's own directory, so the project must outlive its
 * runs, and its destructor clears them away too. RunResult's lookups record a test failure and
 * return a shared null value when nothing matches.
 */
#include "tests/game/flow/flow_fixture.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "app/runner.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"

namespace flowtest {

namespace fs = std::filesystem;

namespace {

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Depth-first, parent before children, so with duplicate ids the first in document order wins. The
// pointer leads into the tree itself and goes stale once its array grows or shrinks.
OJ* findIn(OJ& objects, const std::string& id) {
  for (OJ& o : objects) {
    if (o.value("id", "") == id) return &o;
    // Asked first because operator[] on a mutable object would insert a null "children" key into
    // the scene.
    if (o.contains("children"))
      if (OJ* found = findIn(o["children"], id)) return found;
  }
  return nullptr;
}

// Erasing an object takes its children with it. The walk stops at the first match, since the erase
// invalidates the iterator.
bool removeIn(OJ& objects, const std::string& id) {
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    if (it->value("id", "") == id) {
      objects.erase(it);
      return true;
    }
    if (it->contains("children") && removeIn((*it)["children"], id)) return true;
  }
  return false;
}

}  // namespace

OJ* findObject(OJ& objects, const std::string& id) { return findIn(objects, id); }

void setField(OJ& scene, const std::string& id, const std::string& type, const std::string& field, OJ value) {
  OJ* o = findIn(scene["objects"], id);
  // ASSERT only leaves this function: the calling test carries on with the scene unedited, though
  // already marked failed.
  ASSERT_TRUE(o) << "no object " << id;
  for (OJ& c : (*o)["components"])
    if (c["type"] == type) {
      c[field] = std::move(value);
      return;
    }
  ADD_FAILURE() << "no " << type << " on " << id;
}

void removeObject(OJ& scene, const std::string& id) { EXPECT_TRUE(removeIn(scene["objects"], id)) << id; }

// Parsed afresh on each call, so a caller may edit its copy freely. If the file can't be read the
// text is empty and parse throws.
OJ TestProject::levelTemplate() {
  std::ifstream in(std::string(TESSLAR_TEST_DIR) + "/level.scene.json");
  std::stringstream text;
  text << in.rdbuf();
  return OJ::parse(text.str());
}

TestProject::TestProject(int levels, const std::function<void(OJ&)>& edit) {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test processes apart and the counter keeps projects within one
  // process apart, for example flow-812-0 and flow-812-1.
  dir_ = fs::temp_directory_path() / ("flow-" + tesslar::formatInt(getpid()) + "-" + tesslar::formatInt(counter++));
  OJ project;
  project["name"] = "flow test";
  project["scenes"] = OJ::array({"scenes/startup.scene.json"});
  // The start-up scene holds index 0, so level i sits at build index i: two levels give startup,
  // level1, level2. writeScene relies on the same numbering.
  for (int i = 1; i <= levels; ++i) project["scenes"].push_back("scenes/level" + tesslar::formatInt(i) + ".scene.json");
  project["assets"] = OJ::array({"game.assets.json"});
  write(dir_ / "project.json", project.dump(2));
  write(dir_ / "game.assets.json", R"({
    "materials": [{"name": "mat_ground", "colors": {"_DepthColor": [1, 0, 0, 1]}, "textures": {"_MainTex": "none"}},
                  {"name": "mat_props", "textures": {"_BaseMap": "none"}}],
    "textures": [{"name": "tex_ground_color", "file": "g.png"}, {"name": "tex_ground_gray", "file": "gg.png"},
                 {"name": "tex_props_color", "file": "p.png"}, {"name": "tex_props_gray", "file": "pg.png"}],
    "sprites": [{"name": "spr_next", "file": "n.png"}, {"name": "spr_retry", "file": "r.png"},
                {"name": "spr_won", "file": "w.png"}, {"name": "spr_lost", "file": "l.png"}]})");
  // The image files the assets name must be there (their content is only read when drawing).
  for (const char* image : {"g.png", "gg.png", "p.png", "pg.png", "n.png", "r.png", "w.png", "l.png"}) write(dir_ / image, "");
  write(dir_ / "scenes/startup.scene.json",
        R"({"objects": [{"id": "loader", "name": "LevelLoader", "components": [{"type": "LevelLoader", "isInitScene": true}]}]})");
  OJ level = levelTemplate();
  // Runs once on the shared template, so every level scene gets the same edit; use writeScene
  // afterwards to make one differ.
  if (edit) edit(level);
  for (int i = 1; i <= levels; ++i) writeScene(i, level);
}

TestProject::~TestProject() {
  // The error_code overload reports failure without throwing a filesystem error, which would end
  // the process if it left a destructor.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// Only writes the scene file. The scene list in project.json stays as the constructor made it, so
// an index above the level count is not listed there.
void TestProject::writeScene(int index, const OJ& scene) {
  write(dir_ / (index == 0 ? std::string("scenes/startup.scene.json")
                           : "scenes/level" + tesslar::formatInt(index) + ".scene.json"),
        scene.dump(2));
}

const json& RunResult::objectIn(const json& objects, const std::string& id) {
  for (const json& o : objects)
    if (o.value("id", "") == id) return o;
  // Static because the function returns a reference, which must stay valid after the call.
  static const json none;
  ADD_FAILURE() << "no object " << id << " in the dump";
  return none;
}

const json& RunResult::snapshot(const std::string& label) const {
  for (const json& s : dump["snapshots"])
    if (s["label"] == label) return s;
  static const json none;
  ADD_FAILURE() << "no snapshot " << label;
  return none;
}

// Looks at the first component of the type. The field must exist on it, as const operator[]
// requires the key to be present.
const json& RunResult::field(const json& object, const std::string& type, const std::string& name) {
  if (object.contains("components"))
    for (const json& c : object["components"])
      if (c["type"] == type) return c["fields"][name];
  static const json none;
  ADD_FAILURE() << "no " << type << "." << name;
  return none;
}

size_t RunResult::reports(const std::string& kind) const {
  size_t n = 0;
  for (const json& a : dump["analytics"]) n += a["report"] == kind;
  return n;
}

size_t RunResult::haptics(const std::string& service, const std::string& kind) const {
  size_t n = 0;
  for (const json& h : dump["haptics"]) n += h["service"] == service && h["kind"] == kind;
  return n;
}

RunResult run(const TestProject& project, const json& script, const RunOptions& options) {
  tesslar::RunOptions o;
  o.projectDir = project.dir().string();
  o.seconds = options.seconds;
  o.scene = options.scene;
  if (!options.prefsFile.empty()) o.prefsFile = options.prefsFile;
  o.dumpFile = "-";
  // A null or empty script leaves inputFile unset. Otherwise the counter gives each run its own
  // file, so repeated runs of one project don't overwrite each other's input.
  if (!script.empty()) {
    static std::atomic<int> counter{0};
    fs::path file = project.dir() / ("input-" + tesslar::formatInt(counter++) + ".json");
    write(file, script.dump());
    o.inputFile = file.string();
  }
  std::ostringstream out, err;
  RunResult r;
  r.code = tesslar::runProject(o, out, err);
  r.err = err.str();
  // Parsed only on success; after a failed run the dump stays null, so tests assert on code before
  // reading it.
  if (r.code == 0) r.dump = json::parse(out.str());
  return r;
}

std::string prefsFile(const TestProject& project, const std::map<std::string, int>& values, const std::string& name) {
  fs::path file = project.dir() / name;
  auto store = tesslar::openSqliteStore(file);
  for (const auto& [k, v] : values) store->setInt(k, v);
  return file.string();
}

json call(double t, const std::string& target, const std::string& component, const std::string& method) {
  // A brace list made up of pairs that start with a string becomes a JSON object, not an array.
  return {{"t", t}, {"type", "call"}, {"target", target}, {"component", component}, {"method", method}};
}

json call(double t, const std::string& target, const std::string& component, const std::string& method, json arg) {
  json e = call(t, target, component, method);
  e["arg"] = std::move(arg);
  return e;
}

json snapshot(double t, const std::string& label) { return {{"t", t}, {"type", "snapshot"}, {"label", label}}; }

}  // namespace flowtest
