/*
 * Feeds pointer, touch and axis events to the engine's input service and checks what polling and
 * mouse callbacks report. Events wait in a queue until a frame runs, so a test queues them, calls
 * frame() and then looks at the state. A press goes first to an interceptor, if one is set, and
 * otherwise along a ray from the main camera to a collider, whose object then hears the press, the
 * drags and the release. The fixture turns world positions into screen points through that same
 * camera, which is how presses are aimed.
 */
#include <gtest/gtest.h>

#include "platform/camera/camera.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"

using namespace tesslar;

namespace {

// Writes down each mouse callback as a word, in the order they arrive. take() hands over the words
// heard since the last call and clears them, so each check covers just the frames in between. It
// drops the trailing space, with a test for empty first because pop_back() on an empty string is
// undefined.
class PointerLog : public Component {
 public:
  std::string heard;
  void OnMouseDown() override { heard += "down "; }
  void OnMouseDrag() override { heard += "drag "; }
  void OnMouseUp() override { heard += "up "; }
  std::string take() {
    std::string out = heard;
    heard.clear();
    if (!out.empty()) out.pop_back();
    return out;
  }
};

// The engine is a plain member, while in and cam point at things that live inside it. SetUp fills
// them in before each test, and they are good for as long as the engine is.
class InputTest : public ::testing::Test {
 public:
  Engine engine;
  Input* in = nullptr;
  Camera* cam = nullptr;
  void SetUp() override {
    engine.setScreenSize({1080, 1920});
    engine.time().setFixedDeltaTime(0.02);
    installPhysics(engine);
    in = &installInput(engine);
    GameObject* c = engine.createObject("camera");
    c->setTag("MainCamera");
    c->transform().setPosition({0, 0, -10});
    cam = c->addComponent<Camera>();
  }
  void frame(int n = 1) { engine.stepFrames(n, 1.0 / 60); }
  // Projects a world point through the camera and drops the depth. It uses the stored camera
  // pointer and not the tag, so it still works after a test removes the MainCamera tag.
  Vector2 at(Vector3 world) {
    Vector3 s = cam->worldToScreenPoint(world);
    return {s.x, s.y};
  }
  // Makes an object that a press can hit and that logs what it hears. The default layer and a
  // solid collider suit most tests; the other values are for checking what the ray passes by.
  PointerLog* target(const std::string& name, Vector3 position, int layer = 0, bool trigger = false) {
    GameObject* o = engine.createObject(name);
    o->transform().setPosition(position);
    o->setLayer(layer);
    o->addComponent<BoxCollider>()->isTrigger = trigger;
    return o->addComponent<PointerLog>();
  }
};

TEST_F(InputTest, EventsTakeEffectAtTheNextFrame) {
  in->pointerDown({100, 200});
  EXPECT_FALSE(in->getMouseButton());
  frame();
  EXPECT_TRUE(in->getMouseButtonDown());
  EXPECT_TRUE(in->getMouseButton());
  EXPECT_EQ(in->mousePosition(), Vector3(100, 200, 0));
  frame();
  EXPECT_FALSE(in->getMouseButtonDown());
  EXPECT_TRUE(in->getMouseButton());
  // A move and a release queued together are both applied in one frame, and the position is that
  // of the later event.
  in->pointerMove({110, 220});
  in->pointerUp({120, 240});
  frame();
  EXPECT_TRUE(in->getMouseButtonUp());
  EXPECT_FALSE(in->getMouseButton());
  EXPECT_EQ(in->pointerPosition(), Vector2(120, 240));
  frame();
  EXPECT_FALSE(in->getMouseButtonUp());
  EXPECT_FALSE(in->getMouseButtonDown(1));
}

// The button changes state at most once a frame, and later changes wait. Down, up and down again
// therefore take three frames, and the position (3, 3) is seen with the third.
TEST_F(InputTest, APressAndReleaseInOneFrameAreSeenOnTwoFrames) {
  in->pointerDown({1, 1});
  in->pointerUp({2, 2});
  in->pointerDown({3, 3});
  frame();
  EXPECT_TRUE(in->getMouseButtonDown());
  EXPECT_FALSE(in->getMouseButtonUp());
  frame();
  EXPECT_TRUE(in->getMouseButtonUp());
  EXPECT_FALSE(in->getMouseButtonDown());
  frame();
  EXPECT_TRUE(in->getMouseButtonDown());
  EXPECT_EQ(in->pointerPosition(), Vector2(3, 3));
}

TEST_F(InputTest, TouchesAgeAndTouchZeroDrivesThePointer) {
  in->setTouch(0, TouchPhase::Began, {10, 10});
  in->setTouch(1, TouchPhase::Began, {50, 50});
  frame();
  ASSERT_EQ(in->touchCount(), 2);
  EXPECT_EQ(in->getTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(in->getTouch(1).fingerId, 1);
  EXPECT_TRUE(in->getMouseButtonDown());
  // No new event came for the touch, so its phase moves on from Began to Stationary by itself.
  frame();
  EXPECT_EQ(in->getTouch(0).phase, TouchPhase::Stationary);
  in->setTouch(0, TouchPhase::Moved, {20, 15});
  frame();
  EXPECT_EQ(in->getTouch(0).phase, TouchPhase::Moved);
  // The movement since the last frame: (20, 15) less (10, 10).
  EXPECT_EQ(in->getTouch(0).deltaPosition, Vector2(10, 5));
  EXPECT_EQ(in->pointerPosition(), Vector2(20, 15));
  in->setTouch(0, TouchPhase::Ended, {20, 15});
  in->setTouch(1, TouchPhase::Canceled, {50, 50});
  frame();
  // An ended or cancelled touch stays in the list for the frame that reports it and is gone on the
  // next, so code that polls once a frame does not miss the end.
  EXPECT_EQ(in->touchCount(), 2);
  EXPECT_EQ(in->getTouch(1).phase, TouchPhase::Canceled);
  EXPECT_TRUE(in->getMouseButtonUp());
  frame();
  EXPECT_EQ(in->touchCount(), 0);
  EXPECT_EQ(in->getTouch(5).fingerId, 0) << "outside the list: a default touch";
  in->pointerDown({1, 1});
  frame();
  EXPECT_EQ(in->touchCount(), 0) << "pointer events make no touches";
}

// An axis that was never set reads 0. A set value stays until it is set again, here through five
// more frames, and is limited in size: -3 comes out as -1.
TEST_F(InputTest, AxesHoldTheirValueAndClamp) {
  EXPECT_EQ(in->getAxis("Horizontal"), 0);
  in->setAxis("Horizontal", 0.5f);
  in->setAxis("Vertical", -3);
  frame();
  EXPECT_EQ(in->getAxis("Horizontal"), 0.5f);
  EXPECT_EQ(in->getAxis("Vertical"), -1);
  frame(5);
  EXPECT_EQ(in->getAxisRaw("Horizontal"), 0.5f);
}

TEST_F(InputTest, PressDragAndReleaseReachTheObjectUnderThePress) {
  PointerLog* near = target("near", {0, 0, 0});
  PointerLog* far = target("far", {3, 0, 0});
  in->pointerDown(at({0, 0, 0}));
  frame();
  EXPECT_EQ(near->take(), "down");
  EXPECT_EQ(in->pressedObject(), &near->gameObject());
  in->pointerMove(at({3, 0, 0}));  // over the other one: the drag stays with the pressed object
  // One move is followed by two frames and gives two drags, because a drag is sent on each frame
  // the button stays held and not once a move. The frame of the press itself gave just "down".
  frame(2);
  EXPECT_EQ(near->take(), "drag drag");
  in->pointerUp(at({3, 0, 0}));
  frame();
  EXPECT_EQ(near->take(), "up");
  EXPECT_EQ(far->take(), "");
  frame();
  EXPECT_EQ(near->take(), "");
}

TEST_F(InputTest, TheRayPassesLayerTwoAndHitsTriggers) {
  // Camera, ignored box and this one stand in a line at z = -10, 0 and 5, so the ray can reach
  // this box only by passing through the one on layer 2.
  PointerLog* behind = target("behind", {0, 0, 5});
  PointerLog* ignored = target("ignored", {0, 0, 0}, 2);
  PointerLog* zone = target("zone", {2, 0, 0}, 0, true);
  in->pointerDown(at({0, 0, 0}));
  frame();
  in->pointerUp(at({0, 0, 0}));
  frame();
  EXPECT_EQ(behind->take(), "down up");
  EXPECT_EQ(ignored->take(), "");
  in->pointerDown(at({2, 0, 0}));
  frame();
  EXPECT_EQ(zone->take(), "down");
}

TEST_F(InputTest, WithoutAMainCameraNothingIsDelivered) {
  PointerLog* t = target("t", {0, 0, 0});
  Vector2 p = at({0, 0, 0});
  // Taking the tag away leaves the camera in place but no longer the main one, so there is nothing
  // to cast a ray from, even though the press is aimed straight at the box.
  cam->gameObject().setTag("Untagged");
  in->pointerDown(p);
  frame();
  in->pointerUp(p);
  frame();
  EXPECT_EQ(t->take(), "");
}

TEST_F(InputTest, DisabledBehavioursAndDestroyedTargetsHearNothing) {
  PointerLog* t = target("t", {0, 0, 0});
  // A second log on the same object, switched off, shows that callbacks are held back for each
  // component and not for the whole object.
  auto* off = t->gameObject().addComponent<PointerLog>();
  off->setEnabled(false);
  in->pointerDown(at({0, 0, 0}));
  frame();
  EXPECT_EQ(t->take(), "down");
  EXPECT_EQ(off->take(), "");
  // The object goes while it is still pressed. The frame that follows carries out the destruction,
  // so t must not be used after it.
  engine.destroy(&t->gameObject());
  frame();
  in->pointerUp(at({0, 0, 0}));
  frame();  // nothing to deliver to, and nothing fails
  EXPECT_EQ(in->pressedObject(), nullptr);
}

TEST_F(InputTest, AnInterceptorThatTakesThePressHidesItFromColliders) {
  // Answers for the UI in front of the world. When pointerPressed returns true, the drags and the
  // release of that press come here as well and the colliders hear nothing.
  struct Ui : PointerInterceptor {
    bool take = true;
    std::string heard;
    bool pointerPressed(Vector2) override {
      heard += "press ";
      return take;
    }
    void pointerDragged(Vector2) override { heard += "drag "; }
    void pointerReleased(Vector2) override { heard += "release"; }
  } ui;
  in->setPointerInterceptor(&ui);
  PointerLog* t = target("t", {0, 0, 0});
  Vector2 p = at({0, 0, 0});
  in->pointerDown(p);
  // The first frame delivers the press and the second one a drag, though the pointer has not
  // moved.
  frame(2);
  in->pointerUp(p);
  frame();
  EXPECT_EQ(ui.heard, "press drag release");
  EXPECT_EQ(t->take(), "");
  ui.take = false;  // a press the UI lets through
  in->pointerDown(p);
  frame();
  EXPECT_EQ(t->take(), "down");
  // The interceptor is a local that is destroyed before the fixture's engine, so the pointer to it
  // is cleared first.
  in->setPointerInterceptor(nullptr);
}

TEST_F(InputTest, TwoDimensionalCollidersTakePressesToo) {
  GameObject* o = engine.createObject("card");
  o->addComponent<BoxCollider2D>();
  auto* log = o->addComponent<PointerLog>();
  // The point is a little off the centre, yet still inside the collider at its default size.
  in->pointerDown(at({0.2f, 0.2f, 0}));
  frame();
  EXPECT_EQ(log->take(), "down");
}

}  // namespace

namespace {

// Reaches the same input object through its InputFeed interface, so events sent either way share
// one queue and one state. The touch count is 1 because the pointer press adds no touch.
TEST_F(InputTest, ServesAsTheEnginesInputFeed) {
  InputFeed* feed = engine.service<InputFeed>();
  ASSERT_EQ(feed, static_cast<InputFeed*>(in));
  PointerLog* t = target("t", {1, 2, 0});
  auto screen = feed->worldToScreen({1, 2, 0});
  ASSERT_TRUE(screen.has_value());
  EXPECT_NEAR(screen->x, at({1, 2, 0}).x, 1e-3);
  feed->pointerDown(*screen);
  feed->axis("Vertical", 1);
  feed->touch(3, TouchPhase::Began, {5, 5});
  frame();
  EXPECT_EQ(t->take(), "down");
  EXPECT_EQ(in->getAxis("Vertical"), 1);
  EXPECT_EQ(in->touchCount(), 1);
  // An inactive camera does not count as the main one, and the projection then returns an empty
  // optional, so callers must check it before use.
  cam->gameObject().setActive(false);
  EXPECT_FALSE(feed->worldToScreen({1, 2, 0}).has_value()) << "no main camera to project through";
}

}  // namespace
