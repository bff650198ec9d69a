/*
 * Draws debugging panels with ImGui and writes edits back into the engine's live objects and
 * assets. Field values travel as JSON: the codec dumps one, a widget changes the copy, and
 * applyField() loads it back or restores the old value. draw() runs the hierarchy before the
 * inspector panel, so a newly clicked object is shown in the same pass. Between passes the class
 * remembers the selection, unfinished text and error messages, the last two under a key made from
 * the owner and the field.
 */
#include "platform/window/inspector.hpp"

#include "platform/core/event_trace.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <optional>

#include "platform/core/text.hpp"
#include "platform/io/json_doc.hpp"
#include "platform/io/project.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

using OJ = nlohmann::ordered_json;

namespace {

// Names an object by its file id when it has one, else by its path. EditContext reads both forms,
// so a dumped reference can be loaded again.
class InspectorDump : public DumpContext {
 public:
  OJ objectRef(const GameObject& o) override {
    if (!o.fileId().empty()) return {{"ref", o.fileId()}};
    return {{"path", o.path()}};
  }
};

// Resolves what a typed value names among the live objects and the project's assets.
class EditContext : public LoadContext {
 public:
  explicit EditContext(Engine& e) : engine_(e) {}
  // Keeps only the first message, as later ones may just follow from it. applyField() takes any
  // message as a refusal.
  void error(const json::Node&, std::string message) override {
    if (message_.empty()) message_ = std::move(message);
  }
  // Warnings are dropped, so they do not refuse a value.
  void warning(const json::Node&, std::string) override {}
  // A null node clears the reference and is no error; a name that matches nothing also returns
  // nullptr but records a message, which tells the two apart. The id is tried before the path, and
  // of several objects with the same path the first one found is taken.
  GameObject* resolveObject(const json::Node& n) override {
    if (n.isNull()) return nullptr;
    if (n.isObject()) {
      if (const json::Node* id = n.find("ref"); id && id->asString())
        for (GameObject* o : engine_.sceneObjects())
          if (o->fileId() == *id->asString()) return o;
      if (const json::Node* path = n.find("path"); path && path->asString())
        for (GameObject* o : engine_.sceneObjects())
          if (o->path() == *path->asString()) return o;
    }
    error(n, "no such object (name it {\"ref\": \"id\"} or {\"path\": \"A/B\"})");
    return nullptr;
  }
  // The node names the object as in resolveObject() and may add a "component" type name; without
  // one the field's own type is looked for. The first component of that type or a type derived
  // from it is taken, passing over those marked for destruction.
  Component* resolveComponent(const json::Node& n, const TypeInfo* expected) override {
    if (n.isNull()) return nullptr;
    GameObject* o = resolveObject(n);
    if (!o) return nullptr;
    const json::Node* type = n.find("component");
    // If this ends up null, no component matches and the error below is given.
    const TypeInfo* want =
        type && type->asString() ? Registry::global().findType(*type->asString()) : expected;
    for (auto& c : o->components())
      if (c->typeInfo() && want && c->typeInfo()->isA(*want) && !c->markedForDestroy()) return c.get();
    error(n, "the object has no such component");
    return nullptr;
  }
  Asset* resolveAsset(const json::Node& n, const TypeInfo* expected) override {
    if (n.isNull()) return nullptr;
    const json::Node* name = n.isObject() ? n.find("asset") : nullptr;
    auto* assets = engine_.service<AssetDatabase>();
    Asset* a = name && name->asString() && assets ? assets->find(*name->asString()) : nullptr;
    // An asset without type information is accepted, as there is nothing to compare with the
    // expected type.
    if (!a || (expected && a->typeInfo() && !a->typeInfo()->isA(*expected))) {
      error(n, "no such asset (name it {\"asset\": \"name\"})");
      return nullptr;
    }
    return a;
  }
  GameObject* resolvePrefab(const json::Node& n) override {
    if (n.isNull()) return nullptr;
    // A path without a "ref" is refused here, although resolveObject() would accept it.
    if (n.isObject() && n.find("ref")) return resolveObject(n);
    error(n, "templates are named here by {\"ref\": \"id\"} of a scene object");
    return nullptr;
  }
  int resolveLayer(const json::Node& n) override {
    // A number out of range, such as 40, is no string either, so it falls through to the error and
    // -1.
    if (auto i = n.asInt(); i && *i >= 0 && *i <= 31) return static_cast<int>(*i);
    if (auto s = n.asString(); s)
      if (auto* p = engine_.service<Project>())
        if (auto l = p->layerByName(*s)) return *l;
    error(n, "expected a layer number 0 to 31 or a layer name");
    return -1;
  }
  // applyField() already turns event list fields away; this refuses a call that a codec meets in
  // some other value.
  bool resolveCall(const json::Node& n, EventList::Call&) override {
    error(n, "event lists are edited in scene files");
    return false;
  }
  const std::string& message() const { return message_; }

