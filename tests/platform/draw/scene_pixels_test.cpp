// The world as the main camera sees it, checked pixel by pixel.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <thread>
#include <cstdio>
#include <atomic>

#include "platform/io/diagnostics.hpp"

#include "platform/draw/offscreen_context.hpp"
#include "platform/io/project.hpp"
#include "platform/render/render_components.hpp"
#include "render_fixture.hpp"

namespace tesslar {
namespace {

using namespace testing;

// The renderer only points at the material: the tests recolour it after this call and see the new
// colour in the next draw. So `m` stays owned by the caller and has to outlive every draw of the
// scene.
GameObject* addBox(Engine& e, Material* m, Vector3 position, Vector3 scale = {1, 1, 1}) {
  GameObject* o = e.createObject("Box");
  o->transform().setPosition(position);
  o->transform().setLocalScale(scale);
  o->addComponent<MeshFilter>();
  o->addComponent<MeshRenderer>()->material = m;
  return o;
}

float luminance(Color c) {
  return c.grayscale();
}

// Googletest builds a new fixture, and so a new engine, for each test. The 200 × 300 screen puts
// the middle of the view at pixel (100, 150), the point most checks sample; under the orthographic
// camera it shows x from -2 to 2 and z from -3 to 3.
class ScenePixels : public ::testing::Test {
 protected:
  void SetUp() override { engine.setScreenSize({200, 300}); }
  Engine engine;
};

TEST_F(ScenePixels, RedCubeCentreIsRed) {
  addCamera(engine, false, Color::blue());
  Material red;
  red.setColor(Color::red());
  red.shader = Material::Shader::Unlit;
  addBox(engine, &red, {0, 0, 0});
  RgbaImage img = draw(engine);
  EXPECT_TRUE(near(at(img, 100, 150), Color::red()));
  EXPECT_TRUE(near(at(img, 3, 3), Color::blue())) << "the camera's clear colour around it";

  // Lit, the faces the camera sees are still red, only darker or lighter.
  red.shader = Material::Shader::Lit;
  // The same box is drawn again with no rebuild, since a draw reads the shader from the material
  // at that moment. Shading scales the red by an amount this test does not pin down, so the bounds
  // are loose; green and blue have to stay near zero.
  Color lit = at(draw(engine), 100, 150);
  EXPECT_GT(lit.r, 0.3f);
  EXPECT_LT(lit.g, 0.05f);
  EXPECT_LT(lit.b, 0.05f);
}

TEST_F(ScenePixels, ChangingASharedMaterialChangesEveryObjectDrawnWithIt) {
  addCamera(engine, true);
  Material shared, own;
  shared.shader = own.shader = Material::Shader::Unlit;
  shared.setColor(Color::green());
  own.setColor(Color::white());
  addBox(engine, &shared, {-1.5f, 0, 0});
  addBox(engine, &shared, {1.5f, 0, 0});
  // The shared boxes land at screen x = 25 and 175, and this one at (100, 250), so no sampled
  // pixel is covered by two boxes.
  addBox(engine, &own, {0, 0, 2});
  // Orthographic size 3 on a 200 × 300 screen: 50 pixels a unit, the origin at the centre.
  auto px = [](float x, float z) { return std::pair{100 + 50 * x, 150 + 50 * z}; };
  // Nothing in the scene changes between the two images except the colour of `shared`, so any
  // difference comes from that one call.
  RgbaImage before = draw(engine);
  shared.setColor(Color::red());
  RgbaImage after = draw(engine);
  for (float x : {-1.5f, 1.5f}) {
    auto [sx, sy] = px(x, 0);
    EXPECT_TRUE(near(at(before, sx, sy), Color::green()));
    EXPECT_TRUE(near(at(after, sx, sy), Color::red()));
  }
  auto [ox, oy] = px(0, 2);
  EXPECT_TRUE(near(at(after, ox, oy), Color::white())) << "another material is not touched";
}

// The image folder swapped, again and again while frames are drawn, with a link out of the
// project: each image is opened beneath the project, so an outside one is never drawn (it was,
// when images were checked by path and then opened by path).
TEST_F(ScenePixels, AnImageFolderSwappedForALinkOutWhileDrawingIsNeverDrawnFromOutside) {
  TempProject project("swap");
  TempProject outside("outside");
  constexpr int kImages = 150;
  auto assets = std::make_shared<AssetDatabase>();
  // Every image has its own file and texture because the shared renderer keeps what it read of a
  // path. A single file would be opened once, and later swaps would go untested. Both folders use
  // the same file names, so the colour alone tells where an image came from: red outside, green
  // inside.
  for (int i = 0; i < kImages; ++i) {
    const std::string file = "images/t" + std::to_string(i) + ".png";
    outside.writeImage(file, RgbaImage(4, 4, Color::red()));
    project.writeImage(file, RgbaImage(4, 4, Color::green()));
    auto t = std::make_unique<Texture>();
    t->setName("tex" + std::to_string(i));
    t->file = file;
    assets->add(std::move(t));
  }
  // The link starts beside the real folder. RENAME_EXCHANGE then trades the two names in one
  // atomic step, so `images` exists at every moment, as either the folder or the link, and the
  // next call with the same arguments trades them back.
  std::filesystem::create_symlink(outside.dir / "images", project.dir / "images-link");
  project.install(engine);
  engine.setService(assets);
  addCamera(engine, true, Color::black());
  Material m;
  m.setColor(Color::white());
  addBox(engine, &m, {0, -0.25f, 0}, {1, 0.5f, 1});

  // The thread uses these strings by reference, so they are made before it starts and live until
  // it is joined. Nothing between the start and the join may return early: destroying a joinable
  // std::thread ends the process.
  const std::string images = (project.dir / "images").string(), link = (project.dir / "images-link").string();
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread swapper([&] {
    while (!stop)
      if (::renameat2(AT_FDCWD, images.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
  });
  int fromOutside = 0, fromInside = 0;
  for (int i = 0; i < kImages; ++i) {
    m.setTexture("_MainTex", "tex" + std::to_string(i));
    // Each pass names a texture not drawn before, which makes the renderer open a file while the
    // swaps go on. A pixel that is neither clearly red nor clearly green, as when an image is
    // refused, adds to neither count.
    const Color c = at(draw(engine), 100, 150);
    fromOutside += c.r > 0.5f && c.g < 0.3f;
    fromInside += c.g > 0.5f && c.r < 0.3f;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(fromOutside, 0) << "of " << kImages << " images, with " << swaps << " swaps";
  // Without at least one swap the check above would prove nothing, for instance on a file system
  // that refuses the exchange. The inside count is only printed, because it depends on timing.
  EXPECT_GT(swaps.load(), 0);
  std::printf("[   info   ] %d of %d images drawn from inside, the rest refused, during %d swaps\n", fromInside,
              kImages, swaps.load());
}

TEST_F(ScenePixels, GreyThemeChangesTheFloorsPixels) {
  TempProject project("theme");
  project.writeImage("images/ground_color.png", RgbaImage(8, 8, Color{0.9f, 0.6f, 0.3f, 1}));
  project.writeImage("images/ground_gray.png", RgbaImage(8, 8, Color{0.6f, 0.6f, 0.6f, 1}));
  project.install(engine);
  auto assets = std::make_shared<AssetDatabase>();
  // The first pair is spelled out to give the list its element type; the second is converted to
  // it.
  for (auto [name, file] : {std::pair{"tex_ground_color", "images/ground_color.png"},
                            {"tex_ground_gray", "images/ground_gray.png"}}) {
    auto t = std::make_unique<Texture>();
    t->setName(name);
    t->file = file;
    assets->add(std::move(t));
  }
  engine.setService(assets);

  addCamera(engine, true, Color::black());
  Material ground;
  ground.setColor(Color::white());
  ground.setColor("_DepthColor", Color{0.25f, 0.45f, 0.7f, 1});
  ground.setTexture("_MainTex", "tex_ground_color");
  // Half a unit high and centred at y = -0.25, each box has its top face at y = 0. Their centres
  // fall at screen x = 50 and 150, the two columns sampled below.
  addBox(engine, &ground, {-1, -0.25f, 0}, {1, 0.5f, 1});
  addBox(engine, &ground, {1, -0.25f, 0}, {1, 0.5f, 1});

  RgbaImage colour = draw(engine);
  // What the theme switch does: another texture and another depth tint on the shared material.
  ground.setTexture("_MainTex", "tex_ground_gray");
  ground.setColor("_DepthColor", Color{0.45f, 0.45f, 0.45f, 1});
  RgbaImage grey = draw(engine);
  for (float sx : {50.0f, 150.0f}) {
    Color c = at(colour, sx, 150), g = at(grey, sx, 150);
    EXPECT_GT(c.r - c.b, 0.1f) << "the colour look is warm";
    EXPECT_NEAR(g.r, g.g, 0.02f);
    EXPECT_NEAR(g.g, g.b, 0.02f);
    EXPECT_GT(std::fabs(c.r - g.r) + std::fabs(c.b - g.b), 0.1f);
  }
  // A missing image would be logged and drawn plain, so an empty log shows that both textures were
  // read. The message after `<<` is evaluated only on failure, so `front()` is not called on an
  // empty list.
  EXPECT_TRUE(engine.log().entries().empty()) << engine.log().entries().front().text;
}

TEST_F(ScenePixels, PatternedTilesDifferFromPlainOnesBeyondShade) {
  addCamera(engine, true, Color::black());
  Material plain, patterned;
  plain.setColor(Color{0.5f, 0.5f, 0.5f, 1});
  plain.setColor("_DepthColor", Color::white());
  // The copy comes after both colours are set, so the two materials differ in `_PatternColor`
  // alone.
  patterned = plain;
  patterned.setColor("_PatternColor", Color{0.3f, 0.3f, 0.3f, 1});
  addBox(engine, &plain, {-1, -0.25f, 0}, {1, 0.5f, 1});
  addBox(engine, &patterned, {1, -0.25f, 0}, {1, 0.5f, 1});
  RgbaImage img = draw(engine);
  // Returns the gap between the lightest and darkest pixel of a 40 × 40 square. A box covers 50 ×
  // 50 pixels, so around x = 50 the square takes columns 30 to 69 of a box spanning 25 to 75, and
  // neither edges nor background count.
  auto spread = [&](float cx) {
    float lo = 1, hi = 0;
    for (int y = 130; y < 170; ++y)
      for (int x = static_cast<int>(cx) - 20; x < static_cast<int>(cx) + 20; ++x) {
        float l = luminance(at(img, static_cast<float>(x), static_cast<float>(y)));
        lo = std::min(lo, l);
        hi = std::max(hi, l);
      }
    return hi - lo;
  };
  EXPECT_LT(spread(50), 0.02f) << "a plain tile is one shade";
  EXPECT_GT(spread(150), 0.1f) << "a patterned tile has stripes";
}

TEST_F(ScenePixels, MeshBuiltInCodeIsRedrawnWhenItChanges) {
  addCamera(engine, true, Color::black());
  Material white;
  white.shader = Material::Shader::Unlit;
  GameObject* o = engine.createObject("Fan");
  auto* filter = o->addComponent<MeshFilter>();
  filter->mesh = MeshData{"View Mesh", {{-1, 0, -1}, {0, 0, 1}, {1, 0, -1}}, {0, 1, 2}};
  o->addComponent<MeshRenderer>()->material = &white;
  EXPECT_TRUE(near(at(draw(engine), 100, 150), Color::white())) << "either winding is drawn";
  // Only the vertices are replaced; the mesh name and the indices stay, so the renderer has to
  // notice the new positions themselves. At z = 0 the fan now spans x = 1.75 to 2.25, which
  // reaches the last column, 199, and leaves the centre empty.
  filter->mesh.vertices = {{1.5f, 0, -1}, {2, 0, 1}, {2.5f, 0, -1}};
  RgbaImage moved = draw(engine);
  EXPECT_TRUE(near(at(moved, 100, 150), Color::black()));
  EXPECT_TRUE(near(at(moved, 200 - 1, 150), Color::white())) << "the fan moved to x = 2";
}

TEST_F(ScenePixels, LinesAndSpritesLandWhereTheirPointsAndBoundsSay) {
  TempProject project("sprite");
  project.writeImage("images/red.png", RgbaImage(100, 100, Color::red()));
  project.install(engine);
  addCamera(engine, true, Color::black());
  GameObject* line = engine.createObject("Line");
  auto* lr = line->addComponent<LineRenderer>();
  // At z = -2 the line runs along screen y = 150 - 100 = 50. Its half width of 0.2 units is 10
  // pixels, so a point 15 pixels above it is background.
  lr->positions = {{-3, 0, -2}, {3, 0, -2}};
  lr->width = 0.4f;
  lr->color = Color::green();
  Sprite sprite;
  sprite.setName("spr_red");
  sprite.file = "images/red.png";
  sprite.pixelSize = {100, 100};  // one unit at 100 pixels a unit
  GameObject* s = engine.createObject("Sprite");
  // The sprite's centre lands at (150, 200) and it reaches 25 pixels each way, so an offset of 20
  // is inside and one of 30 is outside.
  s->transform().setPosition({1, 0, 1});
  s->transform().setEulerAngles({90, 0, 0});  // lying flat, facing the camera above
  s->addComponent<SpriteRenderer>()->sprite = &sprite;
  RgbaImage img = draw(engine);
  EXPECT_TRUE(near(at(img, 100, 150 - 100), Color::green()));
  EXPECT_TRUE(near(at(img, 100, 150 - 100 + 15), Color::black()))
      << "0.3 units off the line (half width 0.2)";
  EXPECT_TRUE(near(at(img, 150, 200), Color::red()));
  EXPECT_TRUE(near(at(img, 150 + 20, 200 + 20), Color::red())) << "inside the half-unit extent";
  EXPECT_TRUE(near(at(img, 150 + 30, 200), Color::black())) << "outside it";
}

TEST_F(ScenePixels, TextMeshDrawsItsText) {
  addCamera(engine, true, Color::black());
  GameObject* o = engine.createObject("Label");
  o->transform().setEulerAngles({90, 0, 0});
  auto* t = o->addComponent<TextMesh>();
  t->text = "12";
  t->fontSize = 10;  // a line one unit high
  t->anchor = TextMesh::Anchor::MiddleCenter;
  RgbaImage img = draw(engine);
  // One line is 50 pixels high here, so centred text fits between y = 125 and 175, within this
  // rectangle. The count needs only enough bright pixels to show that glyphs were drawn, not their
  // exact shapes.
  int lit = countPixels(img, 60, 120, 140, 180, [](Color c) { return c.r > 0.5f; });
  EXPECT_GT(lit, 100);
  EXPECT_EQ(countPixels(img, 0, 0, 200, 100, [](Color c) { return c.r > 0.5f; }), 0)
      << "nothing far from the anchor";
}

TEST_F(ScenePixels, TheLogicalScreenIsLetterboxedIntoAWiderFrame) {
  addCamera(engine, true, Color::blue());
  OffscreenOptions wide;
  // The 200 × 300 picture already fits the height, so it keeps scale 1 and leaves (600 - 200) / 2
  // = 200 pixels on each side. Columns 100 and 500 are in the bars and 300 is in the picture.
  wide.width = 600;
  wide.height = 300;
  RgbaImage img = draw(engine, wide);
  ASSERT_EQ(img.width, 600);
  EXPECT_TRUE(near(img.color(100, 150), Color::black())) << "bars at the sides";
  EXPECT_TRUE(near(img.color(300, 150), Color::blue()));
  EXPECT_TRUE(near(img.color(500, 150), Color::black()));
}

TEST_F(ScenePixels, AMissingImageIsReportedOnceAndDrawnPlain) {
  TempProject project("missing");
  project.install(engine);
  addCamera(engine, true, Color::black());
  // The shared renderer reports each problem once a process: a name of this run's own.
  static int run = 0;
  // The counter matters when the test is repeated within one process: a reused name would already
  // have been reported, and the log would stay empty.
  const std::string file = "images/gone-" + std::to_string(++run) + ".png";
  Sprite sprite;
  sprite.setName("spr_gone");
  sprite.file = file;
  GameObject* s = engine.createObject("Sprite");
  s->transform().setEulerAngles({90, 0, 0});
  s->addComponent<SpriteRenderer>()->sprite = &sprite;
  auto diags = std::make_shared<json::Diagnostics>();
  engine.setService(diags);
  RgbaImage first = draw(engine);
  // This second draw is there only to show that the report is not repeated; its image is not
  // looked at.
  draw(engine);
  EXPECT_TRUE(near(at(first, 100, 150), Color::white()));
  ASSERT_EQ(engine.log().entries().size(), 1u);
  EXPECT_NE(engine.log().entries()[0].text.find(file), std::string::npos);
  EXPECT_EQ(diags->errorCount(), 1u) << "the run does not count it as a load error";
}

TEST_F(ScenePixels, WithoutFontsTheFirstFrameSaysWhyOnce) {
  std::string why;
  // The context has to be current before the renderer and the framebuffer are created, as both
  // work in it.
  ASSERT_TRUE(OffscreenContext::makeCurrent(why)) << why;
  // A renderer of the test's own is used because the shared one has its own fonts and remembers
  // what it has reported. A font source that returns null must not stop creation; its reason ends
  // up in the log text checked below.
  auto renderer = FrameRenderer::create(why, [](std::string* fontWhy) -> const Fonts* {
    *fontWhy = "the fonts were taken away";
    return nullptr;
  });
  ASSERT_TRUE(renderer) << why;
  OffscreenFramebuffer frame;
  ASSERT_TRUE(frame.ensure(200, 300, 1, why)) << why;
  addCamera(engine, true, Color::black());
  RgbaImage img;
  // The scene holds no text, so the report comes from drawing a frame at all, and the second pass
  // shows it is made once.
  for (int i = 0; i < 2; ++i) {
    frame.bindForDrawing();
    renderer->drawFrame(engine, 200, 300);
    frame.read(img);  // the frame done before the renderer and the framebuffer go
  }
  ASSERT_EQ(engine.log().entries().size(), 1u);
  EXPECT_NE(engine.log().entries()[0].text.find("cannot draw text: the fonts were taken away"), std::string::npos);
}

}  // namespace
}  // namespace tesslar
