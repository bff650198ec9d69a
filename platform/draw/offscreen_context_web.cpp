// The browser build draws in its page's WebGL 2 canvas only (platform/web): under node there is
// no GL at all, so a frame asked for offscreen says so.
#include "platform/draw/offscreen_context.hpp"

namespace tesslar {

bool OffscreenContext::makeCurrent(std::string& why) {
  why = "the browser build draws only in its page (build the desktop command for screenshots)";
  return false;
}

void OffscreenContext::useApi(GlApi) {}

void OffscreenContext::release() {}

}  // namespace tesslar
