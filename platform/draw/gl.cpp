/*
 * Fills the function pointers through the resolver, stopping at the first it can't find, so those
 * listed earlier stay set after a failure, and reports the context's version and renderer.
 */
#include "platform/draw/gl.hpp"

namespace tesslar::gl {

bool load(Resolver resolve, std::string& why) {
#define TESSLAR_GL_LOAD(type, name)                   \
  name = reinterpret_cast<type>(resolve("gl" #name)); \
  if (!name) {                                        \
    why = "the OpenGL context lacks gl" #name;        \
    return false;                                     \
  }
  TESSLAR_GL_FUNCTIONS(TESSLAR_GL_LOAD)
#undef TESSLAR_GL_LOAD
  return true;
}

std::string describe() {
  if (!GetString) return "no OpenGL context";
  auto text = [](GLenum what) {
    // A null here can't go into a std::string, hence the "?".
    const GLubyte* s = GetString(what);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return text(GL_VERSION) + " / " + text(GL_RENDERER);
}

}  // namespace tesslar::gl
