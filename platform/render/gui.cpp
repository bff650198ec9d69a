/*
 * Keeps the OnGUI callbacks of components and turns each frame's calls into a list of labels.
 * GuiSystem's draw() starts a pass, which clears the old labels and runs the callbacks; these call
 * label(), which stores the text for drawing and copies it to RunRecords when that service exists.
 * Callbacks may add or remove handlers while the pass runs, so removal then only empties an entry
 * and the pass erases it at the end.
 */
#include "platform/render/gui.hpp"

#include <algorithm>
#include <memory>

#include "platform/core/records.hpp"

namespace tesslar {

const char* textAlignName(TextAlign a) {
  static const char* const names[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                      "MiddleLeft", "MiddleCenter", "MiddleRight",
                                      "LowerLeft",  "LowerCenter",  "LowerRight"};
  auto i = static_cast<int32_t>(a);
  // A value outside the enum, as a cast integer can be, falls back to the first name.
  return i >= 0 && i < 9 ? names[i] : "UpperLeft";
}

ImmediateGui& ImmediateGui::of(Engine& engine) {
  if (auto* g = engine.service<ImmediateGui>()) return *g;
  return engine.setService(std::make_shared<ImmediateGui>(engine));
}

void ImmediateGui::add(Component& owner, std::function<void(ImmediateGui&)> onGui) {
  for (Handler& h : handlers_)
    if (h.owner.get() == &owner) {
      h.onGui = std::move(onGui);
      return;
    }
  handlers_.push_back({Ref<Component>(&owner), std::move(onGui)});
}

void ImmediateGui::remove(Component& owner) {
  ObjectId id = owner.instanceId();
  // Inside a pass the entry is only emptied, so the loop over the handlers stays valid.
  for (Handler& h : handlers_)
    if (h.owner.id() == id) h.owner.reset();
  if (!inPass_)
    handlers_.erase(
        std::remove_if(handlers_.begin(), handlers_.end(), [](const Handler& h) { return !h.owner; }),
        handlers_.end());
}

void ImmediateGui::label(const GuiRect& rect, std::string_view text, const GuiStyle& style) {
  labels_.push_back({rect, std::string(text), style});
  if (auto* rec = engine_.service<RunRecords>()) {
    GuiLabelRecord r;
    r.text = std::string(text);
    r.rect[0] = rect.x;
    r.rect[1] = rect.y;
    r.rect[2] = rect.width;
    r.rect[3] = rect.height;
    // The record gets the size in effect, so 0 or less becomes 14, while labels_ keeps the style
    // as passed.
    r.fontSize = static_cast<float>(style.fontSize > 0 ? style.fontSize : kDefaultFontSize);
    r.color = style.textColor;
    r.alignment = textAlignName(style.alignment);
    rec->gui.push_back(std::move(r));
  }
}

void ImmediateGui::runPass() {
  labels_.clear();
  if (auto* rec = engine_.service<RunRecords>()) rec->gui.clear();
  inPass_ = true;
  // Callbacks added during the pass wait for the next one.
  const size_t n = handlers_.size();
  // Goes by index because add() inside a callback can reallocate handlers_, which would invalidate
  // iterators and references.
  for (size_t i = 0; i < n; ++i) {
    Component* owner = handlers_[i].owner.get();
    if (!owner || !owner->isActiveAndEnabled()) continue;
    auto fn = handlers_[i].onGui;  // a copy: the callback may replace itself
    fn(*this);
  }
  inPass_ = false;
  handlers_.erase(
      std::remove_if(handlers_.begin(), handlers_.end(), [](const Handler& h) { return !h.owner; }),
      handlers_.end());
}

void installGui(Engine& engine) {
  if (!engine.system<GuiSystem>()) engine.addSystem(std::make_unique<GuiSystem>(engine));
  // Creates the service at once, so it exists before the first draw.
  ImmediateGui::of(engine);
}

}  // namespace tesslar
