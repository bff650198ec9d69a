#pragma once
// Small scenes built in code and drawn offscreen, with helpers that look at the pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/camera/camera.hpp"
#include "platform/core/engine.hpp"
#include "platform/draw/image.hpp"
#include "platform/draw/offscreen.hpp"

namespace tesslar::testing {

// A camera tagged MainCamera; orthographic ones look straight down (screen up is +z).
inline Camera* addCamera(Engine& e, bool orthographic, Color clear = Color::blue()) {
  GameObject* o = e.createObject("Main Camera");
  o->setTag("MainCamera");
  auto* cam = o->addComponent<Camera>();
  cam->clearColor = clear;
  cam->orthographic = orthographic;
  if (orthographic) {
    cam->orthographicSize = 3;
    o->transform().setPosition({0, 10, 0});
    o->transform().setEulerAngles({90, 0, 0});
  } else {
    o->transform().setPosition({0, 0, -5});
  }
  return cam;
}

inline RgbaImage draw(Engine& e, const OffscreenOptions& options = {}) {
  RgbaImage img;
  std::string why;
  EXPECT_TRUE(renderOffscreen(e, img, why, options)) << why;
  return img;
}

// Pixel coordinates from the top-left; screen points (origin bottom-left) convert with this.
inline Color at(const RgbaImage& img, float screenX, float screenY) {
  int x = std::clamp(static_cast<int>(screenX), 0, img.width - 1);
  int y = std::clamp(img.height - 1 - static_cast<int>(screenY), 0, img.height - 1);
  return img.color(x, y);
}

inline bool near(Color a, Color b, float tolerance = 0.05f) {
  return std::fabs(a.r - b.r) <= tolerance && std::fabs(a.g - b.g) <= tolerance &&
         std::fabs(a.b - b.b) <= tolerance;
}

// Pixels in a screen rectangle (origin bottom-left) that the predicate accepts.
inline int countPixels(const RgbaImage& img, float x0, float y0, float x1, float y1,
                       const std::function<bool(Color)>& accept) {
  int n = 0;
  for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
    for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x)
      if (x >= 0 && y >= 0 && x < img.width && y < img.height &&
          accept(at(img, static_cast<float>(x), static_cast<float>(y))))
        ++n;
  return n;
}

// A project folder in the temporary directory, for scenes whose textures are files.
struct TempProject {
  std::filesystem::path dir;
  explicit TempProject(const std::string& name);
  ~TempProject();
  void writeImage(const std::string& file, const RgbaImage& img) const;
  void install(Engine& e) const;  // the engine resolves image files against this folder
};

}  // namespace tesslar::testing
