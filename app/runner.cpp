#include "app/runner.hpp"

#include <limits>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "app/cli.hpp"
#include "app/screenshots.hpp"
#include "app/session.hpp"
#include "app/state_dump.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/core/input_feed.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"
#include "platform/io/file_util.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

using OJ = nlohmann::ordered_json;

namespace {

constexpr int kExitPrefs = 4;

// One event of the input script, checked for form when the script is read.
struct ScriptEvent {
  size_t index = 0;
  double t = 0;
  std::string type;
  const json::Node* node = nullptr;
};

struct InputError {
  std::string message;
};

// Reports a problem of an event at the moment it is applied (an unknown target, a bad value).
class EventContext : public LoadContext {
 public:
  EventContext(const std::string& file, size_t index) : file_(file), index_(index) {}
  void error(const json::Node& at, std::string message) override {
    if (!failed_) first_ = where(at) + message;
    failed_ = true;
  }
  void warning(const json::Node&, std::string) override {}
  GameObject* resolveObject(const json::Node& n) override {
    error(n, "scene objects are named by \"target\"");
    return nullptr;
  }
  Component* resolveComponent(const json::Node& n, const TypeInfo*) override {
    error(n, "components are named by \"target\" and \"component\"");
    return nullptr;
  }
  Asset* resolveAsset(const json::Node& n, const TypeInfo* expected) override {
    const json::Node* name = n.isObject() ? n.find("asset") : nullptr;
    auto s = name ? name->asString() : std::nullopt;
    if (!s || !assets) {
      error(n, "expected {\"asset\": \"name\"}");
      return nullptr;
    }
    Asset* a = assets->find(*s);
    if (!a || (expected && a->typeInfo() && !a->typeInfo()->isA(*expected))) {
      error(n, "no such asset \"" + std::string(*s) + "\"");
      return nullptr;
    }
    return a;
  }
  GameObject* resolvePrefab(const json::Node& n) override {
    error(n, "prefabs cannot be named here");
    return nullptr;
  }
  int resolveLayer(const json::Node& n) override {
    auto i = n.asInt();
    if (i && *i >= 0 && *i <= 31) return static_cast<int>(*i);
    error(n, "expected a layer number 0 to 31");
    return -1;
  }
  bool resolveCall(const json::Node& n, EventList::Call&) override {
    error(n, "event lists cannot be set from the input script");
    return false;
  }
  bool failed() const { return failed_; }
  const std::string& message() const { return first_; }
  std::string where(const json::Node& at) const {
    return file_ + ":" + formatInt(at.position().line) + ":" + formatInt(at.position().column) + ": event " +
           formatInt(static_cast<int64_t>(index_)) + ": ";
  }
  const AssetDatabase* assets = nullptr;

