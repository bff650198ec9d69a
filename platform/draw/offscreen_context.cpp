#include "platform/draw/offscreen_context.hpp"

#include "platform/draw/gl.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace tesslar {

namespace {

// libEGL's entry points, looked up once the library is opened.
#define TESSLAR_EGL_FUNCTIONS(X)                                                                      \
  X(PFNEGLGETPROCADDRESSPROC, GetProcAddress) X(PFNEGLQUERYSTRINGPROC, QueryString)                  \
  X(PFNEGLGETDISPLAYPROC, GetDisplay) X(PFNEGLINITIALIZEPROC, Initialize)                            \
  X(PFNEGLTERMINATEPROC, Terminate) X(PFNEGLBINDAPIPROC, BindAPI) X(PFNEGLCHOOSECONFIGPROC, ChooseConfig) \
  X(PFNEGLCREATECONTEXTPROC, CreateContext) X(PFNEGLDESTROYCONTEXTPROC, DestroyContext)              \
  X(PFNEGLCREATEPBUFFERSURFACEPROC, CreatePbufferSurface) X(PFNEGLDESTROYSURFACEPROC, DestroySurface) \
  X(PFNEGLMAKECURRENTPROC, MakeCurrent) X(PFNEGLGETERRORPROC, GetError)

struct Egl {
#define TESSLAR_EGL_MEMBER(type, name) type name = nullptr;
  TESSLAR_EGL_FUNCTIONS(TESSLAR_EGL_MEMBER)
#undef TESSLAR_EGL_MEMBER
  PFNEGLGETPLATFORMDISPLAYEXTPROC GetPlatformDisplayEXT = nullptr;
};

// The library stays open for the process: Mesa's driver keeps threads and records until the end.
const Egl* egl(std::string& why) {
  static Egl functions;
  static std::string failure;
  static const bool loaded = [] {
    void* lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      failure = std::string("cannot load EGL (libEGL.so.1): ") + dlerror();
      return false;
    }
#define TESSLAR_EGL_LOAD(type, name)                                              \
  functions.name = reinterpret_cast<type>(dlsym(lib, "egl" #name));               \
  if (!functions.name) {                                                          \
    failure = "the EGL library lacks egl" #name;                                  \
    return false;                                                                 \
  }
    TESSLAR_EGL_FUNCTIONS(TESSLAR_EGL_LOAD)
#undef TESSLAR_EGL_LOAD
    functions.GetPlatformDisplayEXT =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(functions.GetProcAddress("eglGetPlatformDisplayEXT"));
    return true;
  }();
  if (!loaded) why = failure;
  return loaded ? &functions : nullptr;
}

bool hasExtension(const char* list, std::string_view name) {
  if (!list) return false;
  for (std::string_view rest(list); !rest.empty();) {
    size_t end = rest.find(' ');
    if (rest.substr(0, end) == name) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

// The display is opened once and kept until the process ends.
struct EglDisplay {
  const Egl* api = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;
  std::string why;
};

std::string eglFailure(const Egl& e, const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(e.GetError()));
  return std::string("EGL cannot ") + what + " (error " + code + ")";
}

// Mesa's surfaceless platform needs no display server; without it, the default display.
EglDisplay openDisplay() {
  EglDisplay out;
  out.api = egl(out.why);
  if (!out.api) return out;
  const Egl& e = *out.api;
  const char* client = e.QueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  EGLDisplay dpy = EGL_NO_DISPLAY;
  if (e.GetPlatformDisplayEXT && hasExtension(client, "EGL_MESA_platform_surfaceless"))
    dpy = e.GetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY) dpy = e.GetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  if (dpy == EGL_NO_DISPLAY || !e.Initialize(dpy, &major, &minor)) {
    out.why = eglFailure(e, "open a display");
    return out;
  }
  out.display = dpy;
  out.surfaceless = hasExtension(e.QueryString(dpy, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
  return out;
}

// Keeps Mesa's driver mapped once the display is terminated, so that what it leaves for the
// process end can still be named (and told apart from ours) by the leak checker.
void pinDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && std::string_view(info->dlpi_name).ends_with("_dri.so"))
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

struct EglState {
  const Egl* api = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;  // a 1x1 pbuffer where surfaceless contexts are not offered
  bool failed = false;
  std::string why;
  ~EglState() {
    if (!api || display == EGL_NO_DISPLAY) return;
    api->MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) api->DestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) api->DestroyContext(display, context);
  }
};

// The display and the current context; at the process end the context goes first, then the display:
// terminating it stops the driver's threads, which must not outlive the exit checks.
struct Session {
  bool opened = false;
  EglDisplay display;
  std::unique_ptr<EglState> context;
  ~Session() {
    context.reset();
    if (display.display == EGL_NO_DISPLAY) return;
    pinDriver();
    display.api->Terminate(display.display);
  }
};

Session& session() {
  static Session s;
  return s;
}

const EglDisplay& display() {
  Session& s = session();
  if (!s.opened) {
    s.display = openDisplay();
    s.opened = true;
  }
  return s.display;
}

std::unique_ptr<EglState>& state() { return session().context; }

GlApi& chosenApi() {
  static GlApi api = GlApi::Desktop33;
  return api;
}

const Egl* resolver = nullptr;

gl::Proc resolve(const char* name) { return reinterpret_cast<gl::Proc>(resolver->GetProcAddress(name)); }

bool create(EglState& s, GlApi api) {
  const EglDisplay& d = display();
  if (d.display == EGL_NO_DISPLAY) {
    s.why = d.why;
    return false;
  }
  s.api = d.api;
  s.display = d.display;
  const Egl& e = *s.api;
  const bool es = api == GlApi::Es30;
  if (!e.BindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
    s.why = eglFailure(e, es ? "offer OpenGL ES" : "offer desktop OpenGL");
    return false;
  }
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                  es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                  EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!e.ChooseConfig(s.display, configAttribs, &config, 1, &count) || count < 1) {
    s.why = eglFailure(e, "find a configuration for an offscreen context");
    return false;
  }
  const EGLint desktop[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  const EGLint mobile[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  s.context = e.CreateContext(s.display, config, EGL_NO_CONTEXT, es ? mobile : desktop);
  if (s.context == EGL_NO_CONTEXT) {
    s.why = eglFailure(e, es ? "create an OpenGL ES 3.0 context" : "create an OpenGL 3.3 core context");
    return false;
  }
  if (!d.surfaceless) {
    const EGLint pbuffer[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    s.surface = e.CreatePbufferSurface(s.display, config, pbuffer);
    if (s.surface == EGL_NO_SURFACE) {
      s.why = eglFailure(e, "create a pbuffer");
      return false;
    }
  }
  return true;
}

}  // namespace

// The system's GL drivers (Mesa's EGL and software driver offscreen and behind a window) and the
// desktop bus SDL talks to keep a few records until the process ends; the leak checker is told
// so, and reports everything of ours as before.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL_mesa.so\n"
         "leak:libEGL.so\n"
         "leak:libGLdispatch.so\n"
         "leak:libglapi.so\n"
         "leak:libgallium\n"
         "leak:swrast_dri.so\n"
         "leak:libdbus-1.so\n"
         "leak:libfontconfig.so\n";
}

// Mesa's driver is opened at run time and keeps data in dynamic TLS, whose tracking by this
// toolchain's sanitizer runtime is unreliable (the leak checker sometimes crashes reading it at the
// process end). Our own thread-local data is static TLS, still scanned.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

void OffscreenContext::useApi(GlApi api) { chosenApi() = api; }

bool OffscreenContext::makeCurrent(std::string& why) {
  auto& s = state();
  if (!s) {
    s = std::make_unique<EglState>();
    s->failed = !create(*s, chosenApi());
  }
  if (s->failed) {
    why = s->why;
    return false;
  }
  const Egl& e = *s->api;
  if (!e.MakeCurrent(s->display, s->surface, s->surface, s->context)) {
    why = eglFailure(e, "make its context current");
    return false;
  }
  resolver = s->api;
  return gl::load(resolve, why);
}

void OffscreenContext::release() { state().reset(); }

}  // namespace tesslar
