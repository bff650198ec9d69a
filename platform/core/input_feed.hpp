#pragma once
// What feeds input into the engine: the runner's script now, the window's events later.
// The input layer implements it and registers itself as the engine's InputFeed service.
#include <optional>
#include <string_view>

#include "platform/core/math.hpp"

namespace tesslar {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

class InputFeed {
 public:
  virtual ~InputFeed() = default;
  // Screen pixels, origin bottom-left. Each takes effect in the frame being started.
  virtual void pointerDown(Vector2 screen) = 0;
  virtual void pointerMove(Vector2 screen) = 0;
  virtual void pointerUp(Vector2 screen) = 0;
  virtual void touch(int id, TouchPhase phase, Vector2 screen) = 0;
  virtual void axis(std::string_view name, float value) = 0;  // held until changed
  // A world point projected through the main camera; nullopt without one.
  virtual std::optional<Vector2> worldToScreen(Vector3 world) const = 0;
};

}  // namespace tesslar
