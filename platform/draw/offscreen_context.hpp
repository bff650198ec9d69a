#pragma once
// A process-wide OpenGL 3.3 core context without a display (OSMesa, drawn by llvmpipe).
#include <string>

namespace tesslar {

class OffscreenContext {
 public:
  // Makes the context current (creating it on first use) and loads the GL functions from it.
  // False, with the reason in `why`, when this machine cannot make one.
  static bool makeCurrent(std::string& why);
  // Frees the context (tests that count leaks call it; the process end does it otherwise).
  static void release();
};

}  // namespace tesslar
