/*
 * Loads a project's scenes one after another into a single headless session and notes, per scene,
 * which components call, raise, answer, read or write what. The map holds only names, paths and
 * indexes, so it can be rendered after the session that produced it has ended. An index into nodes
 * or calls has meaning only within its own scene. The text, JSON and DOT writers read the finished
 * map and load nothing themselves, while the firing log is turned into JSON separately from a
 * trace's entries.
 */
#include "app/event_map.hpp"

#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "app/state_dump.hpp"
#include "app/exit_codes.hpp"
#include "platform/core/text.hpp"
#include "platform/io/headless.hpp"
#include "platform/io/reflect.hpp"
#include "platform/io/type_groups.hpp"

namespace tesslar {

using OJ = nlohmann::ordered_json;

namespace {

// Compared by type name, so an asset whose type has another name is not counted as an event, and
// neither is one without type information.
bool isEventAsset(const Asset& a) { return a.typeInfo() && a.typeInfo()->name == "E_GameEvent"; }

// Works in three passes: number the components, read their fields, then go through the assets. The
// last pass needs out.calls complete, because an event's raisers are found by searching it.
void mapScene(Engine& engine, const AssetDatabase& assets, Scene& scratch, EventMap::Scene& out) {
  std::map<const Component*, int> nodeOf;
  std::vector<GameObject*> objects;
  for (GameObject* o : engine.sceneObjects())
    if (o->scene() == &scratch) objects.push_back(o);
  // Every component gets its number before any field is read, since a call may target a component
  // on an object that comes later in the list.
  for (GameObject* o : objects) {
    out.objects.push_back(o->path());
    int index = 0;
    for (auto& c : o->components()) {
      nodeOf[c.get()] = static_cast<int>(out.nodes.size());
      out.nodes.push_back({o->path(), c->typeInfo() ? c->typeInfo()->name : std::string("?"), index++});
    }
  }
  // Keyed by the asset's address while the fields are read; the asset loops at the end turn these
  // into lists under the asset's name.
  std::map<const Asset*, std::vector<int>> answers;
  std::map<const Asset*, std::vector<EventMap::Use>> reads, writes;
  for (GameObject* o : objects)
    for (auto& c : o->components()) {
      const TypeInfo* t = c->typeInfo();
      // A component without type information keeps its node, named "?", but has no fields to read.
      if (!t) continue;
      const int node = nodeOf[c.get()];
      for (const FieldInfo* f : t->allFields()) {
        if (f->kind == FieldKind::EventList) {
          for (const auto& call : static_cast<EventList*>(f->access(*c))->calls()) {
            EventMap::Call m;
            m.from = node;
            m.field = f->name;
            m.method = call.method ? call.method->name : "";
            if (call.asset) {
              m.targetAsset = call.asset->name();
              m.description = "asset " + call.asset->name();
            } else if (auto* comp = dynamic_cast<Component*>(call.target.get())) {
              auto it = nodeOf.find(comp);
              // A component that was not numbered above, such as one outside this scene, has no
              // node: it gets -1, and its object's path is kept in its place.
              m.targetNode = it == nodeOf.end() ? -1 : it->second;
              m.description =
                  comp->gameObject().path() + " " + (comp->typeInfo() ? comp->typeInfo()->name : std::string("?"));
              if (m.targetNode < 0) m.targetObject = comp->gameObject().path();
            } else if (auto* go = dynamic_cast<GameObject*>(call.target.get())) {
              m.targetObject = go->path();
              m.description = go->path();
            } else {
              // No target field is set here, which is how the DOT writer knows to draw no edge for
              // this call.
              m.description = "(gone)";
            }
            out.calls.push_back(std::move(m));
          }
        }
        // Files one asset under the current component and field. A field marked ReadsWrites passes
        // both tests and so appears in both lists.
        auto note = [&](Asset* a) {
          if (!a) return;
          if (f->variableUse == VariableUse::Reads || f->variableUse == VariableUse::ReadsWrites)
            reads[a].push_back({node, f->name});
          if (f->variableUse == VariableUse::Writes || f->variableUse == VariableUse::ReadsWrites)
            writes[a].push_back({node, f->name});
          // Holding a direct reference to an event asset is what counts as answering it. A call on
          // that asset in an event list counts as raising it instead, whatever the method.
          if (isEventAsset(*a) && f->kind == FieldKind::AssetRef) answers[a].push_back(node);
        };
        if (f->kind == FieldKind::AssetRef) note(*static_cast<Asset**>(f->access(*c)));
        // Some field kinds carry their variable inside their own value; variableOf gets it out,
        // and note ignores a null result.
        if (f->variableOf) note(f->variableOf(f->access(*c)));
      }
    }
  // Events stay in the map even with no raiser and no answerer, so that the text and JSON forms
  // can show them as unwired. Variables below are kept only when something uses them.
  for (auto& a : assets.all()) {
    if (!isEventAsset(*a)) continue;
    EventMap::Event e;
    e.name = a->name();
    // A call stores its target asset by name, so the match is by name, and what is kept is the
    // call's position in out.calls.
    for (size_t i = 0; i < out.calls.size(); ++i)
      if (out.calls[i].targetAsset == a->name()) e.raisedBy.push_back(static_cast<int>(i));
    e.answeredBy = answers[a.get()];
    out.events.push_back(std::move(e));
  }
  for (auto& a : assets.all()) {
    if (!isVariable(*a)) continue;
    EventMap::Variable v{a->name(), reads[a.get()], writes[a.get()]};
    if (v.readBy.empty() && v.writtenBy.empty()) continue;
    out.variables.push_back(std::move(v));
  }
}

// The node must be a real index: -1, the mark for no node, would become a huge size_t. A call's
// from, an event's answeredBy and a use's node come from numbered components, but targetNode must
// be tested first.
std::string nodeName(const EventMap::Scene& s, int node) {
  return s.nodes[static_cast<size_t>(node)].object + " " + s.nodes[static_cast<size_t>(node)].component;
}

std::string useName(const EventMap::Scene& s, const EventMap::Use& u) { return nodeName(s, u.node) + "." + u.field; }

std::string raiserName(const EventMap::Scene& s, const EventMap::Call& c) { return nodeName(s, c.from) + "." + c.field; }

// A DOT identifier or label as a quoted string.
std::string q(const std::string& s) {
  std::string r = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') r += '\\';
    // Written as the two characters \n, which Graphviz draws as a line break in a label. The event
    // labels below depend on this for their second line.
    if (ch == '\n') {
      r += "\\n";
      continue;
    }
    r += ch;
  }
  return r + "\"";
}

}  // namespace

