/*
 * Pointer events wait in a JavaScript queue on the page until feedInput() copies them over in
 * batches and turns them into mouse and touch calls. Opening runs in a fixed order: listeners,
 * context, GL functions, renderer, first sizing; a missing canvas, context, GL function or
 * renderer ends it with null and a reason. The size that fit() stores bounds the input positions
 * and sets the drawn area, so fit() has to run after a resize before either one follows it.
 */
#include "platform/web/canvas.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/draw/gl.hpp"
#include "platform/draw/renderer.hpp"

// clang-format off
// Pointer events go into a queue that feedInput drains once a frame: [kind, id, touch, x, y], kind
// 0 down, 1 move, 2 up, 3 cancel; x and y in drawing-buffer pixels from the bottom-left corner.
EM_JS(int, tesslar_canvas_listen, (const char* selectorPtr), {
  const canvas = document.querySelector(UTF8ToString(selectorPtr));
  if (!canvas) return 0;
  const queue = Module.tesslarPointerQueue = [];
  const push = (kind, e) => {
    const r = canvas.getBoundingClientRect();
    const x = (e.clientX - r.left) * canvas.width / Math.max(r.width, 1);
    const y = canvas.height - (e.clientY - r.top) * canvas.height / Math.max(r.height, 1);
    queue.push([kind, e.pointerId, e.pointerType === "mouse" ? 0 : 1, x, y]);
  };
  canvas.addEventListener("pointerdown", e => {
    if (e.pointerType === "mouse" && e.button !== 0) return;
    try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
    push(0, e);
    e.preventDefault();
  });
  canvas.addEventListener("pointermove", e => {
    // A move can stand for several (coalesced) ones; the last position is what the frame sees.
    push(1, e);
    e.preventDefault();
  });
  canvas.addEventListener("pointerup", e => { push(2, e); e.preventDefault(); });
  canvas.addEventListener("pointercancel", e => push(3, e));
  canvas.addEventListener("contextmenu", e => e.preventDefault());
  return 1;
});

// Moves at most max events and leaves the rest queued for the next call. out is a byte address, so
// shifting it by 2 gives its index in HEAPF32: with out at index 100, event 1 fills 105 to 109.
EM_JS(int, tesslar_canvas_drain, (float* out, int max), {
  const queue = Module.tesslarPointerQueue || [];
  const n = Math.min(queue.length, max);
  for (let i = 0; i < n; ++i)
    for (let j = 0; j < 5; ++j) HEAPF32[(out >> 2) + i * 5 + j] = queue[i][j];
  queue.splice(0, n);
  return n;
});
// clang-format on

namespace tesslar {

namespace {

// Kept between calls, because a press and its release usually arrive in different frames. There is
// one set for the program, not one for each canvas.
struct Pointers {
  // browser pointer ids of the fingers down, by touch id (-1: free)
  int touches[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Lets a release or cancel through only after a press that was passed on.
  bool mouseDown = false;
};
Pointers pointers;

// Copies the pointer's bits, as C++ does not guarantee a cast from an object pointer to a function
// pointer; the assertion checks that the sizes agree.
gl::Proc webglResolve(const char* name) {
  void* p = emscripten_webgl_get_proc_address(name);
  gl::Proc f = nullptr;
  static_assert(sizeof f == sizeof p);
  std::memcpy(&f, &p, sizeof f);
  return f;
}

}  // namespace

WebCanvas::WebCanvas() = default;

std::unique_ptr<WebCanvas> WebCanvas::open(const std::string& selector, std::string& why) {
  std::unique_ptr<WebCanvas> c(new WebCanvas());
  c->selector_ = selector;
  // Tested before the context is made, so a wrong selector gets its own message and not the WebGL
  // one.
  if (!tesslar_canvas_listen(selector.c_str())) {
    why = "the page has no canvas " + selector;
    return nullptr;
  }
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  // With no alpha in the buffer, the page behind cannot show through, whatever alpha a frame
  // leaves.
  attrs.alpha = false;
  attrs.depth = true;
  attrs.stencil = true;
  attrs.antialias = true;
  // The browser may discard the buffer once it is shown, so a frame cannot build on the one
  // before.
  attrs.preserveDrawingBuffer = false;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(selector.c_str(), &attrs);
  if (ctx <= 0) {
    why = "this browser cannot draw WebGL 2 on " + selector;
    return nullptr;
  }
  emscripten_webgl_make_context_current(ctx);
  // Stored before the steps that can still fail, so an early return destroys the context through
  // the destructor.
  c->context_ = static_cast<int>(ctx);
  if (!gl::load(webglResolve, why)) return nullptr;
  c->renderer_ = FrameRenderer::create(why);
  if (!c->renderer_) return nullptr;
  c->fit();
  return c;
}

WebCanvas::~WebCanvas() {
  // The renderer was made in this context, so it is released while the context still exists.
  renderer_.reset();
  if (context_ > 0) emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(context_));
}

bool WebCanvas::fit() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH);
  ratio_ = std::max(emscripten_get_device_pixel_ratio(), 0.5);
  // A canvas 375.5 CSS pixels wide at ratio 2 gets 751 pixels. A hidden one measures 0 and gets 1.
  const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio_)));
  const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio_)));
  // Setting a canvas's size clears it even if the size is the same, so an unchanged one is left
  // alone.
  if (w == width_ && h == height_) return false;
  emscripten_set_canvas_element_size(selector_.c_str(), w, h);
  width_ = w;
  height_ = h;
  return true;
}

void WebCanvas::draw(Engine& engine) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  renderer_->drawFrame(engine, width_, height_);
}

void WebCanvas::feedInput(InputFeed& feed) {
  float events[5 * 64];
  // 150 queued events take rounds of 64, 64 and 22; the short round ends the loop.
  for (int n; (n = tesslar_canvas_drain(events, 64)) > 0;) {
    for (int i = 0; i < n; ++i) {
      const float* e = events + 5 * i;
      const int kind = static_cast<int>(e[0]), id = static_cast<int>(e[1]);
      // Pointer capture goes on reporting a pointer dragged off the canvas, so positions are held
      // to its edges.
      const Vector2 at{std::clamp(e[3], 0.0f, static_cast<float>(width_)),
                       std::clamp(e[4], 0.0f, static_cast<float>(height_))};
      if (e[2] == 0) {  // the mouse
        if (kind == 0) feed.pointerDown(at), pointers.mouseDown = true;
        else if (kind == 1) feed.pointerMove(at);
        else if (pointers.mouseDown) feed.pointerUp(at), pointers.mouseDown = false;
        continue;
      }
      int* slot = std::find(std::begin(pointers.touches), std::end(pointers.touches), id);
      if (kind == 0 && slot == std::end(pointers.touches)) {
        // With fingers on touches 0 and 1, lifting the first frees 0 for the next finger while the
        // other stays 1.
        slot = std::find(std::begin(pointers.touches), std::end(pointers.touches), -1);
        if (slot == std::end(pointers.touches)) continue;  // more fingers than a game follows
        *slot = id;
        feed.touch(static_cast<int>(slot - pointers.touches), TouchPhase::Began, at);
        continue;
      }
      if (slot == std::end(pointers.touches)) continue;  // a finger that came down elsewhere
      const int touch = static_cast<int>(slot - pointers.touches);
      if (kind == 1) {
        feed.touch(touch, TouchPhase::Moved, at);
      } else {
        feed.touch(touch, kind == 2 ? TouchPhase::Ended : TouchPhase::Canceled, at);
        *slot = -1;
      }
    }
    if (n < 64) break;
  }
}

}  // namespace tesslar