 private:
  std::string file_;
  size_t index_;
  bool failed_ = false;
  std::string first_;
};

const char* const kEventTypes[] = {"pointer_down", "pointer_move", "pointer_up", "touch", "axis", "call",
                                   "set", "set_active", "enable", "time_scale", "snapshot"};

// Reads the script and checks each event's form; every problem is reported at once.
bool readScript(const std::string& file, const std::string& text, json::Document& doc, std::vector<ScriptEvent>& events,
                json::Diagnostics& diags) {
  doc = json::parse(text);
  if (!diags.addParseErrors(file, doc)) return false;
  json::Reporter r(diags, file);
  const json::Node& root = doc.root();
  if (!r.getArray(root)) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    const json::Node& e = *root.at(i);
    if (!r.getObject(e)) continue;
    ScriptEvent ev;
    ev.index = i;
    ev.node = &e;
    const json::Node* t = r.require(e, "t");
    const json::Node* type = r.require(e, "type");
    if (!t || !type) continue;
    auto tv = r.getDouble(*t);
    auto ty = r.getString(*type);
    if (!tv || !ty) continue;
    if (*tv < 0 || !std::isfinite(*tv)) {
      r.error(*t, "event " + formatInt(static_cast<int64_t>(i)) + ": \"t\" is seconds from the start, 0 or more");
      continue;
    }
    ev.t = *tv;
    ev.type = std::string(*ty);
    bool known = false;
    for (const char* k : kEventTypes) known = known || ev.type == k;
    if (!known) {
      r.error(*type, "event " + formatInt(static_cast<int64_t>(i)) + ": unknown event type \"" + ev.type + "\"" +
                         json::didYouMean(ev.type, kEventTypes));
      continue;
    }
    auto need = [&](const char* key) {
      if (!e.find(key)) r.error(e, "event " + formatInt(static_cast<int64_t>(i)) + " (" + ev.type + "): missing \"" + key + "\"");
    };
    if (ev.type.starts_with("pointer_") || ev.type == "touch") {
      if (!e.find("screen") && !e.find("world"))
        r.error(e, "event " + formatInt(static_cast<int64_t>(i)) + " (" + ev.type + "): needs \"screen\" [x, y] or \"world\" [x, y, z]");
      if (ev.type == "touch") {
        need("id");
        need("phase");
        if (const json::Node* p = e.find("phase")) {
          auto s = p->asString();
          static constexpr std::string_view phases[] = {"began", "moved", "stationary", "ended", "canceled"};
          bool ok = false;
          if (s)
            for (auto ph : phases) ok = ok || *s == ph;
          if (!ok) r.error(*p, "event " + formatInt(static_cast<int64_t>(i)) + ": the phase is one of began, moved, stationary, ended, canceled");
        }
      }
    } else if (ev.type == "axis") {
      need("name");
      need("value");
      if (const json::Node* n = e.find("name")) {
        auto s = n->asString();
        if (!s || (*s != "Horizontal" && *s != "Vertical"))
          r.error(*n, "event " + formatInt(static_cast<int64_t>(i)) + ": the axis is \"Horizontal\" or \"Vertical\"");
      }
      if (const json::Node* v = e.find("value")) {
        auto d = v->asDouble();
        if (!d || *d < -1 || *d > 1) r.error(*v, "event " + formatInt(static_cast<int64_t>(i)) + ": an axis value is -1 to 1");
      }
    } else if (ev.type == "call") {
      need("target");
      need("method");
    } else if (ev.type == "set") {
      need("asset");
      need("value");
    } else if (ev.type == "set_active") {
      need("target");
      need("value");
    } else if (ev.type == "enable") {
      need("target");
      need("component");
      need("value");
    } else if (ev.type == "time_scale") {
      need("value");
      if (const json::Node* v = e.find("value")) {
        auto d = v->asDouble();
        if (!d || *d < 0 || *d > 100) r.error(*v, "event " + formatInt(static_cast<int64_t>(i)) + ": a time scale is 0 to 100");
      }
    } else if (ev.type == "snapshot") {
      need("label");
    }
    events.push_back(ev);
  }
  return !diags.hasErrors();
}

// Applies the script's events at the start of each frame, before physics.
class ScriptSystem : public EngineSystem {
 public:
  ScriptSystem(Engine& e, const AssetDatabase& a, std::string file, std::vector<ScriptEvent> events, double fps)
      : engine_(e), assets_(a), file_(std::move(file)), events_(std::move(events)), fps_(fps) {
    std::stable_sort(events_.begin(), events_.end(), [](const ScriptEvent& x, const ScriptEvent& y) { return x.t < y.t; });
  }

  void beginFrame() override {
    if (error_) return;
    const int64_t frame = engine_.time().frameCount;
    // Frame n ends at n / fps; an event lands in the first frame whose end is at or past its t.
    while (next_ < events_.size()) {
      const ScriptEvent& ev = events_[next_];
      // Checked before the cast: a time past the last frame a run can have never comes due.
      const double at = std::ceil(ev.t * fps_ - 1e-9);
      int64_t due = at >= 9.0e18 ? std::numeric_limits<int64_t>::max() : std::max<int64_t>(1, static_cast<int64_t>(at));
      if (due > frame) break;
      ++next_;
      if (!apply(ev)) return;
    }
  }

  // Snapshots are taken at the end of the frame in which they land, once the frame's work is done.
  void endFrame() override {
    for (auto& label : pendingSnapshots_) {
      OJ s = snapshotState(engine_, assets_);
      OJ out;
      out["label"] = label;
      for (auto& [k, v] : s.items()) out[k] = v;
      snapshots_.push_back(std::move(out));
    }
    pendingSnapshots_.clear();
  }

  const std::optional<InputError>& error() const { return error_; }
  OJ snapshots() const { return snapshots_; }

 private:
  bool fail(EventContext& ctx, const json::Node& at, const std::string& message) {
    error_ = InputError{ctx.where(at) + message};
    return false;
  }

  GameObject* target(const json::Node& n, EventContext& ctx) {
    auto s = n.asString();
    if (!s) {
      fail(ctx, n, "\"target\" is an object id or path, found " + n.describe());
      return nullptr;
    }
    // Ids first (kept objects keep theirs), then paths and names, inactive objects too.
    for (GameObject* o : engine_.sceneObjects())
      if (o->fileId() == *s) return o;
    for (GameObject* o : engine_.sceneObjects())
      if (o->path() == *s) return o;
    for (GameObject* o : engine_.sceneObjects())
      if (o->name() == *s) return o;
    fail(ctx, n, "no object with id or path \"" + std::string(*s) + "\"");
    return nullptr;
  }

