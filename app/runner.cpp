/*
 * Runs a project without a player for a fixed number of frames, fed by an optional JSON input
 * script, and can leave a state dump and a screenshot behind. The script is parsed and checked
 * whole before the first frame, against the asset, object and method names the project holds;
 * ScriptSystem then applies its events as their frames come. Because of that early check, the
 * apply code dereferences keys and values without testing them again, so a rule dropped from the
 * reading side must be added to the applying side. Events point into the parsed document, which
 * has to stay alive while frames are stepped.
 */
#include "app/runner.hpp"

#include <limits>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <iostream>

#include "app/exit_codes.hpp"
#include "app/options.hpp"
#include "app/screenshots.hpp"
#include "app/session.hpp"
#include "app/event_map.hpp"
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


// One event of the input script, checked for form when the script is read.
struct ScriptEvent {
  size_t index = 0;
  double t = 0;
  std::string type;
  // Points into the json::Document that readScript filled; the event does not own it.
  const json::Node* node = nullptr;
};

struct InputError {
  std::string message;
  bool overLimit = false;  // a cap on what the run makes, not a problem of the script's form
};

// Reports into the script's problems at the place of a node, in the loader's form.
class EventContext : public LoadContext {
 public:
  // A null assets means the asset names are not known: resolveAsset then checks the form of a
  // reference and accepts whatever name it holds.
  EventContext(json::Reporter& r, const AssetDatabase* assets) : r_(r), assets_(assets) {}
  void error(const json::Node& at, std::string message) override {
    r_.error(at, std::move(message));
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
    // Anything but an object with a string under "asset" ends in the same message, so a bare
    // string is refused here too.
    const json::Node* name = n.isObject() ? n.find("asset") : nullptr;
    auto s = name ? name->asString() : std::nullopt;
    if (!s) {
      error(n, "expected {\"asset\": \"name\"}, found " + n.describe());
      return nullptr;
    }
    Asset* a = assets_ ? assets_->find(*s) : nullptr;
    // An asset of the wrong type is reported as missing, and the suggestions list just those names
    // whose type would fit.
    if (assets_ && (!a || (expected && a->typeInfo() && !a->typeInfo()->isA(*expected)))) {
      std::vector<std::string> names;
      for (auto& x : assets_->all())
        if (!expected || (x->typeInfo() && x->typeInfo()->isA(*expected))) names.push_back(x->name());
      error(*name, "no asset named \"" + std::string(*s) + "\"" + json::didYouMean(*s, names));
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
    error(n, "expected a layer number 0 to 31, found " + n.describe());
    return -1;
  }
  bool resolveCall(const json::Node& n, EventList::Call&) override {
    error(n, "event lists cannot be set from the input script");
    return false;
  }
  // Stays true once an error went through this context, even though the resolvers return ordinary
  // null values.
  bool failed() const { return failed_; }

 private:
  json::Reporter& r_;
  const AssetDatabase* assets_;
  bool failed_ = false;
};

// A new type has to be added here, in keysOf, in the checks of readScript and in
// ScriptSystem::apply; whatever apply does not recognise falls through to its handling of calls.
const char* const kEventTypes[] = {"pointer_down", "pointer_move", "pointer_up", "touch", "axis", "call",
                                   "set", "set_active", "enable", "time_scale", "snapshot"};

// The keys each event type takes besides "t" and "type".
std::vector<std::string_view> keysOf(std::string_view type) {
  // The result goes to rejectUnknownMembers, so a key left out here makes a script that uses it
  // fail to load.
  std::vector<std::string_view> k = {"t", "type"};
  auto add = [&](std::initializer_list<std::string_view> more) { k.insert(k.end(), more); };
  if (type.starts_with("pointer_")) add({"screen", "world"});
  else if (type == "touch") add({"id", "phase", "screen", "world"});
  else if (type == "axis") add({"name", "value"});
  else if (type == "call") add({"target", "component", "method", "arg"});
  else if (type == "set") add({"asset", "value"});
  else if (type == "set_active") add({"target", "value"});
  else if (type == "enable") add({"target", "component", "value"});
  else if (type == "time_scale") add({"value"});
  else if (type == "snapshot") add({"label"});
  return k;
}

std::vector<std::string> componentTypeNames() {
  std::vector<std::string> out;
  for (auto& t : Registry::global().types())
    if (t->createComponent) out.push_back(t->name);
  return out;
}

// What the script may name: the project's assets and the ids and names of the objects its scene
// and prefab files hold. Objects are only known by name here; whether one exists at the moment
// an event lands is checked then.
struct ScriptNames {
  const AssetDatabase* assets = nullptr;
  std::set<std::string, std::less<>> objects;
  // While false, knownObject accepts every name, so an incomplete set cannot refuse a good script.
  bool objectsKnown = false;
};

// Ids and names go into one set, since a target may be either. The walk follows "objects" and
// "children" to any depth and ignores other members, so an "id" inside a component's data is not
// taken for an object's.
void collectObjectNames(const json::Node& n, std::set<std::string, std::less<>>& out) {
  if (n.isArray()) {
    for (size_t i = 0; i < n.size(); ++i) collectObjectNames(*n.at(i), out);
    return;
  }
  if (!n.isObject()) return;
  for (const char* key : {"id", "name"})
    if (const json::Node* v = n.find(key))
      if (auto s = v->asString()) out.emplace(*s);
  for (const char* key : {"objects", "children"})
    if (const json::Node* v = n.find(key)) collectObjectNames(*v, out);
}

// Gathers names from the scenes of the build and from every prefab file found below the root. If
// one of these files cannot be read or parsed, it returns early with objectsKnown still false,
// which turns the check of object names off instead of working from half a list.
ScriptNames scriptNames(const Project& project, const AssetDatabase& assets) {
  namespace fs = std::filesystem;
  ScriptNames names;
  names.assets = &assets;
  std::vector<std::string> files;  // relative to the project, read beneath it as the loader does
  for (auto& s : project.scenes) files.push_back(s.path);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(project.root, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_symlink() && it->is_regular_file() && it->path().filename().string().ends_with(".prefab.json"))
      files.push_back(it->path().lexically_relative(project.root).string());
  for (auto& f : files) {
    std::string text, why;
    if (!readBeneath(project.root, f, LoadLimits::kMaxFileBytes, text, why)) return names;  // the loader has said why
    json::Document doc = json::parse(text);
    if (!doc.ok()) return names;
    collectObjectNames(doc.root(), names.objects);
  }
  names.objectsKnown = true;
  return names;
}

bool knownObject(const ScriptNames& names, std::string_view target) {
  if (!names.objectsKnown || names.objects.contains(target)) return true;
  // A path is known by its last part; copies made at run time carry " (Clone)" or "(Clone)".
  std::string_view last = target.substr(target.rfind('/') == std::string_view::npos ? 0 : target.rfind('/') + 1);
  for (std::string_view suffix : {" (Clone)", "(Clone)"})
    if (last.ends_with(suffix)) last.remove_suffix(suffix.size());
  return names.objects.contains(last);
}

void checkPoint(const json::Node& e, std::string_view type, json::Reporter& r, EventContext& ctx) {
  const json::Node* s = e.find("screen");
  const json::Node* w = e.find("world");
  // The numbers are thrown away; loadFloats is called for the errors it reports through ctx.
  // ScriptSystem::point reads them again when the event lands.
  float f[3] = {};
  if (s && w) r.error(e, "a " + std::string(type) + " event takes \"screen\" or \"world\", not both");
  else if (s) codec::loadFloats(f, 2, *s, ctx, "screen pixels [x, y]");
  else if (w) codec::loadFloats(f, 3, *w, ctx, "a world point [x, y, z]");
  else r.error(e, "a " + std::string(type) + " event needs \"screen\" [x, y] or \"world\" [x, y, z]");
}

void checkBool(const json::Node& e, const char* key, json::Reporter& r) {
  if (const json::Node* v = e.find(key)) r.getBool(*v);
}

// With null names just the form is checked. readScript calls it that way first, and checkNames
// calls it again with names only for a string, so one bad target is not reported twice.
void checkTarget(const json::Node& n, const ScriptNames* names, json::Reporter& r) {
  auto s = n.asString();
  if (!s) {
    r.error(n, "\"target\" is an object id, path or name, found " + n.describe());
    return;
  }
  if (names && !knownObject(*names, *s)) {
    std::vector<std::string> all(names->objects.begin(), names->objects.end());
    r.error(n, "no object with id, path or name \"" + std::string(*s) + "\" in the project's scenes or prefabs" +
                   json::didYouMean(*s, all));
  }
}

const TypeInfo* checkComponent(const json::Node& n, json::Reporter& r) {
  auto s = n.asString();
  // Silent, because callers have already reported a component that is not a string.
  if (!s) return nullptr;
  const TypeInfo* t = Registry::global().findType(*s);
  // A type that cannot be created as a component, such as an asset type, counts as unknown here.
  if (!t || !t->createComponent) {
    r.error(n, "unknown component type \"" + std::string(*s) + "\"" + json::didYouMean(*s, componentTypeNames()));
    return nullptr;
  }
  return t;
}

// The argument's form for the method's kind; objects and assets by name as far as they are known.
void checkArg(const MethodInfo& m, const json::Node& e, const ScriptNames* names, json::Reporter& r,
              EventContext& ctx) {
  // A missing argument and a superfluous one are both errors, so apply can rely on "arg" being
  // there exactly when the method takes one.
  const json::Node* an = e.find("arg");
  if (m.arg == ArgKind::None) {
    if (an) r.error(*an, m.name + " takes no argument");
    return;
  }
  if (!an) {
    r.error(e, m.name + " takes one " + std::string(argKindName(m.arg)) + " argument (\"arg\")");
    return;
  }
  auto wrong = [&] { r.error(*an, std::string("expected a ") + argKindName(m.arg) + " argument, found " + an->describe()); };
  float f[3];
  switch (m.arg) {
    case ArgKind::Bool: if (!an->asBool()) wrong(); break;
    case ArgKind::Int: {
      auto i = an->asInt();
      // The bounds matter because apply narrows the number to int32_t without looking: 2147483648
      // is refused here instead of changing its value there.
      if (!i || *i < INT32_MIN || *i > INT32_MAX) wrong();
      break;
    }
    case ArgKind::Float: if (!an->asDouble()) wrong(); break;
    case ArgKind::String: if (!an->asString()) wrong(); break;
    case ArgKind::Vector3: codec::loadFloats(f, 3, *an, ctx, "[x, y, z]"); break;
    case ArgKind::Object:
      // An object argument has four forms: {"asset": name}, {"ref": id} with an optional
      // component, an array of three numbers, or a plain string naming an object.
      // ScriptSystem::apply tests them in the same order, and the two must stay in step.
      if (an->isObject() && an->find("asset")) {
        ctx.resolveAsset(*an, nullptr);
      } else if (an->isObject()) {
        // As in event lists: {"ref": "id"} for an object, with "component" for one of its components.
        static constexpr std::string_view keys[] = {"ref", "component"};
        r.rejectUnknownMembers(*an, keys, "key");
        const json::Node* ref = r.require(*an, "ref");
        if (ref && r.getString(*ref)) checkTarget(*ref, names, r);
        if (const json::Node* cn = an->find("component"); cn && r.getString(*cn)) checkComponent(*cn, r);
      } else if (an->isArray()) {
        codec::loadFloats(f, 3, *an, ctx, "[x, y, z]");
      } else {
        checkTarget(*an, names, r);
      }
      break;
    case ArgKind::None: break;
  }
}

// Checks one event's names against what the project holds: the variable a `set` writes and its
// value, component types, methods and their arguments, objects.
void checkNames(const json::Node& e, std::string_view type, const ScriptNames& names, json::Reporter& r) {
  EventContext ctx(r, names.assets);
  if (type == "set") {
    const json::Node* an = e.find("asset");
    auto name = an ? an->asString() : std::nullopt;
    // A missing or non-string name has been reported by readScript, so nothing more is said about
    // it.
    if (!an) return;
    if (!name) return;
    Asset* a = names.assets ? names.assets->find(*name) : nullptr;
    // Having a field called "Value" is what makes an asset a shared variable for the script. apply
    // looks up the same field without a null check, relying on this test.
    const FieldInfo* f = a && a->typeInfo() ? a->typeInfo()->field("Value") : nullptr;
    if (!f) {
      std::vector<std::string> vars;
      if (names.assets)
        for (auto& x : names.assets->all())
          if (x->typeInfo() && x->typeInfo()->field("Value")) vars.push_back(x->name());
      r.error(*an, "no shared variable named \"" + std::string(*name) + "\"" + json::didYouMean(*name, vars));
      return;
    }
    // The value's form, loaded into a scratch copy so that nothing changes before its time.
    if (const json::Node* v = e.find("value"); v && a->typeInfo()->createAsset) {
      std::unique_ptr<Asset> scratch = a->typeInfo()->createAsset();
      f->codec->load(f->access(*scratch), *v, ctx, *f);
    }
    return;
  }
  // The remaining types, such as axis and snapshot, name nothing that the project holds.
  if (type != "call" && type != "set_active" && type != "enable") return;
  if (const json::Node* t = e.find("target"); t && t->asString()) checkTarget(*t, &names, r);
  const json::Node* cn = e.find("component");
  const TypeInfo* comp = cn ? checkComponent(*cn, r) : nullptr;
  // After an unknown component there is no type to look the method up on, so the check stops
  // instead of adding a second, misleading error.
  if (type != "call" || (cn && !comp)) return;
  const json::Node* mn = e.find("method");
  auto method = mn ? mn->asString() : std::nullopt;
  if (!method) return;
  // A call without a component goes to the object itself, so its method is looked up among those
  // registered for GameObject.
  const TypeInfo* self = comp ? comp : Registry::global().findType("GameObject");
  const MethodInfo* m = self ? self->method(*method) : nullptr;
  if (!m) {
    std::vector<std::string> all;
    if (self)
      for (auto* mi : self->allMethods()) all.push_back(mi->name);
    r.error(*mn, "no method \"" + std::string(*method) + "\" on " + (comp ? comp->name : std::string("an object")) +
                     json::didYouMean(*method, all));
    return;
  }
  checkArg(*m, e, &names, r, ctx);
}

// Reads the script and checks it whole: each event's form, its keys and, given the project's
// names, everything it names. Every problem is reported at once.
bool readScript(const std::string& file, const std::string& text, json::Document& doc, std::vector<ScriptEvent>& events,
                json::Diagnostics& diags, const ScriptNames* names) {
  // The document belongs to the caller because the events keep pointers to its nodes; it must
  // outlive them.
  doc = json::parse(text);
  if (!diags.addParseErrors(file, doc)) return false;
  json::Reporter r(diags, file);
  const json::Node& root = doc.root();
  if (!r.getArray(root)) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    const json::Node& e = *root.at(i);
    // Skips just this entry, so that later events are still checked.
    if (!r.getObject(e)) continue;
    ScriptEvent ev;
    ev.index = i;
    ev.node = &e;
    const json::Node* t = r.require(e, "t");
    const json::Node* type = r.require(e, "type");
    // A plain flag and value: GCC cannot follow an optional<double> through this loop.
    bool timed = false;
    if (t) {
      if (auto d = r.getDouble(*t)) {
        timed = *d >= 0 && std::isfinite(*d);
        ev.t = *d;
        if (!timed) r.error(*t, "\"t\" is seconds from the start, 0 or more, found " + t->describe());
      }
    }
    auto ty = type ? r.getString(*type) : std::nullopt;
    // Without a type there are no keys to check against, so the rest of this event is passed over.
    if (!ty) continue;
    ev.type = std::string(*ty);
    bool known = false;
    for (const char* k : kEventTypes) known = known || ev.type == k;
    if (!known) {
      r.error(*type, "unknown event type \"" + ev.type + "\"" + json::didYouMean(ev.type, kEventTypes));
      continue;
    }
    std::vector<std::string_view> keys = keysOf(ev.type);
    r.rejectUnknownMembers(e, keys, "key");
    // Has no assets, since this part looks at form alone; checkNames makes its own context with
    // the project's assets.
    EventContext ctx(r, nullptr);
    // Reports a missing key and returns null, so each use below can test the value and go on to
    // the next key.
    auto need = [&](const char* key) {
      const json::Node* v = e.find(key);
      if (!v) r.error(e, "a " + ev.type + " event needs \"" + key + "\"");
      return v;
    };
    if (ev.type.starts_with("pointer_") || ev.type == "touch") {
      checkPoint(e, ev.type, r, ctx);
      if (ev.type == "touch") {
        // The range also makes the later cast of the id to int harmless.
        if (const json::Node* id = need("id")) r.getInt(*id, 0, 1000);
        if (const json::Node* p = need("phase")) {
          auto s = p->asString();
          static constexpr std::string_view phases[] = {"began", "moved", "stationary", "ended", "canceled"};
          bool ok = false;
          if (s)
            for (auto ph : phases) ok = ok || *s == ph;
          if (!ok) r.error(*p, "a touch phase is one of began, moved, stationary, ended, canceled, found " + p->describe());
        }
      }
    } else if (ev.type == "axis") {
      if (const json::Node* n = need("name")) {
        auto s = n->asString();
        if (!s || (*s != "Horizontal" && *s != "Vertical"))
          r.error(*n, "an axis is \"Horizontal\" or \"Vertical\", found " + n->describe());
      }
      if (const json::Node* v = need("value")) {
        auto d = v->asDouble();
        if (!d || *d < -1 || *d > 1) r.error(*v, "an axis value is -1 to 1, found " + v->describe());
      }
    } else if (ev.type == "call") {
      if (const json::Node* n = need("target")) checkTarget(*n, nullptr, r);
      if (const json::Node* n = need("method")) r.getString(*n);
      if (const json::Node* n = e.find("component")) r.getString(*n);
    } else if (ev.type == "set") {
      if (const json::Node* n = need("asset")) r.getString(*n);
      // Just its presence is checked here; its form depends on the variable's type, which
      // checkNames knows.
      need("value");
    } else if (ev.type == "set_active" || ev.type == "enable") {
      if (const json::Node* n = need("target")) checkTarget(*n, nullptr, r);
      if (ev.type == "enable")
        if (const json::Node* n = need("component")) r.getString(*n);
      need("value");
      checkBool(e, "value", r);
    } else if (ev.type == "time_scale") {
      if (const json::Node* v = need("value")) {
        auto d = v->asDouble();
        if (!d || *d < 0 || *d > 100) r.error(*v, "a time scale is 0 to 100, found " + v->describe());
      }
    } else if (ev.type == "snapshot") {
      if (const json::Node* n = need("label")) r.getString(*n);
    }
    // Runs even when the form had errors, which is why checkNames tests each node again before
    // using it.
    if (names) checkNames(e, ev.type, *names, r);
    // An event without a usable time is left out, but its error makes the function return false,
    // so the shortened list is not run.
    if (timed) events.push_back(ev);
  }
  return !diags.hasErrors();
}

