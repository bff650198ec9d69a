#pragma once
// The designer's view of a running scene, drawn with ImGui in panels beside the game: the object
// hierarchy, the selected object's components with every registered field editable live (value
// references as a constant or a variable, asset references as a choice of the assets that fit),
// the shared variables, the recent log, the events that fired and the pending delayed calls.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"

namespace tesslar {

// A rectangle in window coordinates (origin top left).
struct PanelRect {
  float x = 0, y = 0, width = 0, height = 0;
};

// Where each panel and the game go: two columns of panels beside the game, none over another.
struct InspectorLayout {
  PanelRect game, hierarchy, variables, log, inspector, events;
};

class Inspector {
 public:
  explicit Inspector(Engine& engine) : engine_(engine) {}

  // For a window of `width` × `height` and a game screen of that width / height.
  static InspectorLayout layout(float width, float height, float gameAspect);

  // Between ImGui::NewFrame and ImGui::Render, in the layout for the display's size.
  void draw(const InspectorLayout& layout);
  // Each panel's rectangle as ImGui placed it in the last draw, by title.
  const std::vector<std::pair<std::string, PanelRect>>& drawnPanels() const { return drawn_; }

  // The selection follows its object path when the object's scene goes away (a reload loads the
  // same objects anew); an object destroyed while its scene stays ends it.
  void select(GameObject* object);
  GameObject* selected();

  // Writes a field from its JSON form (as scene files write it) through the field's codec; false,
  // with the loader's message, when the value does not fit the field. References name objects by
  // {"ref": id} or {"path": "A/B"} and assets by {"asset": name}; event lists are not edited here.
  static bool applyField(Engine& engine, Reflected& target, const FieldInfo& field, const std::string& json,
                         std::string& why);
  // The field's value in the same JSON form.
  static std::string fieldJson(Reflected& target, const FieldInfo& field);

 private:
  bool beginPanel(const char* title, const PanelRect& where, bool scrollsSideways);
  void endPanel();
  void drawHierarchy(const PanelRect& where);
  void drawObjectNode(GameObject& object, GameObject* chosen);
  void drawSelection(const PanelRect& where);
  void drawVariables(const PanelRect& where);
  void drawLog(const PanelRect& where);
  void drawEvents(const PanelRect& where);
  void fieldWidget(Reflected& target, const FieldInfo& field, const std::string& key);

  Engine& engine_;
  Ref<GameObject> selected_;
  std::string selectedPath_;
  int selectedScene_ = 0;  // the handle of the selected object's scene
  std::vector<std::pair<std::string, PanelRect>> drawn_;
  std::map<std::string, std::string> drafts_;  // JSON being typed for fields edited as text
  std::map<std::string, std::string> errors_;  // the last refusal per field
  size_t logShown_ = 0;
};

}  // namespace tesslar
