/*
 * Turns the engine's state into JSON text, streamed through a JsonOut in the order the keys are to
 * appear. A snapshot (writeState) and the dump at the end of a run (finalDumpText) share the same
 * section writers for time, settings, variables, prefs, materials, GUI and objects; the final dump
 * adds what was recorded along the way and embeds the snapshots as text. componentFields and
 * variableValue build JSON values through the field codecs instead, and snapshotState parses the
 * written text back into one.
 */
#include "app/state_dump.hpp"

#include <unordered_map>

#include "platform/core/prefs.hpp"
#include "platform/core/records.hpp"
#include "platform/core/text.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

using OJ = nlohmann::ordered_json;

namespace {

// Decides how a field that points at a game object is written: by its file id when it has one,
// otherwise by its path, under a different key so that a reader can tell the two apart.
class RunDumpContext : public DumpContext {
 public:
  OJ objectRef(const GameObject& o) override {
    if (!o.fileId().empty()) return {{"ref", o.fileId()}};
    return {{"path", o.path()}};
  }
};

void vec3(JsonOut& w, Vector3 v) { w.numbers({v.x, v.y, v.z}); }

// Rotations read back in 0…360; values a hair off a whole degree are rounding, not design.
void euler(JsonOut& w, Quaternion q) {
  Vector3 e = q.eulerAngles();
  auto tidy = [](float a) {
    float r = std::round(a);
    if (std::fabs(a - r) < 1e-3f) a = r;
    // The wrap has to follow the rounding, which can itself produce 360: 359.9995 is within 0.001
    // of 360, becomes 360 and then 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
  };
  vec3(w, {tidy(e.x), tidy(e.y), tidy(e.z)});
}

// Snaps a coordinate to five decimals only when it is already within a millionth of them, so that
// real precision survives: 0.30000001 is written as 0.3, while 1.234567 is 0.000003 away from
// 1.23457 and stays as it is.
void tidyVec(JsonOut& w, Vector3 v) {
  auto tidy = [](float a) {
    float r = std::round(a * 1e5f) / 1e5f;
    return std::fabs(a - r) < 1e-6f ? r : a;
  };
  vec3(w, {tidy(v.x), tidy(v.y), tidy(v.z)});
}

// Writes the fields in the order the type lists them. A component without type info still gives an
// empty object, so the key written before the call has its value.
void fieldsOf(JsonOut& w, Component& c, RunDumpContext& ctx) {
  w.beginObject();
  if (const TypeInfo* t = c.typeInfo()) {
    for (const FieldInfo* f : t->allFields()) {
      w.key(f->name);
      writeField(*f, f->access(c), w, ctx);
    }
  }
  w.endObject();
}

// Writes one object without descending into others; its place in the hierarchy shows in its path.
// The "id" key is left out, not written empty, when there is no file id. Position, rotation and
// scale are given both in world and in local terms.
void writeObject(JsonOut& w, GameObject& o, RunDumpContext& ctx) {
  w.beginObject();
  if (!o.fileId().empty()) {
    w.key("id");
    w.string(o.fileId());
  }
  w.key("path");
  w.string(o.path());
  w.key("name");
  w.string(o.name());
  w.key("active");
  w.boolean(o.activeSelf());
  w.key("activeInHierarchy");
  w.boolean(o.activeInHierarchy());
  w.key("layer");
  w.integer(o.layer());
  w.key("tag");
  w.string(o.tag());
  Transform& t = o.transform();
  w.key("position");
  tidyVec(w, t.position());
  w.key("rotation");
  euler(w, t.rotation());
  w.key("scale");
  tidyVec(w, t.lossyScale());
  w.key("localPosition");
  tidyVec(w, t.localPosition());
  w.key("localRotation");
  euler(w, t.localRotation());
  w.key("localScale");
  tidyVec(w, t.localScale());
  // Components without type info have no name or fields to write, and those marked for destruction
  // may still be in the list, so both are left out.
  auto shown = [](const Component& c) { return c.typeInfo() && !c.markedForDestroy(); };
  // A UI object's rect comes before its components (the last one, should there be more).
  Component* rect = nullptr;
  for (auto& c : o.components())
    if (shown(*c) && c->typeInfo()->name == "RectTransform") rect = c.get();
  if (rect) {
    w.key("rect");
    fieldsOf(w, *rect, ctx);
  }
  w.key("components");
  w.beginArray();
  for (auto& c : o.components()) {
    // The rect was written above under its own key, so no RectTransform is repeated here.
    if (!shown(*c) || c->typeInfo()->name == "RectTransform") continue;
    w.beginObject();
    w.key("type");
    w.string(c->typeInfo()->name);
    w.key("enabled");
    w.boolean(c->enabled());
    w.key("fields");
    fieldsOf(w, *c, ctx);
    w.endObject();
  }
  w.endArray();
  w.endObject();
}

// Which of `count` named entries an object shows: each name once, where it first comes, with its
// last entry (as assigning each in turn to an ordered object would leave them).
template <class NameOf>
std::vector<std::size_t> lastOfEachName(std::size_t count, NameOf nameOf) {
  // Maps a name to its place in `shown`, not to its entry. Names a, b, a give [0, 1] and then [2,
  // 1]: a keeps the first place but points at its last entry. The keys are views, so the text
  // nameOf refers to must outlive this call.
  std::unordered_map<std::string_view, std::size_t> slot;
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < count; ++i) {
    auto [it, added] = slot.try_emplace(nameOf(i), shown.size());
    if (added) {
      shown.push_back(i);
    } else {
      // Replacing the index in place is needed because the callers stream their keys and cannot
      // overwrite one already written.
      shown[it->second] = i;
    }
  }
  return shown;
}