// Applies the script's events at the start of each frame, before physics.
class ScriptSystem : public EngineSystem {
 public:
  ScriptSystem(Engine& e, const AssetDatabase& a, std::string file, std::vector<ScriptEvent> events, double fps,
               std::size_t maxSnapshotBytes)
      : engine_(e), assets_(a), file_(std::move(file)), events_(std::move(events)), fps_(fps), maxSnapshotBytes_(maxSnapshotBytes) {
    // Stable, so that events with the same t keep their order in the file: a pointer_down written
    // before a pointer_up at the same time is applied first.
    std::stable_sort(events_.begin(), events_.end(), [](const ScriptEvent& x, const ScriptEvent& y) { return x.t < y.t; });
  }

  void beginFrame() override {
    // The first failure ends the script for good; runProject sees it after the step and stops the
    // run.
    if (error_) return;
    const int64_t frame = engine_.time().frameCount;
    // Frame n ends at n / fps; an event lands in the first frame whose end is at or past its t.
    while (next_ < events_.size()) {
      const ScriptEvent& ev = events_[next_];
      // Checked before the cast: a time past the last frame a run can have never comes due.
      const double at = std::ceil(ev.t * fps_ - 1e-9);
      // A t of 0 comes out as 0 and is raised to 1, the first frame. Casting a double beyond the
      // range of int64_t is undefined, so values from 9.0e18 on become the largest integer
      // instead.
      int64_t due = at >= 9.0e18 ? std::numeric_limits<int64_t>::max() : std::max<int64_t>(1, static_cast<int64_t>(at));
      // The events are sorted by time, so the first one that is not yet due ends the search.
      if (due > frame) break;
      // Advanced before the event is applied, so it cannot be applied a second time.
      ++next_;
      if (!apply(ev)) return;
    }
  }

