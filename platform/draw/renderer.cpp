/*
 * Draws one frame of an engine's scene with OpenGL into the bound framebuffer: the main camera's
 * world first, then the canvases, then the GUI labels. World objects are first gathered into
 * items, so that opaque meshes can be sorted by shader and texture and see-through things by depth
 * before drawing. Screen-space quads collect in a batch instead, which goes out when its shader or
 * texture changes and once more at the end of the frame. Meshes, images and the glyph atlas are
 * uploaded when first needed and cached in the renderer, so a GL context with loaded functions
 * must be current when it is created, draws and is destroyed.
 */
#include "platform/draw/renderer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/camera/camera.hpp"
#include "platform/draw/geometry.hpp"
#include "platform/draw/gl.hpp"
#include "platform/draw/image.hpp"
#include "platform/draw/shaders.hpp"
#include "platform/draw/text_layout.hpp"
#include "platform/io/diagnostics.hpp"
#include "platform/io/file_util.hpp"
#include "platform/io/project.hpp"
#include "platform/render/gui.hpp"
#include "platform/render/render_components.hpp"
#include "platform/ui/ui.hpp"

namespace tesslar {

// Fits the logical screen into w by h pixels, keeping its proportions and centring it. A screen of
// 800x600 in 1920x1080 scales by min(2.4, 1.8) = 1.8 to 1440x1080, with x = (1920 - 1440) / 2 =
// 240. An empty screen or area gives the area back as it is, which also avoids dividing by zero.
PixelRect letterbox(Vector2 screen, int w, int h) {
  if (screen.x <= 0 || screen.y <= 0 || w <= 0 || h <= 0) return {0, 0, w, h};
  const float scale = std::min(static_cast<float>(w) / screen.x, static_cast<float>(h) / screen.y);
  // At least one pixel a side: a very long, thin screen could otherwise round to nothing.
  const int vw = std::max(1, static_cast<int>(std::lround(screen.x * scale)));
  const int vh = std::max(1, static_cast<int>(std::lround(screen.y * scale)));
  return {(w - vw) / 2, (h - vh) / 2, vw, vh};
}

namespace {

// A world-space text line is this many units per pixel of font size.
constexpr float kTextMeshUnitsPerPixel = 0.1f;
// The font size of a text mesh whose own is zero or less; at 0.1 units per pixel, 13 makes a line
// of 1.3 units.
constexpr float kTextMeshDefaultSize = 13;
// Every text's rim: about a sixteenth of its line height outside the glyphs, opaque.
constexpr float kTextRim = 0.26f;
constexpr float kTextRimOpacity = 1.0f;
// The built-in sun: a directional light turned 50° down and 30° to the left.
const Vector3 kTowardLight = -(Quaternion::euler(50, -30, 0) * Vector3::forward());
constexpr float kAmbient = 0.45f;

// Plain handles: a copy names the same GL objects and destroying it frees nothing. Impl's
// destructor and dropUnusedMeshes do the freeing. The height range is in the mesh's own space, for
// shaders that take localY.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  float yMin = 0, yMax = 0;
};

// A mesh built in code, with a copy of the data last uploaded, so that meshFor can tell when it
// has changed. lastUsed is the frame number dropUnusedMeshes measures its age from.
struct CustomMesh {
  std::vector<Vector3> vertices;
  std::vector<int32_t> triangles;
  GpuMesh gpu;
  int64_t lastUsed = 0;
};

// An id of 0 means that no image was named; the callers then use a white texel instead.
struct GpuTexture {
  GLuint id = 0;
  int width = 0, height = 0;
};

// What one draw of a world item needs, kept until the transparent pass sorts them.
struct WorldItem {
  // Decides which of the fields below count: Mesh items go to drawMesh, Flat ones to drawFlat.
  enum Kind { Mesh, Flat } kind = Mesh;
  float depth = 0;  // along the camera's view, for back-to-front drawing
  // Mesh
  const GpuMesh* mesh = nullptr;
  Matrix4x4 model;
  ShaderKind shader = ShaderKind::Lit;
  Color color = Color::white();
  Color depthColor = Color::clear();
  Color patternColor = Color::clear();
  GLuint texture = 0;
  bool cull = true;
  // Flat: quads already in world space
  ShaderKind flatShader = ShaderKind::Flat;
  // A range by index, not by pointer: flatVertices still grows while items are gathered and may
  // move in memory.
  size_t firstVertex = 0, vertexCount = 0;
};

// A negative location means the program has no such uniform, so the value is skipped. GL_FALSE
// passes the matrix untransposed, which GL reads column by column.
void setMatrix(GLint loc, const Matrix4x4& m) {
  if (loc >= 0) gl::UniformMatrix4fv(loc, 1, GL_FALSE, m.m);
}
void setColor(GLint loc, Color c) {
  if (loc >= 0) gl::Uniform4f(loc, c.r, c.g, c.b, c.a);
}

// Describes Vertex to the bound vertex array. Each pointer call also records the buffer bound to
// GL_ARRAY_BUFFER, so both must be bound first. The locations 0 to 3 have to match the inputs of
// the shaders.
void attribLayout() {
  const GLsizei stride = sizeof(Vertex);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, uv)));
  gl::EnableVertexAttribArray(3);
  gl::VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, color)));
}

