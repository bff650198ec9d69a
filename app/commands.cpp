/*
 * Checks whole projects and describes the registered types, as text, as JSON or as a JSON Schema.
 * The functions that read the type registry first call ensureAllTypesRegistered, since a type not
 * yet registered would be absent from the listing or unknown to the check. The results go to the
 * stream passed as out; validation problems go to err, and the return value is the process exit
 * code.
 */
#include "app/commands.hpp"

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "app/cli.hpp"
#include "app/event_map.hpp"
#include "app/state_dump.hpp"
#include "kit/scenes/level_checks.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/core/text.hpp"
#include "platform/io/headless.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

using OJ = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {
// Prefab files of a project, sorted, as project-relative paths.
std::vector<std::string> prefabFiles(const Project& p) {
  // The error_code forms keep the walk itself from throwing: an error ends the loop, and the paths
  // gathered so far are returned.
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(p.root, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Linked files are left out, and the default options do not descend into linked directories,
    // so a link back to a parent cannot make the walk endless.
    if (it->is_symlink() || !it->is_regular_file()) continue;
    std::string name = it->path().filename().string();
    // The suffix is 12 characters long, so the size test asks for a name before it:
    // "a.prefab.json" has 13 and passes, a file called just ".prefab.json" does not.
    if (name.size() > 12 && name.ends_with(".prefab.json"))
      out.push_back(fs::relative(it->path(), p.root).generic_string());
  }
  // Directory iteration has no fixed order; sorting makes the problems come out in the same order
  // on each run.
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

// Scenes are checked before prefabs, because the scene pass fills the set that lets the prefab
// pass skip files. A project that does not open skips both passes and goes straight to printing
// its diagnostics.
int validateProject(const std::string& dir, std::ostream& out, std::ostream& err) {
  ensureAllTypesRegistered();
  HeadlessSession session;
  bool ok = session.open(dir);
  json::Diagnostics& diags = session.diagnostics();
  size_t scenes = 0, prefabs = 0;
  if (ok) {
    Engine& engine = session.engine();
    // Lives across the whole scene loop: it is given the components of one scene after another,
    // and reports only once it has seen them.
    Tesslar::Levels::LevelLoaderCheck loaders;
    // A prefab the scenes (or an earlier prefab) used was checked there; checking it again on its
    // own would only repeat the same problems.
    std::set<std::string> checked;
    for (auto& s : session.project().scenes) {
      // The position in the project's scene list, so the first scene is 0, the same numbering as a
      // build index.
      const auto index = static_cast<int32_t>(scenes);
      validateFile(engine, session.project(), session.assets(), s.path, diags, Registry::global(),
                   [&](const std::vector<LoadedComponent>& made) { loaders.addScene(index, s.path, made); }, &checked);
      ++scenes;
    }
    loaders.report(diags);
    for (auto& p : prefabFiles(session.project())) {
      ++prefabs;
      // The path is normalised before the lookup so that two spellings of one file, such as
      // "a/./b" and "a/b", compare equal. The file still counts in the total printed at the end.
      if (checked.count(fs::path(p).lexically_normal().generic_string())) continue;
      validateFile(engine, session.project(), session.assets(), p, diags, Registry::global(), {}, &checked);
    }
  }
  // Printed whether or not there are errors, so diagnostics that are not errors show up for a
  // valid project too.
  err << diags.format();
  if (diags.hasErrors()) {
    err << diags.errorCount() << (diags.errorCount() == 1 ? " problem" : " problems") << " in " << dir << "\n";
    return kExitLoad;
  }
  out << dir << ": " << scenes << " scenes, " << prefabs << " prefabs and " << session.assets().all().size()
      << " assets are valid\n";
  return kExitOk;
}

namespace {

// Optional keys are written only when they apply, so a reader of the JSON must treat a missing
// "range", "members" or "runtime" as not set. "name", "kind" and "default" are present for each
// field.
OJ fieldJson(const FieldInfo& f) {
  OJ j;
  j["name"] = f.name;
  j["kind"] = fieldKindName(f.kind);
  if (f.kind == FieldKind::List) j["element"] = fieldKindName(f.elementKind);
  if (!f.refType.empty()) j["type"] = f.refType;
  // The default is stored as JSON text and parsed here, so that it is nested as a value and not as
  // a quoted string. A field without one gets null.
  j["default"] = f.defaultJson.empty() ? OJ() : OJ::parse(f.defaultJson);
  if (!f.header.empty()) j["header"] = f.header;
  if (f.hasRange) j["range"] = {jsonNumber(f.rangeMin), jsonNumber(f.rangeMax)};
  if (f.enumInfo) {
    j["enumeration"] = f.enumInfo->name;
    OJ members = OJ::object();
    for (auto& [n, v] : f.enumInfo->members) members[n] = v;
    j["members"] = members;
  }
  if (f.runtime) j["runtime"] = true;
  return j;
}

OJ typeJson(const TypeInfo& t) {
  OJ j;
  j["name"] = t.name;
  j["namespace"] = t.nameSpace;
  // The tests run in order and the first match wins: a type flagged as an asset is an "asset"
  // whatever else is set, and "object" is what remains.
  j["kind"] = t.isAsset ? "asset" : t.isStruct ? "struct" : t.createComponent ? "component" : "object";
  if (!t.menu.empty()) j["menu"] = t.menu;
  if (!t.createMenu.empty()) j["createMenu"] = t.createMenu;
  if (!t.defaultAssetName.empty()) j["defaultAssetName"] = t.defaultAssetName;
  if (t.base) j["base"] = t.base->name;
  if (!t.summary.empty()) j["summary"] = t.summary;
  OJ fields = OJ::array();
  for (const FieldInfo* f : t.allFields()) fields.push_back(fieldJson(*f));
  j["fields"] = fields;
  OJ methods = OJ::array();
  // The nested braces build an object, since each inner pair starts with a string: {"name": ...,
  // "arg": ...}.
  for (const MethodInfo* m : t.allMethods()) methods.push_back({{"name", m->name}, {"arg", argKindName(m->arg)}});
  j["methods"] = methods;
  return j;
}

}  // namespace

int listComponents(bool asJson, std::ostream& out) {
  ensureAllTypesRegistered();
  // Has to run before either listing, since both print defaultJson of each field.
  Registry::global().fillDefaults();
  const Registry& reg = Registry::global();
  if (asJson) {
    OJ types = OJ::array();
    for (auto& t : reg.types()) types.push_back(typeJson(*t));
    OJ enums = OJ::array();
    for (auto& e : reg.enums()) {
      OJ members = OJ::object();
      for (auto& [n, v] : e->members) members[n] = v;
      enums.push_back({{"name", e->name}, {"members", members}});
    }
    out << OJ{{"types", types}, {"enumerations", enums}}.dump(2) << "\n";
    return kExitOk;
  }
  for (auto& t : reg.types()) {
    out << t->name;
    if (!t->nameSpace.empty()) out << "  (" << t->qualifiedName() << ")";
    out << "\n";
    if (!t->summary.empty()) out << "  " << t->summary << "\n";
    if (!t->menu.empty()) out << "  menu: " << t->menu << "\n";
    if (!t->createMenu.empty()) out << "  create: " << t->createMenu << "  (new asset: \"" << t->defaultAssetName << "\")\n";
    for (const FieldInfo* f : t->allFields()) {
      out << "  " << (f->runtime ? "[run-time] " : "") << f->name << ": " << fieldKindName(f->kind);
      if (f->kind == FieldKind::List) out << " of " << fieldKindName(f->elementKind);
      if (!f->refType.empty()) out << " " << f->refType;
      if (f->enumInfo) out << " " << f->enumInfo->name;
      // The JSON text is printed as stored, so a string default appears with its quotes.
      out << " = " << f->defaultJson;
      if (f->hasRange) out << "  range " << formatFloat(f->rangeMin) << " to " << formatFloat(f->rangeMax);
      out << "\n";
      if (!f->header.empty()) out << "      " << f->header << "\n";
      if (f->enumInfo) {
        out << "      ";
        bool first = true;
        for (auto& [n, v] : f->enumInfo->members) {
          out << (first ? "" : ", ") << n << " = " << v;
          first = false;
        }
        out << "\n";
      }
    }
    for (const MethodInfo* m : t->allMethods())
      out << "  method " << m->name << "(" << (m->arg == ArgKind::None ? "" : argKindName(m->arg)) << ")\n";
    out << "\n";
  }
  return kExitOk;
}

// Builds the schema bottom up: one variant per component type, then the object and call shapes,
// then the document that ties them together through $defs.
int printSchema(std::ostream& out) {
  ensureAllTypesRegistered();
  const Registry& reg = Registry::global();
  OJ componentVariants = OJ::array();
  for (auto& t : reg.types()) {
    if (!t->createComponent) continue;
    OJ props = OJ::object();
    props["type"] = {{"const", t->name}};
    props["enabled"] = {{"type", "boolean"}};
    // Run-time fields get no property, and because the variant forbids additional properties, a
    // scene file that sets one fails the schema.
    for (const FieldInfo* f : t->allFields())
      if (!f->runtime) props[f->name] = f->codec->schema(*f);
    OJ variant = {{"type", "object"},
                  {"properties", props},
                  {"required", {"type"}},
                  {"additionalProperties", false}};
    if (!t->summary.empty()) variant["description"] = t->summary;
    // The variant binds only when "type" equals this name. With "type" missing, the condition
    // holds for each variant at once; the component definition's own "required" covers that case.
    componentVariants.push_back({{"if", {{"properties", {{"type", {{"const", t->name}}}}}}}, {"then", variant}});
  }
  // An unknown type name matches no condition above and would pass them all, so the component
  // definition also limits "type" to this list.
  OJ typeNames = OJ::array();
  for (auto& t : reg.types())
    if (t->createComponent) typeNames.push_back(t->name);
  // Exactly three numbers; position, rotation and scale share it.
  OJ vec3 = {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 3}};
  OJ object = {
      {"type", "object"},
      {"properties",
       {{"id", {{"type", "string"}}},
        {"name", {{"type", "string"}}},
        {"active", {{"type", "boolean"}}},
        {"layer", {{"anyOf", OJ::array({{{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}, {{"type", "string"}}})}}},
        {"tag", {{"type", "string"}}},
        {"position", vec3},
        {"rotation", vec3},
        {"scale", vec3},
        {"rect", {{"type", "object"}}},
        {"prefab", {{"type", "string"}}},
        {"override", {{"type", "object"}}},
        {"components", {{"type", "array"}, {"items", {{"$ref", "#/$defs/component"}}}}},
        {"children", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}},
      {"additionalProperties", false}};
  // The empty object given for "arg" is a schema that accepts any value, and "arg" may be left
  // out; only "target" and "method" are required.
  OJ call = {{"type", "object"},
             {"properties",
              {{"target", {{"type", "object"}}}, {"component", {{"type", "string"}}}, {"method", {{"type", "string"}}}, {"arg", OJ::object()}}},
             {"required", {"target", "method"}},
             {"additionalProperties", false}};
  // The keys under $defs are the targets of the "#/$defs/..." references, so renaming one means
  // changing each reference. The object definition refers to itself for "children", which allows
  // nesting to any depth.
  OJ schema = {
      {"$schema", "https://json-schema.org/draft/2020-12/schema"},
      {"$id", "tesslar-scene.schema.json"},
      {"title", "Tesslar scene file"},
      {"type", "object"},
      {"properties", {{"objects", {{"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}}}}},
      {"required", {"objects"}},
      {"additionalProperties", false},
      {"$defs",
       {{"object", object},
        {"component",
         {{"type", "object"},
          {"properties", {{"type", {{"enum", typeNames}}}}},
          {"required", {"type"}},
          {"allOf", componentVariants}}},
        {"eventList", {{"type", "array"}, {"items", call}}}}}};
  out << schema.dump(2) << "\n";
  return kExitOk;
}

// Chooses between JSON and text only, so a call through here never asks for SVG.
int printEvents(const std::string& dir, bool asJson, std::ostream& out, std::ostream& err) {
  return printEventMap(dir, "", asJson ? EventFormat::Json : EventFormat::Text, out, err);
}

}  // namespace tesslar