 private:
  Engine& engine_;
  std::string message_;
};

// The key identifies a field's draft, error and ImGui id, so it has to stay the same from one
// frame to the next. The instance id keeps apart equal field names on different components.
std::string keyOf(const Object& o, const FieldInfo& f) {
  return formatInt(remapKey(o.instanceId())) + "." + f.name;
}
// An asset named Coins with a field Value gives "Coins.Value".
std::string keyOf(const Asset& a, const FieldInfo& f) {
  return a.name() + "." + f.name;
}

// BulletText does not wrap, hence the separate bullet. The text is passed through "%s" so that a
// percent sign in a name is not read as a format.
void wrappedBullet(const std::string& text) {
  ImGui::Bullet();
  ImGui::TextWrapped("%s", text.c_str());
}

// Takes an array of exactly n numbers. On false, out may be partly filled, so it is to be used
// only after true.
bool floatsOf(const OJ& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

}  // namespace

// The text is in the form applyField() reads, which is what lets that method use it as a snapshot.
std::string Inspector::fieldJson(Reflected& target, const FieldInfo& field) {
  InspectorDump ctx;
  return field.codec->dump(field.access(target), ctx, field).dump();
}

// Parses the text, takes a snapshot, loads, then looks at the context for a message, the only sign
// of failure it uses. why is written only when the result is false.
bool Inspector::applyField(Engine& engine, Reflected& target, const FieldInfo& field, const std::string& text,
                           std::string& why) {
  if (field.kind == FieldKind::EventList) {
    why = "event lists are edited in scene files";
    return false;
  }
  json::Document doc = json::parse(text);
  if (!doc.ok()) {
    why = doc.errors().empty() ? "not JSON" : doc.errors().front().message;
    return false;
  }
  // A refused value may have been half written (a list, a struct): the old value goes back.
  const std::string before = fieldJson(target, field);
  EditContext ctx(engine);
  field.codec->load(field.access(target), doc.root(), ctx, field);
  if (!ctx.message().empty()) {
    why = ctx.message();
    json::Document old = json::parse(before);
    // A context of its own, so that a message from restoring does not mix with the reason already
    // stored in why.
    EditContext restore(engine);
    field.codec->load(field.access(target), old.root(), restore, field);
    return false;
  }
  return true;
}

// At 1600 by 900 with no aspect given, the game wants 900 * 9 / 16 = 506.25, which leaves columns
// of 546.875 on both sides. That is within 260 to 560 and under the cap of 560, so the game gets
// exactly its width.
InspectorLayout Inspector::layout(float width, float height, float gameAspect) {
  constexpr float kGap = 4;
  // A minimised window can report a size of 0; the floors here and below keep every panel at least
  // 1 by 1.
  width = std::max(width, 1.0f);
  height = std::max(height, 1.0f);
  // Columns as wide as the game leaves, within what reads well; the game takes the rest.
  const float game = height * (gameAspect > 0 ? gameAspect : 9.0f / 16.0f);
  // At 600 by 900 the share is about 47, which the clamp raises to 260 and the next line cuts to
  // 210, so the game gets 180.
  float column = std::clamp((width - game) / 2, 260.0f, 560.0f);
  column = std::min(column, width * 0.35f);  // a narrow window still keeps a third for the game
  const float right = width - column;
  // The gap is taken off on each side, so neighbouring panels stand 8 apart. At height 1000 the
  // hierarchy has 450 to itself and is drawn 442 high, starting at 4.
  auto cell = [&](float x, float top, float bottom) {
    return PanelRect{x + kGap, top + kGap, std::max(column - 2 * kGap, 1.0f), std::max(bottom - top - 2 * kGap, 1.0f)};
  };
  InspectorLayout l;
  l.hierarchy = cell(0, 0, height * 0.45f);
  l.variables = cell(0, height * 0.45f, height * 0.68f);
  l.log = cell(0, height * 0.68f, height);
  l.inspector = cell(right, 0, height * 0.62f);
  l.events = cell(right, height * 0.62f, height);
  l.game = {column, 0, std::max(right - column, 1.0f), height};
  return l;
}

void Inspector::draw(const InspectorLayout& layout) {
  // Rebuilt on each call: the game's rectangle goes in here, and beginPanel() adds one for each
  // panel.
  drawn_.clear();
  drawn_.emplace_back("game", layout.game);
  drawHierarchy(layout.hierarchy);
  drawSelection(layout.inspector);
  drawVariables(layout.variables);
  drawLog(layout.log);
  drawEvents(layout.events);
}

// endPanel() has to follow whatever this returns: ImGui wants an End() for each Begin(), even of a
// collapsed window, and the item width is pushed in both cases.
bool Inspector::beginPanel(const char* title, const PanelRect& where, bool scrollsSideways) {
  ImGui::SetNextWindowPos({where.x, where.y}, ImGuiCond_Always);
  ImGui::SetNextWindowSize({where.width, where.height}, ImGuiCond_Always);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                           ImGuiWindowFlags_NoSavedSettings;
  if (scrollsSideways) flags |= ImGuiWindowFlags_HorizontalScrollbar;
  const bool open = ImGui::Begin(title, nullptr, flags);
  // Records what ImGui really gave the window, which can differ from the request, as it applies a
  // minimum size.
  const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  drawn_.emplace_back(title, PanelRect{at.x, at.y, size.x, size.y});
  // Widgets leave room for their labels: field names run to twenty letters and more.
  ImGui::PushItemWidth(-std::max(140.0f, size.x * 0.42f));
  return open;
}

void Inspector::endPanel() {
  ImGui::PopItemWidth();
  ImGui::End();
}

// Stores the path and the scene handle beside the reference, so that selected() can look for a
// successor once the object is gone. A null object clears all three.
void Inspector::select(GameObject* object) {
  selected_ = object;
  selectedPath_ = object ? object->path() : std::string();
  selectedScene_ = object && object->scene() ? object->scene()->handle() : 0;
}

// A live reference is returned at once. If it is dead, the remembered scene decides: while that
// scene is still loaded the object counts as destroyed and nothing is selected; once it is gone,
// as after a reload under a new handle, the object at the same path takes over. The path is kept
// in either case, so a later reload can still bring the selection back.
GameObject* Inspector::selected() {
  if (GameObject* o = selected_.get()) return o;
  if (selectedPath_.empty()) return nullptr;
  for (Scene* scene : engine_.loadedScenes())
    if (scene->handle() == selectedScene_) return nullptr;  // destroyed while its scene plays on
  for (GameObject* o : engine_.sceneObjects())
    if (o->path() == selectedPath_) {
      // Stores the new reference and scene handle, so the next call finds the object directly.
      select(o);
      return o;
    }
  return nullptr;
}

// Without a firing log the event assets are still listed and can be fired, but the section of
// event lists is left out.
void Inspector::drawEvents(const PanelRect& where) {
  beginPanel("Events", where, false);
  const EventTrace* trace = EventTrace::current();
  const double now = engine_.time().time;
  auto lastLine = [&](const std::string& source) {
    if (!trace) return std::string("(no firing log)");
    auto it = trace->lastFired().find(source);
    if (it == trace->lastFired().end()) return std::string("never fired");
    // Reads, for example, "fired 3x, last at 12.50 s (1.25 s ago)".
    return "fired " + formatInt(it->second.count) + "x, last at " + formatFixed(it->second.time, 2) + " s (" +
           formatFixed(now - it->second.time, 2) + " s ago)";
  };
  if (ImGui::CollapsingHeader("Event assets", ImGuiTreeNodeFlags_DefaultOpen))
    if (auto* assets = engine_.service<AssetDatabase>())
      for (auto& a : assets->all()) {
        const TypeInfo* t = a->typeInfo();
        const MethodInfo* raise = nullptr;
        // The method is found by name through reflection. An asset gets a row only if its type is
        // named exactly E_GameEvent and has a TriggerEvent method; a derived type under another
        // name is passed over.
        if (t && t->name == "E_GameEvent")
          for (const MethodInfo* m : t->allMethods())
            if (m->name == "TriggerEvent") raise = m;
        if (!raise) continue;
        // The buttons all read "fire", so the asset's address is what gives each its own ImGui id.
        ImGui::PushID(a.get());
        // Raised as an event list would, so the answers and the log are the ones a play would see.
        if (ImGui::SmallButton("fire")) raise->invoke(*a, CallArg{});
        // The line is built after the button has invoked the event, so a firing that is logged at
        // once shows in the same frame.
        ImGui::SameLine();
        ImGui::TextWrapped("%s  %s", a->name().c_str(), lastLine(a->name()).c_str());
        if (trace)
          if (auto it = trace->lastFired().find(a->name()); it != trace->lastFired().end()) {
            if (it->second.targets.empty()) wrappedBullet("answered by nothing");
            for (auto& who : it->second.targets) wrappedBullet("answered by " + who);
          }
        ImGui::PopID();
      }
  if (trace && ImGui::CollapsingHeader("Event lists", ImGuiTreeNodeFlags_DefaultOpen))
    for (auto& [source, last] : trace->lastFired()) {
      // The log holds assets and lists together; a source that bears an asset's name is left out
      // here.
      if (engine_.service<AssetDatabase>() && engine_.service<AssetDatabase>()->find(source)) continue;
      // Long names wrap: a list's name is its object path, component and field.
      ImGui::TextWrapped("%s", source.c_str());
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
      ImGui::TextWrapped("%s", lastLine(source).c_str());
      ImGui::PopStyleColor();
      for (auto& call : last.targets) wrappedBullet(call);
    }
  if (ImGui::CollapsingHeader("Pending delayed calls", ImGuiTreeNodeFlags_DefaultOpen))
    for (GameObject* o : engine_.sceneObjects())
      for (auto& c : o->components())
        for (const PendingCall& call : engine_.scheduler().pendingFor(*c)) {
          // An overdue call shows 0.00, not a negative time.
          std::string line = o->path() + " " + (c->typeInfo() ? c->typeInfo()->name : std::string("?")) + "  " +
                             call.name.str() + "  in " + formatFixed(std::max(0.0, call.due - now), 2) + " s";
          if (call.repeating) line += "  (every " + formatFixed(call.rate, 2) + " s)";
          wrappedBullet(line);
        }
  endPanel();
}

void Inspector::drawHierarchy(const PanelRect& where) {
  beginPanel("Hierarchy", where, true);  // deep trees and long names scroll sideways
  // Looked up once before the trees are drawn, so a click moves the highlight in the next frame.
  GameObject* chosen = selected();
  std::vector<Scene*> scenes = engine_.loadedScenes();
  // Added by hand, so that objects kept across scene loads get a tree too.
  scenes.push_back(&engine_.dontDestroyOnLoadScene());
  for (Scene* scene : scenes) {
    std::vector<GameObject*> roots = scene->rootObjects();
    if (roots.empty()) continue;
    // ImGui hides the text after ## but counts it in the id, so two scenes of the same name fold
    // separately.
    std::string title = (scene->name().empty() ? std::string("DontDestroyOnLoad") : scene->name()) +
                        "##scene" + formatInt(scene->handle());
    if (ImGui::TreeNodeEx(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      for (GameObject* o : roots) drawObjectNode(*o, chosen);
      ImGui::TreePop();
    }
  }
  endPanel();
}

// Draws one object and, while its node is open, its children by calling itself. chosen is passed
// down unchanged, so a click on the way does not alter it.
void Inspector::drawObjectNode(GameObject& o, GameObject* chosen) {
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  // A leaf has no arrow but still reports itself open, so the TreePop() below is due for it as
  // well.
  if (o.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  if (chosen == &o) flags |= ImGuiTreeNodeFlags_Selected;
  if (!o.activeInHierarchy())
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  std::string label = o.name() + "##" + formatInt(remapKey(o.instanceId()));
  bool open = ImGui::TreeNodeEx(label.c_str(), flags);
  // Popped before the children are drawn, so each object's colour depends on its own state. The
  // test must agree with the one that pushed.
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  // Asks about the node just drawn, so no other item may come between. A click on the arrow only
  // folds the node and leaves the selection alone.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) select(&o);
  if (open) {
    for (Transform* child : o.transform().children()) drawObjectNode(child->gameObject(), chosen);
    ImGui::TreePop();
  }
}

namespace {

// Edits a value in its JSON form with the widget of its kind (the field gives the range and the
// enumeration); true once changed, nullopt for kinds without a widget of their own.
std::optional<bool> editValue(const char* label, FieldKind kind, const FieldInfo& f, OJ& v) {
  // v is changed only on paths that return true. A value whose JSON does not suit the widget gives
  // nullopt, which makes fieldWidget() fall back to plain text or a text field.
  switch (kind) {
    case FieldKind::Bool: {
      bool b = v.is_boolean() && v.get<bool>();
      if (!ImGui::Checkbox(label, &b)) return false;
      v = b;
      return true;
    }
    case FieldKind::Int: {
      if (!v.is_number_integer()) return std::nullopt;
      int64_t i = v.get<int64_t>();
      // Reports a change on Enter only, so typing 250 does not apply 2 and 25 on the way.
      if (!ImGui::InputScalar(label, ImGuiDataType_S64, &i, nullptr, nullptr, nullptr,
                              ImGuiInputTextFlags_EnterReturnsTrue))
        return false;
      v = i;
      return true;
    }
    case FieldKind::Float:
    case FieldKind::Double: {
      if (!v.is_number()) return std::nullopt;
      float x = v.get<float>();
      // A field with a range gets a slider between its bounds; without one, dragging moves it by
      // 0.01 a pixel.
      bool changed = f.hasRange ? ImGui::SliderFloat(label, &x, f.rangeMin, f.rangeMax)
                                : ImGui::DragFloat(label, &x, 0.01f);
      if (!changed) return false;
      v = jsonNumber(x);
      return true;
    }
    case FieldKind::String: {
      std::string text = v.is_string() ? v.get<std::string>() : std::string();
      if (!ImGui::InputText(label, &text)) return false;
      v = text;
      return true;
    }
    case FieldKind::Vector2:
    case FieldKind::Vector3:
    case FieldKind::Quaternion: {
      // A quaternion is edited as three numbers, stepping 0.5 where a vector steps 0.01. A dump
      // with four numbers fails floatsOf() and is left to the text field.
      const size_t n = kind == FieldKind::Vector2 ? 2 : 3;
      float xyz[3] = {};
      if (!floatsOf(v, xyz, n)) return std::nullopt;
      bool changed = n == 2 ? ImGui::DragFloat2(label, xyz, 0.01f)
                            : ImGui::DragFloat3(label, xyz, kind == FieldKind::Quaternion ? 0.5f : 0.01f);
      if (!changed) return false;
      OJ a = OJ::array();
      for (size_t i = 0; i < n; ++i) a.push_back(jsonNumber(xyz[i]));
      v = a;
      return true;
    }
    case FieldKind::Color: {
      float c[4] = {};
      if (!floatsOf(v, c, 4)) return std::nullopt;
      if (!ImGui::ColorEdit4(label, c, ImGuiColorEditFlags_Float)) return false;
      v = OJ::array({jsonNumber(c[0]), jsonNumber(c[1]), jsonNumber(c[2]), jsonNumber(c[3])});
      return true;
    }
    case FieldKind::Enum: {
      if (!f.enumInfo) return std::nullopt;
      // A value that is not a name is shown as its JSON text, and stays as it is until a name is
      // picked.
      const std::string current = v.is_string() ? v.get<std::string>() : v.dump();
      bool changed = false;
      if (ImGui::BeginCombo(label, current.c_str())) {
        for (auto& [name, value] : f.enumInfo->members)
          if (ImGui::Selectable(name.c_str(), name == current)) {
            v = name;
            changed = true;
          }
        ImGui::EndCombo();
      }
      return changed;
    }
    case FieldKind::Flags: {
      if (!f.enumInfo || !v.is_array()) return std::nullopt;
      ImGui::TextUnformatted(label);
      bool changed = false;
      for (auto& [name, value] : f.enumInfo->members) {
        // The flags that are set are the names in the array. Ticking B in ["A", "C"] gives ["A",
        // "C", "B"]; unticking removes each copy of the name.
        bool on = std::find(v.begin(), v.end(), OJ(name)) != v.end();
        ImGui::SameLine();
        if (ImGui::Checkbox(name.c_str(), &on)) {
          changed = true;
          if (on)
            v.push_back(name);
          else
            v.erase(std::remove(v.begin(), v.end(), OJ(name)), v.end());
        }
      }
      return changed;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

// v is the present value and next the one to apply, which stays unset if nothing was changed. The
// target itself is written only through applyField(), so a refused edit leaves the old value.
void Inspector::fieldWidget(Reflected& target, const FieldInfo& f, const std::string& key) {
  InspectorDump dctx;
  OJ v = f.codec->dump(f.access(target), dctx, f);
  std::optional<OJ> next;
  const char* label = f.name.c_str();
  // Labels such as "value" and "source" come back for many fields; the key keeps their ids apart.
  ImGui::PushID(key.c_str());
  bool asText = false;
  // The Value field of the variable's type tells which widget a constant needs. If there is none,
  // the field is edited as JSON text.
  const FieldInfo* inner = f.kind == FieldKind::ValueRef && f.refInfo ? f.refInfo->field("Value") : nullptr;
  if (f.kind == FieldKind::ValueRef && v.is_object() && inner) {
    // A constant or a shared variable: which one, then the constant's own widget or the variable.
    OJ edit = v;
    bool changed = false;
    ImGui::TextUnformatted(label);
    ImGui::Indent();
    // A missing flag counts as a constant.
    int source = edit.value("useConstant", true) ? 0 : 1;
    const char* sources[] = {"constant", "variable"};
    if (ImGui::Combo("source", &source, sources, 2)) {
      edit["useConstant"] = source == 0;
      changed = true;
    }
    if (source == 0) {
      OJ value = edit["constantValue"];
      // The kind comes from the inner field, the range and enumeration from f. A kind without a
      // widget is shown but cannot be edited here.
      if (auto r = editValue("value", inner->kind, f, value); !r)
        ImGui::TextDisabled("value %s", value.dump().c_str());
      else if (*r) {
        edit["constantValue"] = value;
        changed = true;
      }
    } else {
      // A missing entry is added as null by the brackets and shows as "(none)". The name is copied
      // out because var refers into edit, which a choice below overwrites.
      const OJ& var = edit["variable"];
      const std::string current = var.is_object() ? var.value("asset", std::string()) : std::string();
      if (ImGui::BeginCombo("variable", current.empty() ? "(none)" : current.c_str())) {
        if (ImGui::Selectable("(none)", current.empty())) {
          edit["variable"] = nullptr;
          changed = true;
        }
        if (auto* assets = engine_.service<AssetDatabase>())
          for (auto& a : assets->all())
            if (a->typeInfo() && a->typeInfo()->isA(*f.refInfo) &&
                ImGui::Selectable(a->name().c_str(), a->name() == current)) {
              edit["variable"] = OJ{{"asset", a->name()}};
              changed = true;
            }
        ImGui::EndCombo();
      }
    }
    ImGui::Unindent();
    if (changed) next = edit;
  } else if (f.kind == FieldKind::AssetRef && f.refInfo && (v.is_null() || v.is_object())) {
    const std::string current = v.is_object() ? v.value("asset", std::string()) : std::string();
    if (ImGui::BeginCombo(label, current.empty() ? "(none)" : current.c_str())) {
      // This puts a JSON null into next, a value to apply that clears the reference; an empty
      // optional would mean no change.
      if (ImGui::Selectable("(none)", current.empty())) next = nullptr;
      if (auto* assets = engine_.service<AssetDatabase>())
        for (auto& a : assets->all())
          if (a->typeInfo() && a->typeInfo()->isA(*f.refInfo) &&
              ImGui::Selectable(a->name().c_str(), a->name() == current))
            next = OJ{{"asset", a->name()}};
      ImGui::EndCombo();
    }
  } else if (f.kind == FieldKind::EventList) {
    // Event lists are shown read-only, with their JSON in the tooltip.
    ImGui::Text("%s: %zu call(s)", label, v.is_array() ? v.size() : size_t{0});
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", v.dump(1).c_str());
  } else {
    OJ edit = v;
    if (auto r = editValue(label, f.kind, f, edit); !r)
      asText = true;
    else if (*r)
      next = edit;
  }
  if (asText) {
    // Everything else (object and asset references, lists, layers) is edited in its JSON form.
    auto it = drafts_.find(key);
    // Unfinished text is shown in preference to the live value; without a draft the field follows
    // what the game does.
    std::string shown = it != drafts_.end() ? it->second : v.dump();
    if (ImGui::InputText(label, &shown, ImGuiInputTextFlags_EnterReturnsTrue)) {
      std::string why;
      if (applyField(engine_, target, f, shown, why)) {
        drafts_.erase(key);
        errors_.erase(key);
      } else {
        // The message stays under the field until a later edit of it succeeds.
        errors_[key] = why;
      }
    } else if (ImGui::IsItemActive()) {
      // Holds the text for the next frame without applying it.
      drafts_[key] = shown;
    } else if (it != drafts_.end() && !ImGui::IsItemActive()) {
      // Once the field is no longer being edited, text left without Enter or refused is dropped
      // and the live value comes back.
      drafts_.erase(key);
    }
  }
  // A widget's result goes through text as well, so it meets the same checks and the same
  // restoring as a typed value.
  if (next) {
    std::string why;
    if (applyField(engine_, target, f, next->dump(), why))
      errors_.erase(key);
    else
      errors_[key] = why;
  }
  // Asks about the last item drawn, so it has to come before the error line is added.
  if (!f.header.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.header.c_str());
  if (auto e = errors_.find(key); e != errors_.end())
    ImGui::TextColored({1, 0.4f, 0.4f, 1}, "%s", e->second.c_str());
  ImGui::PopID();
}

void Inspector::drawSelection(const PanelRect& where) {
  beginPanel("Inspector", where, false);
  GameObject* o = selected();
  if (!o) {
    ImGui::TextDisabled("Select an object in the hierarchy.");
    // The empty panel has to be closed too, or ImGui's windows and item widths would be out of
    // balance.
    endPanel();
    return;
  }
  ImGui::TextWrapped("%s", o->path().c_str());
  if (!o->fileId().empty()) ImGui::TextDisabled("id %s", o->fileId().c_str());
  bool active = o->activeSelf();
  // The object's own properties and its transform go straight to their setters, without JSON,
  // drafts or errors.
  if (ImGui::Checkbox("active", &active)) o->setActive(active);
  int layer = o->layer();
  if (ImGui::InputInt("layer", &layer)) o->setLayer(layer);
  std::string tag = o->tag();
  if (ImGui::InputText("tag", &tag, ImGuiInputTextFlags_EnterReturnsTrue)) o->setTag(tag);

  if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
    Transform& t = o->transform();
    Vector3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
    // ImGui reads and writes three floats starting at x, so y and z must follow it in memory.
    if (ImGui::DragFloat3("localPosition", &p.x, 0.01f)) t.setLocalPosition(p);
    if (ImGui::DragFloat3("localRotation", &e.x, 0.5f)) t.setLocalEulerAngles(e);
    if (ImGui::DragFloat3("localScale", &s.x, 0.01f)) t.setLocalScale(s);
  }

  const double now = engine_.time().time;
  int index = 0;
  for (auto& c : o->components()) {
    if (c->markedForDestroy()) continue;
    const TypeInfo* type = c->typeInfo();
    // The counter keeps two components of one type apart: Image##c0 and Image##c1 both read
    // "Image". It skips components marked for destruction, so a later one's number drops when an
    // earlier one goes.
    std::string title = (type ? type->name : std::string("(unregistered)")) + "##c" + formatInt(index++);
    ImGui::PushID(title.c_str());
    bool enabled = c->enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) c->setEnabled(enabled);
    ImGui::SameLine();
    // The header comes first in the test, so a component without type information still gets its
    // title and checkbox, but no fields.
    if (ImGui::CollapsingHeader(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen) && type) {
      for (const FieldInfo* f : type->allFields()) fieldWidget(*c, *f, keyOf(*c, *f));
      std::vector<PendingCall> pending = engine_.scheduler().pendingFor(*c);
      if (!pending.empty()) {
        ImGui::TextDisabled("pending delayed calls");
        for (const PendingCall& call : pending) {
          std::string line = call.name.str() + "  in " + formatFixed(std::max(0.0, call.due - now), 2) + " s";
          if (call.repeating) line += "  (every " + formatFixed(call.rate, 2) + " s)";
          ImGui::BulletText("%s", line.c_str());
        }
      }
    }
    ImGui::PopID();
  }
  endPanel();
}

void Inspector::drawVariables(const PanelRect& where) {
  beginPanel("Shared variables", where, false);
  if (auto* assets = engine_.service<AssetDatabase>())
    for (auto& a : assets->all()) {
      // An asset counts as a shared variable if its type has a field named Value that is not
      // marked runtime.
      const FieldInfo* value = a->typeInfo() ? a->typeInfo()->field("Value") : nullptr;
      if (!value || value->runtime) continue;
      // A copy is renamed so that the row is labelled with the asset's name. The key is made from
      // the original field, so the asset Coins is still "Coins.Value".
      FieldInfo shown = *value;
      shown.name = a->name();
      fieldWidget(*a, shown, keyOf(*a, *value));
    }
  endPanel();
}

void Inspector::drawLog(const PanelRect& where) {
  beginPanel("Log", where, false);
  // A wrap position of 0 means the right edge of the window, so long lines stay in view.
  ImGui::PushTextWrapPos(0);
  const auto& entries = engine_.log().entries();
  // Draws the last 200 entries: with 450 it starts at 250. The test keeps the unsigned subtraction
  // from wrapping round when there are fewer.
  const size_t first = entries.size() > 200 ? entries.size() - 200 : 0;
  for (size_t i = first; i < entries.size(); ++i) {
    const LogEntry& e = entries[i];
    ImVec4 colour =
        e.level == LogLevel::Error ? ImVec4{1, 0.45f, 0.45f, 1} : ImGui::GetStyleColorVec4(ImGuiCol_Text);
    if (e.repeated > 0)
      ImGui::TextColored(colour, "[%lld] %s (repeated %lld times)", static_cast<long long>(e.frame), e.text.c_str(),
                         static_cast<long long>(e.repeated));
    else
      ImGui::TextColored(colour, "[%lld] %s", static_cast<long long>(e.frame), e.text.c_str());
  }
  ImGui::PopTextWrapPos();
  // Scrolls only when the number of entries has changed, so older lines can be read in peace until
  // then. It runs after the loop, where the current position is just below the last line.
  if (entries.size() != logShown_) {  // follow new lines
    ImGui::SetScrollHereY(1.0f);
    logShown_ = entries.size();
  }
  endPanel();
}

}  // namespace tesslar
