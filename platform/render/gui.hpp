#pragma once
// The immediate-mode GUI: components that register an OnGUI callback draw labels over the whole
// screen once a frame, in the draw phase. Labels are recorded (RunRecords.gui) headless too, and
// the window and screenshots draw them in DejaVu.
//
//   ImmediateGui::of(engine()).add(*this, [this](ImmediateGui& gui) {
//     gui.label({0, 0, gui.screenSize().x, gui.screenSize().y}, text, style);
//   });
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.hpp"

namespace tesslar {

// The nine placements, in the order upper-left … lower-right.
enum class TextAlign : int32_t {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
const char* textAlignName(TextAlign a);

// Screen pixels with the origin at the top-left corner and y down, as GUI rectangles are.
struct GuiRect {
  float x = 0, y = 0, width = 0, height = 0;
};

struct GuiStyle {
  TextAlign alignment = TextAlign::UpperLeft;
  int32_t fontSize = 0;  // pixels; 0 is the default size (14)
  Color textColor = Color::white();
  bool wordWrap = false;
};

struct GuiLabel {
  GuiRect rect;
  std::string text;
  GuiStyle style;
};

class ImmediateGui {
 public:
  static constexpr int32_t kDefaultFontSize = 14;
  explicit ImmediateGui(Engine& engine) : engine_(engine) {}

  // The engine's GUI (a service), made on first use.
  static ImmediateGui& of(Engine& engine);

  // The owner's callback runs in every pass while the owner is active and enabled; one per owner
  // (adding again replaces it). Owners that are destroyed drop out by themselves.
  void add(Component& owner, std::function<void(ImmediateGui&)> onGui);
  void remove(Component& owner);

  // Inside a pass: one label, recorded for the dump and drawn over the frame.
  void label(const GuiRect& rect, std::string_view text, const GuiStyle& style);
  Vector2 screenSize() const { return engine_.screenSize(); }

  // One pass: the previous pass's labels go, every live callback runs in the order added.
  void runPass();
  const std::vector<GuiLabel>& labels() const { return labels_; }

 private:
  struct Handler {
    Ref<Component> owner;
    std::function<void(ImmediateGui&)> onGui;
  };
  Engine& engine_;
  std::vector<Handler> handlers_;
  std::vector<GuiLabel> labels_;
  bool inPass_ = false;
};

// Runs the GUI pass in every frame's draw phase.
class GuiSystem final : public EngineSystem {
 public:
  explicit GuiSystem(Engine& engine) : engine_(engine) {}
  void draw() override { ImmediateGui::of(engine_).runPass(); }

 private:
  Engine& engine_;
};

// Adds the GUI pass once (at start-up, as the other systems).
void installGui(Engine& engine);

}  // namespace tesslar
