// One level frame at 1080 × 1920 offscreen (llvmpipe, 4× multisampling): our renderer walking the
// scene, against the same number of meshes and glyph quads drawn with bare OpenGL calls. Both clear,
// draw and read the frame back, which is most of the cost on a software rasteriser.
#include <benchmark/benchmark.h>

#include "bench/support/measure.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "platform/camera/camera.hpp"
#include "platform/draw/geometry.hpp"
#include "platform/draw/gl.hpp"
#include "platform/draw/image.hpp"
#include "platform/io/file_util.hpp"
#include "platform/draw/offscreen.hpp"
#include "platform/draw/offscreen_context.hpp"
#include "platform/draw/shaders.hpp"
#include "platform/draw/text_layout.hpp"
#include "platform/render/gui.hpp"
#include "platform/render/render_components.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_system.hpp"

using namespace tesslar;

namespace {

constexpr int kWidth = 1080, kHeight = 1920;

// A level as the bundled ones are built: a 7 × 9 board, two characters, a trail, crates, and the
// gameplay panel's texts over it.
struct Level {
  Engine engine;
  Material dark, light, boy, girl, body, crate;
  int meshes = 0;

  Level() {
    engine.setScreenSize({kWidth, kHeight});
    GameObject* cam = engine.createObject("Main Camera");
    cam->setTag("MainCamera");
    auto* c = cam->addComponent<Camera>();
    c->orthographic = true;
    c->orthographicSize = 6;
    cam->transform().setPosition({0, 10, 0});
    cam->transform().setEulerAngles({90, 0, 0});
    dark.setColor(Color{0.45f, 0.55f, 0.7f, 1});
    dark.setColor("_DepthColor", Color{0.25f, 0.45f, 0.7f, 1});
    dark.setColor("_PatternColor", Color{0.35f, 0.45f, 0.6f, 1});
    light.setColor(Color{0.8f, 0.86f, 0.92f, 1});
    light.setColor("_DepthColor", Color{0.25f, 0.45f, 0.7f, 1});
    boy.setColor(Color{0.25f, 0.45f, 0.9f, 1});
    girl.setColor(Color{0.9f, 0.4f, 0.65f, 1});
    body = boy;
    crate.setColor(Color{0.7f, 0.5f, 0.3f, 1});
    for (int x = -3; x <= 3; ++x)
      for (int z = -4; z <= 4; ++z)
        box(((x + z) & 1) ? &dark : &light, {static_cast<float>(x), -0.1f, static_cast<float>(z)},
            {0.98f, 0.2f, 0.98f});
    shape("Capsule", &boy, {-2, 0.5f, -3}, {0.6f, 0.4f, 0.6f});
    shape("Capsule", &girl, {2, 0.5f, 3}, {0.6f, 0.4f, 0.6f});
    for (int i = 0; i < 6; ++i) box(&body, {-2, 0.2f, static_cast<float>(-2 + i)}, {0.5f, 0.3f, 0.9f});
    for (int i = 0; i < 3; ++i) box(&crate, {static_cast<float>(i), 0.4f, 1}, {0.8f, 0.8f, 0.8f});

    GameObject* canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>();
    text(canvas, "level 12", 90, {0, 1}, {0, -160});
    text(canvas, "tap to play", 60, {0, 0}, {0, 240});
    GameObject* bar = engine.createObject("Progress", &canvas->transform());
    bar->addComponent<Image>()->fillAmount = 0.4f;
    rectTransformOf(*bar).sizeDelta = {600, 40};
    ui(engine).layout();
    installGui(engine);
    engine.step(1.0 / 60);
  }
  void box(Material* m, Vector3 p, Vector3 s) { shape("Cube", m, p, s); }
  void shape(const char* mesh, Material* m, Vector3 p, Vector3 s) {
    GameObject* o = engine.createObject(mesh);
    o->transform().setPosition(p);
    o->transform().setLocalScale(s);
    o->addComponent<MeshFilter>()->mesh.name = mesh;
    o->addComponent<MeshRenderer>()->material = m;
    ++meshes;
  }
  void text(GameObject* canvas, const char* s, float size, Vector2 anchor, Vector2 at) {
    GameObject* o = engine.createObject(s, &canvas->transform());
    auto* l = o->addComponent<Label>();
    l->text = s;
    l->fontSize = size;
    l->alignment = TextAnchor::MiddleCenter;
    RectTransform& rt = rectTransformOf(*o);
    rt.anchorMin = rt.anchorMax = anchor;
    rt.sizeDelta = {900, 160};
    rt.setAnchoredPosition(at);
  }
};

std::filesystem::path scratch(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string("tesslar-bench-") + std::to_string(::getpid()) + name);
}