// Scenes are appended to the map, so when a later scene fails to load, those mapped before it are
// still there. An empty scene argument maps them all, and code is set on each way out.
bool buildEventMap(const std::string& dir, const std::string& scene, EventMap& map, std::ostream& err, int& code) {
  ensureAllTypesRegistered();
  HeadlessSession session;
  if (!session.open(dir)) {
    err << session.diagnostics().format();
    code = kExitLoad;
    return false;
  }
  const auto& scenes = session.project().scenes;
  std::optional<size_t> only;
  if (!scene.empty()) {
    int32_t index = -1;
    // Text that parses as an integer is taken as a build index and never tried as a name. With two
    // scenes, "1" picks the second and "2" is a usage error.
    if (parseInt(scene, index)) {
      if (index < 0 || static_cast<size_t>(index) >= scenes.size()) {
        err << "tesslar events: --scene " << scene << " is outside the build (" << scenes.size() << " scenes)\n";
        code = kExitUsage;
        return false;
      }
      only = static_cast<size_t>(index);
    } else {
      std::vector<std::string> names;
      for (size_t i = 0; i < scenes.size(); ++i) {
        names.push_back(scenes[i].name);
        // The first scene of that name wins. The loop still runs to the end, so that the
        // suggestion in the error below can draw on every name.
        if (scenes[i].name == scene && !only) only = i;
      }
      if (!only) {
        err << printable("tesslar events: no scene named " + json::quote(scene) + " in the build" +
                         json::didYouMean(scene, names))
            << "\n";
        code = kExitUsage;
        return false;
      }
    }
  }
  Engine& engine = session.engine();
  for (size_t si = 0; si < scenes.size(); ++si) {
    if (only && si != *only) continue;
    // The same scene object receives each file in turn, which is why it has to be emptied at the
    // end of the loop.
    Scene& scratch = engine.activeScene();
    json::Diagnostics diags;
    if (!loadSceneFile(engine, session.project(), session.assets(), scenes[si].path, scratch, diags)) {
      err << diags.format();
      code = kExitLoad;
      return false;
    }
    EventMap::Scene s;
    s.index = si;
    s.path = scenes[si].path;
    s.name = scenes[si].name;
    // Must run before the objects are destroyed below: it reads live components, and copies out
    // what the map needs.
    mapScene(engine, session.assets(), scratch, s);
    map.scenes.push_back(std::move(s));
    // Empties the scene for the next file; mapScene takes whatever it finds there, so leftovers
    // would show up in the next scene's map. The parentless objects are gathered first, so that
    // the engine's object list is not being walked while they are destroyed.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* o : engine.sceneObjects())
      if (o->scene() == &scratch && !o->transform().parent()) roots.emplace_back(o);
    for (auto& r : roots) engine.destroy(r.get());
  }
  code = kExitOk;
  return true;
}

