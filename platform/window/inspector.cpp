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
  void error(const json::Node&, std::string message) override {
    if (message_.empty()) message_ = std::move(message);
  }
  void warning(const json::Node&, std::string) override {}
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
  Component* resolveComponent(const json::Node& n, const TypeInfo* expected) override {
    if (n.isNull()) return nullptr;
    GameObject* o = resolveObject(n);
    if (!o) return nullptr;
    const json::Node* type = n.find("component");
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
    if (!a || (expected && a->typeInfo() && !a->typeInfo()->isA(*expected))) {
      error(n, "no such asset (name it {\"asset\": \"name\"})");
      return nullptr;
    }
    return a;
  }
  GameObject* resolvePrefab(const json::Node& n) override {
    if (n.isNull()) return nullptr;
    if (n.isObject() && n.find("ref")) return resolveObject(n);
    error(n, "templates are named here by {\"ref\": \"id\"} of a scene object");
    return nullptr;
  }
  int resolveLayer(const json::Node& n) override {
    if (auto i = n.asInt(); i && *i >= 0 && *i <= 31) return static_cast<int>(*i);
    if (auto s = n.asString(); s)
      if (auto* p = engine_.service<Project>())
        if (auto l = p->layerByName(*s)) return *l;
    error(n, "expected a layer number 0 to 31 or a layer name");
    return -1;
  }
  bool resolveCall(const json::Node& n, EventList::Call&) override {
    error(n, "event lists are edited in scene files");
    return false;
  }
  const std::string& message() const { return message_; }

 private:
  Engine& engine_;
  std::string message_;
};

std::string keyOf(const Object& o, const FieldInfo& f) {
  return formatInt(remapKey(o.instanceId())) + "." + f.name;
}
std::string keyOf(const Asset& a, const FieldInfo& f) {
  return a.name() + "." + f.name;
}

bool floatsOf(const OJ& v, float* out, size_t n) {
  if (!v.is_array() || v.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

}  // namespace

std::string Inspector::fieldJson(Reflected& target, const FieldInfo& field) {
  InspectorDump ctx;
  return field.codec->dump(field.access(target), ctx, field).dump();
}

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
    EditContext restore(engine);
    field.codec->load(field.access(target), old.root(), restore, field);
    return false;
  }
  return true;
}

void Inspector::draw() {
  drawHierarchy();
  drawSelection();
  drawVariables();
  drawLog();
  drawEvents();
}

void Inspector::drawEvents() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos({display.x - 420, display.y * 0.5f + 4}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({412, display.y * 0.5f - 12}, ImGuiCond_FirstUseEver);
  ImGui::Begin("Events");
  const EventTrace* trace = EventTrace::current();
  const double now = engine_.time().time;
  auto lastLine = [&](const std::string& source) {
    if (!trace) return std::string("(no firing log)");
    auto it = trace->lastFired().find(source);
    if (it == trace->lastFired().end()) return std::string("never fired");
    return "fired " + formatInt(it->second.count) + "x, last at " + formatFixed(it->second.time, 2) + " s (" +
           formatFixed(now - it->second.time, 2) + " s ago)";
  };
  if (ImGui::CollapsingHeader("Event assets", ImGuiTreeNodeFlags_DefaultOpen))
    if (auto* assets = engine_.service<AssetDatabase>())
      for (auto& a : assets->all()) {
        const TypeInfo* t = a->typeInfo();
        const MethodInfo* raise = nullptr;
        if (t && t->name == "E_GameEvent")
          for (const MethodInfo* m : t->allMethods())
            if (m->name == "TriggerEvent") raise = m;
        if (!raise) continue;
        ImGui::PushID(a.get());
        // Raised as an event list would, so the answers and the log are the ones a play would see.
        if (ImGui::SmallButton("fire")) raise->invoke(*a, CallArg{});
        ImGui::SameLine();
        ImGui::Text("%s  %s", a->name().c_str(), lastLine(a->name()).c_str());
        if (trace)
          if (auto it = trace->lastFired().find(a->name()); it != trace->lastFired().end()) {
            if (it->second.targets.empty()) ImGui::BulletText("answered by nothing");
            for (auto& who : it->second.targets) ImGui::BulletText("answered by %s", who.c_str());
          }
        ImGui::PopID();
      }
  if (trace && ImGui::CollapsingHeader("Event lists", ImGuiTreeNodeFlags_DefaultOpen))
    for (auto& [source, last] : trace->lastFired()) {
      if (engine_.service<AssetDatabase>() && engine_.service<AssetDatabase>()->find(source)) continue;
      ImGui::TextUnformatted(source.c_str());
      ImGui::SameLine();
      ImGui::TextDisabled("%s", lastLine(source).c_str());
      for (auto& call : last.targets) ImGui::BulletText("%s", call.c_str());
    }
  if (ImGui::CollapsingHeader("Pending delayed calls", ImGuiTreeNodeFlags_DefaultOpen))
    for (GameObject* o : engine_.sceneObjects())
      for (auto& c : o->components())
        for (const PendingCall& call : engine_.scheduler().pendingFor(*c)) {
          std::string line = o->path() + " " + (c->typeInfo() ? c->typeInfo()->name : std::string("?")) + "  " +
                             call.name.str() + "  in " + formatFixed(std::max(0.0, call.due - now), 2) + " s";
          if (call.repeating) line += "  (every " + formatFixed(call.rate, 2) + " s)";
          ImGui::BulletText("%s", line.c_str());
        }
  ImGui::End();
}

