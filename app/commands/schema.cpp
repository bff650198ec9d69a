// `tesslar schema`: a JSON Schema of scene files, made from the registry.
#include "app/commands/schema.hpp"

#include <CLI/CLI.hpp>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/commands/subcommand.hpp"
#include "app/exit_codes.hpp"
#include "platform/io/reflect.hpp"
#include "platform/io/type_groups.hpp"

namespace tesslar {

using OJ = nlohmann::ordered_json;

// Builds one if/then rule per component type from the registry, then places them under $defs
// beside the fixed shapes of objects and event calls. The types must be registered before the
// registry is read.
int printSchema(std::ostream& out) {
  ensureAllTypesRegistered();
  const Registry& reg = Registry::global();
  OJ componentVariants = OJ::array();
  for (auto& t : reg.types()) {
    // A type that cannot be created as a component gets no rule; the list of names below uses the
    // same test, so the two agree.
    if (!t->createComponent) continue;
    OJ props = OJ::object();
    // These two keys must be listed beside the type's own fields, because additionalProperties is
    // false and would refuse them. Runtime fields are left out, so a scene that sets one does not
    // validate.
    props["type"] = {{"const", t->name}};
    props["enabled"] = {{"type", "boolean"}};
    for (const FieldInfo* f : t->allFields())
      if (!f->runtime) props[f->name] = f->codec->schema(*f);
    OJ variant = {{"type", "object"},
                  {"properties", props},
                  {"required", {"type"}},
                  {"additionalProperties", false}};
    if (!t->summary.empty()) variant["description"] = t->summary;
    // Every rule is tested against every component, but one naming another type fails the `if` and
    // skips its `then`. Only the matching type's properties are enforced.
    componentVariants.push_back({{"if", {{"properties", {{"type", {{"const", t->name}}}}}}}, {"then", variant}});
  }
  // An unknown type would match no `if` and so pass all the rules; this enum is what refuses it.
  OJ typeNames = OJ::array();
  for (auto& t : reg.types())
    if (t->createComponent) typeNames.push_back(t->name);
  OJ vec3 = {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 3}};
  // No key is required, but a misspelt one is refused. The $ref under children points back to this
  // same definition, so nesting is checked to any depth.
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
  // The empty schema for arg accepts any JSON value.
  OJ call = {{"type", "object"},
             {"properties",
              {{"target", {{"type", "object"}}}, {"component", {{"type", "string"}}}, {"method", {{"type", "string"}}}, {"arg", OJ::object()}}},
             {"required", {"target", "method"}},
             {"additionalProperties", false}};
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

void addSchemaCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand("schema", "Print a JSON Schema (draft 2020-12) of scene files.");
  cmd->callback([] { runSubcommand([] { return printSchema(std::cout); }); });
}

}  // namespace tesslar
