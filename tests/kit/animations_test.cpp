/*
 * Loads scenes written as JSON text through SceneRun and checks what the tween, path and UI
 * animation components do to transforms, rect positions and graphic colours as time passes.
 * Snippet builders put the JSON together; a test then loads it, calls component handlers by name,
 * moves the clock on and reads the state back. The expected values of eased motions come from
 * curve(), which is worked out here so that a mistake in the library cannot agree with itself.
 * Times given to until() are points on one clock that runs from the start of the scene, so the
 * order of calls and waits within a test decides what it measures.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "kit/animations/tween_animations.hpp"
#include "kit/animations/ui_animations.hpp"
#include "kit/core/variables.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;
using tesslar::formatDouble;
using tesslar::formatInt;
using tesslar::Vector3;

namespace {

// ---- the curves, written out independently of the library ---------------------------------------

constexpr double kPi = std::numbers::pi;

// Four parabolas of equal steepness, each meeting the next at 1. Since 2.75 squared is 7.5625, the
// first one reaches 1 exactly at t = 1/2.75. Each later one is centred on its own low point, which
// rises from 0.75 to 0.9375 to 0.984375. For t = 0.5 the second applies: t becomes -0.04545, and
// 7.5625 * 0.002066 + 0.75 gives 0.765625.
double outBounce(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) {
    // Shifting t in place does no harm to the later range tests, because this branch returns.
    t -= 1.5 / 2.75;
    return 7.5625 * t * t + 0.75;
  }
  if (t < 2.5 / 2.75) {
    t -= 2.25 / 2.75;
    return 7.5625 * t * t + 0.9375;
  }
  t -= 2.625 / 2.75;
  return 7.5625 * t * t + 0.984375;
}
// The out form turned round in both time and value, so the small bounces come first: inBounce(0.5)
// is 1 - 0.765625 = 0.234375.
double inBounce(double t) { return 1 - outBounce(1 - t); }

// form 0 swings at the start, form 1 at the end, and any other value at both, half a pass each.
double elastic(double t, int form) {
  // The formulas miss the ends slightly: form 0 at t = 0 would give -2^-10 * 0.5, about -0.0005,
  // and form 1 at t = 1 would give about 1.0005. Tests that want an exact landing need exact ends.
  if (t == 0 || t == 1) return t;
  // The shift s is a quarter of the period p, so at the settled end of a swing the sine is exactly
  // -1 and the curve meets its end value there.
  const double p = 0.3, s = p / 4, w = 2 * kPi / p;
  if (form == 0) return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - s) * w);
  if (form == 1) return std::pow(2, -10 * t) * std::sin((t - s) * w) + 1;
  // Doubled time puts the first half in 0 to 1 and the second in 1 to 2. At the joint t is 1, and
  // the last line gives 0.5 * 1 * -1 + 1 = 0.5.
  t *= 2;
  if (t < 1) return -0.5 * std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - s) * w);
  return 0.5 * std::pow(2, -10 * (t - 1)) * std::sin((t - 1 - s) * w) + 1;
}

// Interpolates between (time, value) keys with no slope at any key. The list must not be empty and
// its times must rise strictly, or the division below fails; t must not lie before the first key.
double keyed(double t, const std::vector<std::pair<double, double>>& keys) {
  for (size_t i = 1; i < keys.size(); ++i)
    if (t <= keys[i].first) {
      // s is the fraction of the way through the segment, and 3s² - 2s³ eases it at both ends.
      // With the shake keys at t = 0.375, s is 0.25, the eased fraction is 0.15625 and the result
      // is 1 - 2 * 0.15625 = 0.6875.
      const double s = (t - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
      return keys[i - 1].second + (keys[i].second - keys[i - 1].second) * (3 * s * s - 2 * s * s * s);
    }
  // Times past the last key hold its value.
  return keys.back().second;
}

// f(t) of each curve by its stored value, 1 (Linear) to 34 (Punch).
double curve(int type, double t) {
  // s sets how far the back curves overshoot; the in-out form uses the larger s2, because each
  // half covers only half the distance.
  const double s = 1.70158, s2 = s * 1.525;
  double u = 2 * t;  // the in-out forms' doubled time
  switch (type) {
    case 1: return t;
    case 2: return -t * (t - 2);
    case 3: return t * t;
    // Both halves of an in-out form must agree at u = 1. Here the second gives -0.5 * (0 * -2 - 1)
    // = 0.5, the same as 0.5 * u * u.
    case 4: return u < 1 ? 0.5 * u * u : -0.5 * ((u - 1) * (u - 3) - 1);
    case 5: return t * t * t;
    case 6: return std::pow(t - 1, 3) + 1;
    case 7: return u < 1 ? 0.5 * u * u * u : 0.5 * (std::pow(u - 2, 3) + 2);
    case 8: return std::pow(t, 4);
    case 9: return 1 - std::pow(t - 1, 4);
    case 10: return u < 1 ? 0.5 * std::pow(u, 4) : -0.5 * (std::pow(u - 2, 4) - 2);
    case 11: return std::pow(t, 5);
    case 12: return std::pow(t - 1, 5) + 1;
    case 13: return u < 1 ? 0.5 * std::pow(u, 5) : 0.5 * (std::pow(u - 2, 5) + 2);
    case 14: return 1 - std::cos(t * kPi / 2);
    case 15: return std::sin(t * kPi / 2);
    case 16: return -0.5 * (std::cos(kPi * t) - 1);
    // The power alone would leave 2^-10, about 0.001, at t = 0, so the end is set outright. Cases
    // 18 and 19 do the same at their own ends.
    case 17: return t == 0 ? 0 : std::pow(2, 10 * (t - 1));
    case 18: return t == 1 ? 1 : 1 - std::pow(2, -10 * t);
    case 19:
      if (t == 0 || t == 1) return t;
      return u < 1 ? 0.5 * std::pow(2, 10 * (u - 1)) : 0.5 * (2 - std::pow(2, -10 * (u - 1)));
    case 20: return 1 - std::sqrt(1 - t * t);
    case 21: return std::sqrt(1 - (t - 1) * (t - 1));
    case 22: return u < 1 ? -0.5 * (std::sqrt(1 - u * u) - 1) : 0.5 * (std::sqrt(1 - (u - 2) * (u - 2)) + 1);
    case 23: return inBounce(t);
    case 24: return outBounce(t);
    // Each half is a whole bounce at half height. At t = 0.25, u is 0.5 and the value is 0.5 *
    // 0.234375 = 0.1171875.
    case 25: return t < 0.5 ? 0.5 * inBounce(u) : 0.5 * outBounce(u - 1) + 0.5;
    case 26: return t * t * ((s + 1) * t - s);
    // Dips below zero before it rises: at t = 0.5 it is 0.25 * (2.70158 * 0.5 - 1.70158), about
    // -0.088.
    case 27: return (t - 1) * (t - 1) * ((s + 1) * (t - 1) + s) + 1;
    case 28:
      if (u < 1) return 0.5 * u * u * ((s2 + 1) * u - s2);
      // Recentred so that the second half ends at u = 0, where the value is exactly 1. At the
      // joint u is -1 and both halves give 0.5.
      u -= 2;
      return 0.5 * (u * u * ((s2 + 1) * u + s2) + 2);
    case 29: return elastic(t, 0);
    case 30: return elastic(t, 1);
    case 31: return elastic(t, 2);
    case 32: return (std::sin(kPi * t * (0.2 + 2.5 * t * t * t)) * std::pow(1 - t, 2.2) + t) * (1 + 1.2 * (1 - t));
    // Ends where it began, so the target acts as an amplitude: the full distance one way at t =
    // 0.25 and the full distance the other way at 0.75.
    case 33: return keyed(t, {{0, 0}, {0.25, 1}, {0.75, -1}, {1, 0}});
    case 34:
      // Also returns to 0, with swings that die away. The peak of 0.9976 comes early, at t =
      // 0.1126.
      return keyed(t, {{0, 0}, {0.112586, 0.9976035}, {0.3120486, -0.1720615}, {0.4316337, 0.0703068},
                       {0.5524869, -0.031418}, {0.6549395, 0.00391}, {0.770987, -0.0098178},
                       {0.8838775, 0.0019392}, {1, 0}});
  }
  // Any number without a case yields 0, which reads as no movement from the start.
  return 0;
}

// ---- scene snippets ------------------------------------------------------------------------------

std::string vec(Vector3 v) {
  // This is the array form the scene JSON takes for a vector, so the same text serves both as
  // input and in failure messages.
  return "[" + formatDouble(v.x) + ", " + formatDouble(v.y) + ", " + formatDouble(v.z) + "]";
}

// The id doubles as the name. `extra` holds further members of the object and goes before the
// components; its comma is written only when it is not empty, since a stray comma would make the
// JSON invalid.
std::string object(const std::string& id, const std::string& components, const std::string& extra = "") {
  return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", )" + extra + (extra.empty() ? "" : ", ") +
         R"("components": [)" + components + "]}";
}

std::string ref(const std::string& id) { return R"({"ref": ")" + id + R"("})"; }

// The fields, with each default added that they do not set themselves.
std::string withDefaults(const std::string& fields, const std::vector<std::pair<std::string, std::string>>& defaults) {
  // A key counts as set if its quoted name occurs anywhere in the text. Each default is added with
  // a leading comma, so `fields` must hold at least one member and must not end in a comma.
  std::string out = fields;
  for (const auto& [key, value] : defaults)
    if (fields.find('"' + key + '"') == std::string::npos) out += R"(, ")" + key + R"(": )" + value;
  return out;
}

// A local move of `target`, one second a pass unless the fields say otherwise.
std::string mover(const std::string& target, const std::string& fields) {
  // The target is always written here, so callers must not repeat it in `fields`.
  return R"({"type": "G_AddAnimationMoveLinear", "target": )" + ref(target) + ", " +
         withDefaults(fields, {{"selectMoveSpace", R"("MoveLocal")"}, {"animTransitionTime", "1"}}) + "}";
}

Vector3 localPos(SceneRun& run, const std::string& id) { return run.object(id)->transform().localPosition(); }

::testing::AssertionResult near3(Vector3 a, Vector3 b, float tol = 1e-4f) {
  // The tolerance applies to each axis on its own and includes its limit, so a tolerance of 0 asks
  // for exact equality. A NaN on any axis fails, because its comparison is false.
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << vec(a) << " is not " << vec(b);
}

::testing::AssertionResult sameAngle(float a, float b, float tol = 1e-2f) {
  // Compares by the shortest turn between the two, so 0 matches 360 and -90 matches 270.
  if (std::fabs(tesslar::mathf::deltaAngle(a, b)) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " degrees is not " << b;
}

}  // namespace

// ---- curves, loops and timing --------------------------------------------------------------------

TEST(AnimationCurves, EveryCurveRunsEachComponentAsStartPlusDistanceTimesItsValue) {
  // One axis rises by 2, one falls by 4 and one rises by 0.5, so a lost sign or a distance shared
  // between axes shows up.
  const Vector3 from{1, 2, 0}, to{3, -2, 0.5f};
  std::string objects;
  // All 34 curves play in one scene, each on an object that moves itself and is named after its
  // curve number.
  for (int type = 1; type <= 34; ++type)
    objects += (type > 1 ? "," : "") + object("c" + formatInt(type),
                                              mover("c" + formatInt(type), R"("selectTriggerEvent": "OnEnable", )"
                                                                           R"("selectAnimType": )" +
                                                                               formatInt(type) + R"(, "startPosition": )" +
                                                                               vec(from) + R"(, "endPosition": )" + vec(to)));
  SceneRun run("[" + objects + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // At 60 frames a second these are t = 0.2, 0.5, 0.8 and the end. Frame 61 lies one past the
  // pass, and t is clamped to 1 to match.
  for (int frame : {12, 30, 48, 61}) {
    // frames() takes a number of frames to add, so the count already reached is subtracted to
    // arrive at the absolute frame.
    run.frames(frame - run.engine().time().frameCount);
    const double t = std::min(1.0, frame / 60.0);
    for (int type = 1; type <= 34; ++type) {
      // For curve 3 at frame 30, f is 0.25 and the expected point is [1.5, 1, 0.125].
      const double f = curve(type, t);
      const Vector3 want{static_cast<float>(from.x + (to.x - from.x) * f), static_cast<float>(from.y + (to.y - from.y) * f),
                         static_cast<float>(from.z + (to.z - from.z) * f)};
      EXPECT_TRUE(near3(localPos(run, "c" + formatInt(type)), want)) << "curve " << type << " at t " << t;
    }
  }
  // Punch and shake come back to where they began.
  EXPECT_TRUE(near3(localPos(run, "c33"), from, 0));
  EXPECT_TRUE(near3(localPos(run, "c34"), from, 0));
  // This curve overshoots on the way but must still land on the end with no rounding error.
  EXPECT_TRUE(near3(localPos(run, "c27"), to, 0));
}

TEST(AnimationCurves, ValuesThatNameNoCurveStartNothingNotEvenThePlacing) {
  // The start position differs from where the object stands, so placing it without starting a
  // tween would be noticed as well.
  SceneRun run("[" + object("m", mover("m", R"("selectTriggerEvent": "OnTrigger", "startPosition": [5, 5, 5])"),
                            R"("position": [1, 0, 0])") +
               "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* m = run.get<Tesslar::Animations::G_AddAnimationMoveLinear>("m");
  // Covers values below and above curve()'s range of 1 to 34. The value 37 is not in the list, so
  // this test says nothing about it.
  for (int value : {0, 35, 36, 38, 39, 99, -1}) {
    m->selectAnimType = static_cast<tesslar::TweenEaseType>(value);
    run.call("m", "G_AddAnimationMoveLinear", "OnTriggerPlayAnimation");
    run.frames(2);
    EXPECT_TRUE(near3(localPos(run, "m"), {1, 0, 0}, 0)) << "value " << value;
  }
  // The curve is valid again here, which leaves the move space as the only reason for nothing to
  // start.
  m->selectAnimType = tesslar::TweenEaseType::Linear;
  m->selectMoveSpace = Tesslar::Animations::G_AddAnimationMoveLinear::spaceType::Nothing;
  run.call("m", "G_AddAnimationMoveLinear", "OnTriggerPlayAnimation");
  run.frames(2);
  EXPECT_TRUE(near3(localPos(run, "m"), {1, 0, 0}, 0));
}

TEST(AnimationLoops, CountsPassesPingPongsEachWayAndWaitsTheDelayOnce) {
  // Objects move from x = 0 to x = 1 in one second a pass, so x is the fraction of the current
  // pass. The times must rise, because the clock only runs forward.
  struct Case {
    const char* name;
    int loops;
    const char* curve;
    double delay;
    std::vector<std::pair<double, float>> xAt;  // (time, x)
  };
  // In a ping-pong the even passes run backwards: at 1.25 the second pass is a quarter done, so x
  // is 1 - 0.25 = 0.75. With the delay of 2, x at 3.25 is 0.25 because the second pass began at 3;
  // a delay repeated before each pass would still be holding it.
  const std::vector<Case> cases = {
      {"one pass", 1, "Linear", 0, {{0.25, 0.25f}, {1.5, 1}}},
      {"three passes restart", 3, "Linear", 0, {{1.25, 0.25f}, {2.5, 0.5f}, {3.5, 1}}},
      {"zero is endless", 0, "Linear", 0, {{5.25, 0.25f}, {20.5, 0.5f}}},
      {"ping-pong of two ends at the start", 2, "PingPong", 0, {{0.5, 0.5f}, {1.25, 0.75f}, {2.5, 0}}},
      {"ping-pong of three ends at the end", 3, "PingPong", 0, {{2.25, 0.25f}, {3.5, 1}}},
      {"endless ping-pong", 0, "PingPong", 0, {{3.25, 0.75f}, {10.5, 0.5f}}},
      // On the start position during the delay, then three passes back to back.
      {"delay once", 3, "Linear", 2, {{1.0, 0}, {2.25, 0.25f}, {3.25, 0.25f}, {4.75, 0.75f}, {5.5, 1}}},
  };
  for (const Case& c : cases) {
    // The object begins at x = 7, off the line of movement, so the expected 0 at time 1.0 of the
    // delay case proves that it was placed on the start.
    SceneRun run("[" + object("m",
                              mover("m", R"("selectTriggerEvent": "OnEnable", "selectAnimType": ")" + std::string(c.curve) +
                                             R"(", "loopCount": )" + formatInt(c.loops) + R"(, "animDelayTime": )" +
                                             formatDouble(c.delay) + R"(, "startPosition": [0, 0, 0], "endPosition": [1, 0, 0])"),
                              R"("position": [7, 0, 0])") +
                 "]");
    ASSERT_TRUE(run.loaded()) << run.problems();
    for (auto [t, x] : c.xAt) {
      run.until(t);
      EXPECT_NEAR(localPos(run, "m").x, x, 1e-4) << c.name << " at " << t;
    }
  }
}

TEST(AnimationLoops, TheStartValueIsReadWhenTheDelayRunsOutAndTheTimeScaleCounts) {
  // The object has a scale of 1 at first, and the single pass lasts from 1.0 to 2.0 at normal
  // speed.
  SceneRun run("[" + object("s", R"({"type": "G_AddAnimationScale", "selectTriggerEvent": "OnEnable", "target": {"ref": "s"},
      "selectAnimType": "Linear", "targetScale": [4, 4, 4], "animDelayTime": 1})") +
               "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(0.5);
  // Changed in the middle of the delay. A start value read at the call would give 1 + 3 * 0.5 =
  // 2.5 at 1.5, where reading it after the delay gives 2 + 2 * 0.5 = 3.
  run.object("s")->transform().setLocalScale({2, 2, 2});
  run.until(1.5);
  EXPECT_NEAR(run.object("s")->transform().localScale().x, 3, 1e-4);  // from 2, not from 1
  // until() keeps counting unscaled seconds, so the half second to 2.0 advances the tween by only
  // a quarter: 2 + 2 * 0.75 = 3.5.
  run.engine().time().setTimeScale(0.5);
  run.until(2.0);
  EXPECT_NEAR(run.object("s")->transform().localScale().x, 3.5, 1e-4);
}

// ---- rotation ------------------------------------------------------------------------------------

TEST(AnimationRotate, EachAngleTurnsToTheNearestOfTargetAndTargetPlusOrMinus360) {
  struct Case {
    float from, to, half, end;
  };
  // From 0 to 350 the nearest candidate is -10, so half way is -5, read as 355. From 350 to 10 it
  // is 370, half way 360, read as 0. From 90 to 300 it is -60, a turn of 150 instead of 210, half
  // way 15. A target of 360 from 0 turns nothing at all.
  const std::vector<Case> cases = {
      {0, 350, 355, 350}, {0, 360, 0, 0}, {350, 10, 0, 10}, {0, 90, 45, 90}, {0, -90, 315, 270}, {90, 300, 15, 300},
  };
  for (const Case& c : cases) {
    SceneRun run("[" + object("r", R"({"type": "G_AddAnimationRotate", "selectTriggerEvent": "OnTrigger",
        "target": {"ref": "r"}, "selectAnimType": "Linear", "targetRotation": [0, )" + formatDouble(c.to) + ", 0]}",
                              R"("rotation": [0, )" + formatDouble(c.from) + ", 0]") +
                 "]");
    ASSERT_TRUE(run.loaded()) << run.problems();
    run.call("r", "G_AddAnimationRotate", "OnTriggerPlayAnimation");
    // The scene sets no transition time; the half-way values at 0.5 rest on a default pass of one
    // second.
    run.until(0.5);
    EXPECT_TRUE(sameAngle(run.object("r")->transform().localEulerAngles().y, c.half)) << c.from << " to " << c.to;
    run.until(1.5);
    EXPECT_TRUE(sameAngle(run.object("r")->transform().localEulerAngles().y, c.end)) << c.from << " to " << c.to;
  }
}

TEST(AnimationRotate, OnlyTheShakeTurnsTheWorldRotationAndEnablingStartsNothing) {
  // Both rotors share the same target angle and differ only in curve, so any difference in the
  // space they turn in comes from the curve.
  auto rotor = [](const std::string& id, const char* curve) {
    return object(id, R"({"type": "G_AddAnimationRotate", "selectTriggerEvent": "OnTrigger", "target": {"ref": ")" + id +
                          R"("}, "selectAnimType": ")" + curve + R"(", "targetRotation": [0, 20, 0]})");
  };
  // The parent's 90 degrees keep local and world angles apart: a child that has not turned reads 0
  // locally and 90 in the world.
  SceneRun run(R"([{"id": "parent", "rotation": [0, 90, 0], "children": [)" + rotor("shake", "Shake") + "," +
               rotor("punch", "Punch") + "]}]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(0.5);  // enabling: nothing
  EXPECT_TRUE(sameAngle(run.object("shake")->transform().eulerAngles().y, 90));
  run.call("shake", "G_AddAnimationRotate", "OnTriggerPlayAnimation");
  run.call("punch", "G_AddAnimationRotate", "OnTriggerPlayAnimation");
  // The calls came at 0.5, so this is t = 0.25 of a one-second pass.
  run.until(0.75);  // a quarter pass: the shake's peak
  // A local turn would show 90 + 20 = 110 in the world here.
  EXPECT_TRUE(sameAngle(run.object("shake")->transform().eulerAngles().y, 20));  // world 90 → 20
  // The punch is past its peak by now: f is about 0.097, so the expected local angle is only about
  // 1.9 degrees.
  const double f = curve(34, 0.25);
  EXPECT_TRUE(sameAngle(run.object("punch")->transform().localEulerAngles().y, static_cast<float>(20 * f)));  // local 0 → 20
  run.until(2.0);
  EXPECT_TRUE(sameAngle(run.object("shake")->transform().eulerAngles().y, 90));
}

// ---- starting and stopping -----------------------------------------------------------------------

TEST(AnimationStop, DeactivatingTheCarrierLetsTweensRunButDisablingTheComponentCancels) {
  // `read` picks the one number that the tween makes grow, so a single set of checks fits all
  // three components.
  struct Case {
    const char* type;
    const char* fields;
    std::function<float(tesslar::Transform&)> read;
  };
  const std::vector<Case> cases = {
      {"G_AddAnimationMoveLinear", R"("selectMoveSpace": "MoveLocal", "endPosition": [2, 0, 0])",
       [](tesslar::Transform& t) { return t.localPosition().x; }},
      {"G_AddAnimationRotate", R"("targetRotation": [0, 90, 0])",
       [](tesslar::Transform& t) { return t.localEulerAngles().y; }},
      {"G_AddAnimationScale", R"("targetScale": [3, 3, 3])", [](tesslar::Transform& t) { return t.localScale().x; }},
  };
  for (const Case& c : cases) {
    // The component sits on "c" and moves "t". Switching the carrier off therefore leaves the
    // target active, and only the component's own handling is tested.
    SceneRun run("[" + object("c", R"({"type": ")" + std::string(c.type) +
                                       R"(", "selectTriggerEvent": "OnTrigger", "target": {"ref": "t"}, "selectAnimType": "Linear",
                                      "animTransitionTime": 2, )" + c.fields + "}") +
                 "," + object("t", "") + "]");
    ASSERT_TRUE(run.loaded()) << run.problems();
    tesslar::Transform& t = run.object("t")->transform();
    run.call("c", c.type, "OnTriggerStopAnimation");  // before any start: harmless
    run.call("c", c.type, "OnTriggerPlayAnimation");
    run.until(0.5);
    run.object("c")->setActive(false);
    // Taken after the deactivation and before time moves on, so any growth later comes from a
    // tween that survived it.
    const float before = c.read(t);
    run.until(0.75);
    EXPECT_GT(c.read(t), before) << c.type << ": deactivating the carrier cancelled";
    run.call("c", c.type, "OnTriggerStopAnimation");  // inactive: nothing
    run.until(1.0);
    EXPECT_GT(c.read(t), before) << c.type;
    run.object("c")->setActive(true);  // OnTrigger: enabling starts nothing
    // The carrier has to be active again first; otherwise this would not show what disabling the
    // component does by itself.
    run.component("c", c.type)->setEnabled(false);
    const float stopped = c.read(t);
    run.until(1.5);
    // The two-second tween would run until 2.0, so standing still at 1.5 comes from the cancelling
    // and not from its end. Nothing writes the value any more, hence the exact comparison.
    EXPECT_EQ(c.read(t), stopped) << c.type << ": a cancelled tween stays where it stands";
  }
}

TEST(AnimationStop, TheMoveCancelsEveryTweenOnItsTargetTheScaleOnlyItsNewest) {
  // The mover sits on "m" but targets "t", the object the scale component also works on, so both
  // kinds of tween meet on one target.
  SceneRun run("[" + object("m", mover("t", R"("selectTriggerEvent": "OnTrigger", "selectAnimType": "Linear", )"
                                            R"("animTransitionTime": 4, "endPosition": [4, 0, 0])")) +
               "," +
               object("s", R"({"type": "G_AddAnimationScale", "selectTriggerEvent": "OnTrigger", "target": {"ref": "t"},
                  "selectAnimType": "Linear", "targetScale": [3, 3, 3], "animTransitionTime": 2})") +
               "," + object("t", "") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  tesslar::Transform& t = run.object("t")->transform();
  // Two starts run side by side; the newer one, applied last, shows.
  run.call("s", "G_AddAnimationScale", "OnTriggerPlayAnimation");
  // The first tween goes from 1 to 3 in two seconds, so the scale is 2 when the second one starts
  // and reads it.
  run.until(1.0);
  run.call("s", "G_AddAnimationScale", "OnTriggerPlayAnimation");  // from 2 to 3 over 2 s
  run.until(1.5);
  // The newer tween gives 2 + 1 * 0.25 = 2.25. The older one alone would show 2.5.
  EXPECT_NEAR(t.localScale().x, 2.25, 1e-4);
  run.call("s", "G_AddAnimationScale", "OnTriggerStopAnimation");  // cancels the newer only
  run.until(1.75);
  EXPECT_NEAR(t.localScale().x, 2.75, 1e-4);  // the first runs on: 1 + 2 × 0.875

  run.call("m", "G_AddAnimationMoveLinear", "OnTriggerPlayAnimation");
  run.until(2.0);
  // The move covers one unit a second from 1.75, so x is 0.25 here and would be 0.75 at 2.5 if the
  // stop did not reach it.
  const float scale = t.localScale().x, x = t.localPosition().x;
  run.call("m", "G_AddAnimationMoveLinear", "OnTriggerStopAnimation");  // also the scale's tween
  run.until(2.5);
  EXPECT_EQ(t.localScale().x, scale);
  EXPECT_EQ(t.localPosition().x, x);
}

TEST(AnimationStart, AStartMomentOfEnablingIgnoresThePlayCall) {
  SceneRun run("[" + object("m", mover("m", R"("selectTriggerEvent": "OnEnable", "selectAnimType": "Linear", )"
                                            R"("endPosition": [1, 0, 0])")) +
               "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Waits until the single pass has ended, so that a fresh start would pull x visibly away from 1.
  run.until(1.5);
  run.call("m", "G_AddAnimationMoveLinear", "OnTriggerPlayAnimation");
  run.frames(1);
  EXPECT_EQ(localPos(run, "m").x, 1);  // not placed back on the start
}

TEST(AnimationMove, PositionObjectsGiveTheirParentRelativePositionThroughTheReferenceEvenWithoutATarget) {
  // "start" has the local position [1, 2, 3] but stands at [11, 2, 3] in the world, and the
  // target's parent is raised by 5. Each mix-up of local and world space therefore gives different
  // numbers.
  SceneRun run(R"([{"id": "sp", "position": [10, 0, 0], "children": [{"id": "start", "position": [1, 2, 3]}]},
      {"id": "end", "position": [4, 0, 0]},
      {"id": "tp", "position": [0, 5, 0], "children": [)" +
                   object("t", "") + "]}," +
                   object("m", R"({"type": "G_AddAnimationMoveLinear", "selectTriggerEvent": "OnTrigger",
          "selectAnimType": "Linear", "selectMoveSpace": "MoveGlobal", "target": {"ref": "t"}, "animDelayTime": 1,
          "selectStartInputType": "InputObject", "startPositionObject": {"ref": "start"}, "startPosition": {"asset": "V3_Start"},
          "selectEndInputType": "InputObject", "endPositionObject": {"ref": "end"}, "endPosition": {"asset": "V3_End"}})") +
                   "," +
                   object("untargeted", R"({"type": "G_AddAnimationMoveLinear", "selectTriggerEvent": "OnTrigger",
          "selectStartInputType": "InputObject", "startPositionObject": {"ref": "end"}, "startPosition": {"asset": "V3_Other"}})") +
                   "]",
               R"([{"name": "V3_Start", "type": "Var_Vector3"}, {"name": "V3_End", "type": "Var_Vector3"},
                   {"name": "V3_Other", "type": "Var_Vector3", "value": [9, 9, 9]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("m", "G_AddAnimationMoveLinear", "OnTriggerPlayAnimation");
  run.call("untargeted", "G_AddAnimationMoveLinear", "OnTriggerPlayAnimation");
  // No frame has run since the calls, so the referenced variables were written within the call
  // itself. V3_Other held [9, 9, 9] until then, and its component has no target.
  EXPECT_TRUE(near3(run.var<Var_Vector3>("V3_Start")->Value, {1, 2, 3}, 0));
  EXPECT_TRUE(near3(run.var<Var_Vector3>("V3_End")->Value, {4, 0, 0}, 0));
  EXPECT_TRUE(near3(run.var<Var_Vector3>("V3_Other")->Value, {4, 0, 0}, 0));
  run.until(0.5);  // in the delay: on the start, in world space
  // Under the parent at y = 5 this world position means a local y of -3; the same numbers written
  // as a local position would stand at y = 7.
  EXPECT_TRUE(near3(run.object("t")->transform().position(), {1, 2, 3}));
  // One second of delay and one of movement end at 2.0.
  run.until(2.5);
  EXPECT_TRUE(near3(run.object("t")->transform().position(), {4, 0, 0}));
}

// ---- path motion ---------------------------------------------------------------------------------

namespace {

// The motion runs from P2 to P4; P1 and P5 lie outside the stretch travelled. P2 to P3 is about
// 1.41 long and P3 to P4 is 2, so equal time for each stretch would not give an even speed.
const char* kPath = R"({"id": "path", "name": "Path", "children": [
    {"name": "P1", "position": [-1, 0, 0]}, {"name": "P2", "position": [0, 0, 0]}, {"name": "P3", "position": [1, 1, 0]},
    {"name": "P4", "position": [3, 1, 0]}, {"name": "P5", "position": [4, 3, 0]}]})";

// Each object is its own target and follows the shared path. `fields` must not be empty, as
// withDefaults appends to it.
std::string pathMover(const std::string& id, const std::string& fields, const std::string& extra = "") {
  return object(id,
                R"({"type": "G_OnAnimMovePath", "target": {"ref": ")" + id + R"("}, "pathObject": {"ref": "path"}, )" +
                    withDefaults(fields, {{"selectAnimType", R"("Linear")"}, {"animTransitionTime", "2"}}) + "}",
                extra);
}

float distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

}  // namespace

TEST(PathMotion, FiveChildrenCarryTheTargetFromTheSecondToTheFourthAtConstantSpeed) {
  // "m" starts far from the path, so a first sample near P2 shows that it was put on the path.
  // "child" runs the same motion under a parent raised by 10.
  SceneRun run(std::string("[") + kPath + "," + pathMover("m", R"("selectTriggerEvent": "OnEnable")", R"("position": [9, 9, 9])") +
               R"(, {"id": "parent", "position": [0, 10, 0], "children": [)" +
               pathMover("child", R"("selectTriggerEvent": "OnEnable")") + "]}]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  const std::vector<std::string> names{"P1", "P2", "P3", "P4", "P5"};
  std::vector<std::string> logged = run.infoLines();
  ASSERT_EQ(logged.size(), 10u);  // each child's name, once per component
  EXPECT_EQ(std::vector<std::string>(logged.begin(), logged.begin() + 5), names);

  std::vector<Vector3> at;
  // 120 frames are the two seconds of one pass, sampled once a frame.
  for (int i = 0; i < 120; ++i) {
    run.frames(1);
    at.push_back(localPos(run, "m"));
  }
  // The way is at least 3.41 long, about 0.03 a frame, so 0.1 leaves room for the first step.
  EXPECT_LT(distance(at.front(), {0, 0, 0}), 0.1f);
  EXPECT_TRUE(near3(at.back(), {3, 1, 0}, 1e-4f));
  float closest = 1e9f, shortest = 1e9f, longest = 0;
  // Starts at 1 because each step is measured against the sample before it; this also leaves out
  // the jump from [9, 9, 9].
  for (size_t i = 1; i < at.size(); ++i) {
    closest = std::min(closest, distance(at[i], {1, 1, 0}));
    shortest = std::min(shortest, distance(at[i], at[i - 1]));
    longest = std::max(longest, distance(at[i], at[i - 1]));
  }
  // With steps of about 0.03 some sample falls within about half a step of P3, even when none hits
  // it exactly.
  EXPECT_LT(closest, 0.03f);             // through the third child
  EXPECT_LT(longest / shortest, 1.02f);  // the same distance every frame
  // World points written as the local position: under a moved parent the path is shifted.
  EXPECT_TRUE(near3(localPos(run, "child"), {3, 1, 0}, 1e-4f));
  EXPECT_TRUE(near3(run.object("child")->transform().position(), {3, 11, 0}, 1e-4f));
}

TEST(PathMotion, StartsAtEachOfItsMomentsAndLoopsByRestarting) {
  // The first three share the default of two seconds, while "loop" does two passes of one second,
  // so all four have finished well before 3.0.
  SceneRun run(std::string("[") + kPath + "," + pathMover("awake", R"("selectTriggerEvent": "OnAwake")") + "," +
               pathMover("start", R"("selectTriggerEvent": "OnStart")") + "," +
               pathMover("trigger", R"("selectTriggerEvent": "OnTrigger")") + "," +
               pathMover("loop", R"("selectTriggerEvent": "OnEnable", "loopCount": 2, "animTransitionTime": 1)") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("trigger", "G_OnAnimMovePath", "OnTriggerTargetAnim");
  run.until(1.05);
  // The second pass is 0.05 s old and has covered roughly 0.17. Running back from the end instead
  // would leave the object about 3 units away.
  EXPECT_LT(distance(localPos(run, "loop"), {0, 0, 0}), 0.3f);  // jumped back to the beginning
  run.until(3.0);
  for (const char* id : {"awake", "start", "trigger", "loop"}) EXPECT_TRUE(near3(localPos(run, id), {3, 1, 0})) << id;
}

TEST(PathMotion, PingPongAndShortPathsStartNothingAndAShortPathSaysSo) {
  // The path motion takes no ping-pong curve, although the path itself is long enough. "short" has
  // three children, one fewer than a motion needs.
  SceneRun run(std::string("[") + kPath + "," +
               pathMover("pp", R"("selectTriggerEvent": "OnEnable", "selectAnimType": "PingPong")") + "," +
               R"({"id": "short", "children": [{"name": "A"}, {"name": "B", "position": [1, 0, 0]}, {"name": "C", "position": [2, 0, 0]}]},)" +
               object("few", R"({"type": "G_OnAnimMovePath", "selectTriggerEvent": "OnTrigger", "target": {"ref": "few"},
                  "pathObject": {"ref": "short"}, "selectAnimType": "Linear"})",
                      R"("position": [5, 5, 5])") +
               "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("few", "G_OnAnimMovePath", "OnTriggerTargetAnim");
  run.until(1.0);
  EXPECT_TRUE(near3(localPos(run, "pp"), {0, 0, 0}, 0));
  EXPECT_TRUE(near3(localPos(run, "few"), {5, 5, 5}, 0));
  int said = 0;
  // The log also carries the names of path children, so only the exact message is counted.
  for (const std::string& line : run.infoLines()) said += line == "Path needs at least four points on: few";
  EXPECT_EQ(said, 1);
}

TEST(PathMotion, EnablingAgainCollectsTheMovedPointsForASecondMotion) {
  SceneRun run(std::string("[") + kPath + "," + pathMover("m", R"("selectTriggerEvent": "OnEnable", "animTransitionTime": 1)") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.until(1.5);
  // Child 3 is P4, the point where the motion ends.
  run.object("path")->transform().getChild(3)->setLocalPosition({3, -2, 0});
  EXPECT_TRUE(near3(localPos(run, "m"), {3, 1, 0}));  // the running motion kept its points
  auto* path = run.component("m", "G_OnAnimMovePath");
  path->setEnabled(false);
  path->setEnabled(true);
  // Read straight after enabling, with no frame in between, so the points were collected by the
  // enabling itself.
  EXPECT_EQ(run.field("m", "G_OnAnimMovePath", "paths")[3], nlohmann::ordered_json::parse("[3, -2, 0]"));
  // The second motion starts at 1.5 and takes one second.
  run.until(3.0);
  EXPECT_TRUE(near3(localPos(run, "m"), {3, -2, 0}));
}

// ---- UI animations -------------------------------------------------------------------------------

namespace {

std::string ui(const std::string& id, const std::string& components, const std::string& extra = "") {
  // The rect entry gives the object the RectTransform that anchored() reads back. It comes first,
  // so `extra` can add members after it without a leading comma.
  return object(id, components, std::string(R"("rect": {"anchoredPosition": [0, 0]})") + (extra.empty() ? "" : ", ") + extra);
}

std::string canvas(const std::string& children) {
  // Returns a whole scene, not a snippet: the children must already be joined by commas, with none
  // after the last.
  return R"([{"id": "canvas", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      "components": [{"type": "Canvas"}], "children": [)" + children + "]}]";
}

tesslar::Vector2 anchored(SceneRun& run, const std::string& id) {
  return run.object(id)->getComponent<tesslar::RectTransform>()->getAnchoredPosition();
}

}  // namespace

TEST(UiMove, FollowsItsOwnCurveOrderPlaysOncePlacedDuringTheDelayAndNeedsAnActiveTarget) {
  // x, y and z each have their own end value, so a component written to the wrong axis is noticed.
  auto uiMover = [](const std::string& target, const std::string& fields) {
    return R"({"type": "UI_AddAnimationMoveLinear", "target": {"ref": ")" + target + R"("},
        "startPosition": [0, 0, 0], "endPosition": [100, 40, 8], "animTransitionTime": 1, )" + fields + "}";
  };
  // The UI component numbers its curves differently from the tween components. animType goes into
  // the scene, and tweenCurve picks the expected value from curve().
  struct Case {
    const char* id;
    int animType;
    int tweenCurve;  // the same curve in the other order
  };
  const std::vector<Case> cases = {{"inquad", 19, 3}, {"outquad", 20, 2}, {"linear", 31, 1}, {"spring", 34, 32}, {"inback", 1, 26}};
  std::string children;
  for (const Case& c : cases)
    children += ui(c.id, uiMover(c.id, R"("selectTriggerEvent": "OnEnable", "selectAnimType": )" + formatInt(c.animType)),
                   R"("position": [5, 5, 0])") +
                ",";
  children += ui("delayed", uiMover("delayed", R"("selectTriggerEvent": "OnTrigger", "selectAnimType": "EaseLinear", "animDelayTime": 1)"),
                 R"("position": [7, 7, 0])") +
              ",";
  // "off" is inactive, while the two components that target it sit on active objects. This tests
  // the state of the target, not of the carrier.
  children += ui("off", "", R"("active": false)") + ",";
  children += object("onEnableOff", uiMover("off", R"("selectTriggerEvent": "OnEnable", "selectAnimType": "EaseLinear")")) + ",";
  children += object("triggerOff", uiMover("off", R"("selectTriggerEvent": "OnTrigger", "selectAnimType": "EaseLinear")"));
  SceneRun run(canvas(children));
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Read before the play calls, so that a placement made by the call itself would also count as a
  // change.
  const tesslar::Vector3 offAt = run.object("off")->transform().localPosition();
  run.call("delayed", "UI_AddAnimationMoveLinear", "OnTriggerPlayAnim");
  run.call("triggerOff", "UI_AddAnimationMoveLinear", "OnTriggerPlayAnim");
  run.until(0.5);
  for (const Case& c : cases) {
    // For "inquad" f is 0.25, which puts the object at [25, 10, 2].
    const double f = curve(c.tweenCurve, 0.5);
    EXPECT_NEAR(anchored(run, c.id).x, 100 * f, 1e-3) << c.id;
    EXPECT_NEAR(anchored(run, c.id).y, 40 * f, 1e-3) << c.id;
    // An anchored position has only x and y, so the depth is read from the transform.
    EXPECT_NEAR(run.object(c.id)->transform().localPosition().z, 8 * f, 1e-3) << c.id;
  }
  // Its own position of 7 has already been replaced by the start, although the delay still has
  // half a second to go.
  EXPECT_EQ(anchored(run, "delayed").x, 0);
  run.until(1.75);
  // The pass began at 1.0, so three quarters of it are done.
  EXPECT_NEAR(anchored(run, "delayed").x, 75, 1e-3);
  run.until(3.0);
  EXPECT_NEAR(anchored(run, "linear").x, 100, 1e-4);  // one pass, no loop
  EXPECT_TRUE(near3(run.object("off")->transform().localPosition(), offAt, 0));  // inactive: never started
}

TEST(UiRotate, TurnsByTheDegreesFromWhereItStandsAndStopsOnlyItsOwnObject) {
  // `fields` follows a comma and so must hold at least one member.
  auto rotor = [](const std::string& target, const std::string& fields) {
    return R"({"type": "UI_AddAnimationRotate", "selectTriggerEvent": "OnTrigger", "target": {"ref": ")" + target +
           R"("}, "selectAnimType": "Linear", "targetRotation": 90, )" + fields + "}";
  };
  // "remote" carries a component that turns a different object, "elsewhere", over two seconds. The
  // others turn themselves in one second a pass.
  SceneRun run(canvas(ui("twice", rotor("twice", R"("loopCount": 1)"), R"("rotation": [0, 0, 30])") + "," +
                      ui("loops", rotor("loops", R"("loopCount": 2)")) + "," + ui("elsewhere", "") + "," +
                      object("remote", rotor("elsewhere", R"("loopCount": 1, "animTransitionTime": 2)"))));
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto z = [&](const char* id) { return run.object(id)->transform().localEulerAngles().z; };
  run.call("twice", "UI_AddAnimationRotate", "OnTriggerPlayAnimation");
  run.call("loops", "UI_AddAnimationRotate", "OnTriggerPlayAnimation");
  run.call("remote", "UI_AddAnimationRotate", "OnTriggerPlayAnimation");
  run.until(1.5);
  // 30 + 90, relative to where it stood. An absolute target would give 90.
  EXPECT_TRUE(sameAngle(z("twice"), 120));
  // Half way through the second pass. Adding the passes up would show 135 here.
  EXPECT_TRUE(sameAngle(z("loops"), 45));  // the second pass turns again from the start
  // The first turn has ended, so this one starts from 120 and reaches 210.
  run.call("twice", "UI_AddAnimationRotate", "OnTriggerPlayAnimation");
  run.call("remote", "UI_AddAnimationRotate", "OnTriggerStopAnimation");  // its own object has no tween
  run.until(3.0);
  EXPECT_TRUE(sameAngle(z("twice"), 210));
  EXPECT_TRUE(sameAngle(z("loops"), 90));
  // The turn was at 67.5 degrees when the stop was called; reaching 90 shows that it went on.
  EXPECT_TRUE(sameAngle(z("elsewhere"), 90));
}

// Under a parent turned out of the screen plane the turn still goes about the world z axis through
// the element's pivot, not about the parent's z.
TEST(UiRotate, TurnsAboutTheWorldZAxisUnderATiltedParent) {
  const std::string rotor = R"({"type": "UI_AddAnimationRotate", "selectTriggerEvent": "OnTrigger",
      "target": {"ref": "turned"}, "selectAnimType": "Linear", "targetRotation": 90, "loopCount": 1})";
  SceneRun run(canvas(ui("tilted", "", R"("rotation": [0, 90, 0], "children": [)" +
                                           ui("turned", rotor, R"("position": [0, 0, 0])") + "]")));
  ASSERT_TRUE(run.loaded()) << run.problems();
  tesslar::Transform& t = run.object("turned")->transform();
  const tesslar::Vector3 pivot = t.position(), forward = t.forward();
  // The parent's quarter turn points the element's forward axis along world x. The checks below
  // rest on that, so the test ends here if it does not hold.
  ASSERT_TRUE(near3(forward, {1, 0, 0}, 1e-4f));
  run.call("turned", "UI_AddAnimationRotate", "OnTriggerPlayAnimation");
  run.until(1.5);
  // About world z, forward goes from [1, 0, 0] to [0, 1, 0]. The parent's own z axis is that same
  // world x, and a turn about it would leave forward where it was.
  EXPECT_TRUE(near3(t.forward(), tesslar::Quaternion::angleAxis(90, tesslar::Vector3::forward()) * forward, 1e-4f))
      << t.forward().x << " " << t.forward().y << " " << t.forward().z;
  EXPECT_TRUE(near3(t.position(), pivot, 1e-4f));
}

TEST(UiScale, SnapsToTheStartGrowsByTheFactorAndHoldsPlayingUntilAStopOnAnActiveObject) {
  // The object begins at 3, away from the start scale of 1, so the snap is visible.
  SceneRun run(canvas(ui("s", R"({"type": "UI_AddAnimationScale", "selectTriggerEvent": "OnTrigger", "target": {"ref": "s"},
      "selectAnimType": "Linear", "startLocalScale": [1, 1, 1], "targetScale": 1.2})",
                         R"("scale": [3, 3, 3])")));
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto scale = [&] { return run.object("s")->transform().localScale().x; };
  auto playing = [&] { return run.field("s", "UI_AddAnimationScale", "isPlayingAnim").get<bool>(); };
  run.call("s", "UI_AddAnimationScale", "OnTriggerPlayAnimation");
  // No frame has passed, so the snap happens within the call.
  EXPECT_EQ(scale(), 1);
  run.until(0.5);
  // The end is 1 * 1.2, so half way is 1.1.
  EXPECT_NEAR(scale(), 1.1, 1e-4);
  run.call("s", "UI_AddAnimationScale", "OnTriggerPlayAnimation");  // playing: ignored
  run.until(1.5);
  EXPECT_NEAR(scale(), 1.2, 1e-4);
  EXPECT_TRUE(playing());  // the tween ending does not clear it
  run.call("s", "UI_AddAnimationScale", "OnTriggerStopAnimation");
  EXPECT_FALSE(playing());
  // With the flag cleared a play is accepted again and starts over from the start scale.
  run.call("s", "UI_AddAnimationScale", "OnTriggerPlayAnimation");
  EXPECT_EQ(scale(), 1);
  run.until(2.0);
  run.object("s")->setActive(false);  // the stop on disabling is skipped: still playing
  run.object("s")->setActive(true);
  EXPECT_TRUE(playing());
  run.until(3.0);
  const float held = scale();
  // If switching the object off and on had cleared the flag, this call would snap the scale back
  // to 1.
  run.call("s", "UI_AddAnimationScale", "OnTriggerPlayAnimation");
  EXPECT_EQ(scale(), held);
}

TEST(UiFade, FadesFromTheCapturedColourAndFiresWhenAFadeOutEnds) {
  struct Case {
    const char* name;
    bool text;
    const char* type;
    double time;
    std::vector<std::pair<double, float>> alphaAt;
    double firesAt;  // < 0: never
  };
  // The image waits its delayTime of 0.5 after the fade before it fires, 2 + 0.5 = 2.5, while the
  // text fires as the fade ends. The samples at 2.02 lie just over one frame past the end. The
  // fade-ins expect no event.
  const std::vector<Case> cases = {
      {"image fade-out", false, "FadeOut", 2, {{1.0, 0.5f}, {2.02, 0}}, 2.5},
      {"text fade-out", true, "FadeOut", 2, {{1.0, 0.5f}, {2.02, 0}}, 2.0},
      {"image fade-in keeps running", false, "FadeIn", 1, {{0.5, 0.5f}, {3.0, 1}}, -1},
      {"text time 0 lands at once", true, "FadeOut", 0, {{kFrame, 0}}, kFrame},
      {"image negative time lands at once", false, "FadeIn", -1, {{kFrame, 1}}, -1},
  };
  for (const Case& c : cases) {
    const std::string fader =
        c.text ? R"({"type": "UI_AddAnimationFadingText", "targetText": {"ref": "g", "component": "Text"},
                     "textMessage": "GO!", "selectFadingType": ")" + std::string(c.type) + R"(", "time": )" +
                     formatDouble(c.time) + R"(, "targetEvents": [)" + hit("p") + "]}"
               : R"({"type": "UI_AddAnimationFadingImage", "targetImage": {"ref": "g", "component": "Image"},
                     "delayTime": 0.5, "selectFadingType": ")" + std::string(c.type) + R"(", "time": )" +
                     formatDouble(c.time) + R"(, "targetEvents": [)" + hit("p") + "]}";
    // The alpha of 0.9 is not where the fade begins: half way is expected at 0.5, where starting
    // from 0.9 would give 0.45. Red, green and blue must come through unchanged.
    const std::string graphic = std::string(R"({"type": ")") + (c.text ? "Text" : "Image") + R"(", "color": [0.2, 0.4, 0.6, 0.9]})";
    SceneRun run(canvas(ui("g", graphic + "," + fader) + "," + probeObject("p")));
    ASSERT_TRUE(run.loaded()) << run.problems();
    const std::string type = c.text ? "UI_AddAnimationFadingText" : "UI_AddAnimationFadingImage";
    run.call("g", type, c.text ? "OnTriggerFadingText" : "OnTriggerFadingImage");
    auto color = [&] {
      auto* g = run.object("g")->getComponent<tesslar::Graphic>();
      return g->color;
    };
    for (auto [t, a] : c.alphaAt) {
      run.until(t);
      EXPECT_NEAR(color().a, a, 0.01) << c.name << " at " << t;
      // A fade time of 0 invites a division by zero; a NaN or infinite alpha must not reach the
      // graphic.
      EXPECT_TRUE(std::isfinite(color().a)) << c.name;
      EXPECT_NEAR(color().r, 0.2, 1e-6) << c.name;
      EXPECT_NEAR(color().b, 0.6, 1e-6) << c.name;
    }
    // Runs well past every expected firing, so a second event or an unwanted one would be recorded
    // too.
    run.until(3.0);
    const auto& hits = run.probe("p").hits;
    if (c.firesAt < 0) {
      EXPECT_TRUE(hits.empty()) << c.name;
    } else {
      ASSERT_EQ(hits.size(), 1u) << c.name;
      EXPECT_NEAR(hits[0], c.firesAt, 2 * kFrame) << c.name;
    }
    if (c.text) {
      EXPECT_EQ(run.object("g")->getComponent<tesslar::Text>()->text, "GO!");
    }
  }
}

TEST(UiFade, ATextFiresInTheFrameItsAlphaReachesZeroAndARestartBeginsAtFullAlpha) {
  SceneRun run(canvas(ui("g", R"({"type": "Text"}, {"type": "UI_AddAnimationFadingText", "targetText": {"ref": "g", "component": "Text"},
      "selectFadingType": "FadeOut", "time": 1, "targetEvents": [)" + hit("p") + "]}") +
                      "," + probeObject("p")));
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto alpha = [&] { return run.object("g")->getComponent<tesslar::Text>()->color.a; };
  run.call("g", "UI_AddAnimationFadingText", "OnTriggerFadingText");
  run.until(0.5);
  run.call("g", "UI_AddAnimationFadingText", "OnTriggerFadingText");
  run.frames(1);
  // One frame after the restart. Going on from the alpha at the moment of the call would give
  // about 0.5 instead.
  EXPECT_NEAR(alpha(), 1 - kFrame, 1e-4);
  while (alpha() > 0 && run.now() < 3) run.frames(1);
  // The loop above gives up at 3 s, so an alpha that stays above zero fails here and does not
  // hang. One hit also means that the first fade, cut short by the restart, fired nothing.
  ASSERT_EQ(run.probe("p").hits.size(), 1u);
  // The probe's time must equal the current one exactly: a firing one frame later would not have
  // been recorded yet.
  EXPECT_EQ(run.probe("p").hits[0], run.now());
}

TEST(UiAnimationTrigger, SetsTheTriggerByItsCurrentName) {
  SceneRun run(R"([{"id": "a", "components": [{"type": "Animator"}]}, {"id": "plain"},)" +
                   object("t", R"({"type": "UI_AddAnimationTrigger", "target": {"ref": "a"}, "triggerName": {"asset": "S_Name"}})") +
                   "," + object("t2", R"({"type": "UI_AddAnimationTrigger", "target": {"ref": "plain"}, "triggerName": "x"})") +
                   "]",
               R"([{"name": "S_Name", "type": "Var_String", "value": "Jump"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("t", "UI_AddAnimationTrigger", "OnTriggerTargetAnimation");
  // Changed between two calls on the same component, so the second log entry shows that the name
  // is looked up at each call.
  run.var<Var_String>("S_Name")->Value = "Land";
  run.call("t", "UI_AddAnimationTrigger", "OnTriggerTargetAnimation");
  run.call("t2", "UI_AddAnimationTrigger", "OnTriggerTargetAnimation");  // no animator: nothing
  // The field is compared with JSON null, as the target has no Animator to find.
  EXPECT_EQ(run.field("t2", "UI_AddAnimationTrigger", "animator"), nullptr);
  EXPECT_EQ(run.field("a", "Animator", "triggerLog"), nlohmann::ordered_json::parse(R"(["set Jump", "set Land"])"));
}
