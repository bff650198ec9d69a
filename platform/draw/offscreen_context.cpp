#include "platform/draw/offscreen_context.hpp"

// The renderer's GL declarations come first: osmesa.h pulls in the legacy gl.h.
#include "platform/draw/gl.hpp"

#include <GL/osmesa.h>

#include <memory>
#include <vector>

namespace tesslar {

namespace {

struct OsMesaState {
  OSMesaContext context = nullptr;
  // OSMesa wants a client buffer; everything is drawn into framebuffer objects instead.
  std::vector<unsigned char> buffer = std::vector<unsigned char>(16 * 16 * 4);
  bool failed = false;
  std::string why;
  ~OsMesaState() {
    if (context) OSMesaDestroyContext(context);
  }
};

std::unique_ptr<OsMesaState>& state() {
  static std::unique_ptr<OsMesaState> s;
  return s;
}

gl::Proc resolve(const char* name) {
  return reinterpret_cast<gl::Proc>(OSMesaGetProcAddress(name));
}

}  // namespace

// The system's GL drivers (OSMesa offscreen, Mesa's software driver behind a window), the
// desktop bus SDL talks to, and Graphviz with its font lookup (the event graph's SVG) keep a few
// records until the process ends; the leak checker is told so, and reports everything of ours as
// before.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libOSMesa.so\n"
         "leak:swrast_dri.so\n"
         "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n"
         "leak:libgvc.so\n"
         "leak:libcgraph.so\n"
         "leak:libgvplugin_\n";
}

bool OffscreenContext::makeCurrent(std::string& why) {
  auto& s = state();
  if (!s) {
    s = std::make_unique<OsMesaState>();
    const int attribs[] = {OSMESA_FORMAT,
                           OSMESA_RGBA,
                           OSMESA_DEPTH_BITS,
                           24,
                           OSMESA_STENCIL_BITS,
                           8,
                           OSMESA_PROFILE,
                           OSMESA_CORE_PROFILE,
                           OSMESA_CONTEXT_MAJOR_VERSION,
                           3,
                           OSMESA_CONTEXT_MINOR_VERSION,
                           3,
                           0};
    s->context = OSMesaCreateContextAttribs(attribs, nullptr);
    if (!s->context) {
      s->failed = true;
      s->why = "OSMesa cannot create an OpenGL 3.3 core context";
    }
  }
  if (s->failed) {
    why = s->why;
    return false;
  }
  if (!OSMesaMakeCurrent(s->context, s->buffer.data(), GL_UNSIGNED_BYTE, 16, 16)) {
    why = "OSMesa cannot make its context current";
    return false;
  }
  if (!gl::load(resolve, why)) return false;
  return true;
}

void OffscreenContext::release() {
  auto& s = state();
  if (s && s->context) OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  s.reset();
}

}  // namespace tesslar