void Inspector::drawHierarchy() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos({8, 8}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({360, display.y * 0.5f - 12}, ImGuiCond_FirstUseEver);
  ImGui::Begin("Hierarchy");
  std::vector<Scene*> scenes = engine_.loadedScenes();
  scenes.push_back(&engine_.dontDestroyOnLoadScene());
  for (Scene* scene : scenes) {
    std::vector<GameObject*> roots = scene->rootObjects();
    if (roots.empty()) continue;
    std::string title = (scene->name().empty() ? std::string("DontDestroyOnLoad") : scene->name()) +
                        "##scene" + formatInt(scene->handle());
    if (ImGui::TreeNodeEx(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      for (GameObject* o : roots) drawObjectNode(*o);
      ImGui::TreePop();
    }
  }
  ImGui::End();
}

void Inspector::drawObjectNode(GameObject& o) {
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (o.transform().childCount() == 0) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected_.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
  if (!o.activeInHierarchy())
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  std::string label = o.name() + "##" + formatInt(remapKey(o.instanceId()));
  bool open = ImGui::TreeNodeEx(label.c_str(), flags);
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected_ = &o;
  if (open) {
    for (Transform* child : o.transform().children()) drawObjectNode(child->gameObject());
    ImGui::TreePop();
  }
}

void Inspector::fieldWidget(Reflected& target, const FieldInfo& f, const std::string& key) {
  InspectorDump dctx;
  OJ v = f.codec->dump(f.access(target), dctx, f);
  std::optional<OJ> next;
  const char* label = f.name.c_str();
  ImGui::PushID(key.c_str());
  bool asText = false;
  switch (f.kind) {
    case FieldKind::Bool: {
      bool b = v.is_boolean() && v.get<bool>();
      if (ImGui::Checkbox(label, &b)) next = b;
      break;
    }
    case FieldKind::Int: {
      if (!v.is_number_integer()) {
        asText = true;
        break;
      }
      int64_t i = v.get<int64_t>();
      if (ImGui::InputScalar(label, ImGuiDataType_S64, &i, nullptr, nullptr, nullptr,
                             ImGuiInputTextFlags_EnterReturnsTrue))
        next = i;
      break;
    }
    case FieldKind::Float:
    case FieldKind::Double: {
      if (!v.is_number()) {
        asText = true;
        break;
      }
      float x = v.get<float>();
      bool changed = f.hasRange ? ImGui::SliderFloat(label, &x, f.rangeMin, f.rangeMax)
                                : ImGui::DragFloat(label, &x, 0.01f);
      if (changed) next = jsonNumber(x);
      break;
    }
    case FieldKind::String: {
      std::string s = v.is_string() ? v.get<std::string>() : std::string();
      if (ImGui::InputText(label, &s)) next = s;
      break;
    }
    case FieldKind::Vector2:
    case FieldKind::Vector3:
    case FieldKind::Quaternion: {
      const size_t n = f.kind == FieldKind::Vector2 ? 2 : 3;
      float xyz[3] = {};
      if (!floatsOf(v, xyz, n)) {
        asText = true;
        break;
      }
      bool changed = n == 2 ? ImGui::DragFloat2(label, xyz, 0.01f)
                            : ImGui::DragFloat3(label, xyz, f.kind == FieldKind::Quaternion ? 0.5f : 0.01f);
      if (changed) {
        OJ a = OJ::array();
        for (size_t i = 0; i < n; ++i) a.push_back(jsonNumber(xyz[i]));
        next = a;
      }
      break;
    }
    case FieldKind::Color: {
      float c[4] = {};
      if (!floatsOf(v, c, 4)) {
        asText = true;
        break;
      }
      if (ImGui::ColorEdit4(label, c, ImGuiColorEditFlags_Float))
        next = OJ::array({jsonNumber(c[0]), jsonNumber(c[1]), jsonNumber(c[2]), jsonNumber(c[3])});
      break;
    }
    case FieldKind::Enum: {
      if (!f.enumInfo) {
        asText = true;
        break;
      }
      std::string current = v.is_string() ? v.get<std::string>() : v.dump();
      if (ImGui::BeginCombo(label, current.c_str())) {
        for (auto& [name, value] : f.enumInfo->members)
          if (ImGui::Selectable(name.c_str(), name == current)) next = name;
        ImGui::EndCombo();
      }
      break;
    }
    case FieldKind::Flags: {
      if (!f.enumInfo || !v.is_array()) {
        asText = true;
        break;
      }
      ImGui::TextUnformatted(label);
      OJ set = v;
      bool changed = false;
      for (auto& [name, value] : f.enumInfo->members) {
        bool on = std::find(set.begin(), set.end(), OJ(name)) != set.end();
        ImGui::SameLine();
        if (ImGui::Checkbox(name.c_str(), &on)) {
          changed = true;
          if (on)
            set.push_back(name);
          else
            set.erase(std::remove(set.begin(), set.end(), OJ(name)), set.end());
        }
      }
      if (changed) next = set;
      break;
    }
    case FieldKind::EventList: {
      ImGui::Text("%s: %zu call(s)", label, v.is_array() ? v.size() : size_t{0});
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", v.dump(1).c_str());
      break;
    }
    default:
      asText = true;
      break;
  }
  if (asText) {
    // Everything else (references, lists, value references, layers) is edited in its JSON form.
    auto it = drafts_.find(key);
    std::string shown = it != drafts_.end() ? it->second : v.dump();
    if (ImGui::InputText(label, &shown, ImGuiInputTextFlags_EnterReturnsTrue)) {
      std::string why;
      if (applyField(engine_, target, f, shown, why)) {
        drafts_.erase(key);
        errors_.erase(key);
      } else {
        errors_[key] = why;
      }
    } else if (ImGui::IsItemActive()) {
      drafts_[key] = shown;
    } else if (it != drafts_.end() && !ImGui::IsItemActive()) {
      drafts_.erase(key);
    }
  }
  if (next) {
    std::string why;
    if (applyField(engine_, target, f, next->dump(), why))
      errors_.erase(key);
    else
      errors_[key] = why;
  }
  if (!f.header.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.header.c_str());
  if (auto e = errors_.find(key); e != errors_.end())
    ImGui::TextColored({1, 0.4f, 0.4f, 1}, "%s", e->second.c_str());
  ImGui::PopID();
}

void Inspector::drawSelection() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos({display.x - 388, 8}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({380, display.y - 16}, ImGuiCond_FirstUseEver);
  ImGui::Begin("Inspector");
  GameObject* o = selected_.get();
  if (!o) {
    ImGui::TextDisabled("Select an object in the hierarchy.");
    ImGui::End();
    return;
  }
  ImGui::Text("%s", o->path().c_str());
  if (!o->fileId().empty()) ImGui::TextDisabled("id %s", o->fileId().c_str());
  bool active = o->activeSelf();
  if (ImGui::Checkbox("active", &active)) o->setActive(active);
  int layer = o->layer();
  if (ImGui::InputInt("layer", &layer)) o->setLayer(layer);
  std::string tag = o->tag();
  if (ImGui::InputText("tag", &tag, ImGuiInputTextFlags_EnterReturnsTrue)) o->setTag(tag);

  if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
    Transform& t = o->transform();
    Vector3 p = t.localPosition(), e = t.localEulerAngles(), s = t.localScale();
    if (ImGui::DragFloat3("localPosition", &p.x, 0.01f)) t.setLocalPosition(p);
    if (ImGui::DragFloat3("localRotation", &e.x, 0.5f)) t.setLocalEulerAngles(e);
    if (ImGui::DragFloat3("localScale", &s.x, 0.01f)) t.setLocalScale(s);
  }

  const double now = engine_.time().time;
  int index = 0;
  for (auto& c : o->components()) {
    if (c->markedForDestroy()) continue;
    const TypeInfo* type = c->typeInfo();
    std::string title = (type ? type->name : std::string("(unregistered)")) + "##c" + formatInt(index++);
    ImGui::PushID(title.c_str());
    bool enabled = c->enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) c->setEnabled(enabled);
    ImGui::SameLine();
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
  ImGui::End();
}

void Inspector::drawVariables() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos({8, display.y * 0.5f + 4}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({360, display.y * 0.25f - 8}, ImGuiCond_FirstUseEver);
  ImGui::Begin("Shared variables");
  if (auto* assets = engine_.service<AssetDatabase>())
    for (auto& a : assets->all()) {
      const FieldInfo* value = a->typeInfo() ? a->typeInfo()->field("Value") : nullptr;
      if (!value || value->runtime) continue;
      FieldInfo shown = *value;
      shown.name = a->name();
      fieldWidget(*a, shown, keyOf(*a, *value));
    }
  ImGui::End();
}

void Inspector::drawLog() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos({8, display.y * 0.75f + 4}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({360, display.y * 0.25f - 12}, ImGuiCond_FirstUseEver);
  ImGui::Begin("Log");
  const auto& entries = engine_.log().entries();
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
  if (entries.size() != logShown_) {  // follow new lines
    ImGui::SetScrollHereY(1.0f);
    logShown_ = entries.size();
  }
  ImGui::End();
}

}  // namespace tesslar
