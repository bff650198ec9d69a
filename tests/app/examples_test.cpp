// Every example project through the command's runner, as a designer would run it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/commands/validate.hpp"
#include "app/runner.hpp"

using namespace tesslar;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Called when the tests are registered, before any of them runs; sorting gives them a stable
// order.
std::vector<std::string> examples() {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(fs::path(TESSLAR_SOURCE_DIR) / "examples"))
    if (fs::exists(e.path() / "expected.json")) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class Examples : public ::testing::TestWithParam<std::string> {};

TEST_P(Examples, ReachTheirExpectedStateThroughTheRunner) {
  fs::path dir = fs::path(TESSLAR_SOURCE_DIR) / "examples" / GetParam();
  std::ostringstream vout, verr;
  // An invalid project stops here, before any frame is run.
  ASSERT_EQ(validateProject(dir.string(), vout, verr), 0) << verr.str();
  json expected = json::parse(std::ifstream(dir / "expected.json"));
  bool shared = expected.value("prefs", "") == "shared";
  // The store holds what the last finished run left; the work copy beside it is what a check
  // writes to.
  fs::path store = fs::temp_directory_path() / ("tesslar-example-" + std::to_string(::getpid()) + ".sqlite");
  fs::remove(store);
  fs::path work = store;
  // Appends to the file name, giving "....sqlite.run" in the same folder, where /= would make a
  // path below the store.
  work += ".run";
  for (const json& run : expected["runs"]) {
    for (const json& check : run["checks"]) {
      RunOptions o;
      o.projectDir = dir.string();
      o.frames = check["frame"].get<int64_t>();
      o.dumpFile = "-";
      // An input script for every run, or for one run.
      if (expected.contains("input")) o.inputFile = (dir / expected["input"].get<std::string>()).string();
      // Comes second so that a run's own script replaces the one for the whole example.
      if (run.contains("input")) o.inputFile = (dir / run["input"].get<std::string>()).string();
      // Each check runs from the start; with a shared store every check of a run starts from the
      // store the previous run left, and the run's last check leaves it for the next run.
      if (shared) {
        // copy_file fails on an existing target, so the last check's copy has to go first. In the
        // first run there is no store yet, and the check starts without a file.
        fs::remove(work);
        if (fs::exists(store)) fs::copy_file(store, work);
        o.prefsFile = work.string();
      }
      std::ostringstream out, err;
      ASSERT_EQ(runProject(o, out, err), 0) << err.str();
      json dump = json::parse(out.str());
      // Held in named values because items() only refers to its object; called on a temporary, it
      // would dangle in the loops below.
      const json variables = check.value("variables", json::object());
      const json prefs = check.value("prefs", json::object());
      // Only the listed names are compared. One that the dump lacks reads as null and fails unless
      // null is expected.
      for (auto& [k, v] : variables.items())
        EXPECT_EQ(dump["variables"][k], v) << GetParam() << " frame " << *o.frames << " " << k;
      for (auto& [k, v] : prefs.items()) EXPECT_EQ(dump["prefs"][k], v) << GetParam() << " frame " << *o.frames << " " << k;
      const json objects = check.value("objects", json::object());
      for (auto& [id, want] : objects.items()) {
        const json* found = nullptr;
        for (const json& obj : dump["objects"])
          if (obj.value("id", "") == id) found = &obj;
        ASSERT_NE(found, nullptr) << GetParam() << " has no object " << id;
        if (want.contains("active")) {
          EXPECT_EQ((*found)["activeInHierarchy"], want["active"]) << GetParam() << " " << id;
        }
        // Both this and the active state are optional for each object.
        if (want.contains("position")) {
          for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((*found)["position"][i].get<double>(), want["position"][i].get<double>(), 0.01)
                << GetParam() << " frame " << *o.frames << " " << id;
        }
      }
    }
    // From the second run on the store already exists, so the copy must be allowed to overwrite
    // it.
    if (shared) fs::copy_file(work, store, fs::copy_options::overwrite_existing);
  }
  fs::remove(work);
  fs::remove(store);
}

// The folder's name becomes the test's name, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(All, Examples, ::testing::ValuesIn(examples()), [](const auto& p) { return p.param; });

}  // namespace