  Component* component(GameObject& o, const json::Node& n, EventContext& ctx) {
    auto s = n.asString();
    const TypeInfo* t = s ? Registry::global().findType(*s) : nullptr;
    if (!t) {
      fail(ctx, n, "unknown component type " + n.describe() +
                       (s ? json::didYouMean(*s, Registry::global().typeNames()) : std::string()));
      return nullptr;
    }
    for (auto& c : o.components())
      if (c->typeInfo() && c->typeInfo()->isA(*t) && !c->markedForDestroy()) return c.get();
    fail(ctx, n, "the object \"" + o.path() + "\" has no " + t->name);
    return nullptr;
  }

  bool point(const ScriptEvent& ev, EventContext& ctx, Vector2& out) {
    const json::Node& e = *ev.node;
    float f[3] = {};
    if (const json::Node* s = e.find("screen")) {
      codec::loadFloats(f, 2, *s, ctx, "screen pixels [x, y]");
      if (ctx.failed()) return fail(ctx, *s, ctx.message());
      out = {f[0], f[1]};
      return true;
    }
    const json::Node* w = e.find("world");
    codec::loadFloats(f, 3, *w, ctx, "a world point [x, y, z]");
    if (ctx.failed()) return fail(ctx, *w, ctx.message());
    auto* feed = engine_.service<InputFeed>();
    auto screen = feed ? feed->worldToScreen({f[0], f[1], f[2]}) : std::nullopt;
    if (!screen) return fail(ctx, *w, "a world point needs a main camera to project through");
    out = *screen;
    return true;
  }