  // Snapshots are taken at the end of the frame in which they land, once the frame's work is done.
  // Each is written out at once, as the final dump will hold it, so what they take is their text.
  void endFrame() override {
    for (auto& [label, node] : pendingSnapshots_) {
      if (error_) break;
      JsonOut w(kSnapshotDepth);
      writeState(w, engine_, assets_, &label);
      std::string text = w.take();
      // The sum runs over the whole run, not over one frame. With a limit of 100 bytes, snapshots
      // of 60 and 50 bytes come to 110: the first is kept and the second ends the run.
      snapshotBytes_ += text.size();
      if (snapshotBytes_ > maxSnapshotBytes_) {
        Apply at(file_, assets_);
        at.r.error(*node, "with this snapshot the snapshots come to more than " + std::to_string(maxSnapshotBytes_) +
                              " bytes of dump (the limit of a run)");
        // This call creates error_ from the message, so overLimit can be set only after it.
        failed(at);
        error_->overLimit = true;
        break;
      }
      snapshots_.push_back(std::move(text));
    }
    pendingSnapshots_.clear();
  }

  const std::optional<InputError>& error() const { return error_; }
  const std::vector<std::string>& snapshots() const { return snapshots_; }

 private:
  // Where an event that was sound when read cannot be applied now; one message, in the loader's form.
  struct Apply {
    // The order of these members matters: r is built on diags and ctx on r, and members are
    // initialised in the order they are declared.
    json::Diagnostics diags;
    json::Reporter r;
    EventContext ctx;
    Apply(const std::string& file, const AssetDatabase& a) : r(diags, file), ctx(r, &a) {}
  };