// Tints one colour by another, channel by channel; white changes nothing.
Color mul(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

// The renderer's caches, its per-frame lists and the drawing itself. Caches live as long as the
// renderer, while the lists are refilled each frame and keep their memory.
struct FrameRenderer::Impl {
  ShaderProgram programs[static_cast<int>(ShaderProgramKind::Count)];
  // White for what has no image of its own: meshes sample theirs nearest, the cheapest; flat quads
  // sample theirs as the glyph atlas is sampled, so that plain quads and text share a variant.
  GLuint white = 0, flatWhite = 0;
  // Stays 0 when there are no fonts; the text methods return before using it then.
  GLuint fontAtlas = 0;
  // Not freed here. Null when the font source gave none, in which case text is left out and the
  // rest is still drawn.
  const Fonts* fonts = nullptr;
  std::unordered_map<std::string, GpuMesh> primitives;
  // Keyed by the mesh filter's instance id, so two filters with equal data have a mesh each.
  std::unordered_map<uint64_t, CustomMesh> custom;
  std::unordered_map<std::string, GpuTexture> textures;  // by resolved file
  std::set<std::string> reported;
  std::string fontProblem;  // why there are no fonts
  GLuint flatVao = 0, flatVbo = 0, flatIbo = 0;
  std::vector<Vertex> flatVertices;  // world items' quads for this frame
  std::vector<Vertex> batch;         // screen-space quads waiting for one draw
  GLuint batchTexture = 0;
  ShaderKind batchShader = ShaderKind::Flat;
  // Set by drawFrame before the UI is drawn; flushScreen reads it whenever a batch goes out.
  Matrix4x4 screenMatrix;
  // How many quads flatIbo has indices for at present; drawFlat enlarges the buffer past that.
  size_t indexedQuads = 0;
  int64_t frame = 0;
  FrameStats stats;
  // The engine of the latest drawFrame, null until the first one.
  Engine* engine = nullptr;

  // The GL context has to be current here too. GL ignores the name 0 in these deletes, so an atlas
  // or a mesh that was never made needs no check.
  ~Impl() {
    auto freeMesh = [](GpuMesh& m) {
      gl::DeleteVertexArrays(1, &m.vao);
      gl::DeleteBuffers(1, &m.vbo);
      gl::DeleteBuffers(1, &m.ibo);
    };
    for (auto& [k, m] : primitives) freeMesh(m);
    for (auto& [k, m] : custom) freeMesh(m.gpu);
    // An image that could not be read is cached under the id of a shared white texel, which is
    // deleted once, below.
    for (auto& [k, t] : textures)
      if (t.id != white && t.id != flatWhite) gl::DeleteTextures(1, &t.id);
    gl::DeleteTextures(1, &white);
    gl::DeleteTextures(1, &flatWhite);
    gl::DeleteTextures(1, &fontAtlas);
    gl::DeleteVertexArrays(1, &flatVao);
    gl::DeleteBuffers(1, &flatVbo);
    gl::DeleteBuffers(1, &flatIbo);
    for (auto& p : programs)
      if (p.program) gl::DeleteProgram(p.program);
  }

  // Logs a problem the first time it is seen. The set lasts as long as the renderer, so a material
  // with a missing texture, looked up again each frame, gives one line and not one per frame.
  void report(const std::string& problem) {
    if (!reported.insert(problem).second) return;
    if (engine) engine->log().error(problem);
  }

  // ---- resources ----------------------------------------------------------------------------

  GpuMesh upload(const Geometry& g, GpuMesh m = {}) {
    // A mesh passed in with its objects keeps them and has its buffers refilled, so uploading a
    // changed mesh again leaves no old buffers behind.
    if (!m.vao) {
      gl::GenVertexArrays(1, &m.vao);
      gl::GenBuffers(1, &m.vbo);
      gl::GenBuffers(1, &m.ibo);
    }
    gl::BindVertexArray(m.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)),
                   g.vertices.data(), GL_STATIC_DRAW);
    // The index buffer binding is part of the vertex array's state, so it is made while m.vao is
    // bound; drawMesh then binds the vertex array alone.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
                   g.indices.data(), GL_STATIC_DRAW);
    attribLayout();
    // Unbound so that a later index buffer binding does not end up in this mesh.
    gl::BindVertexArray(0);
    m.count = static_cast<GLsizei>(g.indices.size());
    Bounds b = g.bounds();
    m.yMin = b.min().y;
    m.yMax = b.max().y;
    return m;
  }

  // Finds or uploads the GPU side of a filter's mesh; null when it has nothing to draw. The
  // pointer stays good while other meshes are added, because an unordered_map does not move its
  // elements. Items hold it until the frame is drawn, so erasing must wait until after that.
  const GpuMesh* meshFor(const MeshFilter& filter) {
    const MeshData& data = filter.mesh;
    if (data.isPrimitive()) {
      // Built-in shapes are shared by name: a hundred cubes use one upload.
      auto it = primitives.find(data.name);
      if (it == primitives.end())
        it = primitives.emplace(data.name, upload(primitiveGeometry(data.name))).first;
      return &it->second;
    }
    // Meshes built in code change in place; a changed one is uploaded again.
    CustomMesh& c = custom[remapKey(filter.instanceId())];
    c.lastUsed = frame;
    // Both lists are compared element by element, a cost that grows with the mesh. The vao test
    // covers a new entry whose data is empty and so equals the empty copy.
    if (!c.gpu.vao || c.vertices != data.vertices || c.triangles != data.triangles) {
      c.vertices = data.vertices;
      c.triangles = data.triangles;
      c.gpu = upload(meshGeometry(data.vertices, data.triangles), c.gpu);
    }
    // An empty mesh keeps its buffers for later data but is not drawn.
    return c.gpu.count > 0 ? &c.gpu : nullptr;
  }

  // Frees code-built meshes not asked for in over 120 frames, such as those of destroyed objects.
  // It runs on every 60th frame: a mesh last used in frame 59 goes at frame 180 (age 121), one
  // last used in frame 60 is 120 old then and stays until 240.
  void dropUnusedMeshes() {
    for (auto it = custom.begin(); it != custom.end();) {
      if (frame - it->second.lastUsed > 120) {
        gl::DeleteVertexArrays(1, &it->second.gpu.vao);
        gl::DeleteBuffers(1, &it->second.gpu.vbo);
        gl::DeleteBuffers(1, &it->second.gpu.ibo);
        // erase returns the next element, so the iterator is advanced in the other branch alone.
        it = custom.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Uploads an image with its whole mipmap chain and returns the texture, still bound to
  // GL_TEXTURE_2D; create relies on that to change a filter afterwards. The caller owns the
  // texture.
  GLuint makeTexture(const RgbaImage& img, bool flip, bool repeat = false) {
    GLuint id = 0;
    gl::GenTextures(1, &id);
    gl::BindTexture(GL_TEXTURE_2D, id);
    RgbaImage level;
    if (flip) {  // image rows run from the top; texture coordinates from the bottom
      level = RgbaImage(img.width, img.height);
      const size_t stride = static_cast<size_t>(img.width) * 4;
      for (int y = 0; y < img.height; ++y)
        std::copy_n(&img.rgba[static_cast<size_t>(y) * stride], stride,
                    &level.rgba[static_cast<size_t>(img.height - 1 - y) * stride]);
    }
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   flip ? level.rgba.data() : img.rgba.data());
    // The mipmaps are made here: a software rasteriser compiles a shader for glGenerateMipmap,
    // which costs more than the filtering.
    const RgbaImage* from = flip ? &level : &img;
    GLint n = 1;
    // Runs down to 1x1, since GL treats a texture with a mipmap filter and missing levels as
    // incomplete. n ends as the number of levels: a 4x4 image adds 2x2 and 1x1 and leaves n at 3.
    for (; from->width > 1 || from->height > 1; ++n) {
      // From the second round on, from points at level itself. This works because halfSize returns
      // a finished image before the assignment replaces its source.
      level = halfSize(*from);
      from = &level;
      gl::TexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.rgba.data());
    }
    // One texel has no smaller levels to filter between.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, n > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Sprites stop at their edges; surface textures tile.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    return id;
  }

  // An image file of the project as a texture; white (reported once) when it cannot be read.
  const GpuTexture& textureFile(const std::string& file, const std::string& owner, bool repeat) {
    // The shared answer for an empty name, with id 0, so that callers can tell it from a loaded
    // image.
    static const GpuTexture none{};
    if (file.empty()) return none;
    Project* project = engine ? engine->service<Project>() : nullptr;
    std::string why;
    if (!project) why = "no project to find it in";
    // By project as well: the same name in another project is another image.
    std::string key = (repeat ? "repeat:" : "clamp:") + (project ? project->root.string() : std::string()) + "\n" + file;
    // Failures are found here as well, so a bad file is read once and not every frame. Wrapping is
    // a property of the texture, so a file used both tiled and clamped is held twice, under two
    // keys.
    auto it = textures.find(key);
    if (it != textures.end()) return it->second;
    // The fallback when reading fails. Tiled textures belong to meshes and clamped ones to flat
    // quads, hence the two white texels.
    GpuTexture t{repeat ? white : flatWhite, 1, 1};
    RgbaImage img;
    // Opened beneath the project like its scene files: a folder swapped for a link meanwhile
    // cannot lead out of it.
    std::string bytes;
    // The steps stop at the first failure, and that step's reason is the one reported below.
    if (project && readBeneath(project->root, file, kMaxImageBytes, bytes, why) &&
        decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), img, why)) {
      t = {makeTexture(img, true, repeat), img.width, img.height};
    } else {
      report(owner + ": cannot draw the image " + file + ": " + why);
      // An image the project names that cannot be drawn is a load error of the run, not only a line.
      if (auto* diags = engine ? engine->service<json::Diagnostics>() : nullptr)
        diags->error(file, {}, "", owner + ": cannot draw the image: " + why);
    }
    // The reference outlives later insertions, as unordered_map elements stay in place.
    return textures.emplace(key, t).first->second;
  }

  // The texture for a mesh's material: _MainTex if it names one, otherwise _BaseMap. With neither
  // name, no such asset or an unreadable file, the mesh gets the white texel.
  GLuint materialTexture(const Material& m) {
    std::string name = m.getTexture("_MainTex");
    if (name.empty()) name = m.getTexture("_BaseMap");
    if (name.empty()) return white;
    auto* assets = engine->service<AssetDatabase>();
    auto* tex = assets ? dynamic_cast<Texture*>(assets->find(name)) : nullptr;
    if (!tex) {
      report("material " + m.name() + ": no texture asset named " + name);
      return white;
    }
    const GpuTexture& t = textureFile(tex->file, "texture " + tex->name(), true);
    return t.id ? t.id : white;
  }

  // The same for sprites and UI images; without a sprite or a file, the quad is sampled from
  // flatWhite.
  GLuint spriteTexture(const Sprite* s) {
    if (!s || s->file.empty()) return flatWhite;
    const GpuTexture& t = textureFile(s->file, "sprite " + s->name(), false);
    return t.id ? t.id : flatWhite;
  }

  // ---- flat quads ---------------------------------------------------------------------------

  const ShaderProgram& use(ShaderKind kind) {
    // Several shader kinds can share a program, so the kind is selected after the program is made
    // current. Uniform calls act on the program in use: callers set theirs after this, not before.
    const ShaderProgram& p = programs[static_cast<int>(programOf(kind))];
    gl::UseProgram(p.program);
    selectKind(p, kind);
    return p;
  }

  // Uploads and draws quads given as four vertices each, in the corner order quad writes. World
  // items pass the camera's matrix, the screen batch its own. count is in vertices, and 0 draws
  // nothing.
  void drawFlat(ShaderKind kind, GLuint texture, const Matrix4x4& mvp, const Vertex* v, size_t count) {
    if (count == 0) return;
    const ShaderProgram& p = use(kind);
    setMatrix(p.mvp, mvp);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, texture);
    if (p.tex >= 0) gl::Uniform1i(p.tex, 0);
    if (p.outline >= 0) gl::Uniform2f(p.outline, kTextRim, kTextRimOpacity);
    gl::BindVertexArray(flatVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, flatVbo);
    // Fresh storage for every draw, under the same buffer name, so the layout recorded in flatVao
    // by create still holds.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vertex)), v, GL_STREAM_DRAW);
    // Quads as two triangles each, from a shared index buffer grown as needed.
    const size_t quads = count / 4;
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, flatIbo);
    // Each quad has the same index pattern moved on by four: quad 1 is 4, 5, 6 and 4, 6, 7. The
    // buffer therefore suits any vertices and is rebuilt just when a draw needs more quads than it
    // covers; it starts with at least 1024, or 6144 indices.
    if (quads > indexedQuads || indexedQuads == 0) {
      size_t n = std::max<size_t>(quads, 1024);
      std::vector<uint32_t> idx;
      idx.reserve(n * 6);
      for (uint32_t q = 0; q < n; ++q)
        idx.insert(idx.end(), {q * 4, q * 4 + 1, q * 4 + 2, q * 4, q * 4 + 2, q * 4 + 3});
      gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)),
                     idx.data(), GL_STATIC_DRAW);
      indexedQuads = n;
    }
    // Takes the first quads * 6 indices, however many the buffer has; nullptr is offset 0 in the
    // bound index buffer.
    gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.quads += static_cast<int>(quads);
  }

  // Appends the corners as bottom left, top left, top right, bottom right. The index pattern 0, 1,
  // 2 and 0, 2, 3 depends on this order, and textQuads keeps to it too.
  static void quad(std::vector<Vertex>& out, Vector3 bl, Vector3 tl, Vector3 tr, Vector3 br, Vector2 uvBl,
                   Vector2 uvTr, Color c) {
    out.push_back({bl, {0, 0, -1}, {uvBl.x, uvBl.y}, c});
    out.push_back({tl, {0, 0, -1}, {uvBl.x, uvTr.y}, c});
    out.push_back({tr, {0, 0, -1}, {uvTr.x, uvTr.y}, c});
    out.push_back({br, {0, 0, -1}, {uvTr.x, uvBl.y}, c});
  }

  // Screen-space quads join one draw while the shader and the texture stay the same.
  void screenQuads(ShaderKind kind, GLuint texture) {
    // Call this before adding quads to batch: those already waiting must go out with their own
    // shader and texture, and ahead of the new ones, since UI elements cover each other in drawing
    // order.
    if (!batch.empty() && (kind != batchShader || texture != batchTexture)) flushScreen();
    batchShader = kind;
    batchTexture = texture;
  }
  // Draws the waiting quads and empties the batch; with none waiting, drawFlat returns at once.
  void flushScreen() {
    drawFlat(batchShader, batchTexture, screenMatrix, batch.data(), batch.size());
    batch.clear();
  }

  // Laid-out text placed with its top-left at `origin`, x along `ax` and y (down) along `ay`
  // (one layout pixel each).
  void textQuads(std::vector<Vertex>& out, const TextLayout& layout, Vector3 origin, Vector3 ax, Vector3 ay,
                 float alpha) {
    for (const GlyphQuad& q : layout.quads) {
      // Slanted text keeps the bottom edge and shifts the top one along the line: a shear of 0.2
      // on a glyph 20 pixels high moves it by 4.
      const float slant = q.shear * (q.y1 - q.y0);
      Vector3 bl = origin + ax * q.x0 + ay * q.y1;
      Vector3 br = origin + ax * q.x1 + ay * q.y1;
      Vector3 tl = origin + ax * (q.x0 + slant) + ay * q.y0;
      Vector3 tr = origin + ax * (q.x1 + slant) + ay * q.y0;
      Color c = q.color;
      c.a *= alpha;
      // Layout y runs down, so y1 and v1 belong to the bottom edge, y0 and v0 to the top.
      out.push_back({bl, {}, {q.u0, q.v1}, c});
      out.push_back({tl, {}, {q.u0, q.v0}, c});
      out.push_back({tr, {}, {q.u1, q.v0}, c});
      out.push_back({br, {}, {q.u1, q.v1}, c});
    }
  }

  // ---- the world ----------------------------------------------------------------------------

  static ShaderKind shaderOf(const Material* m) {
    if (!m) return ShaderKind::Lit;
    switch (m->shader) {
      case Material::Shader::Unlit:
        return ShaderKind::Unlit;
      case Material::Shader::Lit:
        return ShaderKind::Lit;
      case Material::Shader::Floor:
        return ShaderKind::Floor;
      case Material::Shader::Auto:
        break;
    }
    // With Auto the colours decide: a material that has a _DepthColor is drawn as a floor.
    return m->colors.count("_DepthColor") ? ShaderKind::Floor : ShaderKind::Lit;
  }

  void drawMesh(const WorldItem& it, const Matrix4x4& viewProj) {
    const ShaderProgram& p = use(it.shader);
    setMatrix(p.mvp, viewProj * it.model);
    // The inverse transpose keeps normals at right angles to the surface under uneven scale. With
    // a scale of (2, 1, 1) positions stretch in x while a normal's x is halved.
    setMatrix(p.normalMatrix, it.model.inverse().transpose());
    setColor(p.color, it.color);
    if (p.lightDir >= 0) gl::Uniform3f(p.lightDir, kTowardLight.x, kTowardLight.y, kTowardLight.z);
    if (p.ambient >= 0) gl::Uniform1f(p.ambient, kAmbient);
    // Only a floor is tinted and striped.
    const bool floor = it.shader == ShaderKind::Floor;
    // A program keeps its uniforms from one draw to the next, so the other kinds set clear here or
    // they could show the last floor's colours.
    setColor(p.depthColor, floor ? it.depthColor : Color::clear());
    setColor(p.patternColor, floor ? it.patternColor : Color::clear());
    if (p.localY >= 0) gl::Uniform2f(p.localY, it.mesh->yMin, it.mesh->yMax);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, it.texture);
    if (p.tex >= 0) gl::Uniform1i(p.tex, 0);
    if (it.cull)
      gl::Enable(GL_CULL_FACE);
    else
      gl::Disable(GL_CULL_FACE);
    gl::BindVertexArray(it.mesh->vao);
    gl::DrawElements(GL_TRIANGLES, it.mesh->count, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    ++stats.meshes;
  }

  // Draws what the camera sees in two phases: the loops gather meshes, lines, sprites and texts
  // into items, then the passes at the end sort and draw them. The gathering adds all flat quads
  // to one list before any is drawn, as the items refer to it by index.
  void drawWorld(Camera& cam) {
    const Matrix4x4 view = cam.worldToCameraMatrix();
    const Matrix4x4 viewProj = cam.projectionMatrix() * view;
    const Vector3 camPos = cam.transform().position();
    const Vector3 camForward = cam.transform().forward();
    // The distance along the view direction, not the straight distance to the camera; it is
    // negative behind it.
    auto depthOf = [&](Vector3 p) { return Vector3::dot(p - camPos, camForward); };

    std::vector<WorldItem> opaque, transparent;
    flatVertices.clear();

    for (MeshRenderer* r : engine->findObjectsOfType<MeshRenderer>()) {
      if (!r->isActiveAndEnabled()) continue;
      const MeshFilter* f = r->gameObject().getComponent<MeshFilter>();
      if (!f) continue;
      const GpuMesh* mesh = meshFor(*f);
      if (!mesh) continue;
      WorldItem it;
      it.kind = WorldItem::Mesh;
      it.mesh = mesh;
      it.model = r->transform().localToWorldMatrix();
      const Material* m = r->material;
      it.shader = shaderOf(m);
      it.color = m ? m->color() : Color{0.85f, 0.85f, 0.85f, 1};
      it.texture = m ? materialTexture(*m) : white;
      if (m) {
        it.depthColor = m->getColor("_DepthColor");
        it.patternColor = m->getColor("_PatternColor");
      }
      // Built-in shapes hide their back faces. Meshes built in code are drawn from both sides, so
      // an open sheet is visible from behind and its winding does not matter.
      it.cull = f->mesh.isPrimitive();
      // One depth for the whole mesh, taken at its position. Whether it joins the see-through pass
      // depends on the alpha of the material's colour, not on its image.
      it.depth = depthOf(r->transform().position());
      (it.color.a < 0.999f ? transparent : opaque).push_back(it);
    }

    // Makes one item of the vertices added since first, so it has to follow directly after they
    // are appended. Flat items go to the see-through pass whatever their colour, and an item
    // without vertices is dropped.
    auto flatItem = [&](ShaderKind kind, GLuint tex, size_t first, Vector3 at) {
      WorldItem it;
      it.kind = WorldItem::Flat;
      it.flatShader = kind;
      it.texture = tex;
      it.firstVertex = first;
      it.vertexCount = flatVertices.size() - first;
      it.depth = depthOf(at);
      if (it.vertexCount) transparent.push_back(it);
    };

    for (LineRenderer* l : engine->findObjectsOfType<LineRenderer>()) {
      if (!l->isActiveAndEnabled() || l->positions.size() < 2) continue;
      const size_t first = flatVertices.size();
      std::vector<Vector3> pts;
      pts.reserve(l->positions.size());
      for (Vector3 p : l->positions) pts.push_back(l->useWorldSpace ? p : l->transform().transformPoint(p));
      Color c = l->color;
      if (l->material) c = mul(c, l->material->color());
      const float half = l->width * 0.5f;
      // The offset from point i to the line's edge, turned to face the camera. The tangent runs
      // from the previous point to the next, one-sided at the ends: at the corner of (0,0), (1,0),
      // (1,1) it points along (1,1). Neighbouring segments thus share their edge points and join
      // without a gap.
      auto side = [&](size_t i) {
        Vector3 tangent = (pts[std::min(i + 1, pts.size() - 1)] - pts[i == 0 ? 0 : i - 1]).normalized();
        // An orthographic camera looks the same way everywhere, so its direction serves for all
        // points.
        Vector3 toCam = cam.orthographic ? -camForward : (camPos - pts[i]).normalized();
        Vector3 s = Vector3::cross(tangent, toCam).normalized();
        // A line pointing straight at the camera has no sideways direction, so the world's up
        // stands in for the view.
        if (s == Vector3::zero()) s = Vector3::cross(tangent, Vector3::up()).normalized();
        return s * half;
      };
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        Vector3 s0 = side(i), s1 = side(i + 1);
        quad(flatVertices, pts[i] - s0, pts[i] + s0, pts[i + 1] + s1, pts[i + 1] - s1, {0, 0}, {1, 1}, c);
      }
      Bounds b = l->bounds();
      flatItem(ShaderKind::Flat, flatWhite, first, b.center);
    }

    for (SpriteRenderer* s : engine->findObjectsOfType<SpriteRenderer>()) {
      if (!s->isActiveAndEnabled() || !s->sprite) continue;
      // A size of zero or less would divide badly, so 100 is used: a sprite 200 pixels wide is
      // then 2 units.
      const float ppu = s->sprite->pixelsPerUnit > 0 ? s->sprite->pixelsPerUnit : 100;
      const Vector2 size = s->sprite->pixelSize / ppu;
      const Transform& t = s->transform();
      const float hx = size.x * 0.5f, hy = size.y * 0.5f;
      const size_t first = flatVertices.size();
      Color c = s->color;
      if (s->material) c = mul(c, s->material->color());
      // The quad is centred on the object's position and takes its rotation and scale from the
      // transform.
      quad(flatVertices, t.transformPoint({-hx, -hy, 0}), t.transformPoint({-hx, hy, 0}),
           t.transformPoint({hx, hy, 0}), t.transformPoint({hx, -hy, 0}), {0, 0}, {1, 1}, c);
      flatItem(ShaderKind::Flat, spriteTexture(s->sprite), first, t.position());
    }

    if (fonts) {
      for (TextMesh* tm : engine->findObjectsOfType<TextMesh>()) {
        if (!tm->isActiveAndEnabled() || tm->text.empty()) continue;
        TextStyle style;
        style.fontSize = tm->fontSize > 0 ? static_cast<float>(tm->fontSize) : kTextMeshDefaultSize;
        style.color = tm->color;
        // The cast needs the anchor's enum and TextAlign to number their values alike.
        style.alignment = static_cast<TextAlign>(tm->anchor);
        style.rich = true;
        style.wrap = false;
        TextLayout layout = fonts->layout(tm->text, style, 0, 0);
        const Transform& t = tm->transform();
        const size_t first = flatVertices.size();
        // Layout y runs down and the object's y up, hence the negative second axis.
        textQuads(flatVertices, layout, t.position(), t.transformVector({kTextMeshUnitsPerPixel, 0, 0}),
                  t.transformVector({0, -kTextMeshUnitsPerPixel, 0}), 1);
        flatItem(ShaderKind::Text, fontAtlas, first, t.position());
      }
    }

    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    // Opaque meshes grouped by shader and texture, then everything see-through from far to near.
    std::sort(opaque.begin(), opaque.end(), [](const WorldItem& a, const WorldItem& b) {
      // The order just saves switching shaders and textures; the depth buffer decides what covers
      // what.
      return a.shader != b.shader ? a.shader < b.shader : a.texture < b.texture;
    });
    for (const WorldItem& it : opaque) drawMesh(it, viewProj);
    gl::Enable(GL_BLEND);
    // See-through items are still tested against the opaque ones but write no depth, so a near one
    // cannot cut out another behind it.
    gl::DepthMask(GL_FALSE);
    // Stable, so items at equal depth keep the order they were gathered in: meshes, lines,
    // sprites, then text, which leaves a caption on top of a sprite in the same plane.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const WorldItem& a, const WorldItem& b) { return a.depth > b.depth; });
    for (const WorldItem& it : transparent) {
      if (it.kind == WorldItem::Mesh) {
        drawMesh(it, viewProj);
      } else {
        // A sprite or text may be turned away from the camera, and a mesh drawn just before may
        // have left culling on.
        gl::Disable(GL_CULL_FACE);
        drawFlat(it.flatShader, it.texture, viewProj, flatVertices.data() + it.firstVertex, it.vertexCount);
      }
    }
    // The depth mask also governs clearing, so it is switched back on.
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
  }

  // ---- the UI -------------------------------------------------------------------------------

  void drawImage(Image& img) {
    float fill = mathf::clamp01(img.fillAmount);
    if (fill <= 0) return;
    RectTransform& rt = rectTransformOf(img.gameObject());
    Vector3 c[4];
    rt.getWorldCorners(c);
    // A partly filled image shows its left part (the bars fill from the left).
    Vector3 br = Vector3::lerpUnclamped(c[0], c[3], fill), tr = Vector3::lerpUnclamped(c[1], c[2], fill);
    Color col = img.color;
    // effectiveAlpha replaces the colour's own alpha, which it already includes.
    col.a = img.effectiveAlpha();
    if (col.a <= 0) return;
    screenQuads(ShaderKind::Flat, spriteTexture(img.sprite));
    // The texture is cut with the quad, not squeezed: at a fill of 0.25 a bar 200 wide shows its
    // left 50 and the image's left quarter.
    quad(batch, c[0], c[1], tr, br, {0, 0}, {fill, 1}, col);
  }

  void drawText(Graphic& g, const std::string& text, float fontSize, TextAnchor alignment, bool rich) {
    if (!fonts || text.empty()) return;
    const float alpha = g.effectiveAlpha();
    if (alpha <= 0) return;
    RectTransform& rt = rectTransformOf(g.gameObject());
    UiRect r = rt.rect();
    TextStyle style;
    style.fontSize = fontSize;
    // Opaque here because textQuads multiplies the effective alpha in; with the colour's own alpha
    // kept, 0.5 would count twice and give 0.25.
    style.color = {g.color.r, g.color.g, g.color.b, 1};
    style.alignment = static_cast<TextAlign>(alignment);
    style.rich = rich;
    style.wrap = true;
    TextLayout layout = fonts->layout(text, style, r.size.x, r.size.y);
    const Transform& t = g.transform();
    screenQuads(ShaderKind::Text, fontAtlas);
    // Starts at the top-left corner of the rectangle, and the axes go through the transform so
    // that the text scales and turns with its element.
    textQuads(batch, layout, t.transformPoint({r.min.x, r.max().y, 0}), t.transformVector({1, 0, 0}),
              t.transformVector({0, -1, 0}), alpha);  // the colour's own alpha is in it already
  }

  // Draws an object's graphics, then its children in order, so children cover their parent and
  // later siblings cover earlier ones; there is no depth test here. An inactive object hides its
  // whole subtree, a disabled component just itself.
  void drawUiTree(Transform& t) {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return;
    for (auto& comp : go.components()) {
      if (!comp->isActiveAndEnabled()) continue;
      if (auto* img = dynamic_cast<Image*>(comp.get()))
        drawImage(*img);
      else if (auto* txt = dynamic_cast<Text*>(comp.get()))
        drawText(*txt, txt->text, static_cast<float>(txt->fontSize), txt->alignment, false);
      else if (auto* lbl = dynamic_cast<Label*>(comp.get()))
        drawText(*lbl, lbl->text, lbl->fontSize, lbl->alignment, true);
    }
    for (Transform* child : t.children()) drawUiTree(*child);
  }

  // Starts from root canvases alone, as nested ones are reached through their parents and would be
  // drawn twice. Higher sorting orders come later and so on top; equal ones keep the order the
  // engine lists them in.
  void drawCanvases() {
    std::vector<Canvas*> roots;
    for (Canvas* c : engine->findObjectsOfType<Canvas>())
      if (c->isActiveAndEnabled() && c->isRootCanvas()) roots.push_back(c);
    std::stable_sort(roots.begin(), roots.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : roots) drawUiTree(c->transform());
  }

  void drawGuiLabels(Vector2 screen) {
    auto* gui = engine->service<ImmediateGui>();
    if (!gui || !fonts) return;
    for (const GuiLabel& l : gui->labels()) {
      TextStyle style;
      style.fontSize =
          static_cast<float>(l.style.fontSize > 0 ? l.style.fontSize : ImmediateGui::kDefaultFontSize);
      style.color = l.style.textColor;
      style.alignment = l.style.alignment;
      style.wrap = l.style.wordWrap;
      TextLayout layout = fonts->layout(l.text, style, l.rect.width, l.rect.height);
      screenQuads(ShaderKind::Text, fontAtlas);
      // Label rectangles count y down from the top of the screen while the screen matrix counts up
      // from the bottom: on a screen 600 high, a label at y 10 starts at 590.
      textQuads(batch, layout, {l.rect.x, screen.y - l.rect.y, 0}, {1, 0, 0}, {0, -1, 0}, 1);
    }
  }
};

