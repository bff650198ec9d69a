#include "platform/draw/shaders.hpp"

#include <vector>

namespace tesslar {

namespace {

// Mesh vertices: position, normal, texture coordinate, colour.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uMVP;
uniform mat4 uNormalMatrix;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vLocalNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = uMVP * vec4(aPos, 1.0);
  vNormal = mat3(uNormalMatrix) * aNormal;
  vLocal = aPos;
  vLocalNormal = aNormal;
  vUv = aUv;
  vColor = aColor;
}
)";

const char* const kMeshFragment = R"(
in vec3 vNormal;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec3 uLightDir;     // toward the light, world space
uniform float uAmbient;
uniform vec4 uDepthColor;
uniform vec4 uPatternColor;
uniform vec2 uLocalY;       // the mesh's lowest and highest local y
out vec4 fragColor;
void main() {
  vec4 albedo = texture(uTex, vUv) * uColor * vColor;
  vec3 c = albedo.rgb;
#if defined(LIT) || defined(FLOOR)
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, uLightDir), 0.0);
  c *= uAmbient + (1.0 - uAmbient) * diffuse;
#endif
#ifdef FLOOR
  // Deeper means more of the depth colour: all of it at the bottom, a quarter at the top.
  float h = clamp((vLocal.y - uLocalY.x) / max(uLocalY.y - uLocalY.x, 1e-4), 0.0, 1.0);
  c *= mix(vec3(1.0), uDepthColor.rgb, mix(1.0, 0.25, h) * uDepthColor.a);
  // A second cue besides the shade: diagonal stripes across the top face.
  if (uPatternColor.a > 0.0 && vLocalNormal.y > 0.5) {
    float s = fract((vLocal.x + vLocal.z) * 3.0);
    float w = fwidth((vLocal.x + vLocal.z) * 3.0);
    float stripe = smoothstep(0.5 - w, 0.5 + w, s) * (1.0 - smoothstep(1.0 - w, 1.0, s));
    c = mix(c, uPatternColor.rgb * (uAmbient + (1.0 - uAmbient) * diffuse), stripe * uPatternColor.a);
  }
#endif
  fragColor = vec4(c, albedo.a);
}
)";

// Flat quads (sprites, lines, UI, text): position, texture coordinate, colour.
const char* const kFlatVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uMVP;
out vec2 vUv;
out vec4 vColor;
void main() {
  gl_Position = uMVP * vec4(aPos, 1.0);
  vUv = aUv;
  vColor = aColor;
}
)";

const char* const kFlatFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
#ifdef TEXT
uniform vec2 uOutline;  // the rim's reach outside the glyph, in distance units, and its opacity
#endif
out vec4 fragColor;
void main() {
#ifdef TEXT
  // The atlas holds distances: 0.5 on the outline, a pixel's width of softening.
  float d = texture(uTex, vUv).r;
  float w = max(fwidth(d) * 0.7, 1.0 / 255.0);
  float fill = smoothstep(0.5 - w, 0.5 + w, d);
  // A rim round the glyph in the text's own hue, much darker (lighter for dark text), so the
  // text reads on whatever stands behind it.
  float rimEdge = 0.5 - uOutline.x;
  float rim = smoothstep(rimEdge - 1.5 * w, rimEdge + w, d) * uOutline.y;
  float light = dot(vColor.rgb, vec3(0.299, 0.587, 0.114));
  vec3 rimColor = light > 0.5 ? vColor.rgb * 0.08 : mix(vColor.rgb, vec3(1.0), 0.85);
  float a = max(fill, rim);
  fragColor = vec4(mix(rimColor, vColor.rgb, fill / max(a, 1e-4)), vColor.a * a);
#else
  fragColor = texture(uTex, vUv) * vColor;
#endif
}
)";

GLuint compile(GLenum type, const std::string& source, std::string& why) {
  GLuint s = gl::CreateShader(type);
  const char* text = source.c_str();
  gl::ShaderSource(s, 1, &text, nullptr);
  gl::CompileShader(s);
  GLint ok = 0;
  gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    gl::GetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len > 0 ? len : 1));
    gl::GetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
    why = std::string("shader compile error: ") + log.data();
    gl::DeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

const char* shaderName(ShaderKind kind) {
  switch (kind) {
    case ShaderKind::Unlit:
      return "Unlit";
    case ShaderKind::Lit:
      return "Lit";
    case ShaderKind::Floor:
      return "Floor";
    case ShaderKind::Flat:
      return "Flat";
    case ShaderKind::Text:
      return "Text";
    case ShaderKind::Count:
      break;
  }
  return "?";
}

bool buildShader(ShaderKind kind, ShaderProgram& out, std::string& why) {
  const bool mesh = kind == ShaderKind::Unlit || kind == ShaderKind::Lit || kind == ShaderKind::Floor;
  std::string header = gl::shaderHeader();
  if (kind == ShaderKind::Lit) header += "#define LIT\n";
  if (kind == ShaderKind::Floor) header += "#define FLOOR\n";
  if (kind == ShaderKind::Text) header += "#define TEXT\n";
  GLuint vs = compile(GL_VERTEX_SHADER, header + (mesh ? kMeshVertex : kFlatVertex), why);
  if (!vs) return false;
  GLuint fs = compile(GL_FRAGMENT_SHADER, header + (mesh ? kMeshFragment : kFlatFragment), why);
  if (!fs) {
    gl::DeleteShader(vs);
    return false;
  }
  GLuint p = gl::CreateProgram();
  gl::AttachShader(p, vs);
  gl::AttachShader(p, fs);
  gl::LinkProgram(p);
  gl::DeleteShader(vs);
  gl::DeleteShader(fs);
  GLint ok = 0;
  gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    gl::GetProgramInfoLog(p, sizeof log, nullptr, log);
    why = std::string("shader link error: ") + log;
    gl::DeleteProgram(p);
    return false;
  }
  out.program = p;
  out.mvp = gl::GetUniformLocation(p, "uMVP");
  out.normalMatrix = gl::GetUniformLocation(p, "uNormalMatrix");
  out.color = gl::GetUniformLocation(p, "uColor");
  out.tex = gl::GetUniformLocation(p, "uTex");
  out.lightDir = gl::GetUniformLocation(p, "uLightDir");
  out.ambient = gl::GetUniformLocation(p, "uAmbient");
  out.depthColor = gl::GetUniformLocation(p, "uDepthColor");
  out.patternColor = gl::GetUniformLocation(p, "uPatternColor");
  out.localY = gl::GetUniformLocation(p, "uLocalY");
  out.outline = gl::GetUniformLocation(p, "uOutline");
  return true;
}

}  // namespace tesslar