  bool apply(const ScriptEvent& ev) {
    EventContext ctx(file_, ev.index);
    ctx.assets = &assets_;
    const json::Node& e = *ev.node;
    auto* feed = engine_.service<InputFeed>();
    if (ev.type.starts_with("pointer_") || ev.type == "touch") {
      Vector2 p;
      if (!point(ev, ctx, p)) return false;
      if (!feed) return fail(ctx, e, "this build has no input layer");
      if (ev.type == "pointer_down") feed->pointerDown(p);
      else if (ev.type == "pointer_move") feed->pointerMove(p);
      else if (ev.type == "pointer_up") feed->pointerUp(p);
      else {
        auto id = e.find("id")->asInt();
        if (!id || *id < 0 || *id > 1000) return fail(ctx, *e.find("id"), "a touch id is 0 to 1000");
        std::string_view ph = *e.find("phase")->asString();
        TouchPhase phase = ph == "began" ? TouchPhase::Began
                           : ph == "moved" ? TouchPhase::Moved
                           : ph == "stationary" ? TouchPhase::Stationary
                           : ph == "ended" ? TouchPhase::Ended
                                           : TouchPhase::Canceled;
        feed->touch(static_cast<int>(*id), phase, p);
      }
      return true;
    }
    if (ev.type == "axis") {
      if (!feed) return fail(ctx, e, "this build has no input layer");
      feed->axis(*e.find("name")->asString(), static_cast<float>(*e.find("value")->asDouble()));
      return true;
    }
    if (ev.type == "time_scale") {
      engine_.time().setTimeScale(*e.find("value")->asDouble());
      return true;
    }
    if (ev.type == "snapshot") {
      auto label = e.find("label")->asString();
      if (!label) return fail(ctx, *e.find("label"), "a snapshot label is a string");
      pendingSnapshots_.emplace_back(*label);
      return true;
    }
    if (ev.type == "set") {
      auto name = e.find("asset")->asString();
      Asset* a = name ? assets_.find(*name) : nullptr;
      const FieldInfo* f = a && a->typeInfo() ? a->typeInfo()->field("Value") : nullptr;
      if (!f) return fail(ctx, *e.find("asset"), "no shared variable named " + e.find("asset")->describe());
      f->codec->load(f->access(*a), *e.find("value"), ctx, *f);
      if (ctx.failed()) return fail(ctx, *e.find("value"), ctx.message().substr(ctx.where(e).size()));
      return true;
    }
    GameObject* o = target(*e.find("target"), ctx);
    if (!o) return false;
    if (ev.type == "set_active") {
      auto b = e.find("value")->asBool();
      if (!b) return fail(ctx, *e.find("value"), "expected true or false");
      o->setActive(*b);
      return true;
    }
    if (ev.type == "enable") {
      Component* c = component(*o, *e.find("component"), ctx);
      if (!c) return false;
      auto b = e.find("value")->asBool();
      if (!b) return fail(ctx, *e.find("value"), "expected true or false");
      c->setEnabled(*b);
      return true;
    }
    // call: a component's registered method, or the object's SetActive.
    auto method = e.find("method")->asString();
    if (!method) return fail(ctx, *e.find("method"), "a method name is a string");
    Reflected* self = o;
    const TypeInfo* type = Registry::global().findType("GameObject");
    if (const json::Node* cn = e.find("component")) {
      Component* c = component(*o, *cn, ctx);
      if (!c) return false;
      self = c;
      type = c->typeInfo();
    }
    const MethodInfo* m = type ? type->method(*method) : nullptr;
    if (!m) {
      std::vector<std::string> names;
      if (type)
        for (auto* mi : type->allMethods()) names.push_back(mi->name);
      return fail(ctx, *e.find("method"), "no method \"" + std::string(*method) + "\" on " +
                                              (type ? type->name : std::string("the object")) + json::didYouMean(*method, names));
    }
    CallArg arg;
    const json::Node* an = e.find("arg");
    if (m->arg != ArgKind::None) {
      if (!an) return fail(ctx, e, m->name + " takes one " + argKindName(m->arg) + " argument (\"arg\")");
      bool ok = true;
      switch (m->arg) {
        case ArgKind::Bool: ok = an->asBool().has_value(); if (ok) arg.value = *an->asBool(); break;
        case ArgKind::Int: {
          auto i = an->asInt();
          ok = i && *i >= INT32_MIN && *i <= INT32_MAX;
          if (ok) arg.value = static_cast<int32_t>(*i);
          break;
        }
        case ArgKind::Float: ok = an->asDouble().has_value(); if (ok) arg.value = static_cast<float>(*an->asDouble()); break;
        case ArgKind::String: ok = an->asString().has_value(); if (ok) arg.value = std::string(*an->asString()); break;
        case ArgKind::Vector3: {
          float f[3];
          codec::loadFloats(f, 3, *an, ctx, "[x, y, z]");
          ok = !ctx.failed();
          if (ok) arg.value = Vector3{f[0], f[1], f[2]};
          break;
        }
        case ArgKind::Object: {
          if (an->isObject() && an->find("asset")) {
            Asset* a = ctx.resolveAsset(*an, nullptr);
            ok = a != nullptr;
            arg.value = a;
          } else if (an->isArray() && an->size() == 3) {
            float f[3];
            codec::loadFloats(f, 3, *an, ctx, "[x, y, z]");
            ok = !ctx.failed();
            arg.value = Vector3{f[0], f[1], f[2]};
          } else {
            GameObject* ao = target(*an, ctx);
            if (!ao) return false;
            arg.value = Ref<Object>(ao);
          }
          break;
        }
        case ArgKind::None: break;
      }
      if (!ok) return fail(ctx, *an, std::string("expected a ") + argKindName(m->arg) + " argument, found " + an->describe());
    }
    m->invoke(*self, arg);
    return true;
  }

  Engine& engine_;
  const AssetDatabase& assets_;
  std::string file_;
  std::vector<ScriptEvent> events_;
  double fps_;
  size_t next_ = 0;
  std::optional<InputError> error_;
  std::vector<std::string> pendingSnapshots_;
  OJ snapshots_ = OJ::array();
};

bool parseScreen(const std::string& s, Vector2& out) {
  auto x = s.find('x');
  if (x == std::string::npos) return false;
  int32_t w = 0, h = 0;
  if (!parseInt(s.substr(0, x), w) || !parseInt(s.substr(x + 1), h)) return false;
  if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
  out = {static_cast<float>(w), static_cast<float>(h)};
  return true;
}

}  // namespace

bool checkInputScript(const std::string& file, const std::string& text, std::string& problems) {
  json::Document doc;
  json::Diagnostics diags;
  std::vector<ScriptEvent> events;
  bool ok = readScript(file, text, doc, events, diags);
  problems = diags.format();
  return ok;
}

