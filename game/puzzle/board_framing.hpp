#pragma once
// Keeps the whole board in view on any screen: the camera's size and centre follow the screen's
// shape every frame, inside the band the canvas's texts and hints leave free.
#include "platform/camera/camera.hpp"
#include "platform/core/engine.hpp"
#include "platform/ui/ui.hpp"

namespace game {

struct Framing {
  float size = 5;      // orthographic half height
  float centerX = 0;   // where the camera looks, on the board's plane
  float centerZ = 0;
};

// The pure part: the board's cells from `boardMin` to `boardMax` (x, z) with `margin` tiles round
// them, on a screen of `screen` pixels whose top and bottom `topReserve`, `bottomReserve` canvas
// units (scaled so the canvas's reference fits inside the screen) stay clear.
Framing frameBoard(tesslar::Vector2 boardMin, tesslar::Vector2 boardMax, float margin, tesslar::Vector2 screen,
                   tesslar::Vector2 reference, float topReserve, float bottomReserve);

class BoardFraming final : public tesslar::Component {
 public:
  tesslar::Vector2 boardMin{0, 0};
  tesslar::Vector2 boardMax{0, 0};
  float margin = 0.5f;
  float topReserve = 0;
  float bottomReserve = 0;
  // Scaled to fit inside the screen whatever its shape, so the reserves are known in pixels.
  tesslar::Ref<tesslar::Canvas> canvas;

  void Awake() override { apply(); }
  void LateUpdate() override { apply(); }

 private:
  void apply();
};

}  // namespace game