  bool fail(Apply& at, const json::Node& n, std::string message) {
    // Adds its message only if nothing has been reported for this event, so the more exact error
    // of a codec is kept.
    if (!at.diags.hasErrors()) at.r.error(n, std::move(message));
    return failed(at);
  }
  // Returns true when nothing has gone wrong and false after storing the error, the opposite of
  // what the name suggests. Callers pass the result straight on as "go on with the script".
  bool failed(Apply& at) {
    if (!at.diags.hasErrors()) return true;
    error_ = InputError{json::formatDiagnostic(at.diags.entries().front())};
    return false;
  }

  GameObject* target(const json::Node& n, Apply& at) {
    // The value is known to be a string from the check at reading time. Each pass goes over all
    // the objects, so an id match late in the list beats a path or name match early in it; among
    // objects with equal names the first one is taken.
    std::string_view s = *n.asString();
    // Ids first (kept objects keep theirs), then paths and names, inactive objects too.
    for (GameObject* o : engine_.sceneObjects())
      if (o->fileId() == s) return o;
    for (GameObject* o : engine_.sceneObjects())
      if (o->path() == s) return o;
    for (GameObject* o : engine_.sceneObjects())
      if (o->name() == s) return o;
    fail(at, n, "no object with id or path \"" + std::string(s) + "\" at this moment");
    return nullptr;
  }

