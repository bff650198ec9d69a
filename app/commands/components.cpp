// `tesslar components`: the designer's reference of every registered type, as text or JSON.
#include "app/commands/components.hpp"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "app/commands/subcommand.hpp"
#include "app/exit_codes.hpp"
#include "platform/core/text.hpp"
#include "platform/io/reflect.hpp"
#include "platform/io/type_groups.hpp"

namespace tesslar {

using OJ = nlohmann::ordered_json;

namespace {

// One field as a JSON object. Keys that don't apply are left out, so a reader tests for presence;
// "default" is the exception and is there for every field, null when there is none.
OJ fieldJson(const FieldInfo& f) {
  OJ j;
  j["name"] = f.name;
  j["kind"] = fieldKindName(f.kind);
  if (f.kind == FieldKind::List) j["element"] = fieldKindName(f.elementKind);
  if (!f.refType.empty()) j["type"] = f.refType;
  // The empty text is turned into null here because parse throws on input that is not JSON.
  // Whatever else defaultJson holds must therefore be a complete JSON value.
  j["default"] = f.defaultJson.empty() ? OJ() : OJ::parse(f.defaultJson);
  if (!f.header.empty()) j["header"] = f.header;
  if (f.hasRange) j["range"] = {jsonNumber(f.rangeMin), jsonNumber(f.rangeMax)};
  if (f.enumInfo) {
    j["enumeration"] = f.enumInfo->name;
    OJ members = OJ::object();
    // The members go in as name to number, and ordered_json keeps them in the order they are
    // inserted, so the output follows the enumeration's own order.
    for (auto& [n, v] : f.enumInfo->members) members[n] = v;
    j["members"] = members;
  }
  if (f.runtime) j["runtime"] = true;
  return j;
}

// One type as a JSON object, with its fields passed through fieldJson. Unlike the optional texts
// above them, "fields" and "methods" are written even when empty, as [].
OJ typeJson(const TypeInfo& t) {
  OJ j;
  j["name"] = t.name;
  j["namespace"] = t.nameSpace;
  // The first match wins: the asset flag is tested before the struct flag, and "object" is what
  // remains when the type is neither and has no createComponent.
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
  for (const MethodInfo* m : t.allMethods()) methods.push_back({{"name", m->name}, {"arg", argKindName(m->arg)}});
  j["methods"] = methods;
  return j;
}

}  // namespace

int listComponents(bool asJson, std::ostream& out) {
  ensureAllTypesRegistered();
  // Filled in after registration and before either listing starts, since both print each field's
  // defaultJson.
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
    // Each inner pair starts with a string, so the braces build an object with two keys rather
    // than an array of arrays. The 2 is the indent.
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
      // The default is printed as its raw JSON text, so a string keeps its quotes, and a field
      // without one ends in a bare "= " where the JSON listing has null.
      out << " = " << f->defaultJson;
      if (f->hasRange) out << "  range " << formatFloat(f->rangeMin) << " to " << formatFloat(f->rangeMax);
      out << "\n";
      if (!f->header.empty()) out << "      " << f->header << "\n";
      // Members share one line, with the separator put before all but the first, as in "A = 0, B =
      // 1".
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

void addComponentsCommand(CLI::App& app) {
  // CLI11 writes the flag while parsing, after this function has returned. The callback's copy of
  // the shared pointer keeps the target alive until then; a local bool would be gone.
  auto asJson = std::make_shared<bool>(false);
  auto* cmd = app.add_subcommand("components", "List every registered type with its fields and methods.");
  cmd->add_flag("--json", *asJson, "As JSON, for tools.");
  cmd->callback([asJson] { runSubcommand([&] { return listComponents(*asJson, std::cout); }); });
}

}  // namespace tesslar
