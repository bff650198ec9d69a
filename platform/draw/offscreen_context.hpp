#pragma once
// A process-wide OpenGL context without a display: EGL on Mesa's surfaceless platform, drawn by its
// software rasteriser. EGL and the driver are loaded when the first offscreen frame is drawn, so a
// process that draws nothing never maps them.
#include <string>

namespace tesslar {

// Which OpenGL the context speaks: desktop 3.3 core, or ES 3.0 (what a browser's WebGL 2 offers).
enum class GlApi { Desktop33, Es30 };

class OffscreenContext {
 public:
  // Makes the context current (creating it on first use) and loads the GL functions from it.
  // False, with the reason in `why`, when this machine cannot make one.
  static bool makeCurrent(std::string& why);
  // The API the next context is made with (the current one is kept until release).
  static void useApi(GlApi api);
  // Frees the context (tests that count leaks call it; the process end does it otherwise).
  static void release();
};

}  // namespace tesslar