  Component* component(GameObject& o, const json::Node& n, Apply& at) {
    const TypeInfo* t = Registry::global().findType(*n.asString());
    // isA lets a base type find a component derived from it. Components marked for destruction are
    // passed over, so a replacement added to the same object is found instead.
    for (auto& c : o.components())
      if (c->typeInfo() && c->typeInfo()->isA(*t) && !c->markedForDestroy()) return c.get();
    fail(at, n, "the object \"" + o.path() + "\" has no " + t->name);
    return nullptr;
  }

  bool point(const ScriptEvent& ev, Apply& at, Vector2& out) {
    const json::Node& e = *ev.node;
    float f[3] = {};
    // checkPoint has made sure that exactly one of "screen" and "world" is present, so without the
    // first the second can be used unchecked.
    if (const json::Node* s = e.find("screen")) {
      codec::loadFloats(f, 2, *s, at.ctx, "screen pixels [x, y]");
      out = {f[0], f[1]};
      return failed(at);
    }
    const json::Node* w = e.find("world");
    codec::loadFloats(f, 3, *w, at.ctx, "a world point [x, y, z]");
    auto* feed = engine_.service<InputFeed>();
    // Projected when the event lands, so the same world point may give different pixels once the
    // camera has moved.
    auto screen = feed ? feed->worldToScreen({f[0], f[1], f[2]}) : std::nullopt;
    if (!screen) return fail(at, *w, "a world point needs a main camera to project through");
    out = *screen;
    return failed(at);
  }