// The first screenshot of a process pays for the context, the shaders, the glyph atlas and the
// first draw. Each iteration starts with no context and Mesa's shader cache off, so each is a
// first screenshot with an empty cache, whatever the user's cache holds.
void BM_FirstScreenshot(benchmark::State& state) {
  Level level;
  const auto file = scratch("-first.png");
  std::string why;
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  {
    bench::Measured m(state);
    for (auto _ : state) {
      releaseOffscreenDrawing();
      if (!writeScreenshot(level.engine, file, why, {kWidth, kHeight, 4})) state.SkipWithError(why.c_str());
    }
  }
  unsetenv("MESA_SHADER_CACHE_DISABLE");
  releaseOffscreenDrawing();
  std::filesystem::remove(file);
}
BENCHMARK(BM_FirstScreenshot)->Iterations(2)->Unit(benchmark::kMillisecond);

// A later screenshot of the same process: the same frame drawn, read back and written as a PNG.
void BM_Screenshot(benchmark::State& state) {
  Level level;
  const auto file = scratch("-later.png");
  std::string why;
  if (!writeScreenshot(level.engine, file, why, {kWidth, kHeight, 4})) {
    state.SkipWithError(why.c_str());
    return;
  }
  {
    bench::Measured m(state);
    for (auto _ : state)
      if (!writeScreenshot(level.engine, file, why, {kWidth, kHeight, 4})) state.SkipWithError(why.c_str());
  }
  std::filesystem::remove(file);
}
BENCHMARK(BM_Screenshot)->Unit(benchmark::kMillisecond);

