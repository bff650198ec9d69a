#pragma once
// The game window (SDL2 with an OpenGL 3.3 core context): the logical screen is the window's part
// for the game (all of its drawable, or the space the inspector's panels leave beside it), from the
// first frame and after every resize, as `run --screen` sizes it (no bars); feeds the mouse and
// touches into the engine's InputFeed as the runner's script does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/input_feed.hpp"

namespace tesslar {

class Inspector;

struct WindowOptions {
  std::string title = "Tesslar";
  int width = 0, height = 0;  // 0: portrait, fitted to the display
  bool resizable = true;
  bool inspector = false;     // the ImGui overlay
  bool problems = false;      // room for a problems overlay (setProblems), without the inspector
};

// One pointer or touch event as the window fed it, in logical screen pixels (origin bottom-left).
struct FedInput {
  enum Kind { PointerDown, PointerMove, PointerUp, Touch } kind = PointerMove;
  Vector2 screen;
  int touchId = 0;
  TouchPhase phase = TouchPhase::Began;
};

class GameWindow {
 public:
  // Opens the window and adds the system that draws it in every frame's draw phase. False (with
  // the reason) without a display or without OpenGL 3.3.
  static std::unique_ptr<GameWindow> open(Engine& engine, const WindowOptions& options, std::string& why);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Reads the window's events. False once the player closed the window or pressed Escape.
  bool pollEvents();
  // Draws the engine's frame (and the overlay) and shows it.
  void present();

  // Logical screen pixels of a point in the window (SDL window coordinates, origin top-left),
  // and back.
  Vector2 toScreen(float windowX, float windowY) const;
  Vector2 toWindow(Vector2 screen) const;
  uint32_t windowId() const;

  // Text shown over the game in a red panel until cleared with an empty text (a watched file that
  // fails to load). Needs `problems` or `inspector` in the options.
  void setProblems(std::string text);
  const std::string& problems() const;

  // The next frame drawn is kept (RGBA rows from the bottom, drawable pixels) for checks and
  // screenshots of the whole window.
  void captureNextFrame();
  bool captured(std::vector<uint8_t>& rgba, int& width, int& height) const;

  // The inspector overlay, when the window shows one.
  Inspector* inspector() const;

  // Sees every event fed to the engine (the play command records them).
  std::function<void(const FedInput&)> onInput;

  struct Impl;

 private:
  GameWindow();
  std::unique_ptr<Impl> impl_;
};

}  // namespace tesslar
