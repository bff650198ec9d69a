/*
 * Runs tweens in a small engine world, frame by frame, and checks where they leave their target,
 * when they call back and which are still alive. Each test makes its own World, so no tween or
 * position carries over from one test to another. A tween is started through the system, time
 * passes with run or by stepping the engine, and then the transform, the counters and the identity
 * are looked at. The groups cover loops and curves, rotation, paths, plain values, cancelling and
 * destruction, tweens through getters and setters, and the place of the tween phase within a
 * frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/tween/tween_system.hpp"

using namespace tesslar;

namespace {

// The times in the tests are whole multiples of this, so 0.25 s is 25 frames. The number of frames
// is rounded, not cut off, because a division that lands just under a whole number would otherwise
// lose a frame.
constexpr double kFrame = 0.01;

struct World {
  // Must stay the first member: the two below are initialised from it, and members are initialised
  // in the order they are declared.
  Engine engine;
  Tweens& tw = tweens(engine);
  GameObject* obj = engine.createObject("target");

  // Whole frames of kFrame until `seconds` more have passed.
  void run(double seconds) { engine.stepFrames(static_cast<int>(std::lround(seconds / kFrame)), kFrame); }
  float x() const { return obj->transform().localPosition().x; }
};

::testing::AssertionResult sameRotation(Quaternion got, Vector3 wantEuler) {
  // Measures the angle between the two rotations instead of comparing Euler angles, since 350 and
  // -10 degrees are different numbers for the same rotation.
  float deg = Quaternion::angle(got, Quaternion::euler(wantEuler));
  if (deg < 0.01f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "off by " << deg << " degrees";
}

// ---- loops, delay, curves --------------------------------------------------------------------

struct LoopCase {
  const char* name;
  TweenOptions options;
  std::vector<std::pair<double, float>> samples;  // (time since start, expected x) in rising time
  // Checked once, after the last sample.
  bool runningAfter;
};

TEST(PerCallTweens, LoopCountsAndPingPong) {
  // A loop count of 0 means endless.
  auto opts = [](int loops, bool pingPong, TweenEaseType ease = TweenEaseType::Linear) {
    TweenOptions o;
    o.loops = loops;
    o.pingPong = pingPong;
    o.ease = ease;
    return o;
  };
  // Every row moves x from 0 to 10 in passes of one second. With three plain passes, 1.25 s is a
  // quarter into the second, so x is 2.5 again; with ping-pong the second pass runs backwards, so
  // the same moment gives 10 - 2.5 = 7.5. An even number of ping-pong passes therefore ends at 0
  // and an odd number at 10.
  const LoopCase cases[] = {
      {"once", opts(1, false), {{0.25, 2.5f}, {0.5, 5}, {1.5, 10}}, false},
      {"three passes restart", opts(3, false), {{0.25, 2.5f}, {1.25, 2.5f}, {2.75, 7.5f}, {3.5, 10}}, false},
      {"endless", opts(0, false), {{0.25, 2.5f}, {5.25, 2.5f}, {100.75, 7.5f}}, true},
      {"ping-pong 2 ends at start", opts(2, true), {{0.25, 2.5f}, {1.25, 7.5f}, {2.5, 0}}, false},
      {"ping-pong 3 ends at end", opts(3, true), {{1.25, 7.5f}, {2.25, 2.5f}, {3.5, 10}}, false},
      {"endless ping-pong", opts(0, true), {{3.25, 7.5f}, {4.25, 2.5f}}, true},
      {"PingPong curve is linear ping-pong", opts(2, false, TweenEaseType::PingPong), {{1.25, 7.5f}, {2.5, 0}}, false},
      {"punch ends at the start", opts(1, false, TweenEaseType::Punch), {{1.5, 0}}, false},
      {"shake swings out, through, back", opts(1, false, TweenEaseType::Shake), {{0.25, 10}, {0.75, -10}, {1.5, 0}},
       false},
  };
  for (const LoopCase& c : cases) {
    // A fresh world for each row, so x starts at 0 whatever the row before did.
    World w;
    TweenId id = w.tw.moveLocal(*w.obj, {10, 0, 0}, 1.0, c.options);
    ASSERT_NE(id, 0) << c.name;
    double now = 0;
    for (auto [at, want] : c.samples) {
      // Sample times count from the start while run takes a duration, so only the difference is
      // run: from 0.25 to 1.25 is another 100 frames.
      w.run(at - now);
      now = at;
      EXPECT_NEAR(w.x(), want, 1e-3) << c.name << " at " << at;
    }
    EXPECT_EQ(w.tw.isRunning(id), c.runningAfter) << c.name;
  }
}

TEST(PerCallTweens, FinishedTweenLandsExactlyOnItsValue) {
  World w;
  // Values such as 0.1 and 0.3 have no exact binary form, so adding the full difference to the
  // start can miss the target by a rounding error. The comparison below gives no tolerance for
  // that.
  w.obj->transform().setLocalPosition({0.1f, 0, 0});
  TweenOptions o;
  o.ease = TweenEaseType::OutBounce;
  w.tw.moveLocal(*w.obj, {0.3f, -7.7f, 1e-3f}, 0.37, o);
  w.run(1);
  EXPECT_EQ(w.obj->transform().localPosition(), (Vector3{0.3f, -7.7f, 1e-3f}));
}

TEST(PerCallTweens, DelayIsWaitedOnceAndStartIsReadWhenItRunsOut) {
  World w;
  TweenOptions o;
  o.delay = 2;
  // The delay covers 0 to 2 s and the passes end at 3, 4 and 5 s.
  o.loops = 3;
  int completions = 0;
  o.onComplete = [&] { ++completions; };
  TweenId id = w.tw.moveLocal(*w.obj, {10, 0, 0}, 1.0, o);
  w.run(1.0);
  EXPECT_EQ(w.x(), 0);
  w.obj->transform().setLocalPosition({5, 0, 0});  // moved during the delay: this is the start
  w.run(1.0);
  EXPECT_NEAR(w.x(), 5, 1e-3);
  // Half-way from 5 to 10. If the start had been read at the call, this would be half-way from 0
  // to 10, which is 5.
  w.run(0.5);
  EXPECT_NEAR(w.x(), 7.5f, 1e-3);  // 2.5 s: half-way through pass 1
  w.run(1.0);
  EXPECT_NEAR(w.x(), 7.5f, 1e-3);  // 3.5 s: pass 2 followed without a pause
  w.run(1.0);
  EXPECT_NEAR(w.x(), 7.5f, 1e-3);  // 4.5 s: pass 3
  EXPECT_TRUE(w.tw.isRunning(id));
  // Reaches 5.1 s, just past the end of the third pass. The single completion belongs to the whole
  // tween, not to each pass.
  w.run(0.6);
  EXPECT_EQ(w.x(), 10);
  EXPECT_FALSE(w.tw.isRunning(id));
  EXPECT_EQ(completions, 1);
}

TEST(PerCallTweens, ZeroDurationCompletesAtOnce) {
  World w;
  int done = 0;
  TweenOptions o;
  o.onComplete = [&] { ++done; };
  o.loops = 0;  // endless counts as one pass here: nothing to repeat
  TweenId id = w.tw.moveLocal(*w.obj, {3, 0, 0}, 0.0, o);
  // The caller gets a real identity although the tween is already over, so asking about it or
  // cancelling it simply gives false.
  EXPECT_NE(id, 0);
  EXPECT_EQ(w.x(), 3);  // during the call
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(w.tw.isRunning(id));
  EXPECT_FALSE(w.tw.cancel(id));

  // With a delay it is placed when the delay runs out; a negative duration is the same.
  TweenOptions later;
  later.delay = 0.5;
  w.tw.moveLocal(*w.obj, {-4, 0, 0}, -1.0, later);
  // Stops at 0.4 s, short of the 0.5 s delay, and the object still stands where the first tween
  // put it.
  w.run(0.4);
  EXPECT_EQ(w.x(), 3);
  w.run(0.2);
  EXPECT_EQ(w.x(), -4);
  EXPECT_EQ(w.tw.size(), 0u);
}

TEST(PerCallTweens, CurvesThatStartNothingReturnNoIdentity) {
  World w;
  for (auto e : {TweenEaseType::None, TweenEaseType::Once, TweenEaseType::Clamp, TweenEaseType::CustomCurve,
                 static_cast<TweenEaseType>(39), static_cast<TweenEaseType>(-3)}) {
    TweenOptions o;
    o.ease = e;
    // A zero duration would place the object during the call, as in the test above. With x still 0
    // afterwards, these curves are seen to skip even that, and an identity of 0 tells the caller
    // that nothing was started.
    EXPECT_EQ(w.tw.moveLocal(*w.obj, {1, 0, 0}, 0.0, o), 0);
  }
  EXPECT_EQ(w.x(), 0);
  EXPECT_EQ(w.tw.size(), 0u);
}

// ---- rotation --------------------------------------------------------------------------------

TEST(PerCallTweens, RotationTurnsEachAngleTheNearestWay) {
  // The half-way rotation is what tells the two ways round apart, as both arrive at the same end.
  // From 0 to 350 the near way is -10, so half-way is -5; the long way would be at 175.
  struct Case {
    Vector3 from, to, half, end;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 350, 0}, {0, -5, 0}, {0, 350, 0}},    // −10, not +350
      {{0, 0, 0}, {0, 360, 0}, {0, 0, 0}, {0, 0, 0}},       // no turn at all
      {{0, 350, 0}, {0, 10, 0}, {0, 0, 0}, {0, 10, 0}},     // +20 through 0
      {{0, 0, 30}, {0, 0, 200}, {0, 0, 115}, {0, 0, 200}},  // 170, within reach without wrapping
  };
  for (const Case& c : cases) {
    World w;
    w.obj->transform().setLocalEulerAngles(c.from);
    w.tw.rotateLocal(*w.obj, c.to, 1.0);
    w.run(0.5);
    EXPECT_TRUE(sameRotation(w.obj->transform().localRotation(), c.half)) << c.to.y << "/" << c.to.z;
    w.run(0.6);
    EXPECT_TRUE(sameRotation(w.obj->transform().localRotation(), c.end));
  }
}

TEST(PerCallTweens, WorldRotationIgnoresTheParentsTurn) {
  World w;
  GameObject* parent = w.engine.createObject("parent");
  parent->transform().setLocalEulerAngles({0, 90, 0});
  w.obj->transform().setParent(&parent->transform(), false);
  // Under a parent turned by 90 the local angle has to become 135 - 90 = 45. A tween that wrote
  // 135 as the local angle would leave the object at 225 in the world.
  TweenId a = w.tw.rotate(*w.obj, {0, 135, 0}, 1.0);
  w.run(1.1);
  EXPECT_FALSE(w.tw.isRunning(a));
  EXPECT_TRUE(sameRotation(w.obj->transform().rotation(), {0, 135, 0}));
  EXPECT_TRUE(sameRotation(w.obj->transform().localRotation(), {0, 45, 0}));
}

// ---- path --------------------------------------------------------------------------------------

TEST(PerCallTweens, PathRunsThroughTheInnerPointsAtConstantSpeed) {
  World w;
  // The first and last points only shape the curve. The object runs from the second point to the
  // fourth.
  const std::vector<Vector3> pts = {{-1, -1, 0}, {0, 0, 0}, {3, 1, 0}, {4, 4, 0}, {6, 6, 0}};
  TweenId id = w.tw.movePath(*w.obj, pts, 1.0);
  ASSERT_NE(id, 0);
  std::vector<Vector3> trail;
  // One hundred frames of 0.01 are exactly the duration, so the last recorded place is the end and
  // the tween is over by then.
  for (int i = 0; i < 100; ++i) {
    w.engine.step(kFrame);
    trail.push_back(w.obj->transform().localPosition());
  }
  EXPECT_LT(Vector3::distance(trail.back(), pts[3]), 1e-4f);  // ends on point 4
  EXPECT_FALSE(w.tw.isRunning(id));
  // Starts from point 2 (the first step is one hundredth along), passes point 3.
  float step0 = Vector3::distance(pts[1], trail[0]);
  // The samples lie about one step apart, so a curve that goes through the point must have a
  // sample within half a step of it. The 0.51 adds a little slack to that half.
  float nearest3 = 1e9f;
  for (auto& p : trail) nearest3 = std::min(nearest3, Vector3::distance(p, pts[2]));
  EXPECT_LT(nearest3, step0 * 0.51f);
  // Equal time, equal distance along the curve, although the two sections differ in length.
  float lo = 1e9f, hi = 0;
  for (size_t i = 1; i < trail.size(); ++i) {
    float d = Vector3::distance(trail[i - 1], trail[i]);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  EXPECT_LT(hi / lo, 1.02f);
  // The loop above compares only recorded places with each other, so the stretch from the starting
  // point to the first of them is checked here.
  EXPECT_NEAR(step0, lo, lo * 0.02f);
}

TEST(PerCallTweens, PathRestartsEachPassAndNeedsFourPoints) {
  World w;
  // The inner points lie on a straight line from z = 0 to z = 10, so z is about ten times the
  // share of the pass: near 9 at 0.9 s, and near 1 at 1.1 s, in the second pass.
  const std::vector<Vector3> pts = {{0, 0, -1}, {0, 0, 0}, {0, 0, 5}, {0, 0, 10}, {0, 0, 11}};
  TweenOptions o;
  o.loops = 2;
  w.tw.movePath(*w.obj, pts, 1.0, o);
  w.run(0.9);
  EXPECT_GT(w.obj->transform().localPosition().z, 8.0f);
  w.run(0.2);
  EXPECT_LT(w.obj->transform().localPosition().z, 2.0f);  // back near point 2
  w.run(1.0);
  EXPECT_NEAR(w.obj->transform().localPosition().z, 10.0f, 1e-4f);

  // Three points would leave a single inner point and no stretch to run along, so no tween starts.
  const std::vector<Vector3> three(pts.begin(), pts.begin() + 3);
  EXPECT_EQ(w.tw.movePath(*w.obj, three, 1.0), 0);
}

// ---- value -------------------------------------------------------------------------------------

TEST(PerCallTweens, ValueReportsEveryStepEndingOnTheEndValue) {
  World w;
  std::vector<float> seen;
  w.tw.value(*w.obj, 0.1f, 0.7f, 0.1, [&](float v) { seen.push_back(v); });
  // Runs twice the duration, so any report after the end would show up in the count.
  w.run(0.2);
  ASSERT_EQ(seen.size(), 10u);  // one report per frame until the end, none after
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 0.7f);

  seen.clear();
  // No frame is run after this call: with a zero duration the one report comes before it returns.
  w.tw.value(*w.obj, 1, 5, 0.0, [&](float v) { seen.push_back(v); });
  EXPECT_EQ(seen, std::vector<float>{5});
}

TEST(PerCallTweens, ValueBelongsToTheObjectThatStartedIt) {
  World w;
  GameObject* other = w.engine.createObject("other");
  int reports = 0;
  // Such a tween moves nothing, so the object passed in is what counting and cancelling find it
  // by.
  w.tw.value(*w.obj, 0, 100, 1.0, [&](float) { ++reports; });
  w.tw.moveLocal(*other, {1, 0, 0}, 1.0);
  EXPECT_EQ(w.tw.count(*w.obj), 1);
  w.run(0.1);
  EXPECT_EQ(w.tw.cancelAll(*w.obj), 1);
  w.run(0.1);
  // Ten frames passed before the cancel, and the ten after it add no report.
  EXPECT_EQ(reports, 10);
  EXPECT_EQ(w.tw.count(*other), 1);
}

// ---- identity, cancel, destruction ---------------------------------------------------------------

TEST(PerCallTweens, IdentitiesAreUniqueAndAStaleOneCancelsNothing) {
  World w;
  TweenId first = w.tw.moveLocal(*w.obj, {1, 0, 0}, 0.05);
  w.run(0.1);  // finished
  TweenId second = w.tw.scale(*w.obj, {2, 2, 2}, 1.0);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, first);
  // The first tween has ended while the second is running on the same object; the old identity
  // must not reach the new one.
  EXPECT_FALSE(w.tw.cancel(first));
  EXPECT_FALSE(w.tw.cancel(0));
  EXPECT_TRUE(w.tw.isRunning(second));

  std::vector<TweenId> ids;
  for (int i = 0; i < 50; ++i) ids.push_back(w.tw.moveLocal(*w.obj, {0, 0, 1}, 1.0));
  // Sorting puts equal identities next to each other, where adjacent_find sees them, and brings
  // the smallest to the front. That one must still be greater than every earlier identity, so none
  // is handed out again.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_GT(ids.front(), second);
}

TEST(PerCallTweens, CancelLeavesTheObjectWhereItStandsWithoutCompletion) {
  World w;
  GameObject* other = w.engine.createObject("other");
  int completions = 0;
  TweenOptions o;
  o.onComplete = [&] { ++completions; };
  TweenId move = w.tw.moveLocal(*w.obj, {10, 0, 0}, 1.0, o);
  w.tw.scale(*w.obj, {3, 3, 3}, 1.0, o);
  w.tw.moveLocal(*other, {10, 0, 0}, 1.0, o);
  w.run(0.5);
  EXPECT_TRUE(w.tw.cancel(move));
  EXPECT_FALSE(w.tw.cancel(move));
  EXPECT_EQ(w.tw.cancelAll(*w.obj), 1);  // the scale; the move is already gone
  // Read after the cancels, so any later movement shows as a difference.
  Vector3 pos = w.obj->transform().localPosition(), scale = w.obj->transform().localScale();
  w.run(1.0);
  EXPECT_EQ(w.obj->transform().localPosition(), pos);
  EXPECT_EQ(w.obj->transform().localScale(), scale);
  EXPECT_NEAR(pos.x, 5, 1e-3);
  EXPECT_EQ(completions, 1);  // only the other object's tween
  EXPECT_EQ(other->transform().localPosition().x, 10);
}

// Cancelling by an object finds the tweens it owns and those that move its transform, and only
// those, however many objects tween at once.
TEST(PerCallTweens, CancelAllFindsTheObjectsOwnTweensAmongMany) {
  World w;
  std::vector<GameObject*> others;
  for (int i = 0; i < 100; ++i) {
    others.push_back(w.engine.createObject("other"));
    w.tw.moveLocal(*others.back(), {1, 0, 0}, 1.0);
  }
  int reports = 0;
  w.tw.moveLocal(*w.obj, {10, 0, 0}, 1.0);
  w.tw.value(*w.obj, 0, 1, 1.0, [&](float) { ++reports; });
  w.tw.scale(*w.obj, {2, 2, 2}, 1.0);
  // Asking by transform leaves the value tween alone, because that one has an owner but no
  // transform that it moves.
  EXPECT_EQ(w.tw.cancelAll(w.obj->transform()), 2);  // the move and the scale
  EXPECT_EQ(w.tw.cancelAll(*w.obj), 1);              // the value tween, by its owner
  EXPECT_EQ(w.tw.cancelAll(*w.obj), 0);
  // Cancels the first fifty before any frame has run, so those objects stay at 0 while the other
  // fifty go on to 1.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(w.tw.cancelAll(*others[i]), 1);
  EXPECT_EQ(w.tw.size(), 50u);
  w.run(2.0);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(others[10]->transform().localPosition().x, 0);
  EXPECT_EQ(others[60]->transform().localPosition().x, 1);
  EXPECT_EQ(w.tw.size(), 0u);
}

TEST(PerCallTweens, DestroyedOwnerEndsQuietlyEvenDuringTheDelay) {
  World w;
  GameObject* doomed = w.engine.createObject("doomed");
  int completions = 0, reports = 0;
  TweenOptions o;
  o.delay = 1.0;
  o.onComplete = [&] { ++completions; };
  TweenId waiting = w.tw.moveLocal(*doomed, {1, 0, 0}, 1.0, o);
  TweenId counting = w.tw.value(*doomed, 0, 1, 1.0, [&](float) { ++reports; });
  w.run(0.3);
  w.engine.destroy(doomed);
  // Longer than the delay and the duration together, so a tween that had survived its object would
  // have completed by now.
  w.run(3.0);
  EXPECT_FALSE(w.tw.isRunning(waiting));
  EXPECT_FALSE(w.tw.isRunning(counting));
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(reports, 30);  // frames before the destruction took effect at the end of the frame
  EXPECT_EQ(w.tw.size(), 0u);
}

TEST(PerCallTweens, CallbacksMayStartCancelAndClearTweens) {
  World w;
  GameObject* other = w.engine.createObject("other");
  std::vector<TweenId> started;
  TweenOptions o;
  o.onComplete = [&] {
    // Starts 200 tweens while the system is still busy with the one that has just finished, so its
    // collection grows in the middle of a step.
    for (int i = 0; i < 200; ++i) started.push_back(w.tw.moveLocal(*other, {1, 0, 0}, 0.5));
  };
  w.tw.moveLocal(*w.obj, {5, 0, 0}, 0.05, o);
  // Declared ahead of the call so that the callback can capture it by reference. With a duration
  // of one second the first report comes in a later frame, when the identity has been stored; a
  // zero duration would report before that.
  TweenId self = 0;
  int reports = 0;
  self = w.tw.value(*w.obj, 0, 1, 1.0, [&](float) {
    if (++reports == 3) w.tw.cancel(self);
  });
  w.run(0.1);
  EXPECT_EQ(reports, 3);
  ASSERT_EQ(started.size(), 200u);
  EXPECT_TRUE(w.tw.isRunning(started.back()));
  // The 200 tweens began at about 0.05 s and last 0.5 s, so all are done by 0.7 s.
  w.run(0.6);
  EXPECT_EQ(other->transform().localPosition().x, 1);
  EXPECT_EQ(w.tw.size(), 0u);

  // Clearing from inside a report ends everything, the reporting tween too.
  w.tw.moveLocal(*other, {9, 0, 0}, 1.0);
  w.tw.value(*w.obj, 0, 1, 1.0, [&](float) { w.tw.clear(); });
  w.run(0.1);
  EXPECT_EQ(w.tw.size(), 0u);
  EXPECT_LT(other->transform().localPosition().x, 2);
}

// ---- UI adapters ---------------------------------------------------------------------------------

// Stands in for a UI rect until the UI model exists.
struct FakeRect {
  Vector3 anchored;
  Vector3 scale{1, 1, 1};
  // Starts at 10 degrees, not 0, so a turn by an angle and a turn to an angle give different
  // results.
  Quaternion rotation = Quaternion::euler(0, 0, 10);
};

TEST(PerCallTweens, UiTweensReachTheirValuesThroughAdapters) {
  World w;
  FakeRect rect;
  // An adapter names the owning object, an optional component that guards it, a getter and a
  // setter. The lambdas hold rect by reference, so rect must live as long as a tween that uses
  // them.
  Vector3Property anchored{w.obj, nullptr, [&] { return rect.anchored; }, [&](const Vector3& v) { rect.anchored = v; }};
  Vector3Property scale{w.obj, nullptr, [&] { return rect.scale; }, [&](const Vector3& v) { rect.scale = v; }};
  RotationProperty rotation{w.obj, nullptr, [&] { return rect.rotation; },
                            [&](const Quaternion& q) { rect.rotation = q; }};
  w.tw.uiMove(anchored, {0, 0, 0}, 0.0);
  w.tw.uiMove(anchored, {100, -50, 3}, 1.0);
  w.tw.uiScale(scale, {1.2f, 1.2f, 1.2f}, 1.0);
  // The angle is added to the rotation the rect has at the start, unlike rotateLocal, which is
  // given its end. From 10 degrees, half of the turn gives 55 and the whole gives 100.
  w.tw.uiRotate(rotation, 90, 1.0);
  w.run(0.5);
  EXPECT_NEAR(rect.anchored.x, 50, 1e-3);
  EXPECT_TRUE(sameRotation(rect.rotation, {0, 0, 55}));
  w.run(0.6);
  EXPECT_EQ(rect.anchored, (Vector3{100, -50, 3}));
  EXPECT_EQ(rect.scale, (Vector3{1.2f, 1.2f, 1.2f}));
  EXPECT_TRUE(sameRotation(rect.rotation, {0, 0, 100}));
  // A second turn starts from where the first left it.
  w.tw.uiRotate(rotation, 90, 1.0);
  w.run(1.1);
  EXPECT_TRUE(sameRotation(rect.rotation, {0, 0, 190}));
  EXPECT_EQ(w.tw.cancelAll(*w.obj), 0);
}

TEST(PerCallTweens, UiTurnRestartsEachPassAndPingPongReturns) {
  World w;
  FakeRect rect;
  RotationProperty rotation{w.obj, nullptr, [&] { return rect.rotation; },
                            [&](const Quaternion& q) { rect.rotation = q; }};
  TweenOptions o;
  o.loops = 2;
  w.tw.uiRotate(rotation, 90, 1.0, o);
  // Each pass begins again at 10 degrees instead of adding to the one before, so two passes end at
  // 100 and not at 190.
  w.run(1.25);
  EXPECT_TRUE(sameRotation(rect.rotation, {0, 0, 32.5f}));  // 10 + 22.5: the second pass turns again
  w.run(1.0);
  EXPECT_TRUE(sameRotation(rect.rotation, {0, 0, 100}));
  o.pingPong = true;
  // The options still ask for two passes, so this goes from 100 to 60 and back again.
  w.tw.uiRotate(rotation, -40, 1.0, o);
  w.run(2.1);
  EXPECT_TRUE(sameRotation(rect.rotation, {0, 0, 100}));
}

TEST(PerCallTweens, DestroyedGuardEndsAUiTween) {
  World w;
  struct Holder : Component {};
  auto* holder = w.obj->addComponent<Holder>();
  Vector3 value;
  Vector3Property p{w.obj, holder, [&] { return value; }, [&](const Vector3& v) { value = v; }};
  TweenId id = w.tw.uiMove(p, {1, 1, 1}, 1.0);
  w.run(0.5);
  // Only the guard goes; the owning object lives on, so the tween has to watch both.
  w.engine.destroy(holder);
  // Gives the end of the guard time to take effect before the value is noted. A tween that ignored
  // it would be near 0.7 by now, above the limit checked last.
  w.run(0.2);
  Vector3 stopped = value;
  w.run(1.0);
  EXPECT_EQ(value, stopped);
  EXPECT_FALSE(w.tw.isRunning(id));
  EXPECT_LT(stopped.x, 0.6f);
}

// ---- time and frame phase ------------------------------------------------------------------------

TEST(PerCallTweens, ScaledTimeStopsAtTimeScaleZeroRealTimeDoesNot) {
  World w;
  GameObject* real = w.engine.createObject("real");
  TweenOptions rt;
  rt.realTime = true;
  w.tw.moveLocal(*w.obj, {10, 0, 0}, 1.0);
  w.tw.moveLocal(*real, {10, 0, 0}, 1.0, rt);
  w.engine.time().setTimeScale(0);
  w.run(0.5);
  EXPECT_EQ(w.x(), 0);
  EXPECT_NEAR(real->transform().localPosition().x, 5, 1e-3);
  w.engine.time().setTimeScale(2);
  // At double speed a quarter of a second counts as half a second for the scaled tween, which had
  // not moved at all while time stood still.
  w.run(0.25);
  EXPECT_NEAR(w.x(), 5, 1e-3);
}

// Watches the tweened x around the tween phase: Update sees last frame's value, LateUpdate this one's.
struct Watcher : Component {
  std::vector<float> inUpdate, inLate;
  bool startInUpdate = false;
  void Update() override {
    inUpdate.push_back(transform().localPosition().x);
    if (startInUpdate) {
      // Cleared before the tween starts, so later frames do not start another.
      startInUpdate = false;
      tweens(engine()).moveLocal(gameObject(), {10, 0, 0}, 0.1);
    }
  }
  void LateUpdate() override { inLate.push_back(transform().localPosition().x); }
};

TEST(PerCallTweens, TweensAdvanceBetweenUpdateAndLateUpdate) {
  World w;
  auto* watch = w.obj->addComponent<Watcher>();
  watch->startInUpdate = true;
  // Two frames of 0.05 make up the tween's 0.1 s, and the frame that starts it adds none, so three
  // frames are needed.
  w.engine.stepFrames(3, 0.05);
  // Frame 1 starts it in Update: it counts time from frame 2 on.
  EXPECT_EQ(watch->inLate, (std::vector<float>{0, 5, 10}));
  // Runs one frame behind the list above: in frame 3 it still sees the 5 from frame 2, because the
  // 10 is written after Update.
  EXPECT_EQ(watch->inUpdate, (std::vector<float>{0, 0, 5}));
}

}  // namespace