void writeVariables(JsonOut& w, const AssetDatabase& assets) {
  RunDumpContext ctx;
  std::vector<Asset*> vars;
  for (auto& a : assets.all())
    if (isVariable(*a)) vars.push_back(a.get());
  w.beginObject();
  for (std::size_t i : lastOfEachName(vars.size(), [&](std::size_t k) { return std::string_view(vars[k]->name()); })) {
    w.key(vars[i]->name());
    // Taking the first field is sound because only assets that passed isVariable, which have
    // exactly one, are in the list.
    const FieldInfo& value = *vars[i]->typeInfo()->allFields()[0];
    writeField(value, value.access(*vars[i]), w, ctx);
  }
  w.endObject();
}

void writePrefs(JsonOut& w, Engine& engine) {
  const auto& entries = engine.prefs().entries();
  // The store takes any bytes; the dump shows what is not UTF-8 as \xNN.
  std::vector<std::string> keys;
  // Runs parallel to `entries`, so one index serves both. The escaped keys are kept here because
  // lastOfEachName holds views on them, and names are compared after escaping: two stored keys
  // that escape to the same text give one member.
  keys.reserve(entries.size());
  for (const PrefEntry& e : entries) keys.push_back(escapeInvalidUtf8(e.key));
  w.beginObject();
  for (std::size_t i : lastOfEachName(entries.size(), [&](std::size_t k) { return std::string_view(keys[k]); })) {
    const PrefEntry& e = entries[i];
    w.key(keys[i]);
    switch (e.kind) {
      case PrefKind::Int: w.integer(e.intValue); break;
      case PrefKind::Float: w.number(e.floatValue); break;
      case PrefKind::String: w.string(escapeInvalidUtf8(e.stringValue)); break;
    }
  }
  w.endObject();
}