std::string eventMapText(const EventMap& map) {
  std::ostringstream text;
  for (const auto& s : map.scenes) {
    text << "Scene " << s.index << " (" << s.path << ")\n";
    for (const auto& e : s.events) {
      text << "  event " << e.name << "\n";
      // The two lists index different things: raisedBy points into the scene's calls, answeredBy
      // into its nodes.
      for (int c : e.raisedBy) text << "    raised by   " << raiserName(s, s.calls[static_cast<size_t>(c)]) << "\n";
      for (int n : e.answeredBy) text << "    answered by " << nodeName(s, n) << "\n";
      if (e.raisedBy.empty()) text << "    raised by nothing in this scene\n";
      if (e.answeredBy.empty()) text << "    answered by nothing in this scene\n";
    }
    for (const auto& v : s.variables) {
      text << "  variable " << v.name << "\n";
      for (auto& u : v.readBy) text << "    read by    " << useName(s, u) << "\n";
      for (auto& u : v.writtenBy) text << "    written by " << useName(s, u) << "\n";
    }
    for (const auto& o : s.objects) {
      // The object's heading waits for its first call, so objects that call nothing leave no line.
      bool any = false;
      for (const auto& c : s.calls) {
        if (s.nodes[static_cast<size_t>(c.from)].object != o) continue;
        if (!any) text << "  object " << o << "\n";
        any = true;
        text << "    " << s.nodes[static_cast<size_t>(c.from)].component << "." << c.field << " -> " << c.description
             << "." << c.method << "\n";
      }
    }
  }
  return text.str();
}

