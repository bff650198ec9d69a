#pragma once
// The page's canvas: a WebGL 2 context on it that the shared renderer draws the engine's frames
// into, its drawing buffer kept at the canvas's CSS size times the device pixel ratio (crisp on a
// 3x screen, following rotation and resizing), and its pointer events (mouse, touch, pen) fed to
// the engine.
#include <memory>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/input_feed.hpp"

namespace tesslar {

class WebCanvas {
 public:
  // The canvas the CSS selector names, its context current and the renderer made in it. nullptr
  // with the reason when there is no such canvas or the browser has no WebGL 2.
  static std::unique_ptr<WebCanvas> open(const std::string& selector, std::string& why);
  ~WebCanvas();
  WebCanvas(const WebCanvas&) = delete;
  WebCanvas& operator=(const WebCanvas&) = delete;

  // Sizes the drawing buffer to the canvas's CSS size times the device pixel ratio; true when it
  // changed.
  bool fit();
  int width() const { return width_; }
  int height() const { return height_; }
  double pixelRatio() const { return ratio_; }

  // The pointer events since the last call, in drawing-buffer pixels (origin bottom-left): the
  // mouse's left button is the pointer; each finger or pen is a touch with the lowest free id, so
  // a second finger starts touch 1 and the first one's drag goes on.
  void feedInput(InputFeed& feed);

  // Draws the engine's frame into the whole drawing buffer.
  void draw(Engine& engine);

 private:
  WebCanvas();
  std::string selector_;
  std::unique_ptr<class FrameRenderer> renderer_;
  int context_ = 0;
  int width_ = 0, height_ = 0;
  double ratio_ = 1;
};

}  // namespace tesslar
