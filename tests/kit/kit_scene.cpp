/*
 * Builds a small project on disk from inline JSON, runs it in a headless session and lets tests
 * look into it by object id and by registered type, method or field name. The constructor
 * registers the types, writes the files, then opens and starts the scene; after that, time moves
 * only when the test steps frames. Lookups that find nothing record a test failure. Probe methods
 * fired by the scene append clock readings or labels, and firedAt compares such readings with the
 * times they were due.
 */
#include <gtest/gtest.h>

#include "tests/kit/kit_scene.hpp"

#include <atomic>
#include <fstream>
#include <unistd.h>

#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"
#include "platform/io/reflect.hpp"
#include "platform/io/type_groups.hpp"

namespace kittest {

using namespace tesslar;

// Both clocks are read in the same call, so entry i of each vector describes the same hit.
void Probe::Hit() {
  hits.push_back(engine().time().time);
  unscaledHits.push_back(engine().time().unscaledTime);
}
void Probe::Mark(const std::string& label) { marks.push_back(label); }

void ensureTypes() {
  // The static's initialiser runs once per process, so later calls register nothing twice.
  static bool done = [] {
    ensureAllTypesRegistered();
    Registry& reg = Registry::global();
    registerComponent<Probe>(reg, "Probe", "", "").method("Hit", &Probe::Hit).method("Mark", &Probe::Mark);
    return true;
  }();
  (void)done;
}

namespace {
void write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}
}  // namespace

SceneRun::SceneRun(const std::string& objects, const std::string& variables, const std::string& events,
                   std::shared_ptr<PreferenceStore> prefs) {
  ensureTypes();
  // The process id keeps parallel test binaries apart, and the counter keeps scenes within one
  // binary apart.
  static std::atomic<int> counter{0};
  dir_ = std::filesystem::temp_directory_path() /
         ("kit-" + formatInt(getpid()) + "-" + formatInt(counter++));
  write(dir_ / "project.json",
        R"({"name": "kit test", "scenes": ["scenes/main.scene.json"], "assets": ["kit.assets.json"]})");
  write(dir_ / "kit.assets.json", R"({"variables": )" + variables + R"(, "events": )" + events + "}");
  write(dir_ / "scenes/main.scene.json", R"({"objects": )" + objects + "}");
  session_ = std::make_unique<HeadlessSession>();
  // The store goes in before the scene starts, so components that read preferences on start see
  // it.
  if (prefs) session_->engine().setPrefs(std::move(prefs));
  // start is skipped if open fails. Failure does not throw; it shows in loaded().
  loaded_ = session_->open(dir_) && session_->start(0);
}

SceneRun::~SceneRun() {
  // The session goes first, while its project files still exist. The error_code overload keeps a
  // failed removal from throwing out of the destructor.
  session_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

// Summed 1/60 steps can land a hair under t, and the 1e-9 slack avoids an extra frame then.
void SceneRun::until(double t) {
  while (engine().time().unscaledTime < t - 1e-9) session_->stepFrames(1, kFrame);
}

GameObject* SceneRun::object(const std::string& id) {
  for (GameObject* o : engine().sceneObjects())
    if (o->fileId() == id) return o;
  ADD_FAILURE() << "no object " << id;
  return nullptr;
}

Component* SceneRun::component(const std::string& id, const std::string& type) {
  for (auto& c : object(id)->components())
    if (c->typeInfo() && c->typeInfo()->name == type) return c.get();
  ADD_FAILURE() << "no " << type << " on " << id;
  return nullptr;
}

void SceneRun::call(const std::string& id, const std::string& type, const std::string& method, CallArg arg) {
  Component* c = component(id, type);
  const MethodInfo* m = c ? c->typeInfo()->method(method) : nullptr;
  // A missing component also ends up as a null method, and the assertion returns before invoke.
  ASSERT_NE(m, nullptr) << type << "." << method;
  m->invoke(*c, arg);
}

namespace {
struct IdDump : DumpContext {
  // References come out as {"ref": id}, the form scene files use.
  OrderedJson objectRef(const GameObject& o) override { return {{"ref", o.fileId()}}; }
};
}  // namespace

nlohmann::ordered_json SceneRun::field(const std::string& id, const std::string& type, const std::string& name) {
  Component* c = component(id, type);
  const FieldInfo* f = c ? c->typeInfo()->field(name) : nullptr;
  if (!f) {
    ADD_FAILURE() << "no field " << type << "." << name;
    return {};
  }
  IdDump ctx;
  return f->codec->dump(f->access(*c), ctx, *f);
}

std::vector<std::string> SceneRun::infoLines() {
  std::vector<std::string> out;
  for (const LogEntry& e : engine().log().entries())
    if (e.level == LogLevel::Info) out.push_back(e.text);
  return out;
}

::testing::AssertionResult firedAt(const std::vector<double>& hits, const std::vector<double>& due) {
  auto show = [](const std::vector<double>& v) {
    std::string s = "[";
    for (double d : v) s += " " + formatDouble(d);
    return s + " ]";
  };
  bool ok = hits.size() == due.size();
  // Hits pair with due times by position. For a due time of 1.0, 1.0 to about 1.0167 passes, with
  // 1e-6 of slack at both ends. Unequal sizes clear ok first, so due is not read past its end.
  for (size_t i = 0; ok && i < hits.size(); ++i) ok = hits[i] >= due[i] - 1e-6 && hits[i] < due[i] + kFrame + 1e-6;
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "fired at " << show(hits) << ", expected " << show(due);
}

}  // namespace kittest