// Carries the same facts as the text form, but an event or variable with nothing on one side gets
// an empty array instead of a sentence.
OJ eventMapJson(const EventMap& map) {
  OJ scenes = OJ::array();
  for (const auto& s : map.scenes) {
    OJ j;
    j["index"] = s.index;
    j["path"] = s.path;
    OJ events = OJ::array();
    for (const auto& e : s.events) {
      OJ raised = OJ::array(), answered = OJ::array();
      for (int c : e.raisedBy) raised.push_back(raiserName(s, s.calls[static_cast<size_t>(c)]));
      for (int n : e.answeredBy) answered.push_back(nodeName(s, n));
      // nlohmann reads a braced list of pairs that each start with a string as an object, and the
      // ordered type keeps the members in the order written here.
      events.push_back({{"event", e.name}, {"raisedBy", raised}, {"answeredBy", answered}});
    }
    OJ vars = OJ::array();
    for (const auto& v : s.variables) {
      OJ r = OJ::array(), w = OJ::array();
      for (auto& u : v.readBy) r.push_back(useName(s, u));
      for (auto& u : v.writtenBy) w.push_back(useName(s, u));
      vars.push_back({{"variable", v.name}, {"readBy", r}, {"writtenBy", w}});
    }
    OJ objects = OJ::array();
    for (const auto& o : s.objects) {
      OJ list = OJ::array();
      for (const auto& c : s.calls)
        if (s.nodes[static_cast<size_t>(c.from)].object == o)
          list.push_back({{"component", s.nodes[static_cast<size_t>(c.from)].component},
                          {"field", c.field},
                          {"calls", c.description},
                          {"method", c.method}});
      if (!list.empty()) objects.push_back({{"object", o}, {"calls", list}});
    }
    j["events"] = events;
    j["variables"] = vars;
    j["objects"] = objects;
    scenes.push_back(j);
  }
  return OJ{{"scenes", scenes}};
}

