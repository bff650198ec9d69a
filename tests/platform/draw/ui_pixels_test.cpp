// The UI canvas and the immediate-mode GUI, checked pixel by pixel on a 200 × 300 screen.
#include <gtest/gtest.h>

#include "platform/core/records.hpp"
#include "platform/render/gui.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_system.hpp"
#include "render_fixture.hpp"

namespace tesslar {
namespace {

using namespace testing;

// The canvas's reference resolution equals the screen size, so one canvas unit is one pixel and
// the numbers given to element() can be used directly as sampling points.
class UiPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setScreenSize({200, 300});
    addCamera(engine, true, Color::black());
    canvas = engine.createObject("Canvas");
    canvas->addComponent<Canvas>()->referenceResolution = {200, 300};
  }
  // A UI element anchored at the lower-left corner, its rect from (x, y), w × h in screen pixels.
  GameObject* element(const char* name, float x, float y, float w, float h, Transform* parent = nullptr) {
    GameObject* o = engine.createObject(name, parent ? parent : &canvas->transform());
    RectTransform& rt = rectTransformOf(*o);
    // With both anchors at the same point, sizeDelta is the size itself and not a margin added to
    // the parent's. With the pivot at the lower left, the anchored position is that corner of the
    // rect.
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0, 0};
    rt.sizeDelta = {w, h};
    rt.setAnchoredPosition({x, y});
    return o;
  }
  // These shots are taken without stepping the engine, so the layout is run by hand first; changes
  // made to elements since the last shot then reach the picture.
  RgbaImage frame() {
    ui(engine).layout();
    return draw(engine);
  }
  Engine engine;
  GameObject* canvas = nullptr;
};

TEST_F(UiPixels, AnImageCoversItsRectAsFillAndGroupAlphaSay) {
  // The rect covers x from 20 to 120 and y from 30 to 80. Half filled, it ends at x = 70, so the
  // sample at 40 stays green and the one at 100 turns black.
  GameObject* o = element("Image", 20, 30, 100, 50);
  auto* img = o->addComponent<Image>();
  img->color = Color::green();
  auto* group = canvas->addComponent<CanvasGroup>();
  struct Case {
    const char* what;
    float fill, alpha;
    bool left, right;
  };
  for (const Case& c :
       {Case{"whole", 1, 1, true, true}, Case{"half filled from the left", 0.5f, 1, true, false},
        Case{"empty", 0, 1, false, false}, Case{"group alpha 0", 1, 0, false, false}}) {
    SCOPED_TRACE(c.what);
    img->fillAmount = c.fill;
    group->alpha = c.alpha;
    RgbaImage shot = frame();
    // Compares with the expected truth value, so the same line checks both that the image is there
    // and that it is gone.
    EXPECT_EQ(near(at(shot, 40, 55), Color::green()), c.left);
    EXPECT_EQ(near(at(shot, 100, 55), Color::green()), c.right);
    EXPECT_TRUE(near(at(shot, 10, 55), Color::black())) << "left of the rect";
    EXPECT_TRUE(near(at(shot, 40, 90), Color::black())) << "above the rect";
  }
  // The last case left the fill at 1, so the alpha alone dims the image here: full green at half
  // alpha over black gives about 0.5.
  group->alpha = 0.5f;
  Color half = at(frame(), 40, 55);
  EXPECT_NEAR(half.g, 0.5f, 0.05f) << "half the group's alpha over black";
}

TEST_F(UiPixels, ALabelDrawsInsideItsRectWhereItsAlignmentPutsIt) {
  // The rect runs from 10 to 190 across and 10 to 290 up. Splitting it at x = 100 and y = 150
  // gives quarters of 90 × 140 pixels.
  GameObject* o = element("Label", 10, 10, 180, 280);
  auto* label = o->addComponent<Label>();
  label->text = "<b>12</b>";
  label->fontSize = 40;
  label->color = Color::white();
  auto lit = [](Color c) { return c.r > 0.5f; };
  struct Case {
    TextAnchor alignment;
    bool top, left;
  };
  for (const Case& c :
       {Case{TextAnchor::UpperLeft, true, true}, Case{TextAnchor::UpperRight, true, false},
        Case{TextAnchor::LowerLeft, false, true}, Case{TextAnchor::LowerRight, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.alignment));
    label->alignment = c.alignment;
    RgbaImage shot = frame();
    // The lower-left corner of the quarter the text should be in. UpperLeft gives (10, 150), so
    // that quarter reaches (100, 290), and the diagonally opposite one runs from (100, 10) to
    // (190, 150).
    float y0 = c.top ? 150 : 10, x0 = c.left ? 10 : 100;
    EXPECT_GT(countPixels(shot, x0, y0, x0 + 90, y0 + 140, lit), 80) << "the quarter it is aligned to";
    EXPECT_EQ(
        countPixels(shot, c.left ? 100 : 10, c.top ? 10 : 150, c.left ? 190 : 100, c.top ? 150 : 290, lit), 0)
        << "the opposite quarter";
  }
  label->color.a = 0;
  EXPECT_EQ(countPixels(frame(), 0, 0, 200, 300, lit), 0) << "a clear label draws nothing";
}

