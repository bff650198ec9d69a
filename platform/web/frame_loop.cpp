/*
 * Keeps the callback and the last timestamp in a heap-allocated Loop, because the frames outlive
 * the call that starts them; onFrame deletes it once the callback returns false.
 */
#include "platform/web/frame_loop.hpp"

#include <emscripten/html5.h>

#include <memory>

namespace tesslar {

namespace {

struct Loop {
  std::function<bool(double)> frame;
  double last = -1;
};

EM_BOOL onFrame(double now, void* data) {
  auto* loop = static_cast<Loop*>(data);
  // Timestamps are milliseconds: 1000 then 1016 gives 0.016.
  const double seconds = loop->last < 0 ? 1.0 / 60 : (now - loop->last) / 1000.0;
  loop->last = now;
  if (loop->frame(seconds)) return EM_TRUE;
  delete loop;
  return EM_FALSE;
}

}  // namespace

void runFrameLoop(std::function<bool(double seconds)> frame) {
  emscripten_request_animation_frame_loop(&onFrame, new Loop{std::move(frame)});
}

}  // namespace tesslar
