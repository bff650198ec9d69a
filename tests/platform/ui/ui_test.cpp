/*
 * Exercises canvas scaling, rect placement, pointer routing and UI tweens on an Engine without
 * opening a window. The base fixture sets up one canvas and hands pointer states straight to the
 * UI system; the derived one adds physics, a camera and a box collider, and sends its pointer
 * through Input and stepped frames. Handlers append to one string owned by the fixture, and take()
 * returns and empties it, so a test compares the exact order of events since the last read. Fields
 * written directly on a rect reach its transform at the next layout, which tests run by hand
 * before reading transforms.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/camera/camera.hpp"
#include "platform/physics/physics.hpp"
#include "platform/tween/tween_system.hpp"
#include "platform/ui/ui.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/ui/ui_tween.hpp"

using namespace tesslar;

namespace {

// Hears the pointer on its UI element, and on its collider, into one shared log.
class Probe final : public Component, public PointerDownHandler, public DragHandler, public PointerUpHandler,
                    public PointerClickHandler {
 public:
  // Borrowed from the fixture by probe(); while it is null the handlers still record positions but
  // log nothing.
  std::string* log = nullptr;
  // Writes "object.event " with a trailing space, so entries can be appended blindly; take()
  // strips the last space.
  void note(const std::string& what) {
    if (log) *log += name() + "." + what + " ";
  }
  void OnPointerDown(const PointerEventData& d) override {
    note("down");
    pressedAt = d.pressPosition;
  }
  void OnDrag(const PointerEventData& d) override {
    note("drag");
    lastDelta = d.delta;
    // Asks what lies under the pointer now, which need not be this element: a held press keeps
    // sending drags here from anywhere.
    over = d.currentRaycast();
  }
  void OnPointerUp(const PointerEventData& d) override {
    note("up");
    over = d.currentRaycast();
  }
  void OnPointerClick(const PointerEventData&) override { note("click"); }
  // The mouse pair comes from the collider path, the OnPointer methods from the UI, so the log
  // shows which route an event took.
  void OnMouseDown() override { note("mouse-down"); }
  void OnMouseUp() override { note("mouse-up"); }
  Vector2 pressedAt, lastDelta;
  GameObject* over = nullptr;  // under the pointer at the last drag or release
};

class UiTest : public ::testing::Test {
 public:
  Engine engine;
  UiSystem* ui = nullptr;
  GameObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  std::string log;

  // The screen size set here is the one screen() has built in; a test that changes it must not use
  // screen() for its points.
  void SetUp() override {
    engine.setScreenSize({1080, 1920});
    ui = &installUi(engine);
    canvasObject = engine.createObject("Canvas");
    canvas = canvasObject->addComponent<Canvas>();
  }
  // Steps fixed sixtieths of a second, so tween times are exact: 15 frames are 0.25 s.
  void frame(int n = 1) { engine.stepFrames(n, 1.0 / 60); }

  // A UI element at an anchored position with a size, under the parent (the canvas by default).
  GameObject* element(const std::string& name, Vector2 position, Vector2 size, GameObject* parent = nullptr) {
    GameObject* o = engine.createObject(name, &(parent ? parent : canvasObject)->transform());
    // Position and size are given under the default centred anchors. A test that changes the
    // anchors afterwards gives the same numbers another meaning.
    RectTransform& rt = rectTransformOf(*o);
    rt.sizeDelta = size;
    rt.setAnchoredPosition(position);
    return o;
  }
  Probe* probe(GameObject* o) {
    Probe* p = o->addComponent<Probe>();
    p->log = &log;
    return p;
  }
  // The Image makes the element hittable and the Probe makes it a handler. Siblings draw in
  // creation order, so a later target lies above an earlier one.
  GameObject* target(const std::string& name, Vector2 position, Vector2 size, GameObject* parent = nullptr) {
    GameObject* o = element(name, position, size, parent);
    o->addComponent<Image>();
    probe(o);
    return o;
  }
  // Screen point of an anchored position under the 1080 × 1920 canvas (centred, scale 1).
  static Vector2 screen(Vector2 anchored) { return {540 + anchored.x, 960 + anchored.y}; }
  // The three flags mean pressed now, held, and released now. These helpers bypass Input and step
  // no frame, so colliders hear nothing from them.
  void press(Vector2 at) { ui->dispatch({true, true, false, at, at}); }
  void move(Vector2 at) { ui->dispatch({false, true, false, at, {}}); }
  void release(Vector2 at) { ui->dispatch({false, false, true, at, {}}); }
  std::string take() {
    std::string out = log;
    log.clear();
    // pop_back on an empty string is undefined, and an empty log is an expected result.
    if (!out.empty()) out.pop_back();
    return out;
  }
};

// ---- layout ------------------------------------------------------------------------------------

struct ScaleCase {
  Vector2 screen, reference;
  // 0 scales by width, 1 by height, and values between blend the two ratios geometrically. For
  // 1080 × 1080 against 1080 × 1920 the ratios are 1 and 0.5625, so 0.5 gives √0.5625 = 0.75.
  float match;
  float scale;
  // The screen size divided by the scale: 1080 / 0.75 = 1440 in the blended case.
  Vector2 size;  // in canvas units
};

TEST_F(UiTest, TheCanvasScalesFromItsReferenceResolution) {
  const ScaleCase cases[] = {
      {{1080, 1920}, {1080, 1920}, 0, 1, {1080, 1920}},
      {{540, 960}, {1080, 1920}, 0, 0.5f, {1080, 1920}},
      {{1080, 1080}, {1080, 1920}, 0, 1, {1080, 1080}},
      {{1080, 1080}, {1080, 1920}, 1, 0.5625f, {1920, 1920}},
      {{1080, 1080}, {1080, 1920}, 0.5f, 0.75f, {1440, 1440}},
      {{1080, 1920}, {0, 0}, 0, 1, {1080, 1920}},  // no reference: screen pixels
  };
  for (const ScaleCase& c : cases) {
    engine.setScreenSize(c.screen);
    canvas->referenceResolution = c.reference;
    canvas->matchWidthOrHeight = c.match;
    // The canvas fields are only inputs; scaleFactor and canvasSize() are read after this pass has
    // worked them out.
    ui->layout();
    EXPECT_NEAR(canvas->scaleFactor, c.scale, 1e-5) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    EXPECT_NEAR(canvas->canvasSize().x, c.size.x, 1e-2);
    EXPECT_NEAR(canvas->canvasSize().y, c.size.y, 1e-2);
    // The canvas sits at the screen's centre in pixels, whatever its scale.
    EXPECT_EQ(canvasObject->transform().position(), Vector3(c.screen.x / 2, c.screen.y / 2, 0));
  }
}

TEST_F(UiTest, AnchorsPivotAndSizePlaceARectInItsParent) {
  engine.setScreenSize({540, 960});  // canvas scale 0.5: world corners are screen pixels
  GameObject* corner = element("corner", {-20, -20}, {100, 100});
  RectTransform& c = rectTransformOf(*corner);
  // Set after element() placed the rect, so {-20, -20} now measures from the parent's top-right
  // corner to the rect's own top-right corner.
  c.anchorMin = c.anchorMax = c.pivot = {1, 1};
  // Under stretched anchors sizeDelta is added to the anchor span, so a negative one is an inset:
  // 1080 − 100 = 980 wide and 1920 − 200 = 1720 high.
  GameObject* stretch = element("stretch", {0, 0}, {-100, -200});
  RectTransform& s = rectTransformOf(*stretch);
  s.anchorMin = {0, 0};
  s.anchorMax = {1, 1};
  // A child anchored at its parent's bottom-left corner, pivot at its own bottom-left.
  GameObject* child = element("child", {10, 10}, {50, 50}, stretch);
  RectTransform& k = rectTransformOf(*child);
  k.anchorMin = k.anchorMax = k.pivot = {0, 0};
  ui->layout();

  Vector3 w[4];
  // Corner 0 is the bottom left and corner 2 the top right, in world units.
  c.getWorldCorners(w);
  EXPECT_EQ(w[0], Vector3(480, 900, 0));  // (1080 − 20 − 100, 1920 − 20 − 100) × 0.5
  EXPECT_EQ(w[2], Vector3(530, 950, 0));
  EXPECT_EQ(s.size(), Vector2(980, 1720));
  // Local positions count from the parent's centre in canvas units: 540 − 20 and 960 − 20.
  EXPECT_EQ(corner->transform().localPosition(), Vector3(520, 940, 0));  // anchor reference + anchored
  k.getWorldCorners(w);
  EXPECT_EQ(w[0], Vector3(30, 55, 0));  // (50 + 10, 100 + 10) × 0.5
  // The child's 50 × 50 size added to (60, 110), then halved by the canvas scale.
  EXPECT_EQ(w[2], Vector3(55, 80, 0));
}

TEST_F(UiTest, ScreenPointToLocalPointFollowsRotationAndScaleAndRefusesAFlatRect) {
  GameObject* o = element("turned", {100, 0}, {200, 100});
  o->transform().setLocalEulerAngles({0, 0, 90});
  o->transform().setLocalScale({2, 2, 1});
  RectTransform& rt = rectTransformOf(*o);
  Vector2 local;
  // The point is 40 above the pivot. Undoing the quarter turn makes that (40, 0), and undoing the
  // scale of 2 makes it (20, 0).
  ASSERT_TRUE(screenPointToLocalPointInRectangle(rt, screen({100, 40}), local));
  EXPECT_NEAR(local.x, 20, 1e-4);  // 40 up the screen is +x of a rect turned a quarter left, halved
  EXPECT_NEAR(local.y, 0, 1e-4);
  // Half the turned length is 200, so 190 up is inside; half the turned width is 100, so 110 to
  // the right in the next check is outside.
  EXPECT_TRUE(rectangleContainsScreenPoint(rt, screen({100, 190})));   // 200 × 2 long, upright now
  EXPECT_FALSE(rectangleContainsScreenPoint(rt, screen({210, 0})));    // 100 × 2 wide
  // A zero scale flattens the rect to a point and cannot be inverted, so both queries have to
  // answer false, even at the pivot itself.
  o->transform().setLocalScale({0, 0, 0});
  EXPECT_FALSE(screenPointToLocalPointInRectangle(rt, screen({100, 0}), local));
  EXPECT_FALSE(rectangleContainsScreenPoint(rt, screen({100, 0})));
}

TEST_F(UiTest, AnchoredPositionAndTransformStayInStep) {
  GameObject* parent = element("parent", {0, 0}, {400, 400});
  GameObject* o = element("o", {30, 40}, {10, 10}, parent);
  RectTransform& rt = rectTransformOf(*o);
  rt.anchorMin = rt.anchorMax = {1, 0};  // measured from the parent's bottom-right corner
  // Applied again because the anchors have changed since element() placed the rect.
  rt.setAnchoredPosition({30, 40});
  // The anchor is at (200, −200) from the centre of the 400 × 400 parent; adding (30, 40) gives
  // (230, −160).
  EXPECT_EQ(o->transform().localPosition(), Vector3(230, -160, 0));
  // Moving the transform (as a local-position tween does) moves the anchored position.
  o->transform().setLocalPosition({200, -100, 5});
  ui->layout();
  // Worked backwards from the moved transform: (200, −100) minus the anchor (200, −200).
  EXPECT_EQ(rt.anchoredPosition, Vector2(0, 100));
  // The anchored position has two axes, so the depth must survive the exchange in both directions.
  EXPECT_EQ(o->transform().localPosition().z, 5);
  // Writing the field (as a file or a kit component does) moves the transform on the next layout.
  rt.anchoredPosition = {-10, 0};
  ui->layout();
  // Anchor (200, −200) plus (−10, 0), with z left at 5.
  EXPECT_EQ(o->transform().localPosition(), Vector3(190, -200, 5));
  // Resizing the parent keeps the anchored position and moves the transform with the anchor.
  rectTransformOf(*parent).setSizeDelta({600, 400});
  ui->layout();
  EXPECT_EQ(rt.anchoredPosition, Vector2(-10, 0));
  // The widened parent puts the anchor at x = 300, and 300 − 10 = 290.
  EXPECT_EQ(o->transform().localPosition(), Vector3(290, -200, 5));
}

// ---- the pointer -------------------------------------------------------------------------------

TEST_F(UiTest, ThePressGoesToTheTopmostTargetAndItsDragAndReleaseFollowItAnywhere) {
  // The lower target spans x from −200 to 200 and the upper from −100 to 300, so x = 150 is on
  // both and x = −150 on the lower one alone.
  GameObject* belowObject = target("below", {0, 0}, {400, 400});
  Probe* above = target("above", {100, 0}, {400, 400})->getComponent<Probe>();
  press(screen({150, 0}));
  EXPECT_EQ(take(), "above.down");
  EXPECT_EQ(above->pressedAt, screen({150, 0}));
  move(screen({-150, 0}));  // over the lower one only
  EXPECT_EQ(take(), "above.drag");
  EXPECT_EQ(above->over, belowObject);
  move(screen({-500, -900}));  // far outside both
  EXPECT_EQ(take(), "above.drag");
  // The delta runs from the previous pointer position, not from the press: −500 − (−150) = −350.
  EXPECT_EQ(above->lastDelta, Vector2(-350, -900));
  EXPECT_EQ(above->over, nullptr);
  move(screen({-500, -900}));  // no movement, no drag
  EXPECT_EQ(take(), "");
  release(screen({-500, -900}));
  EXPECT_EQ(take(), "above.up");  // released outside: no click
  EXPECT_EQ(above->over, nullptr);
  press(screen({150, 0}));
  // No move comes first, yet the release point differs from the press point, so a drag is sent
  // before the up. The point is still on the upper target, hence the click.
  release(screen({250, 100}));
  EXPECT_EQ(take(), "above.down above.drag above.up above.click");
  press(screen({-150, 0}));  // only the lower one is there
  release(screen({-150, 0}));
  EXPECT_EQ(take(), "below.down below.up below.click");
}

TEST_F(UiTest, APressWithoutAHandlerOnTheHitElementBubblesToItsParent) {
  GameObject* parent = target("panel", {0, 0}, {600, 600});
  GameObject* label = element("label", {0, 0}, {200, 100}, parent);
  // The label can be hit but has no handler, so the events climb to the panel.
  label->addComponent<Label>();
  press(screen({0, 0}));
  release(screen({0, 0}));
  EXPECT_EQ(take(), "panel.down panel.up panel.click");
  // The label takes the press even where the panel ends; only a raycast target counts.
  rectTransformOf(*label).sizeDelta = {1000, 100};
  // The widened label reaches x = 500 while the panel ends at 300. The panel hears the press
  // through its child, though the point is outside its own rect.
  press(screen({450, 0}));
  EXPECT_EQ(take(), "panel.down");
  release(screen({450, 0}));
  // Empties the log without checking what this release produced.
  take();
}

TEST_F(UiTest, ElementsThatDoNotTakeThePointerLetItThrough) {
  target("below", {0, 0}, {400, 400});
  struct Case {
    const char* name;
    std::function<void(GameObject&)> make;
  };
  // Each entry turns off one thing that lets an element take the pointer; the press must then
  // reach the target beneath.
  const Case cases[] = {
      {"not a raycast target", [](GameObject& o) { o.getComponent<Image>()->raycastTarget = false; }},
      {"image disabled", [](GameObject& o) { o.getComponent<Image>()->setEnabled(false); }},
      {"object inactive", [](GameObject& o) { o.setActive(false); }},
      {"group lets through", [](GameObject& o) { o.addComponent<CanvasGroup>()->blocksRaycasts = false; }},
  };
  for (const Case& c : cases) {
    // Built anew in each round and drawn above "below", so without the change it would take the
    // press itself.
    GameObject* top = target("top", {0, 0}, {400, 400});
    c.make(*top);
    press(screen({0, 0}));
    release(screen({0, 0}));
    EXPECT_EQ(take(), "below.down below.up below.click") << c.name;
    // Destroyed outside a frame, so it is gone before the next round adds its own top element.
    engine.destroy(top);
  }
}

TEST_F(UiTest, ALaterCanvasWithALowerSortingOrderStaysBelow) {
  GameObject* second = engine.createObject("Overlay");
  // The second canvas and its target are created after the first ones; the lower order has to win
  // over creation order.
  second->addComponent<Canvas>()->sortingOrder = -1;
  target("front", {0, 0}, {400, 400});
  target("back", {0, 0}, {400, 400}, second);
  press(screen({0, 0}));
  release(screen({0, 0}));
  EXPECT_EQ(take(), "front.down front.up front.click");
}

TEST_F(UiTest, HitsListEveryTargetUnderThePointTopmostFirstThroughTurnedScaledAndStretchedParents) {
  // Drawing order: the canvas's tree depth first, then the overlay (a higher sorting order).
  GameObject* panel = target("panel", {-100, 50}, {500, 400});
  panel->transform().setLocalEulerAngles({0, 0, 30});
  panel->transform().setLocalScale({0.8f, 1.2f, 1});
  GameObject* band = element("band", {0, 0}, {-40, 60}, panel);  // stretched across the panel: no target
  RectTransform& bandRect = rectTransformOf(*band);
  // Both anchors are at mid-height, left to right, so the band is 500 − 40 = 460 wide and 60 high.
  bandRect.anchorMin = {0, 0.5f};
  bandRect.anchorMax = {1, 0.5f};
  bandRect.setAnchoredPosition({0, 0});
  GameObject* inBand = target("inBand", {0, 0}, {0, -10}, band);  // the band's left half
  RectTransform& inBandRect = rectTransformOf(*inBand);
  inBandRect.anchorMin = {0, 0};
  // The anchors span the left half of the band, which gives 230 wide and 60 − 10 = 50 high.
  inBandRect.anchorMax = {0.5f, 1};
  inBandRect.setAnchoredPosition({60, 0});
  inBand->transform().setLocalEulerAngles({0, 0, -75});
  // Its left edge is at 420 − 75 = 345 while the panel's half-width is 250: children are not
  // clipped to their parent's rect.
  GameObject* outside = target("outside", {420, -260}, {150, 150}, panel);  // beyond its parent's rect
  GameObject* overlay = engine.createObject("Overlay");
  overlay->addComponent<Canvas>()->sortingOrder = 2;
  GameObject* front = target("front", {0, 0}, {300, 300}, overlay);
  front->transform().setLocalScale({1.5f, 0.5f, 1});
  ui->layout();
  // The targets from bottom to top. The band is left out because it has no Image.
  GameObject* drawn[] = {panel, inBand, outside, front};
  int hitsSeen = 0;
  // Compares raycastAll with a plain walk over the targets at each grid point, so a hit test that
  // skips or misorders a target under a turned or scaled parent shows up here.
  for (float x = 0; x <= 1080; x += 20)
    for (float y = 500; y <= 1400; y += 20) {
      Vector2 p{x, y};
      std::vector<GameObject*> want;
      // Walks the drawing order backwards, since hits are listed topmost first.
      for (auto it = std::rbegin(drawn); it != std::rend(drawn); ++it)
        if (rectangleContainsScreenPoint(*(*it)->getComponent<RectTransform>(), p)) want.push_back(*it);
      ASSERT_EQ(ui->raycastAll(p), want) << x << "," << y;
      ASSERT_EQ(ui->raycast(p), want.empty() ? nullptr : want.front()) << x << "," << y;
      // Counts points with at least two targets. Without an overlap the ordering part of the
      // comparison would prove nothing.
      hitsSeen += want.size() > 1 ? 1 : 0;
    }
  EXPECT_GT(hitsSeen, 0);  // some points lie under more than one target
}

TEST_F(UiTest, AButtonClicksOnlyWhileInteractable) {
  // The group is the button's parent, so its interactable flag can be shown to reach down to the
  // button.
  GameObject* group = element("group", {0, 0}, {800, 800});
  CanvasGroup* g = group->addComponent<CanvasGroup>();
  GameObject* b = element("button", {0, 0}, {200, 100}, group);
  b->addComponent<Image>();
  Button* button = b->addComponent<Button>();
  int clicks = 0;
  button->onClick.addListener([&] { ++clicks; });
  auto click = [&] {
    press(screen({0, 0}));
    release(screen({0, 0}));
  };
  click();
  EXPECT_EQ(clicks, 1);
  press(screen({0, 0}));
  EXPECT_TRUE(button->isPressed());
  // The button ends 100 to the right and 50 up from the centre, so this release misses it and the
  // count stays.
  release(screen({300, 300}));  // released off the button
  EXPECT_EQ(clicks, 1);
  button->interactable = false;
  click();
  // A press from code obeys the same flag as the pointer.
  button->Press();
  EXPECT_EQ(clicks, 1);
  button->interactable = true;
  g->interactable = false;
  click();
  EXPECT_EQ(clicks, 1);
  g->interactable = true;
  button->Press();
  // One from the first click and one from this Press(); the refused attempts between them added
  // nothing.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(button->image(), b->getComponent<Image>());
}

TEST_F(UiTest, AHandlerDestroyedDuringThePressHearsNothingMore) {
  GameObject* o = target("gone", {0, 0}, {400, 400});
  press(screen({0, 0}));
  engine.destroy(o);  // outside a frame: at once
  // The system still holds a press whose target no longer exists, so neither the move nor the
  // release may be delivered to it.
  move(screen({10, 10}));
  release(screen({10, 10}));
  EXPECT_EQ(take(), "gone.down");
}

// ---- with the input layer and the colliders ---------------------------------------------------

class UiWorldTest : public UiTest {
 public:
  Probe* box = nullptr;
  void SetUp() override {
    installPhysics(engine);
    UiTest::SetUp();
    GameObject* cam = engine.createObject("camera");
    cam->setTag("MainCamera");
    // Looks at the box from in front, which puts the box under the middle of the screen, where the
    // taps land.
    cam->transform().setPosition({0, 0, -10});
    cam->addComponent<Camera>();
    GameObject* b = engine.createObject("box");
    b->addComponent<BoxCollider>()->size = {4, 4, 4};
    box = probe(b);
  }
  // Press and release fall in separate frames. Going through Input lets the UI and the colliders
  // see the same pointer, which dispatch() would not.
  void tap(Vector2 at) {
    Input& in = Input::of(engine);
    in.pointerDown(at);
    frame();
    in.pointerUp(at);
    frame();
  }
};

TEST_F(UiWorldTest, ATouchAreaSharesThePressWithTheColliderBelowAndHearsItFirst) {
  GameObject* area = element("area", {0, 0}, {1080, 1920});
  // A fully transparent image still takes the pointer; visibility does not decide what is hit.
  area->addComponent<Image>()->color = Color::clear();
  EventTrigger* trigger = area->addComponent<EventTrigger>();
  trigger->onPointerDown.addListener([&] { log += "area.down "; });
  trigger->onPointerClick.addListener([&] { log += "area.click "; });
  tap(screen({0, 0}));
  // The UI hears the press before the collider, while on release the collider's mouse-up comes
  // before the UI click.
  EXPECT_EQ(take(), "area.down box.mouse-down box.mouse-up area.click");
}

TEST_F(UiWorldTest, AButtonKeepsItsPressFromTheColliders) {
  GameObject* b = element("button", {0, 0}, {300, 300});
  b->addComponent<Image>();
  b->addComponent<Button>()->onClick.addListener([&] { log += "button.click "; });
  tap(screen({0, 0}));
  // The box hears neither the down nor the up.
  EXPECT_EQ(take(), "button.click");
  b->getComponent<Button>()->interactable = false;  // a dead button is just an image
  tap(screen({0, 0}));
  EXPECT_EQ(take(), "box.mouse-down box.mouse-up");
}

TEST_F(UiWorldTest, DragsComeFromTheInputWhileHeld) {
  target("pad", {0, 0}, {300, 300});
  Input& in = Input::of(engine);
  in.pointerDown(screen({0, 0}));
  frame();
  in.pointerMove(screen({400, 0}));
  frame();
  // A held frame without movement: the expected log has a single drag.
  frame();
  in.pointerUp(screen({400, 0}));
  frame();
  // x = 400 is beyond the pad's edge at 150, so the release gives an up but no click.
  EXPECT_EQ(take(), "pad.down box.mouse-down pad.drag box.mouse-up pad.up");
}

// ---- tween targets -----------------------------------------------------------------------------

TEST_F(UiTest, TweensReachAlphasAndAnchoredPositionsAndStopWithTheirComponent) {
  Sequencer& seq = sequencer(engine);
  GameObject* o = element("o", {0, 0}, {100, 100});
  Label* label = o->addComponent<Label>();
  CanvasGroup* group = o->addComponent<CanvasGroup>();
  Image* image = o->addComponent<Image>();
  RectTransform& rt = rectTransformOf(*o);
  seq.fade(alphaOf(*label), 0, 0.5).setEase(TweenEaseType::Linear);
  seq.fade(alphaOf(*group), 0.5f, 0.5).setEase(TweenEaseType::Linear);
  seq.anchorPosX(anchoredPositionOf(rt), 200, 0.5).setEase(TweenEaseType::Linear);
  // Runs twice as long as the others, so it is still under way when its image is destroyed.
  seq.fade(alphaOf(*image), 0, 1.0).setEase(TweenEaseType::Linear);
  // A quarter second: the half-second tweens are half done and the one-second fade a quarter done.
  frame(15);
  EXPECT_NEAR(label->alpha(), 0.5f, 1e-5);
  EXPECT_NEAR(group->alpha, 0.75f, 1e-5);
  EXPECT_NEAR(rt.anchoredPosition.x, 100, 1e-3);
  EXPECT_NEAR(o->transform().localPosition().x, 100, 1e-3);
  // The image's own alpha of 0.75 times the group's 0.75 gives 0.5625.
  EXPECT_NEAR(image->effectiveAlpha(), (1 - 0.25f) * 0.75f, 1e-5);
  engine.destroy(image);
  // Brings the total to 0.75 s, past the short tweens but before the image fade's end.
  frame(30);
  EXPECT_EQ(label->alpha(), 0);
  EXPECT_EQ(group->alpha, 0.5f);
  EXPECT_EQ(rt.anchoredPosition.x, 200);
  // The image fade had a quarter second left, so an empty sequencer means it went with its
  // component rather than by finishing.
  EXPECT_EQ(seq.size(), 0u);
}

}  // namespace