  // The script was checked whole when it was read: forms and names hold here; what can still
  // fail is what depends on the moment (an object that is not there, no main camera).
  bool apply(const ScriptEvent& ev) {
    // Fresh for each event, so an error found in it belongs to this event.
    Apply at(file_, assets_);
    const json::Node& e = *ev.node;
    auto* feed = engine_.service<InputFeed>();
    if (ev.type.starts_with("pointer_") || ev.type == "touch") {
      Vector2 p;
      if (!point(ev, at, p)) return false;
      if (!feed) return fail(at, e, "this build has no input layer");
      if (ev.type == "pointer_down") feed->pointerDown(p);
      else if (ev.type == "pointer_move") feed->pointerMove(p);
      else if (ev.type == "pointer_up") feed->pointerUp(p);
      else {
        // Both keys are present and valid by the checks in readScript. The last branch below
        // therefore stands for "canceled" and not for an unknown word.
        auto id = e.find("id")->asInt();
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
      if (!feed) return fail(at, e, "this build has no input layer");
      feed->axis(*e.find("name")->asString(), static_cast<float>(*e.find("value")->asDouble()));
      return true;
    }
    if (ev.type == "time_scale") {
      engine_.time().setTimeScale(*e.find("value")->asDouble());
      return true;
    }
    if (ev.type == "snapshot") {
      // Only queued here; endFrame writes it. The node goes along so that an error about the size
      // limit can point at the event.
      pendingSnapshots_.emplace_back(std::string(*e.find("label")->asString()), &e);
      return true;
    }
    if (ev.type == "set") {
      Asset* a = assets_.find(*e.find("asset")->asString());
      const FieldInfo* f = a->typeInfo()->field("Value");
      // Loads straight into the running asset, where checkNames used a scratch copy, so whatever
      // reads the variable from now on gets the new value.
      f->codec->load(f->access(*a), *e.find("value"), at.ctx, *f);
      return failed(at);
    }
    // Every type left at this point names a target: set_active, enable and call.
    GameObject* o = target(*e.find("target"), at);
    if (!o) return false;
    if (ev.type == "set_active") {
      o->setActive(*e.find("value")->asBool());
      return true;
    }
    if (ev.type == "enable") {
      Component* c = component(*o, *e.find("component"), at);
      if (!c) return false;
      c->setEnabled(*e.find("value")->asBool());
      return true;
    }
    // call: a component's registered method, or the object's SetActive.
    Reflected* self = o;
    const TypeInfo* type = Registry::global().findType("GameObject");
    if (const json::Node* cn = e.find("component")) {
      Component* c = component(*o, *cn, at);
      if (!c) return false;
      self = c;
      // The type of the component that was found, which may derive from the one the script names.
      type = c->typeInfo();
    }
    const MethodInfo* m = type->method(*e.find("method")->asString());
    CallArg arg;
    // For a method without an argument, arg keeps its default content and is passed on as it is.
    if (const json::Node* an = e.find("arg"); an && m->arg != ArgKind::None) {
      float f[3];
      switch (m->arg) {
        case ArgKind::Bool: arg.value = *an->asBool(); break;
        case ArgKind::Int: arg.value = static_cast<int32_t>(*an->asInt()); break;
        case ArgKind::Float: arg.value = static_cast<float>(*an->asDouble()); break;
        case ArgKind::String: arg.value = std::string(*an->asString()); break;
        case ArgKind::Vector3:
          codec::loadFloats(f, 3, *an, at.ctx, "[x, y, z]");
          arg.value = Vector3{f[0], f[1], f[2]};
          break;
        case ArgKind::Object:
          if (an->isObject() && an->find("asset")) {
            arg.value = at.ctx.resolveAsset(*an, nullptr);
          } else if (an->isObject()) {
            GameObject* ao = target(*an->find("ref"), at);
            if (!ao) return false;
            // Holds the object first; when a component is named as well, the reference to it
            // replaces this one.
            arg.value = Ref<Object>(ao);
            if (const json::Node* cn = an->find("component")) {
              Component* c = component(*ao, *cn, at);
              if (!c) return false;
              arg.value = Ref<Object>(c);
            }
          } else if (an->isArray()) {
            codec::loadFloats(f, 3, *an, at.ctx, "[x, y, z]");
            arg.value = Vector3{f[0], f[1], f[2]};
          } else {
            GameObject* ao = target(*an, at);
            if (!ao) return false;
            arg.value = Ref<Object>(ao);
          }
          break;
        case ArgKind::None: break;
      }
      // Catches what loadFloats or resolveAsset reported through the context, so that the method
      // is not invoked with a half-read argument.
      if (!failed(at)) return false;
    }
    m->invoke(*self, arg);
    return true;
  }

  Engine& engine_;
  const AssetDatabase& assets_;
  std::string file_;
  std::vector<ScriptEvent> events_;
  double fps_;
  std::size_t maxSnapshotBytes_;
  // Index of the first event not yet applied; everything before it has been dealt with.
  size_t next_ = 0;
  std::optional<InputError> error_;
  // Labels and nodes of the current frame's snapshots; emptied at the end of each frame.
  std::vector<std::pair<std::string, const json::Node*>> pendingSnapshots_;
  std::vector<std::string> snapshots_;
  std::size_t snapshotBytes_ = 0;
};

}  // namespace