void writeMaterials(JsonOut& w, const AssetDatabase& assets) {
  std::vector<Asset*> materials;
  for (auto& a : assets.all()) {
    const TypeInfo* t = a->typeInfo();
    // Chosen by the exact type name; assets without type info are passed over.
    if (t && t->name == "Material") materials.push_back(a.get());
  }
  RunDumpContext ctx;
  w.beginObject();
  for (std::size_t i : lastOfEachName(materials.size(), [&](std::size_t k) { return std::string_view(materials[k]->name()); })) {
    Asset& a = *materials[i];
    w.key(a.name());
    w.beginObject();
    for (const FieldInfo* f : a.typeInfo()->allFields()) {
      w.key(f->name);
      writeField(*f, f->access(a), w, ctx);
    }
    w.endObject();
  }
  w.endObject();
}

void writeGui(JsonOut& w, Engine& engine) {
  w.beginArray();
  // Without the records service the result is an empty array, so the "gui" key is there either
  // way.
  if (auto* rec = engine.service<RunRecords>()) {
    for (auto& g : rec->gui) {
      w.beginObject();
      w.key("text");
      w.string(g.text);
      w.key("rect");
      w.beginArray();
      for (float r : g.rect) w.number(r);
      w.endArray();
      w.key("fontSize");
      w.number(g.fontSize);
      w.key("color");
      w.beginArray();
      for (float c : {g.color.r, g.color.g, g.color.b, g.color.a}) w.number(c);
      w.endArray();
      w.key("alignment");
      w.string(g.alignment);
      w.endObject();
    }
  }
  w.endArray();
}

void writeObjects(JsonOut& w, Engine& engine) {
  RunDumpContext ctx;
  w.beginArray();
  for (GameObject* o : engine.sceneObjects()) writeObject(w, *o, ctx);
  w.endArray();
}

// The keys a snapshot and the final dump both begin with.
void writeTime(JsonOut& w, Engine& engine) {
  // Rounded to the nanosecond: the sum of many 1/60 s frames is not exact in binary.
  w.key("time");
  w.number(std::round(engine.time().unscaledTime * 1e9) / 1e9);
  w.key("frame");
  w.integer(engine.time().frameCount);
  w.key("activeScene");
  w.beginObject();
  w.key("index");
  w.integer(engine.activeScene().buildIndex());
  w.key("name");
  w.string(engine.activeScene().name());
  w.endObject();
}

// Writes members only, with no braces of its own: the caller must have an object open.
void writeSettingsAndValues(JsonOut& w, Engine& engine, const AssetDatabase& assets) {
  w.key("timeScale");
  w.number(engine.time().timeScale);
  w.key("fixedTimestep");
  w.number(engine.time().fixedDeltaTime);
  w.key("targetFrameRate");
  w.integer(engine.time().targetFrameRate);
  w.key("variables");
  writeVariables(w, assets);
  w.key("prefs");
  writePrefs(w, engine);
}

// A record as an object of (key, value) pairs; the values are small, so through the library's own
// conversions.
void record(JsonOut& w, std::initializer_list<std::pair<const char*, OJ>> members) {
  w.beginObject();
  for (const auto& [k, v] : members) {
    w.key(k);
    w.value(v);
  }
  w.endObject();
}

}  // namespace

// The counterpart of fieldsOf that returns a value instead of streaming text. A component without
// type info gives an empty object, not null.
OJ componentFields(Component& c) {
  RunDumpContext ctx;
  OJ fields = OJ::object();
  if (const TypeInfo* t = c.typeInfo())
    for (const FieldInfo* f : t->allFields()) fields[f->name] = f->codec->dump(f->access(c), ctx, *f);
  return fields;
}

// Judged by shape, not by type name: exactly one field, and it is called "Value". An asset with a
// second field does not count. writeVariables and variableValue both rely on this test before they
// take the first field.
bool isVariable(const Asset& a) {
  const TypeInfo* t = a.typeInfo();
  if (!t) return false;
  auto fields = t->allFields();
  return fields.size() == 1 && fields[0]->name == "Value";
}

// Null for an asset that is not a variable.
OJ variableValue(Asset& a) {
  if (!isVariable(a)) return nullptr;
  auto fields = a.typeInfo()->allFields();
  RunDumpContext ctx;
  return fields[0]->codec->dump(fields[0]->access(a), ctx, *fields[0]);
}

