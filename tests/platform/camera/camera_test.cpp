/*
 * Checks which camera counts as the main one and how world points, screen pixels and rays convert
 * into each other, in perspective and in orthographic view. The fixture's camera() puts each
 * camera on its own object in one shared engine, so the order of the calls in a test decides which
 * camera comes first. The projection tests set the screen size before they convert anything,
 * because the expected pixels follow from it.
 */
#include <gtest/gtest.h>

#include "platform/camera/camera.hpp"

using namespace tesslar;

namespace {

void expectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

class CameraTest : public ::testing::Test {
 public:
  Engine engine;
  Camera* camera(Vector3 position, Vector3 euler, bool ortho = false, const char* tag = "MainCamera") {
    GameObject* o = engine.createObject("cam");
    o->setTag(tag);
    o->transform().setPosition(position);
    o->transform().setEulerAngles(euler);
    auto* c = o->addComponent<Camera>();
    c->orthographic = ortho;
    return c;
  }
};

TEST_F(CameraTest, MainCameraIsTheFirstEnabledOneTaggedMainCamera) {
  EXPECT_EQ(Camera::main(engine), nullptr);
  // Made before the others but with another tag, so that the retag further down can move it to the
  // front.
  Camera* untagged = camera({}, {}, false, "Untagged");
  EXPECT_EQ(Camera::main(engine), nullptr);
  Camera* first = camera({}, {});
  Camera* second = camera({}, {});
  EXPECT_EQ(Camera::main(engine), first);
  first->setEnabled(false);
  EXPECT_EQ(Camera::main(engine), second);
  second->gameObject().setActive(false);
  EXPECT_EQ(Camera::main(engine), nullptr);
  // Re-enabled later, the first-made camera is still the first; a retag counts at once.
  second->gameObject().setActive(true);
  first->setEnabled(true);
  EXPECT_EQ(Camera::main(engine), first);
  untagged->gameObject().setTag("MainCamera");
  EXPECT_EQ(Camera::main(engine), untagged);
  // Destroying the main camera hands the role to the next one in order, with no engine step in
  // between.
  engine.destroy(&untagged->gameObject());
  EXPECT_EQ(Camera::main(engine), first);
}

TEST_F(CameraTest, PerspectiveProjection) {
  engine.setScreenSize({1080, 1920});
  Camera* cam = camera({0, 0, -10}, {});
  EXPECT_NEAR(cam->aspect(), 0.5625f, 1e-6);
  expectNear(cam->worldToScreenPoint({0, 0, 0}), {540, 960, 10});
  // The top edge at depth 10 is tan(30°)·10 above the axis.
  float top = std::tan(30 * kDeg2Rad) * 10;
  // tan(30°)·10 is about 5.77; the right edge below is that times the aspect, 5.77 · 0.5625, or
  // about 3.25.
  expectNear(cam->screenToWorldPoint({540, 1920, 10}), {0, top, 0});
  expectNear(cam->screenToWorldPoint({1080, 960, 10}), {top * 0.5625f, 0, 0});
  Ray centre = cam->screenPointToRay(Vector2{540, 960});
  // Rays start 0.3 in front of the camera rather than at its position: -10 + 0.3 = -9.7.
  expectNear(centre.origin, {0, 0, -9.7f});
  expectNear(centre.direction, {0, 0, 1});
  Ray corner = cam->screenPointToRay(Vector2{0, 0});
  // Pixel (0, 0) is the lower left corner, so the ray leans towards negative x and y.
  EXPECT_LT(corner.direction.x, 0);
  EXPECT_LT(corner.direction.y, 0);
  // Round trips through a turned camera.
  cam->transform().setPositionAndRotation({3, 4, 5}, Quaternion::euler(20, 130, 10));
  // The points are given in the camera's own space, so their z is the depth that
  // worldToScreenPoint must return.
  for (Vector3 view : {Vector3{1, 2, 3}, Vector3{-4, 0, 9}, Vector3{3, -4, 8}}) {
    Vector3 p = cam->transform().transformPoint(view);  // in front of the camera
    Vector3 s = cam->worldToScreenPoint(p);
    EXPECT_NEAR(s.z, view.z, 1e-3);
    expectNear(cam->screenToWorldPoint(s), p);
    Ray r = cam->screenPointToRay(s);
    // Walking the ray by the distance to p ends at p only if p lies on the ray and the direction
    // has unit length.
    expectNear(r.getPoint(Vector3::distance(r.origin, p)), p, 2e-3f);
  }
}

TEST_F(CameraTest, OrthographicLookingDownOnABoard) {
  engine.setScreenSize({1000, 2000});
  Camera* cam = camera({0, 10, 0}, {90, 0, 0}, true);
  cam->orthographicSize = 4;
  // Looking down, screen up is world +z; the view is 8 high and 4 wide.
  expectNear(cam->screenToWorldPoint({500, 1000, 10}), {0, 0, 0});
  expectNear(cam->screenToWorldPoint({500, 2000, 10}), {0, 0, 4});
  expectNear(cam->screenToWorldPoint({1000, 1000, 10}), {2, 0, 0});
  // The pixel lies halfway from the centre to the right and top edges, so x is 0.5 · 2 = 1 and z
  // is 0.5 · 4 = 2; y is 10 - 0.3 = 9.7.
  Ray r = cam->screenPointToRay(Vector2{750, 1500});
  expectNear(r.direction, {0, -1, 0});
  expectNear(r.origin, {1, 9.7f, 2});
  expectNear(cam->worldToScreenPoint({1, 0, 2}), {750, 1500, 10});
  // Depth does not change where an orthographic point lands on screen.
  expectNear(cam->screenToWorldPoint({750, 1500, -1}), {1, 11, 2});
}

}  // namespace