void BM_DrawLevelFrame(benchmark::State& state) {
  Level level;
  RgbaImage img;
  std::string why;
  // The first frame of a process sets up the context, fonts and shaders: not what a frame costs.
  if (!renderOffscreen(level.engine, img, why, {kWidth, kHeight, 4})) {
    state.SkipWithError(why.c_str());
    return;
  }
  {
    bench::Measured m(state);
    for (auto _ : state) {
      if (!renderOffscreen(level.engine, img, why, {kWidth, kHeight, 4})) {
        state.SkipWithError(why.c_str());
        break;
      }
      benchmark::DoNotOptimize(img.rgba.data());
    }
  }
  FrameStats s = lastOffscreenStats();
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["meshes"] = s.meshes;
  state.counters["quads"] = s.quads;
}
BENCHMARK(BM_DrawLevelFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();  // llvmpipe draws on its own threads

// The same meshes (one cube or capsule each, one shader, a colour and a matrix apiece) and as many
// glyph quads in one draw, with no scene walk, material lookup, sorting or text layout.
void BM_DrawLevelFrame_Baseline(benchmark::State& state) {
  Level level;
  std::string why;
  if (!OffscreenContext::makeCurrent(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  RgbaImage warm;
  renderOffscreen(level.engine, warm, why, {kWidth, kHeight, 4});  // the fonts are baked by now
  const FrameStats target = lastOffscreenStats();
  ShaderProgram lit, text;
  buildShader(ShaderProgramKind::Mesh, lit, why);
  buildShader(ShaderProgramKind::Flat, text, why);
  struct Mesh {
    GLuint vao, vbo, ibo;
    GLsizei count;
  };
  auto upload = [](const Geometry& g) {
    Mesh m{};
    gl::GenVertexArrays(1, &m.vao);
    gl::GenBuffers(1, &m.vbo);
    gl::GenBuffers(1, &m.ibo);
    gl::BindVertexArray(m.vao);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * sizeof(Vertex)),
                   g.vertices.data(), GL_STATIC_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * 4), g.indices.data(),
                   GL_STATIC_DRAW);
    for (GLuint a : {0u, 1u, 2u, 3u}) gl::EnableVertexAttribArray(a);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                            reinterpret_cast<const void*>(offsetof(Vertex, position)));
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                            reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                            reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    gl::VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                            reinterpret_cast<const void*>(offsetof(Vertex, color)));
    m.count = static_cast<GLsizei>(g.indices.size());
    return m;
  };
  Mesh cube = upload(primitiveGeometry("Cube"));
  Mesh capsule = upload(primitiveGeometry("Capsule"));
  // The labels' own glyph boxes, laid out as the renderer lays them out, so that as many pixels
  // are blended; the quads left over (the progress bar's) at the bar's filled size.
  Geometry quads;
  auto addQuad = [&](float x0, float y0, float x1, float y1) {
    uint32_t base = static_cast<uint32_t>(quads.vertices.size());
    for (Vector2 c : {Vector2{x0, y0}, Vector2{x0, y1}, Vector2{x1, y1}, Vector2{x1, y0}})
      quads.vertices.push_back({{c.x, c.y, 0}, {}, {c.x / 1024, c.y / 1024}, Color::white()});
    quads.indices.insert(quads.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  };
  if (const Fonts* fonts = Fonts::shared()) {
    float top = 100;
    for (auto [label, size] : {std::pair{"level 12", 90.0f}, std::pair{"tap to play", 60.0f}}) {
      TextStyle style;
      style.fontSize = size;
      style.alignment = TextAlign::MiddleCenter;
      for (const GlyphQuad& g : fonts->layout(label, style, 900, 160).quads)
        if (static_cast<int>(quads.vertices.size() / 4) < target.quads) addQuad(90 + g.x0, top + g.y0, 90 + g.x1, top + g.y1);
      top += 400;
    }
  }
  while (static_cast<int>(quads.vertices.size() / 4) < target.quads) addQuad(240, 1200, 480, 1240);  // 600 wide, 0.4 full
  Mesh glyphs = upload(quads);
  GLuint white = 0;
  gl::GenTextures(1, &white);
  gl::BindTexture(GL_TEXTURE_2D, white);
  const uint8_t px[4] = {255, 255, 255, 255};
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  Camera* cam = Camera::main(level.engine);
  const Matrix4x4 viewProj = cam->projectionMatrix() * cam->worldToCameraMatrix();
  std::vector<std::pair<Matrix4x4, const Mesh*>> models;
  for (MeshRenderer* r : level.engine.findObjectsOfType<MeshRenderer>()) {
    auto* filter = r->gameObject().getComponent<MeshFilter>();
    bool isCapsule = filter && filter->mesh.name == "Capsule";
    models.push_back({r->transform().localToWorldMatrix(), isCapsule ? &capsule : &cube});
  }
  const Matrix4x4 screen = Matrix4x4::ortho(0, kWidth, 0, kHeight, -1, 1);
  OffscreenFramebuffer fb;
  if (!fb.ensure(kWidth, kHeight, 4, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  RgbaImage img;
  auto frame = [&] {
    fb.bindForDrawing();
    gl::Viewport(0, 0, kWidth, kHeight);
    gl::ClearColor(0.2f, 0.3f, 0.5f, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_DEPTH_TEST);
    gl::Enable(GL_CULL_FACE);
    gl::FrontFace(GL_CW);
    gl::UseProgram(lit.program);
    gl::BindTexture(GL_TEXTURE_2D, white);
    for (const auto& [m, mesh] : models) {
      gl::BindVertexArray(mesh->vao);
      Matrix4x4 mvp = viewProj * m;
      gl::UniformMatrix4fv(lit.mvp, 1, GL_FALSE, mvp.m);
      gl::UniformMatrix4fv(lit.normalMatrix, 1, GL_FALSE, m.m);
      gl::Uniform4f(lit.color, 0.8f, 0.8f, 0.8f, 1);
      gl::DrawElements(GL_TRIANGLES, mesh->count, GL_UNSIGNED_INT, nullptr);
    }
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::UseProgram(text.program);
    gl::UniformMatrix4fv(text.mvp, 1, GL_FALSE, screen.m);
    gl::BindVertexArray(glyphs.vao);
    gl::DrawElements(GL_TRIANGLES, glyphs.count, GL_UNSIGNED_INT, nullptr);
    gl::Disable(GL_BLEND);
    fb.read(img);
    benchmark::DoNotOptimize(img.rgba.data());
  };
  // The rasteriser compiles a variant of its shaders when a state is first met, and some only at
  // the second frame: a warm-up of one frame left a compile in the measured loop.
  for (int i = 0; i < 3; ++i) frame();
  {
    bench::Measured m(state);
    for (auto _ : state) frame();
  }
  state.counters["drawCalls"] = static_cast<double>(models.size() + 1);
  state.counters["quads"] = target.quads;
}
BENCHMARK(BM_DrawLevelFrame_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// Encoding a level frame as the screenshot does, against copying its pixels to a file unencoded.
RgbaImage& levelFrame() {
  static RgbaImage img = [] {
    Level level;
    RgbaImage out;
    std::string why;
    renderOffscreen(level.engine, out, why, {kWidth, kHeight, 4});
    return out;
  }();
  return img;
}

void BM_WritePng(benchmark::State& state) {
  const RgbaImage& img = levelFrame();
  const auto file = scratch(".png");
  std::string why;
  writePng(file, img, why);
  bench::Measured m(state);
  for (auto _ : state)
    if (!writePng(file, img, why)) state.SkipWithError(why.c_str());
  std::filesystem::remove(file);
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

void BM_WritePng_Baseline(benchmark::State& state) {
  const RgbaImage& img = levelFrame();
  const auto file = scratch(".raw");
  std::string why;
  const std::string raw(img.rgba.begin(), img.rgba.end());
  writeFileSafely(file, raw, why);
  bench::Measured m(state);
  for (auto _ : state)
    if (!writeFileSafely(file, raw, why)) state.SkipWithError(why.c_str());
  std::filesystem::remove(file);
}
BENCHMARK(BM_WritePng_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
