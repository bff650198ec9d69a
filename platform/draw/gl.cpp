/*
 * Fills the function pointers from the caller's lookup and notes whether the context is OpenGL ES,
 * which decides the shader header, so load has to come before shaderHeader.
 */
#include "platform/draw/gl.hpp"

#include <cstring>

namespace tesslar::gl {

namespace {
bool es = false;
}  // namespace

bool load(Resolver resolve, std::string& why) {
#define TESSLAR_GL_LOAD(type, name)                   \
  name = reinterpret_cast<type>(resolve("gl" #name)); \
  if (!name) {                                        \
    why = "the OpenGL context lacks gl" #name;        \
    return false;                                     \
  }
  TESSLAR_GL_FUNCTIONS(TESSLAR_GL_LOAD)
#undef TESSLAR_GL_LOAD
  const GLubyte* version = GetString(GL_VERSION);
  // ES contexts begin their version text with "OpenGL ES", while desktop text begins with the
  // version number; a null text counts as desktop.
  es = version && std::strncmp(reinterpret_cast<const char*>(version), "OpenGL ES", 9) == 0;
  return true;
}

const char* shaderHeader() {
  return es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
}

std::string describe() {
  if (!GetString) return "no OpenGL context";
  auto text = [](GLenum what) {
    const GLubyte* s = GetString(what);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return text(GL_VERSION) + " / " + text(GL_RENDERER);
}

}  // namespace tesslar::gl