std::string eventMapDot(const EventMap& map) {
  std::ostringstream d;
  d << "digraph events {\n"
       "  rankdir=LR;\n"
       "  node [fontname=\"Helvetica\", fontsize=11];\n"
       "  edge [fontname=\"Helvetica\", fontsize=9];\n";
  for (const auto& s : map.scenes) {
    // Node names are shared by the whole digraph, so each starts with its scene: component 3 of
    // scene 0 is "s0/c3". The parts e/, v/, a/ and o/ keep an event, a variable, another asset and
    // an object of equal name apart.
    const std::string p = "s" + std::to_string(s.index) + "/";
    auto node = [&](int n) { return q(p + "c" + std::to_string(n)); };
    std::set<std::string> eventNames, varNames;
    for (const auto& e : s.events) eventNames.insert(e.name);
    for (const auto& v : s.variables) varNames.insert(v.name);
    // Only what takes part in an edge is drawn: a scene's every component would bury the wiring.
    std::set<int> used;
    std::set<std::string> usedObjects, otherAssets;
    for (const auto& c : s.calls) {
      used.insert(c.from);
      if (c.targetNode >= 0) used.insert(c.targetNode);
      // These calls end at an object rather than at a drawn component, so the object needs a node
      // of its own.
      if (!c.targetObject.empty() && c.targetNode < 0) usedObjects.insert(c.targetObject);
      if (!c.targetAsset.empty() && !eventNames.count(c.targetAsset) && !varNames.count(c.targetAsset))
        otherAssets.insert(c.targetAsset);
    }
    for (const auto& e : s.events) used.insert(e.answeredBy.begin(), e.answeredBy.end());
    for (const auto& v : s.variables) {
      for (auto& u : v.readBy) used.insert(u.node);
      for (auto& u : v.writtenBy) used.insert(u.node);
    }

    // Graphviz draws a box around a subgraph only when its name begins with "cluster".
    d << "  subgraph " << q("cluster_" + p) << " {\n"
      << "    label=" << q("Scene " + std::to_string(s.index) + ": " + s.name + " (" + s.path + ")") << ";\n";
    for (const auto& e : s.events) {
      if (e.raisedBy.empty() && e.answeredBy.empty()) continue;
      // An event half wired is the usual reason nothing fires: it stands out.
      std::string label = e.name;
      const char* fill = "#ffd27f";
      // The comma keeps the colour change under the same condition as the longer label. Only one
      // of the two lines can apply, as events lacking both sides were skipped above.
      if (e.raisedBy.empty()) label += "\n(raised by nothing)", fill = "#f4a6a6";
      if (e.answeredBy.empty()) label += "\n(answered by nothing)", fill = "#f4a6a6";
      d << "    " << q(p + "e/" + e.name) << " [label=" << q(label) << ", shape=ellipse, style=filled, fillcolor=\""
        << fill << "\"];\n";
    }
    for (const auto& v : s.variables)
      d << "    " << q(p + "v/" + v.name) << " [label=" << q(v.name)
        << ", shape=note, style=filled, fillcolor=\"#c9e4ff\"];\n";
    for (const auto& a : otherAssets) d << "    " << q(p + "a/" + a) << " [label=" << q(a) << ", shape=box3d];\n";
    for (const auto& o : s.objects) {
      std::vector<int> members;
      for (int n : used)
        if (s.nodes[static_cast<size_t>(n)].object == o) members.push_back(n);
      // An object is drawn when one of its components takes part in an edge or when it is itself a
      // call's target.
      if (members.empty() && !usedObjects.count(o)) continue;
      d << "    subgraph " << q("cluster_" + p + "o/" + o) << " {\n"
        << "      label=" << q(o) << "; style=rounded;\n";
      if (usedObjects.count(o)) d << "      " << q(p + "o/" + o) << " [label=" << q(o) << ", shape=folder];\n";
      for (int n : members)
        d << "      " << node(n) << " [label=" << q(s.nodes[static_cast<size_t>(n)].component) << ", shape=box];\n";
      d << "    }\n";
    }
    d << "  }\n";
    // Edges come after the scene's cluster is closed, when the nodes already have their places
    // inside it.
    for (const auto& c : s.calls) {
      std::string to;
      // The prefix is chosen by the same name sets that decided which nodes were declared, so the
      // edge meets the right one: a call on event E in scene 0 ends at "s0/e/E".
      if (!c.targetAsset.empty())
        to = q(p + (eventNames.count(c.targetAsset) ? "e/" : varNames.count(c.targetAsset) ? "v/" : "a/") + c.targetAsset);
      else if (c.targetNode >= 0)
        to = node(c.targetNode);
      else if (!c.targetObject.empty())
        to = q(p + "o/" + c.targetObject);
      else
        continue;
      d << "  " << node(c.from) << " -> " << to << " [label=" << q(c.field + ": " + c.method) << "];\n";
    }
    for (const auto& e : s.events)
      for (int n : e.answeredBy)
        d << "  " << q(p + "e/" + e.name) << " -> " << node(n) << " [label=\"answers\", style=dashed];\n";
    // Arrows follow the value: from the variable to its readers, and from its writers to the
    // variable.
    for (const auto& v : s.variables) {
      for (auto& u : v.readBy)
        d << "  " << q(p + "v/" + v.name) << " -> " << node(u.node) << " [label=" << q("read: " + u.field)
          << ", style=dotted, color=\"#3366aa\"];\n";
      for (auto& u : v.writtenBy)
        d << "  " << node(u.node) << " -> " << q(p + "v/" + v.name) << " [label=" << q("write: " + u.field)
          << ", color=\"#3366aa\"];\n";
    }
  }
  d << "}\n";
  return d.str();
}

OJ eventTraceJson(const EventTrace& trace) {
  OJ log = OJ::array();
  for (const auto& e : trace.entries()) {
    OJ j;
    j["frame"] = e.frame;
    // Rounded to nine decimals, so that floating-point residue stays out of the log:
    // 0.30000000000000004 is written as 0.3.
    j["time"] = jsonNumber(std::round(e.time * 1e9) / 1e9);
    OJ targets = OJ::array();
    for (auto& t : e.targets) targets.push_back(t);
    // The kind of entry decides the keys: an event has answerers, a plain event list has calls.
    if (e.isEvent) {
      j["event"] = e.source;
      j["answeredBy"] = targets;
    } else {
      j["list"] = e.source;
      j["calls"] = targets;
    }
    log.push_back(std::move(j));
  }
  return log;
}

}  // namespace tesslar