// Checks form alone: with no project at hand, object, asset, component and method names are not
// looked up. The events point into the local document and are dropped together with it. problems
// is overwritten on success as well.
bool checkInputScript(const std::string& file, const std::string& text, std::string& problems) {
  json::Document doc;
  json::Diagnostics diags;
  std::vector<ScriptEvent> events;
  bool ok = readScript(file, text, doc, events, diags, nullptr);
  problems = diags.format();
  return ok;
}

// The in-memory store starts as a copy of a store file (a recording's starting store); the file is
// only read, never opened for writing, so every replay starts from the same content.
static void seedStore(PreferenceStore& into, const std::string& file) { putEntries(readStoreFile(file), into); }

// Goes from cheap checks to costly work: options, output targets, session and store, script,
// scene, then the frames and finally the outputs. Each stage returns its own exit code on failure,
// and nothing is stepped before all the earlier ones have passed.
int runProject(const RunOptions& o, std::ostream& out, std::ostream& err) {
  ensureAllTypesRegistered();
  if (!checkFps("run", o.fps, err) || !checkStorePath("run", o.prefsFile, err)) return kExitUsage;
  std::optional<Vector2> screen;
  if (!o.screen.empty() && !(screen = checkScreen("run", o.screen, err))) return kExitUsage;
  std::optional<LocalDateTime> clockStart;
  if (!o.clock.empty()) {
    clockStart = parseIsoDateTime(o.clock);
    if (!clockStart) {
      err << "tesslar run: --clock must be a local date and time such as 2026-12-23T14:05:00\n";
      return kExitUsage;
    }
  }
  // Without --frames or --seconds the run lasts 60 frames, whatever the frame rate.
  std::optional<int64_t> duration = checkDuration("run", o.frames, o.seconds, o.fps, 60, err);
  if (!duration) return kExitUsage;
  const int64_t frames = *duration;
  // Before the run, so that a target that will be refused does not cost the run.
  for (const std::string& target : {o.dumpFile == "-" ? std::string() : o.dumpFile, o.screenshotFile})
    if (std::string why; !target.empty() && !checkWriteTarget(target, why)) {
      err << "tesslar run: " << why << "\n";
      return kExitFailure;
    }

  SessionPlan plan;
  plan.logSink = printLog(err);
  plan.seed = o.seed;
  plan.screen = screen;
  plan.clock = clockStart;
  if (o.prefsFile) plan.storeFile = *o.prefsFile;
  AppSession session;
  if (!session.open(o.projectDir, std::move(plan))) {
    err << session.diagnostics().format();
    return kExitLoad;
  }
  Engine& engine = session.engine();
  try {
    // The store is opened and seeded before session.start, so that the first scene already finds
    // the starting values.
    session.openStore();
    if (!o.prefsSeed.empty()) seedStore(engine.prefs(), o.prefsSeed);
  } catch (const StoreError& e) {
    err << "tesslar run: " << e.what() << "\n";
    return kExitPrefs;
  }

  // The script runs first in every frame, so that what it feeds is seen by that frame's input.
  json::Document scriptDoc;
  // A plain pointer for reading errors and snapshots; once added, the system belongs to the
  // engine.
  ScriptSystem* script = nullptr;
  if (!o.inputFile.empty()) {
    std::string text, why;
    std::error_code ec;
    // At most 16 MiB of script (16 << 20 = 16777216 bytes) is read.
    if (!readFileCapped(o.inputFile, size_t{16} << 20, text, why)) {
      err << printable(o.inputFile) << ": " << why << "\n";
      return kExitLoad;
    }
    json::Diagnostics diags;
    std::vector<ScriptEvent> events;
    ScriptNames names = scriptNames(session.project(), session.assets());
    if (!readScript(o.inputFile, text, scriptDoc, events, diags, &names)) {
      err << diags.format();
      return kExitLoad;
    }
    std::size_t snapshots = 0;
    for (const ScriptEvent& ev : events) {
      // Counted before the first frame, so a script with too many snapshots costs no run. With a
      // limit of 2, the third snapshot in the file is the one reported.
      if (ev.type == "snapshot" && ++snapshots > o.maxSnapshots) {
        json::Diagnostics over;
        json::Reporter r(over, o.inputFile);
        r.error(*ev.node, "more than " + std::to_string(o.maxSnapshots) + " snapshots (the limit of a run)");
        err << over.format();
        return kExitLimit;
      }
    }
    auto sys = std::make_unique<ScriptSystem>(engine, session.assets(), o.inputFile, std::move(events), o.fps,
                                              o.maxSnapshotBytes);
    script = sys.get();
    engine.addSystem(std::move(sys), true);
  }

  int start = 0;
  if (!o.scene.empty()) {
    int32_t index = -1;
    // A number is always taken as a build index, so a scene whose name is a number can be chosen
    // only by its index.
    if (parseInt(o.scene, index)) {
      start = index;
    } else {
      start = -1;
      // The loop does not stop at a match, so of two scenes with the same name the later one is
      // taken.
      for (size_t i = 0; i < session.project().scenes.size(); ++i)
        if (session.project().scenes[i].name == o.scene) start = static_cast<int>(i);
      if (start < 0) {
        std::vector<std::string> names;
        for (auto& s : session.project().scenes) names.push_back(s.name);
        err << printable("tesslar run: no scene named " + json::quote(o.scene) + " in the build" +
                         json::didYouMean(o.scene, names))
            << "\n";
        return kExitUsage;
      }
    }
  }
  // Also catches a build without scenes, where even the default index 0 is out of range.
  if (start < 0 || start >= engine.sceneCountInBuildSettings()) {
    err << "tesslar run: --scene " << printable(o.scene) << " is outside the build (" << engine.sceneCountInBuildSettings()
        << " scenes)\n";
    return kExitUsage;
  }
  // Before the start, so that what fires on Awake and Start is in the log.
  std::optional<EventTrace> trace;
  // Declared after the session, so it is destroyed before the engine it was built on.
  if (o.traceEvents) trace.emplace(engine);
  if (!session.start(start)) {
    err << session.diagnostics().format();
    return kExitLoad;
  }
  // Compared with the count after the run, so that only errors added while stepping change the
  // exit code.
  size_t diagsAtStart = session.diagnostics().errorCount();

  const double dt = 1.0 / o.fps;
  for (int64_t i = 0; i < frames; ++i) {
    engine.step(dt);
    // Tested after each step, so the run stops in the frame where the event failed, and no
    // screenshot or dump is written.
    if (script && script->error()) {
      err << script->error()->message << "\n";
      return script->error()->overLimit ? kExitLimit : kExitLoad;
    }
  }
  engine.log().endRepeats();

  // Shows the state after the last frame. If it cannot be written, the function returns before the
  // dump is made.
  if (!o.screenshotFile.empty() && !writeFrameScreenshot(engine, o.screenshotFile, err)) return kExitFailure;
  if (!o.dumpFile.empty()) {
    std::optional<OJ> events;
    // Without a trace, events stays empty and a null pointer is passed to the dump.
    if (trace) events = eventTraceJson(*trace);
    std::string text = finalDumpText(engine, session.assets(), script ? script->snapshots() : std::vector<std::string>{},
                                     events ? &*events : nullptr);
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
