#pragma once
// The built-in shaders: three for meshes (unlit, lit by one directional light, the floor's depth
// tint) and two for flat quads (textured, and distance-field text), drawn by two programs. A
// software rasteriser compiles each program anew for every state it is drawn in, so the kinds that
// share a program pick their part with uniforms: the first frame compiles half as much.
#include <string>

#include "platform/draw/gl.hpp"

namespace tesslar {

enum class ShaderKind { Unlit, Lit, Floor, Flat, Text, Count };
const char* shaderName(ShaderKind kind);

// The program drawing a kind: one for the mesh kinds, one for flat quads and text.
enum class ShaderProgramKind { Mesh, Flat, Count };
ShaderProgramKind programOf(ShaderKind kind);

struct ShaderProgram {
  GLuint program = 0;
  GLint mvp = -1, model = -1, normalMatrix = -1, color = -1, tex = -1, lightDir = -1, ambient = -1,
        depthColor = -1, patternColor = -1, localY = -1, outline = -1, lit = -1, text = -1;
};

// Compiles and links one of the programs; false with the compiler's message in `why`.
bool buildShader(ShaderProgramKind kind, ShaderProgram& out, std::string& why);

// Sets the uniforms that make the kind's program draw as that kind.
void selectKind(const ShaderProgram& program, ShaderKind kind);

}  // namespace tesslar