FrameRenderer::FrameRenderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as its unique_ptr needs the full type to delete it.
FrameRenderer::~FrameRenderer() = default;

std::unique_ptr<FrameRenderer> FrameRenderer::create(std::string& why) {
  return create(why, &Fonts::shared);
}

// Returns null, with the reason in why, when a shader cannot be built; the half-made renderer then
// frees what it has. Missing fonts are no failure: the renderer works without text.
std::unique_ptr<FrameRenderer> FrameRenderer::create(std::string& why, FontSource fonts) {
  std::unique_ptr<FrameRenderer> r(new FrameRenderer());
  Impl& s = *r->impl_;
  for (int k = 0; k < static_cast<int>(ShaderProgramKind::Count); ++k)
    if (!buildShader(static_cast<ShaderProgramKind>(k), s.programs[k], why)) return nullptr;
  s.white = s.makeTexture(RgbaImage(1, 1, Color::white()), false);
  // Acts on the texture makeTexture has just left bound, so no other texture may be bound in
  // between.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  s.flatWhite = s.makeTexture(RgbaImage(1, 1, Color::white()), false);
  gl::GenVertexArrays(1, &s.flatVao);
  gl::GenBuffers(1, &s.flatVbo);
  gl::GenBuffers(1, &s.flatIbo);
  // The layout of the flat quads is recorded once; drawFlat later changes the buffer's contents
  // alone.
  gl::BindVertexArray(s.flatVao);
  gl::BindBuffer(GL_ARRAY_BUFFER, s.flatVbo);
  attribLayout();
  gl::BindVertexArray(0);
  std::string fontWhy;
  s.fonts = fonts(&fontWhy);
  if (s.fonts) {
    gl::GenTextures(1, &s.fontAtlas);
    gl::BindTexture(GL_TEXTURE_2D, s.fontAtlas);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // In four channels like every other texture (the shader reads red): text and images then
    // draw with one variant of the flat shader.
    const std::vector<uint8_t>& distances = s.fonts->atlas();
    static_assert(std::endian::native == std::endian::little, "red is the texel's low byte");
    // Each distance byte is widened to a 32-bit texel: 200 becomes 0x000000C8, whose bytes in
    // memory are 200, 0, 0, 0, so red holds the distance.
    std::vector<uint32_t> texels(distances.begin(), distances.end());
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Fonts::kAtlasSize, Fonts::kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   texels.data());
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  } else {
    // Kept for drawFrame to report, since there is no engine to log to yet.
    s.fontProblem = "cannot draw text: " + (fontWhy.empty() ? std::string("no fonts") : fontWhy);
  }
  return r;
}

