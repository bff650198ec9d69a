// Every project in examples/ runs headless and must match its expected.json: per run, the
// shared variables (and store entries) at given frames. "prefs": "shared" makes the runs share one
// store file, as `tesslar run DIR --prefs FILE` twice would.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/core/prefs.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> exampleNames() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(fs::path(TESSLAR_SOURCE_DIR) / "examples"))
    if (fs::exists(e.path() / "expected.json")) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct NoRefs : tesslar::DumpContext {
  tesslar::OrderedJson objectRef(const tesslar::GameObject& o) override { return {{"path", o.path()}}; }
};

json variableValue(tesslar::HeadlessSession& s, const std::string& name) {
  tesslar::Asset* a = s.assets().find(name);
  const tesslar::FieldInfo* f = a && a->typeInfo() ? a->typeInfo()->field("Value") : nullptr;
  if (!f) return "no variable " + name;
  NoRefs ctx;
  return json::parse(f->codec->dump(f->access(*a), ctx, *f).dump());
}

json prefValue(tesslar::Engine& e, const std::string& key) {
  for (const tesslar::PrefEntry& p : e.prefs().entries())
    if (p.key == key) {
      if (p.kind == tesslar::PrefKind::Int) return p.intValue;
      if (p.kind == tesslar::PrefKind::Float) return p.floatValue;
      return p.stringValue;
    }
  return nullptr;
}

class Examples : public ::testing::TestWithParam<std::string> {};

TEST_P(Examples, MatchExpectedState) {
  ensureTypes();
  const fs::path dir = fs::path(TESSLAR_SOURCE_DIR) / "examples" / GetParam();
  const json expected = json::parse(std::ifstream(dir / "expected.json"));
  const fs::path store = fs::temp_directory_path() / ("kit-example-" + tesslar::formatInt(getpid()) + ".sqlite");
  fs::remove(store);
  const bool shared = expected.value("prefs", "") == "shared";
  int runIndex = 0;
  for (const json& run : expected.at("runs")) {
    SCOPED_TRACE("run " + tesslar::formatInt(runIndex++));
    // A run driven by an input script goes through the command's runner (tests/app).
    if (run.contains("input")) continue;
    tesslar::HeadlessSession s;
    if (shared) s.engine().setPrefs(tesslar::openSqliteStore(store));
    ASSERT_TRUE(s.open(dir) && s.start(0)) << s.diagnostics().format();
    EXPECT_EQ(s.diagnostics().size(), 0u) << s.diagnostics().format();
    for (const json& check : run.at("checks")) {
      const int64_t frame = check.at("frame").get<int64_t>();
      s.stepFrames(static_cast<int>(frame - s.engine().time().frameCount));
      const json variables = check.value("variables", json::object());
      for (const auto& [name, value] : variables.items())
        EXPECT_EQ(variableValue(s, name), value) << name << " at frame " << frame;
      const json prefs = check.value("prefs", json::object());
      for (const auto& [key, value] : prefs.items())
        EXPECT_EQ(prefValue(s.engine(), key), value) << key << " at frame " << frame;
    }
  }
  fs::remove(store);
}

INSTANTIATE_TEST_SUITE_P(Kit, Examples, ::testing::ValuesIn(exampleNames()),
                         [](const auto& p) { return p.param; });

}  // namespace
