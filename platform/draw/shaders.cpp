/*
 * Holds the GLSL for two programs, one for meshes and one for flat quads, and turns it into linked
 * GL programs with their uniform locations looked up. Building comes first: buildShader() compiles
 * both stages, links them and fills a ShaderProgram. To draw a kind, programOf() says which
 * program it needs, and selectKind() sets the switches inside that program once it is bound.
 * Building and selecting both need a current GL context with the gl:: functions loaded.
 */
#include "platform/draw/shaders.hpp"

#include <vector>

namespace tesslar {

namespace {

// Mesh vertices: position, normal, texture coordinate, colour. Mesh colours are white, so one
// channel of it goes through (in the normal's w) and multiplies as the whole colour did. The local
// position carries the local normal's height in w, for the floor's stripes.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uMVP;
uniform mat4 uNormalMatrix;
out vec4 vNormal;
out vec4 vLocal;
out vec2 vUv;
void main() {
  gl_Position = uMVP * vec4(aPos, 1.0);
  vNormal = vec4(mat3(uNormalMatrix) * aNormal, aColor.a);
  vLocal = vec4(aPos, aNormal.y);
  vUv = aUv;
}
)";

// Unlit, lit and floor in one: a floor is lit and tinted; a depth colour and a pattern colour of
// alpha 0 (as the other kinds have) leave every pixel as it was.
const char* const kMeshFragment = R"(
in vec4 vNormal;
in vec4 vLocal;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform bool uLit;
uniform vec3 uLightDir;     // toward the light, world space
uniform float uAmbient;
uniform vec4 uDepthColor;
uniform vec4 uPatternColor;
uniform vec2 uLocalY;       // the mesh's lowest and highest local y
out vec4 fragColor;
void main() {
  vec4 albedo = texture(uTex, vUv) * uColor * vNormal.w;
  vec3 c = albedo.rgb;
  vec3 n = normalize(vNormal.xyz);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, uLightDir), 0.0);
  if (uLit) c *= uAmbient + (1.0 - uAmbient) * diffuse;
  // Deeper means more of the depth colour: all of it at the bottom, a quarter at the top.
  float h = clamp((vLocal.y - uLocalY.x) / max(uLocalY.y - uLocalY.x, 1e-4), 0.0, 1.0);
  c *= mix(vec3(1.0), uDepthColor.rgb, mix(1.0, 0.25, h) * uDepthColor.a);
  // A second cue besides the shade: diagonal stripes across the top face.
  if (uPatternColor.a > 0.0 && vLocal.w > 0.5) {
    float s = fract((vLocal.x + vLocal.z) * 3.0);
    float w = fwidth((vLocal.x + vLocal.z) * 3.0);
    float stripe = smoothstep(0.5 - w, 0.5 + w, s) * (1.0 - smoothstep(1.0 - w, 1.0, s));
    c = mix(c, uPatternColor.rgb * (uAmbient + (1.0 - uAmbient) * diffuse), stripe * uPatternColor.a);
  }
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

// A textured quad, or text from the glyph atlas (its red channel).
const char* const kFlatFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform bool uText;
uniform vec2 uOutline;  // the rim's reach outside the glyph, in distance units, and its opacity
out vec4 fragColor;
void main() {
  vec4 texel = texture(uTex, vUv);
  // The atlas holds distances: 0.5 on the outline, a pixel's width of softening.
  float d = texel.r;
  float w = max(fwidth(d) * 0.7, 1.0 / 255.0);
  float fill = smoothstep(0.5 - w, 0.5 + w, d);
  // A rim round the glyph in the text's own hue, much darker (lighter for dark text), so the
  // text reads on whatever stands behind it.
  float rimEdge = 0.5 - uOutline.x;
  float rim = smoothstep(rimEdge - 1.5 * w, rimEdge + w, d) * uOutline.y;
  float light = dot(vColor.rgb, vec3(0.299, 0.587, 0.114));
  vec3 rimColor = light > 0.5 ? vColor.rgb * 0.08 : mix(vColor.rgb, vec3(1.0), 0.85);
  float a = max(fill, rim);
  vec4 text = vec4(mix(rimColor, vColor.rgb, fill / max(a, 1e-4)), vColor.a * a);
  fragColor = uText ? text : texel * vColor;
}
)";

// Returns a shader that the caller must delete, or 0 with the driver's message in `why`. GL never
// gives 0 to a shader it has made, so 0 can stand for failure.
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
    // The length GL reports counts the closing zero, and is 0 when there is no log. Taking at
    // least one zero-filled char keeps log.data() a valid, empty C string in that case.
    std::vector<char> log(static_cast<size_t>(len > 0 ? len : 1));
    gl::GetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
    why = std::string("shader compile error: ") + log.data();
    // A shader that failed to compile still exists as an object, and the caller, seeing only 0,
    // could not delete it.
    gl::DeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Returns string literals, so the pointer must not be freed. Count, or a value outside the enum,
// ends at "?".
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

// Whatever is not Flat or Text goes to the mesh program, so a new flat kind has to be named here
// too.
ShaderProgramKind programOf(ShaderKind kind) {
  return kind == ShaderKind::Flat || kind == ShaderKind::Text ? ShaderProgramKind::Flat : ShaderProgramKind::Mesh;
}

// The program must be bound first, as glUniform writes to the current one. A uniform keeps its
// value until it is set again, so going from Lit to Unlit within one program needs a new call.
// Floor gets the same uLit = 1 as Lit; its depth and pattern colours set it apart, and those are
// not set here.
void selectKind(const ShaderProgram& p, ShaderKind kind) {
  if (p.lit >= 0) gl::Uniform1i(p.lit, kind != ShaderKind::Unlit);
  if (p.text >= 0) gl::Uniform1i(p.text, kind == ShaderKind::Text);
}

// Stops at the first step that fails, deleting what it has made so far. `out` is written only
// after a good link, so on false it still holds what it held before; on true the caller owns
// out.program.
bool buildShader(ShaderProgramKind kind, ShaderProgram& out, std::string& why) {
  const bool mesh = kind == ShaderProgramKind::Mesh;
  const std::string header = gl::shaderHeader();
  // The sources have no #version line of their own, and GLSL wants that ahead of all other code,
  // so the header goes in front.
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
  // GL only marks an attached shader for deletion and frees it along with the program, so this is
  // fine before the link status is known and covers both outcomes.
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
  // A name that is not an active uniform of this program gives -1. The flat program therefore has
  // lit = -1 and the mesh program text = -1, which is what selectKind() tests.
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
  out.lit = gl::GetUniformLocation(p, "uLit");
  out.text = gl::GetUniformLocation(p, "uText");
  return true;
}

}  // namespace tesslar
