#pragma once
// The browser's frame loop: the page's requestAnimationFrame calls `frame` with the seconds since
// the previous frame (the first gets one frame at 60 Hz), until it returns false. Returns at once;
// the frames come after the caller has returned to the browser.
#include <functional>

namespace tesslar {

void runFrameLoop(std::function<bool(double seconds)> frame);

}  // namespace tesslar
