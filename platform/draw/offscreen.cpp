/*
 * Draws an engine's frame without a window and brings it back as an image. One renderer,
 * framebuffer and set of statistics are shared by the whole process and made on first use, so
 * later frames can reuse them. The order is fixed: the context is made current, then the renderer
 * and framebuffer are created, then drawing goes into a buffer that may be multisampled, which is
 * resolved into a second one and read from there. Releasing undoes this with the context last.
 */
#include "platform/draw/offscreen.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/draw/gl.hpp"
#include "platform/draw/offscreen_context.hpp"

namespace tesslar {

bool OffscreenFramebuffer::ensure(int w, int h, int samples, std::string& why) {
  if (w == width_ && h == height_ && samples == samples_ && draw_) return true;
  free();
  GLint maxSamples = 1;
  gl::GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples = std::clamp(samples, 1, std::max(1, static_cast<int>(maxSamples)));
  gl::GenFramebuffers(1, &draw_);
  gl::GenRenderbuffers(2, drawRb_);
  gl::BindFramebuffer(GL_FRAMEBUFFER, draw_);
  gl::BindRenderbuffer(GL_RENDERBUFFER, drawRb_[0]);
  // A count of 0 asks for plain storage, as 1 may still be served with more samples. Colour and
  // depth must have the same count or the framebuffer is incomplete.
  gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_RGBA8, w, h);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, drawRb_[0]);
  gl::BindRenderbuffer(GL_RENDERBUFFER, drawRb_[1]);
  gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH_COMPONENT24, w, h);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, drawRb_[1]);
  if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    why = "the offscreen framebuffer is incomplete";
    free();
    return false;
  }
  gl::GenFramebuffers(1, &read_);
  gl::GenRenderbuffers(1, &readRb_);
  gl::BindFramebuffer(GL_FRAMEBUFFER, read_);
  gl::BindRenderbuffer(GL_RENDERBUFFER, readRb_);
  gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, readRb_);
  if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    why = "the offscreen read framebuffer is incomplete";
    free();
    return false;
  }
  // Recorded only once both framebuffers are complete; free has zeroed the fields, so after a
  // failure the next call starts over.
  width_ = w;
  height_ = h;
  samples_ = samples;
  return true;
}

void OffscreenFramebuffer::bindForDrawing() {
  gl::BindFramebuffer(GL_FRAMEBUFFER, draw_);
}

void OffscreenFramebuffer::read(RgbaImage& out) {
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, draw_);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, read_);
  // A multisampled framebuffer cannot be read directly. The blit resolves the samples into read_,
  // with equal rectangles and formats on both sides because a resolve allows no scaling.
  gl::BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, read_);
  std::vector<uint8_t> rows(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  out = RgbaImage(width_, height_);
  const size_t stride = static_cast<size_t>(width_) * 4;
  // With 3 rows, image row 0 is copied from GL row 2.
  for (int y = 0; y < height_; ++y)  // GL rows run from the bottom
    std::copy_n(&rows[static_cast<size_t>(height_ - 1 - y) * stride], stride,
                &out.rgba[static_cast<size_t>(y) * stride]);
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;  // a screen has no see-through pixels
}

void OffscreenFramebuffer::free() {
  if (draw_) gl::DeleteFramebuffers(1, &draw_);
  if (read_) gl::DeleteFramebuffers(1, &read_);
  if (drawRb_[0]) gl::DeleteRenderbuffers(2, drawRb_);
  if (readRb_) gl::DeleteRenderbuffers(1, &readRb_);
  // Zeroed names make a second call do nothing and make ensure allocate again.
  draw_ = read_ = readRb_ = drawRb_[0] = drawRb_[1] = 0;
  width_ = height_ = samples_ = 0;
}

namespace {

struct OffscreenState {
  std::unique_ptr<FrameRenderer> renderer;
  OffscreenFramebuffer framebuffer;
  FrameStats stats;
};

OffscreenState& state() {
  static OffscreenState s;
  return s;
}

}  // namespace

bool renderOffscreen(Engine& engine, RgbaImage& out, std::string& why, const OffscreenOptions& options) {
  Vector2 screen = engine.screenSize();
  // An option of 0 or less means the engine's own screen size, rounded to whole pixels.
  int w = options.width > 0 ? options.width : static_cast<int>(std::lround(screen.x));
  int h = options.height > 0 ? options.height : static_cast<int>(std::lround(screen.y));
  if (const int limit = offscreenSizeLimit(); w < 1 || h < 1 || w > limit || h > limit) {
    why = "an offscreen frame is 1 to " + std::to_string(limit) + " pixels each way";
    return false;
  }
  if (!OffscreenContext::makeCurrent(why)) return false;
  OffscreenState& s = state();
  if (!s.renderer) {
    s.renderer = FrameRenderer::create(why);
    if (!s.renderer) return false;
  }
  if (!s.framebuffer.ensure(w, h, options.samples, why)) return false;
  // read leaves framebuffer 0 bound, so this is needed before each frame.
  s.framebuffer.bindForDrawing();
  s.renderer->drawFrame(engine, w, h);
  s.framebuffer.read(out);
  s.stats = s.renderer->stats();
  return true;
}

bool writeScreenshot(Engine& engine, const std::filesystem::path& file, std::string& why,
                     const OffscreenOptions& options) {
  RgbaImage img;
  if (!renderOffscreen(engine, img, why, options)) return false;
  return writePng(file, img, why);
}

// Worked out once, then kept. Without a context the answer is kMaxFrameSide; otherwise it is the
// smallest of that, the renderbuffer limit and both viewport limits, ignoring a query that left 0.
int offscreenSizeLimit() {
  static const int limit = [] {
    int n = kMaxFrameSide;
    std::string why;
    if (!OffscreenContext::makeCurrent(why)) return n;
    GLint rb = 0, vp[2] = {0, 0};
    gl::GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &rb);
    gl::GetIntegerv(GL_MAX_VIEWPORT_DIMS, vp);
    for (GLint v : {rb, vp[0], vp[1]})
      if (v > 0) n = std::min(n, static_cast<int>(v));
    return n;
  }();
  return limit;
}

FrameStats lastOffscreenStats() {
  return state().stats;
}

void releaseOffscreenDrawing() {
  OffscreenState& s = state();
  std::string why;
  // GL objects are freed in their own context.
  if (s.renderer || s.framebuffer.allocated()) (void)OffscreenContext::makeCurrent(why);
  // The renderer and framebuffer go while the context is still there, and the context only after
  // them. With the renderer reset to null, the next renderOffscreen creates a new one.
  s.renderer.reset();
  s.framebuffer.release();
  s.stats = {};
  OffscreenContext::release();
}

}  // namespace tesslar