// The same string goes into both kinds of text, in bands that do not overlap: the plain one from y
// = 150 to 210 and the rich one from 50 to 110. Any lit pixel can therefore be put down to one of
// them.
TEST_F(UiPixels, PlainTextShowsTagsAsWritten) {
  GameObject* a = element("Plain", 0, 150, 200, 60);
  auto* plain = a->addComponent<Text>();
  plain->text = "<b>";
  plain->fontSize = 40;
  GameObject* b = element("Rich", 0, 50, 200, 60);
  auto* rich = b->addComponent<Label>();
  rich->text = "<b>";
  rich->fontSize = 40;
  RgbaImage shot = frame();
  auto lit = [](Color c) { return c.r > 0.5f; };
  EXPECT_GT(countPixels(shot, 0, 150, 200, 210, lit), 50) << "the plain text shows \"<b>\"";
  EXPECT_EQ(countPixels(shot, 0, 50, 200, 110, lit), 0)
      << "the label reads an open bold tag and nothing else";
}

TEST_F(UiPixels, GuiLabelsAreDrawnOverTheFrameAndRecordedEachPass) {
  // The records service is in place before the first step, so that the labels of each pass have
  // somewhere to be recorded.
  engine.setService(std::make_shared<RunRecords>());
  installGui(engine);
  GameObject* host = engine.createObject("Fps");
  auto* owner = host->addComponent<CanvasGroup>();  // any component can own a GUI callback
  int passes = 0;
  // The callback is tied to its owner component: it runs while the owner's object is active and
  // goes when the object is destroyed. It captures the counter by reference, which lets the test
  // count passes.
  ImmediateGui::of(engine).add(*owner, [&](ImmediateGui& gui) {
    ++passes;
    GuiStyle style;
    style.alignment = TextAlign::LowerRight;
    style.fontSize = 30;
    style.textColor = Color{0, 1, 1, 1};
    gui.label({0, 0, gui.screenSize().x, gui.screenSize().y}, "20.0 ms (50 FPS)", style);
  });
  engine.step(1.0 / 60);
  engine.step(1.0 / 60);
  EXPECT_EQ(passes, 2);
  // A reference into the service, so the checks further down see the list as it stands after later
  // steps. Two passes have run and one entry is left, which means each pass starts with an empty
  // list.
  auto& gui = engine.service<RunRecords>()->gui;
  ASSERT_EQ(gui.size(), 1u) << "only the last pass's labels";
  EXPECT_EQ(gui[0].text, "20.0 ms (50 FPS)");
  EXPECT_EQ(gui[0].alignment, "LowerRight");
  EXPECT_EQ(gui[0].fontSize, 30);
  EXPECT_EQ(gui[0].rect[2], 200);

  // Drawing shows the labels of the last step without running the callback again; the count is
  // still 2 at the check after the next step.
  RgbaImage shot = draw(engine);
  auto cyan = [](Color c) { return c.g > 0.5f && c.b > 0.5f && c.r < 0.3f; };
  EXPECT_GT(countPixels(shot, 100, 0, 200, 40, cyan), 50) << "the lower right corner";
  EXPECT_EQ(countPixels(shot, 0, 100, 200, 300, cyan), 0);

  host->setActive(false);
  engine.step(1.0 / 60);
  EXPECT_EQ(passes, 2) << "an inactive owner draws nothing";
  EXPECT_TRUE(gui.empty());
  // The callback is not added again. Deactivating the host merely paused it, and the next step
  // runs it once more.
  host->setActive(true);
  engine.step(1.0 / 60);
  EXPECT_EQ(passes, 3);
  engine.destroy(host);
  engine.step(1.0 / 60);
  EXPECT_EQ(passes, 3) << "a destroyed owner is forgotten";
}

}  // namespace
}  // namespace tesslar