// Writes one complete object. With a null `label` the key is left out.
void writeState(JsonOut& w, Engine& engine, const AssetDatabase& assets, const std::string* label) {
  w.beginObject();
  if (label) {
    w.key("label");
    w.string(*label);
  }
  writeTime(w, engine);
  writeSettingsAndValues(w, engine, assets);
  w.key("materials");
  writeMaterials(w, assets);
  w.key("gui");
  writeGui(w, engine);
  w.key("objects");
  writeObjects(w, engine);
  w.endObject();
}

// Goes through the text so that the value matches what writeState writes, including its rounding
// and its one entry per name.
OJ snapshotState(Engine& engine, const AssetDatabase& assets) {
  JsonOut w;
  writeState(w, engine, assets);
  return OJ::parse(w.take());
}

std::string finalDumpText(Engine& engine, const AssetDatabase& assets, const std::vector<std::string>& snapshots,
                          const OJ* events) {
  JsonOut w;
  w.beginObject();
  writeTime(w, engine);
  w.key("sceneLoads");
  w.beginArray();
  // Only the first entry is tested: loads at frames 0 and 120 list just the one at 120, while a
  // first load at a later frame is listed too.
  const auto& loads = engine.sceneLoads();
  // The scene a run starts with is loaded before frame 1 and is not listed.
  for (std::size_t i = !loads.empty() && loads[0].frame == 0 ? 1 : 0; i < loads.size(); ++i)
    record(w, {{"frame", loads[i].frame}, {"index", loads[i].index},
               {"mode", loads[i].mode == LoadSceneMode::Single ? "single" : "additive"}});
  w.endArray();
  writeSettingsAndValues(w, engine, assets);
  w.key("log");
  w.beginArray();
  for (auto& e : engine.log().entries()) {
    if (e.repeated > 0)  // the same line in the frames after
      record(w, {{"frame", e.frame}, {"level", logLevelName(e.level)}, {"text", e.text}, {"repeated", e.repeated}});
    else
      record(w, {{"frame", e.frame}, {"level", logLevelName(e.level)}, {"text", e.text}});
  }
  w.endArray();
  // May be null; the three lists below are then written empty, so their keys are present in every
  // dump.
  auto* rec = engine.service<RunRecords>();
  w.key("analytics");
  w.beginArray();
  if (rec) {
    for (auto& a : rec->analytics) {
      // Only this report carries "completed" and "score"; for the others the keys are left out.
      if (a.report == "game_finished") {
        record(w, {{"frame", a.frame}, {"report", a.report}, {"level", a.level}, {"completed", a.completed}, {"score", a.score}});
      } else {
        record(w, {{"frame", a.frame}, {"report", a.report}, {"level", a.level}});
      }
    }
  }
  w.endArray();
  w.key("haptics");
  w.beginArray();
  if (rec)
    for (auto& h : rec->haptics) record(w, {{"frame", h.frame}, {"service", h.service}, {"kind", h.kind}});
  w.endArray();
  w.key("sounds");
  w.beginArray();
  if (rec)
    for (auto& s : rec->sounds) record(w, {{"frame", s.frame}, {"path", s.path}, {"clip", s.clip}, {"event", s.event}});
  w.endArray();
  w.key("materials");
  writeMaterials(w, assets);
  w.key("gui");
  writeGui(w, engine);
  w.key("objects");
  writeObjects(w, engine);
  w.key("snapshots");
  w.beginArray();
  // Each string must already be one complete JSON value, as writeState produces; it goes in as
  // text, without being parsed again.
  for (const std::string& s : snapshots) w.raw(s);
  w.endArray();
  // A null `events` leaves the key out, which differs from a log that is there but empty.
  if (events) {
    w.key("events");
    w.value(*events);
  }
  w.endObject();
  std::string text = w.take();
  text += '\n';
  return text;
}

}  // namespace tesslar
