#pragma once
// The designer's view of a running scene, drawn with ImGui over the game: the object hierarchy,
// the selected object's components with every registered field editable live, the shared
// variables, the recent log and the selected object's pending named delayed calls.
#include <map>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"

namespace tesslar {

class Inspector {
 public:
  explicit Inspector(Engine& engine) : engine_(engine) {}

  // Between ImGui::NewFrame and ImGui::Render.
  void draw();

  // Writes a field from its JSON form (as scene files write it) through the field's codec; false,
  // with the loader's message, when the value does not fit the field. References name objects by
  // {"ref": id} or {"path": "A/B"} and assets by {"asset": name}; event lists are not edited here.
  static bool applyField(Engine& engine, Reflected& target, const FieldInfo& field, const std::string& json,
                         std::string& why);
  // The field's value in the same JSON form.
  static std::string fieldJson(Reflected& target, const FieldInfo& field);

 private:
  void drawHierarchy();
  void drawObjectNode(GameObject& object);
  void drawSelection();
  void drawVariables();
  void drawLog();
  void drawEvents();
  void fieldWidget(Reflected& target, const FieldInfo& field, const std::string& key);

  Engine& engine_;
  Ref<GameObject> selected_;
  std::map<std::string, std::string> drafts_;  // JSON being typed for fields edited as text
  std::map<std::string, std::string> errors_;  // the last refusal per field
  size_t logShown_ = 0;
};

}  // namespace tesslar
