#pragma once
// Frames drawn without a display: into an offscreen image (EGL), for screenshots and tests.
#include <filesystem>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/draw/image.hpp"
#include "platform/draw/renderer.hpp"

namespace tesslar {

struct OffscreenOptions {
  int width = 0, height = 0;  // 0: the engine's logical screen size
  int samples = 4;            // multisampling; 1 for none
};

// A multisampled framebuffer (colour and depth) resolved into a plain one for reading back.
// Needs a current context; the offscreen one is made by OffscreenContext.
class OffscreenFramebuffer {
 public:
  OffscreenFramebuffer() = default;
  ~OffscreenFramebuffer() { free(); }
  OffscreenFramebuffer(const OffscreenFramebuffer&) = delete;
  OffscreenFramebuffer& operator=(const OffscreenFramebuffer&) = delete;
  bool ensure(int width, int height, int samples, std::string& why);
  void bindForDrawing();
  void read(RgbaImage& out);  // rows from the top, every pixel opaque
  bool allocated() const { return draw_ != 0; }
  void release() { free(); }

 private:
  void free();
  unsigned draw_ = 0, read_ = 0, drawRb_[2] = {0, 0}, readRb_ = 0;
  int width_ = 0, height_ = 0, samples_ = 0;
};

// Draws the engine's current state (the last frame's GUI labels included) and reads it back.
// False, with the reason, when no offscreen context can be made here.
bool renderOffscreen(Engine& engine, RgbaImage& out, std::string& why, const OffscreenOptions& options = {});

// The same frame as a PNG file.
bool writeScreenshot(Engine& engine, const std::filesystem::path& file, std::string& why,
                     const OffscreenOptions& options = {});

// The largest side of a frame: past it a multisampled colour and depth frame needs gigabytes.
// A GL context may allow less; a frame is checked against that when it is drawn.
constexpr int kMaxFrameSide = 8192;

// The largest width and height an offscreen frame can have on this machine (asked of the GL
// context once; kMaxFrameSide when none can be made, since then nothing is drawn anyway).
int offscreenSizeLimit();

// The statistics of the last offscreen frame.
FrameStats lastOffscreenStats();

// Frees what offscreen frames keep (renderer, framebuffer) and then the context, so that the next
// frame starts afresh, with the API OffscreenContext::useApi chose.
void releaseOffscreenDrawing();

}  // namespace tesslar
