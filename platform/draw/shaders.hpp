#pragma once
// The built-in shaders: three for meshes (unlit, lit by one directional light, the floor's depth
// tint) and two for flat quads (textured, and distance-field text).
#include <string>

#include "platform/draw/gl.hpp"

namespace tesslar {

enum class ShaderKind { Unlit, Lit, Floor, Flat, Text, Count };
const char* shaderName(ShaderKind kind);

struct ShaderProgram {
  GLuint program = 0;
  GLint mvp = -1, model = -1, normalMatrix = -1, color = -1, tex = -1, lightDir = -1, ambient = -1,
        depthColor = -1, patternColor = -1, localY = -1, outline = -1;
};

// Compiles and links one of the shaders; false with the compiler's message in `why`.
bool buildShader(ShaderKind kind, ShaderProgram& out, std::string& why);

}  // namespace tesslar
