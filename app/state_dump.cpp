#include "app/state_dump.hpp"

#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"
#include "platform/core/records.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

using OJ = nlohmann::ordered_json;

namespace {

class RunDumpContext : public DumpContext {
 public:
  OJ objectRef(const GameObject& o) override {
    if (!o.fileId().empty()) return {{"ref", o.fileId()}};
    return {{"path", o.path()}};
  }
};

OJ vec3(Vector3 v) { return OJ::array({jsonNumber(v.x), jsonNumber(v.y), jsonNumber(v.z)}); }

// Rotations read back in 0…360; values a hair off a whole degree are rounding, not design.
OJ euler(Quaternion q) {
  Vector3 e = q.eulerAngles();
  auto tidy = [](float a) {
    float r = std::round(a);
    if (std::fabs(a - r) < 1e-3f) a = r;
    if (a >= 360.0f) a -= 360.0f;
    return a;
  };
  return vec3({tidy(e.x), tidy(e.y), tidy(e.z)});
}

OJ tidyVec(Vector3 v) {
  auto tidy = [](float a) {
    float r = std::round(a * 1e5f) / 1e5f;
    return std::fabs(a - r) < 1e-6f ? r : a;
  };
  return vec3({tidy(v.x), tidy(v.y), tidy(v.z)});
}

OJ dumpObject(GameObject& o) {
  OJ j;
  if (!o.fileId().empty()) j["id"] = o.fileId();
  j["path"] = o.path();
  j["name"] = o.name();
  j["active"] = o.activeSelf();
  j["activeInHierarchy"] = o.activeInHierarchy();
  j["layer"] = o.layer();
  j["tag"] = o.tag();
  Transform& t = o.transform();
  j["position"] = tidyVec(t.position());
  j["rotation"] = euler(t.rotation());
  j["scale"] = tidyVec(t.lossyScale());
  j["localPosition"] = tidyVec(t.localPosition());
  j["localRotation"] = euler(t.localRotation());
  j["localScale"] = tidyVec(t.localScale());
  OJ comps = OJ::array();
  for (auto& c : o.components()) {
    if (!c->typeInfo() || c->markedForDestroy()) continue;
    if (c->typeInfo()->name == "RectTransform") {
      j["rect"] = componentFields(*c);
      continue;
    }
    OJ cj;
    cj["type"] = c->typeInfo()->name;
    cj["enabled"] = c->enabled();
    cj["fields"] = componentFields(*c);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  return j;
}

OJ materialsOf(const AssetDatabase& assets) {
  OJ out = OJ::object();
  RunDumpContext ctx;
  for (auto& a : assets.all()) {
    const TypeInfo* t = a->typeInfo();
    if (!t || t->name != "Material") continue;
    OJ m = OJ::object();
    for (const FieldInfo* f : t->allFields()) m[f->name] = f->codec->dump(f->access(*a), ctx, *f);
    out[a->name()] = std::move(m);
  }
  return out;
}

OJ guiOf(Engine& engine) {
  OJ out = OJ::array();
  if (auto* rec = engine.service<RunRecords>())
    for (auto& g : rec->gui)
      out.push_back({{"text", g.text},
                     {"rect", OJ::array({jsonNumber(g.rect[0]), jsonNumber(g.rect[1]), jsonNumber(g.rect[2]), jsonNumber(g.rect[3])})},
                     {"fontSize", jsonNumber(g.fontSize)},
                     {"color", OJ::array({jsonNumber(g.color.r), jsonNumber(g.color.g), jsonNumber(g.color.b), jsonNumber(g.color.a)})},
                     {"alignment", g.alignment}});
  return out;
}

}  // namespace

OJ componentFields(Component& c) {
  RunDumpContext ctx;
  OJ fields = OJ::object();
  if (const TypeInfo* t = c.typeInfo())
    for (const FieldInfo* f : t->allFields()) fields[f->name] = f->codec->dump(f->access(c), ctx, *f);
  return fields;
}

bool isVariable(const Asset& a) {
  const TypeInfo* t = a.typeInfo();
  if (!t) return false;
  auto fields = t->allFields();
  return fields.size() == 1 && fields[0]->name == "Value";
}

OJ variableValue(Asset& a) {
  if (!isVariable(a)) return nullptr;
  auto fields = a.typeInfo()->allFields();
  RunDumpContext ctx;
  return fields[0]->codec->dump(fields[0]->access(a), ctx, *fields[0]);
}

OJ snapshotState(Engine& engine, const AssetDatabase& assets) {
  OJ j;
  // Rounded to the nanosecond: the sum of many 1/60 s frames is not exact in binary.
  j["time"] = jsonNumber(std::round(engine.time().unscaledTime * 1e9) / 1e9);
  j["frame"] = engine.time().frameCount;
  j["activeScene"] = {{"index", engine.activeScene().buildIndex()}, {"name", engine.activeScene().name()}};
  j["timeScale"] = jsonNumber(engine.time().timeScale);
  j["fixedTimestep"] = jsonNumber(engine.time().fixedDeltaTime);
  j["targetFrameRate"] = engine.time().targetFrameRate;
  OJ vars = OJ::object();
  for (auto& a : assets.all())
    if (isVariable(*a)) vars[a->name()] = variableValue(*a);
  j["variables"] = std::move(vars);
  OJ prefs = OJ::object();
  for (const PrefEntry& e : engine.prefs().entries()) {
    switch (e.kind) {
      // The store takes any bytes; the dump shows what is not UTF-8 as \xNN.
      case PrefKind::Int: prefs[escapeInvalidUtf8(e.key)] = e.intValue; break;
      case PrefKind::Float: prefs[escapeInvalidUtf8(e.key)] = jsonNumber(e.floatValue); break;
      case PrefKind::String: prefs[escapeInvalidUtf8(e.key)] = escapeInvalidUtf8(e.stringValue); break;
    }
  }
  j["prefs"] = std::move(prefs);
  j["materials"] = materialsOf(assets);
  j["gui"] = guiOf(engine);
  OJ objects = OJ::array();
  for (GameObject* o : engine.sceneObjects()) objects.push_back(dumpObject(*o));
  j["objects"] = std::move(objects);
  return j;
}

OJ finalDump(Engine& engine, const AssetDatabase& assets, const OJ& snapshots) {
  OJ state = snapshotState(engine, assets);
  OJ j;
  j["time"] = state["time"];
  j["frame"] = state["frame"];
  j["activeScene"] = state["activeScene"];
  OJ loads = OJ::array();
  for (auto& l : engine.sceneLoads())
    loads.push_back({{"frame", l.frame}, {"index", l.index}, {"mode", l.mode == LoadSceneMode::Single ? "single" : "additive"}});
  // The scene a run starts with is loaded before frame 1 and is not listed.
  if (!loads.empty() && loads[0]["frame"] == 0) loads.erase(loads.begin());
  j["sceneLoads"] = std::move(loads);
  for (const char* k : {"timeScale", "fixedTimestep", "targetFrameRate", "variables", "prefs"}) j[k] = state[k];
  OJ log = OJ::array();
  for (auto& e : engine.log().entries()) {
    log.push_back({{"frame", e.frame}, {"level", logLevelName(e.level)}, {"text", e.text}});
    if (e.repeated > 0) log.back()["repeated"] = e.repeated;  // the same line in the frames after
  }
  j["log"] = std::move(log);
  OJ analytics = OJ::array(), haptics = OJ::array(), sounds = OJ::array();
  if (auto* rec = engine.service<RunRecords>()) {
    for (auto& a : rec->analytics) {
      OJ r{{"frame", a.frame}, {"report", a.report}, {"level", a.level}};
      if (a.report == "game_finished") {
        r["completed"] = a.completed;
        r["score"] = a.score;
      }
      analytics.push_back(std::move(r));
    }
    for (auto& h : rec->haptics) haptics.push_back({{"frame", h.frame}, {"service", h.service}, {"kind", h.kind}});
    for (auto& s : rec->sounds) sounds.push_back({{"frame", s.frame}, {"path", s.path}, {"clip", s.clip}, {"event", s.event}});
  }
  j["analytics"] = std::move(analytics);
  j["haptics"] = std::move(haptics);
  j["sounds"] = std::move(sounds);
  j["materials"] = state["materials"];
  j["gui"] = state["gui"];
  j["objects"] = state["objects"];
  j["snapshots"] = snapshots;
  return j;
}

}  // namespace tesslar
