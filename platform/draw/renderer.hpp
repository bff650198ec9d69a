#pragma once
// Draws an engine's frame with OpenGL 3.3: the main camera's view of the mesh, line, sprite and
// text renderers, then the UI canvases, then the immediate-mode GUI labels. The logical screen is
// letterboxed into whatever framebuffer is bound (a window, or an offscreen image).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/engine.hpp"

namespace tesslar {

// A rectangle of framebuffer pixels, origin bottom-left.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where a logical screen of `screen` pixels sits, scaled to fit and centred, in a drawable.
PixelRect letterbox(Vector2 screen, int drawableWidth, int drawableHeight);

struct FrameStats {
  int drawCalls = 0;
  int meshes = 0;  // mesh renderers drawn
  int quads = 0;   // flat quads (sprites, line pieces, glyphs, UI images)
};

class Fonts;

class FrameRenderer {
 public:
  // Builds shaders and built-in textures in the current context (whose functions gl::load loaded).
  static std::unique_ptr<FrameRenderer> create(std::string& why);
  // The same with fonts from elsewhere than the installed ones (null, with the reason, for none):
  // text is then not drawn, and the first frame logs why.
  using FontSource = const Fonts* (*)(std::string* why);
  static std::unique_ptr<FrameRenderer> create(std::string& why, FontSource fonts);
  ~FrameRenderer();
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Draws into the bound framebuffer of `width` × `height` pixels; with `area`, letterboxed into
  // that part of it only (pixels from the bottom left), leaving the rest as it was.
  void drawFrame(Engine& engine, int width, int height);
  void drawFrame(Engine& engine, PixelRect area);
  const FrameStats& stats() const;

  struct Impl;

 private:
  FrameRenderer();
  std::unique_ptr<Impl> impl_;
};

}  // namespace tesslar