// Refers to the live counters, which the next drawFrame resets; copy them to keep them.
const FrameStats& FrameRenderer::stats() const {
  return impl_->stats;
}

void FrameRenderer::drawFrame(Engine& engine, int width, int height) { drawFrame(engine, {0, 0, width, height}); }

// Draws a frame into part of the bound framebuffer. It sets the GL state it depends on itself, so
// it can follow other drawing, but the caller binds the target first.
void FrameRenderer::drawFrame(Engine& engine, PixelRect area) {
  Impl& s = *impl_;
  s.engine = &engine;
  s.stats = {};
  ++s.frame;
  if (!s.fonts) s.report(s.fontProblem);  // once, as every problem

  const Vector2 screen = engine.screenSize();
  PixelRect vp = letterbox(screen, area.width, area.height);
  // letterbox places the picture relative to the area, so the area's own corner is added.
  vp.x += area.x;
  vp.y += area.y;
  // Clearing obeys the colour and depth masks, so both are opened before the first clear.
  gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::DepthMask(GL_TRUE);
  if (vp.x != area.x || vp.y != area.y || vp.width != area.width || vp.height != area.height) {
    // black bars beside the screen, within the area
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(area.x, area.y, area.width, area.height);
    gl::ClearColor(0, 0, 0, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  gl::Enable(GL_SCISSOR_TEST);
  // glClear ignores the viewport; the scissor is what keeps the camera's background off the bars
  // and the rest of the framebuffer.
  gl::Scissor(vp.x, vp.y, vp.width, vp.height);
  gl::Viewport(vp.x, vp.y, vp.width, vp.height);
  // Clockwise faces count as front, the reverse of GL's default.
  gl::FrontFace(GL_CW);
  gl::CullFace(GL_BACK);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
  // 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  Camera* cam = Camera::main(engine);
  const Color clear = cam ? cam->clearColor : Color{0.1f, 0.1f, 0.12f, 1};
  gl::ClearColor(clear.r, clear.g, clear.b, 1);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a camera the frame is the default background with the UI on top.
  if (cam) s.drawWorld(*cam);

  // Screen space: pixels of the logical screen, origin bottom-left.
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  // One unit is one logical pixel. The wide depth range keeps elements with a z offset or a tilt
  // from being clipped.
  s.screenMatrix = Matrix4x4::ortho(0, screen.x, 0, screen.y, -10000, 10000);
  s.drawCanvases();
  s.drawGuiLabels(screen);
  // Sends out the last batch, which no further change of shader or texture would flush.
  s.flushScreen();

  // Left on, the scissor would also limit later clears and framebuffer blits.
  gl::Disable(GL_SCISSOR_TEST);
  gl::BindVertexArray(0);
  gl::UseProgram(0);
  // After the drawing, because the world items pointed into the mesh cache.
  if (s.frame % 60 == 0) s.dropUnusedMeshes();
}

}  // namespace tesslar
