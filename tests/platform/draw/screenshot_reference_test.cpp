// A full-size screenshot against a reference picture: the glyph atlas baked at build time, the PNG
// encoder and the renderer together must give the same pixels as the picture drawn when the
// atlas was still baked at run time. To accept an intended change of the picture, run this test
// with TESSLAR_UPDATE_REFERENCE=1: it then writes the reference instead of comparing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/render/gui.hpp"
#include "platform/render/render_components.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_system.hpp"
#include "render_fixture.hpp"

namespace tesslar {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A board of tiles, two capsules, and every baked glyph in both faces, upright and italic, from
// small to large, in several colours.
struct Materials {
  Material dark, light, pink;
};

void buildScene(Engine& e, Materials& m) {
  e.setScreenSize({1080, 1920});
  Camera* cam = addCamera(e, true, Color{0.55f, 0.78f, 0.95f, 1});
  cam->orthographicSize = 8;
  m.dark.setColor(Color{0.3f, 0.5f, 0.3f, 1});
  m.light.setColor(Color{0.35f, 0.6f, 0.35f, 1});
  m.pink.setColor(Color{0.9f, 0.4f, 0.65f, 1});
  auto shape = [&](const char* mesh, Material* material, Vector3 p, Vector3 s) {
    GameObject* o = e.createObject(mesh);
    o->transform().setPosition(p);
    o->transform().setLocalScale(s);
    o->addComponent<MeshFilter>()->mesh.name = mesh;
    o->addComponent<MeshRenderer>()->material = material;
  };
  for (int x = -3; x <= 3; ++x)
    for (int z = -2; z <= 2; ++z)
      shape("Cube", ((x + z) & 1) ? &m.dark : &m.light, {static_cast<float>(x), -0.1f, static_cast<float>(z)},
            {0.95f, 0.2f, 0.95f});
  shape("Capsule", &m.pink, {-2, 0.5f, 0}, {0.6f, 0.4f, 0.6f});
  shape("Capsule", &m.pink, {2, 0.5f, 0}, {0.6f, 0.4f, 0.6f});

  std::string ascii, latin;
  for (char c = 33; c < 127; ++c) ascii += c;
  for (uint32_t c = 160; c < 256; ++c) {
    latin += static_cast<char>(0xC0 | (c >> 6));
    latin += static_cast<char>(0x80 | (c & 0x3F));
  }
  const std::string extra = "\u2013\u2014\u2018\u2019\u201C\u201D\u2022\u2026\u20AC\u2190\u2191\u2192\u2193\u2605\u2713\uFFFD";
  GameObject* canvas = e.createObject("Canvas");
  canvas->addComponent<Canvas>()->referenceResolution = {1080, 1920};
  float y = 1900;
  auto label = [&](const std::string& text, float size, Color color) {
    GameObject* o = e.createObject("Label", &canvas->transform());
    RectTransform& rt = rectTransformOf(*o);
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0, 1};
    rt.sizeDelta = {1060, size * 4};
    rt.setAnchoredPosition({10, y});
    auto* l = o->addComponent<Label>();
    l->text = text;
    l->fontSize = size;
    l->color = color;
    y -= size * 4.2f;
  };
  label(ascii, 22, Color::white());
  label("<b>" + ascii + "</b>", 22, Color::black());
  label("<i>" + latin + "</i>", 26, Color{0.2f, 0.2f, 0.6f, 1});
  label("<b>" + latin + extra + "</b>" + extra, 30, Color::white());
  label("level 12 <color=#ff4080>\u2605</color> <b>tap</b> <i>to play</i>", 90, Color::white());
  label("<size=140>Ag</size><size=12>tiny text at twelve pixels</size>", 60, Color{1, 0.9f, 0.2f, 1});
}

TEST(ScreenshotReference, AFullSizeScreenshotDecodesToTheReferencePicture) {
  Materials materials;  // outlive the engine that draws with them
  Engine e;
  buildScene(e, materials);
  ui(e).layout();
  installGui(e);
  e.step(1.0 / 60);
  const fs::path reference = fs::path(TESSLAR_SOURCE_DIR) / "tests/platform/draw/data/text_scene_1080x1920.png";
  const fs::path file = fs::temp_directory_path() / ("tesslar-reference-" + std::to_string(::getpid()) + ".png");
  std::string why;
  ASSERT_TRUE(writeScreenshot(e, file, why)) << why;
  RgbaImage shot, expected;
  ASSERT_TRUE(loadImage(file, shot, why)) << why;
  fs::remove(file);
  if (std::getenv("TESSLAR_UPDATE_REFERENCE")) {
    ASSERT_TRUE(writePng(reference, shot, why)) << why;
    GTEST_SKIP() << "wrote " << reference;
  }
  ASSERT_TRUE(loadImage(reference, expected, why)) << why;
  ASSERT_EQ(shot.width, 1080);
  ASSERT_EQ(shot.height, 1920);
  ASSERT_EQ(expected.width, shot.width);
  ASSERT_EQ(expected.height, shot.height);
  int differing = 0, firstX = -1, firstY = -1;
  for (int py = 0; py < shot.height; ++py)
    for (int px = 0; px < shot.width; ++px)
      if (std::memcmp(shot.pixel(px, py), expected.pixel(px, py), 4) != 0 && differing++ == 0) {
        firstX = px;
        firstY = py;
      }
  EXPECT_EQ(differing, 0) << "pixels unlike the reference, the first at (" << firstX << ", " << firstY << ")";
}

}  // namespace
}  // namespace tesslar
