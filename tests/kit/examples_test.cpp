// Every project in examples/ runs headless and must match its expected.json: per run, the
// shared variables (and store entries, and objects' state) at given frames. "prefs": "shared" makes the runs share one
// store file, as `tesslar run DIR --prefs FILE` twice would.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/core/prefs.hpp"
#include "platform/ui/ui.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// Runs while the test list is being built, before any example is opened. Directory iteration has
// no guaranteed order, so the names are sorted to keep the test order and indexes stable; folders
// without an expected.json are left out.
std::vector<std::string> exampleNames() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(fs::path(TESSLAR_SOURCE_DIR) / "examples"))
    if (fs::exists(e.path() / "expected.json")) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Dumping a value needs a way to write object references; here a reference becomes the object's
// scene path.
struct NoRefs : tesslar::DumpContext {
  tesslar::OrderedJson objectRef(const tesslar::GameObject& o) override { return {{"path", o.path()}}; }
};

// Reads the asset's Value field through its type information, so one function serves every
// variable type. Dumping to text and parsing again turns the ordered JSON into the plain kind used
// for the expected values. A missing variable yields a message string, which then shows up in the
// failed comparison.
json variableValue(tesslar::HeadlessSession& s, const std::string& name) {
  tesslar::Asset* a = s.assets().find(name);
  const tesslar::FieldInfo* f = a && a->typeInfo() ? a->typeInfo()->field("Value") : nullptr;
  if (!f) return "no variable " + name;
  NoRefs ctx;
  return json::parse(f->codec->dump(f->access(*a), ctx, *f).dump());
}

// An absent key gives null, so an expected null checks that an entry does not exist.
json prefValue(tesslar::Engine& e, const std::string& key) {
  for (const tesslar::PrefEntry& p : e.prefs().entries())
    if (p.key == key) {
      if (p.kind == tesslar::PrefKind::Int) return p.intValue;
      if (p.kind == tesslar::PrefKind::Float) return p.floatValue;
      return p.stringValue;
    }
  return nullptr;
}

// What "objects" checks may name on an object (by its id): its pose, a UI rect's anchored
// position and a graphic's alpha, compared within 0.01.
json objectValue(tesslar::Engine& e, const std::string& id, const std::string& what) {
  tesslar::GameObject* o = nullptr;
  // The loop does not stop at a match, so if two objects shared an id the last one would be used.
  for (tesslar::GameObject* c : e.sceneObjects())
    if (c->fileId() == id) o = c;
  if (!o) return "no object " + id;
  auto v3 = [](tesslar::Vector3 v) { return json::array({v.x, v.y, v.z}); };
  const tesslar::Transform& t = o->transform();
  // This is the state including the parents, so an object switched on under an inactive parent
  // reports false.
  if (what == "active") return o->activeInHierarchy();
  if (what == "position") return v3(t.position());
  if (what == "localPosition") return v3(t.localPosition());
  if (what == "localScale") return v3(t.localScale());
  if (what == "localRotation") return v3(t.localEulerAngles());
  if (auto* rect = o->getComponent<tesslar::RectTransform>(); rect && what == "anchoredPosition")
    return json::array({rect->getAnchoredPosition().x, rect->getAnchoredPosition().y});
  if (auto* g = o->getComponent<tesslar::Graphic>(); g && what == "alpha") return g->color.a;
  return "no " + what + " on " + id;
}

// Numbers match within 0.01 and arrays element by element, so [1, 2.005] matches [1, 2]. Anything
// else, including arrays of different length, must be exactly equal.
bool closeTo(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) <= 0.01;
  if (!a.is_array() || !b.is_array() || a.size() != b.size()) return a == b;
  for (size_t i = 0; i < a.size(); ++i)
    if (!closeTo(a[i], b[i])) return false;
  return true;
}

class Examples : public ::testing::TestWithParam<std::string> {};

TEST_P(Examples, MatchExpectedState) {
  ensureTypes();
  const fs::path dir = fs::path(TESSLAR_SOURCE_DIR) / "examples" / GetParam();
  const json expected = json::parse(std::ifstream(dir / "expected.json"));
  if (expected.contains("input")) GTEST_SKIP() << "played through an input script: the runner's example test runs it";
  const fs::path store = fs::temp_directory_path() / ("kit-example-" + tesslar::formatInt(getpid()) + ".sqlite");
  // Clears a leftover file under the same process id, so the first run starts with an empty store.
  fs::remove(store);
  const bool shared = expected.value("prefs", "") == "shared";
  int runIndex = 0;
  for (const json& run : expected.at("runs")) {
    // The index advances before the skip below, so the number in a failure message is the run's
    // position in expected.json.
    SCOPED_TRACE("run " + tesslar::formatInt(runIndex++));
    // A run driven by an input script goes through the command's runner (tests/app).
    if (run.contains("input")) continue;
    tesslar::HeadlessSession s;
    // Each run gets a new session, and the store file is what carries over between them. It is
    // installed before the project is opened so that loading and starting already use it.
    if (shared) s.engine().setPrefs(tesslar::openSqliteStore(store));
    ASSERT_TRUE(s.open(dir) && s.start(0)) << s.diagnostics().format();
    EXPECT_EQ(s.diagnostics().size(), 0u) << s.diagnostics().format();
    for (const json& check : run.at("checks")) {
      const int64_t frame = check.at("frame").get<int64_t>();
      // Frames in the checks are absolute while stepping is relative: at frame 10, a check for
      // frame 60 steps 50. Checks therefore have to be listed in rising frame order.
      s.stepFrames(static_cast<int>(frame - s.engine().time().frameCount));
      // The default object is a temporary, and items() only refers to the object it is called on,
      // so the value needs a named local that outlives the loop. The same holds for the two blocks
      // below.
      const json variables = check.value("variables", json::object());
      for (const auto& [name, value] : variables.items())
        EXPECT_EQ(variableValue(s, name), value) << name << " at frame " << frame;
      const json prefs = check.value("prefs", json::object());
      for (const auto& [key, value] : prefs.items())
        EXPECT_EQ(prefValue(s.engine(), key), value) << key << " at frame " << frame;
      const json objects = check.value("objects", json::object());
      for (const auto& [id, values] : objects.items())
        for (const auto& [what, value] : values.items()) {
          const json actual = objectValue(s.engine(), id, what);
          EXPECT_TRUE(closeTo(actual, value)) << id << "." << what << " at frame " << frame << ": " << actual.dump();
        }
    }
  }
  fs::remove(store);
}

// The folder name becomes part of the test name, and GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Kit, Examples, ::testing::ValuesIn(exampleNames()),
                         [](const auto& p) { return p.param; });

}  // namespace