int runProject(const RunOptions& o, std::ostream& out, std::ostream& err) {
  ensureAllTypesRegistered();
  if (!(o.fps >= 1 && o.fps <= 10000)) {
    err << "tesslar run: --fps must be 1 to 10000\n";
    return kExitUsage;
  }
  Vector2 screen;
  if (!o.screen.empty() && !parseScreen(o.screen, screen)) {
    err << "tesslar run: --screen must be WIDTHxHEIGHT in pixels, each 1 to 16384 (for example 1080x1920)\n";
    return kExitUsage;
  }
  std::optional<LocalDateTime> clockStart;
  if (!o.clock.empty()) {
    clockStart = parseIsoDateTime(o.clock);
    if (!clockStart) {
      err << "tesslar run: --clock must be a local date and time such as 2026-12-23T14:05:00\n";
      return kExitUsage;
    }
  }
  int64_t frames = 60;
  if (o.frames) frames = *o.frames;
  if (o.seconds) {
    if (!(*o.seconds >= 0 && *o.seconds * o.fps <= 100'000'000)) {
      err << "tesslar run: --seconds must be 0 or more, and at most 100000000 frames at the given --fps\n";
      return kExitUsage;
    }
    frames = static_cast<int64_t>(std::llround(*o.seconds * o.fps));
  }
  if (frames < 0 || frames > 100'000'000) {
    err << "tesslar run: the number of frames must be 0 to 100000000\n";
    return kExitUsage;
  }

  SessionPlan plan;
  plan.logSink = printLog(err);
  plan.seed = o.seed;
  if (!o.screen.empty()) plan.screen = screen;
  plan.clock = clockStart;
  if (!o.prefsFile.empty()) plan.storeFile = o.prefsFile;
  AppSession session;
  if (!session.open(o.projectDir, std::move(plan))) {
    err << session.diagnostics().format();
    return kExitLoad;
  }
  Engine& engine = session.engine();
  try {
    session.openStore();
  } catch (const StoreError& e) {
    err << "tesslar run: " << e.what() << "\n";
    return kExitPrefs;
  }

  // The script runs first in every frame, so that what it feeds is seen by that frame's input.
  json::Document scriptDoc;
  ScriptSystem* script = nullptr;
  if (!o.inputFile.empty()) {
    std::string text, why;
    std::error_code ec;
    if (!readFileCapped(o.inputFile, size_t{16} << 20, text, why)) {
      err << o.inputFile << ": " << why << "\n";
      return kExitLoad;
    }
    json::Diagnostics diags;
    std::vector<ScriptEvent> events;
    if (!readScript(o.inputFile, text, scriptDoc, events, diags)) {
      err << diags.format();
      return kExitLoad;
    }
    auto sys = std::make_unique<ScriptSystem>(engine, session.assets(), o.inputFile, std::move(events), o.fps);
    script = sys.get();
    engine.addSystem(std::move(sys), true);
  }

  int start = 0;
  if (!o.scene.empty()) {
    int32_t index = -1;
    if (parseInt(o.scene, index)) {
      start = index;
    } else {
      start = -1;
      for (size_t i = 0; i < session.project().scenes.size(); ++i)
        if (session.project().scenes[i].name == o.scene) start = static_cast<int>(i);
      if (start < 0) {
        std::vector<std::string> names;
        for (auto& s : session.project().scenes) names.push_back(s.name);
        err << "tesslar run: no scene named \"" << o.scene << "\" in the build" << json::didYouMean(o.scene, names) << "\n";
        return kExitUsage;
      }
    }
  }
  if (start < 0 || start >= engine.sceneCountInBuildSettings()) {
    err << "tesslar run: --scene " << o.scene << " is outside the build (" << engine.sceneCountInBuildSettings()
        << " scenes)\n";
    return kExitUsage;
  }
  if (!session.start(start)) {
    err << session.diagnostics().format();
    return kExitLoad;
  }
  size_t diagsAtStart = session.diagnostics().errorCount();

  const double dt = 1.0 / o.fps;
  for (int64_t i = 0; i < frames; ++i) {
    engine.step(dt);
    if (script && script->error()) {
      err << script->error()->message << "\n";
      return kExitLoad;
    }
  }

  if (!o.screenshotFile.empty() && !writeFrameScreenshot(engine, o.screenshotFile, err)) return kExitFailure;
  if (!o.dumpFile.empty()) {
    OJ dump = finalDump(engine, session.assets(), script ? script->snapshots() : OJ::array());
    std::string text = dump.dump(2, ' ', false, OJ::error_handler_t::replace) + "\n";
    if (o.dumpFile == "-") {
      out << text;
    } else {
      std::string why;
      if (!writeFileSafely(o.dumpFile, text, why)) {
        err << "tesslar run: " << why << "\n";
        return kExitFailure;
      }
    }
  }
  // A lost store write and a scene that failed to load during the run are in the log; the run
  // still says so, after finishing, so the dump shows what the run did.
  if (session.storeFailures() > 0) {
    err << "tesslar run: " << session.storeFailures() << " store read(s) or write(s) failed; see the log\n";
    return kExitPrefs;
  }
  if (session.diagnostics().errorCount() > diagsAtStart) return kExitLoad;
  return kExitOk;
}

}  // namespace tesslar
