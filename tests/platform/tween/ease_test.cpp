/*
 * Compares the easing functions with a second set of formulas written out here. A table pairs each
 * curve type with its reference function, and the tests walk that table at the quarter points, at
 * the ends and outside the range 0 to 1. Further tests fix the numbering of the types, which of
 * them may start a tween, and how the UI's own order maps to them. The numbers matter because
 * types are stored and converted by ordinal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/tween/ease.hpp"

using namespace tesslar;

namespace {

// Reference curves, written in the normalised forms rather than the start/change/duration form.
constexpr double kPi = 3.14159265358979323846;
// This sets how far the back curves overshoot: out-back rises about 10% past its end.
constexpr double c1 = 1.70158;
constexpr double c2 = c1 * 1.525;
// Being c1 + 1, it makes in-back finish at c3 - c1 = 1.
constexpr double c3 = c1 + 1;
// The elastic curves multiply t by 10 and by this, so a full wave takes 2 * pi / (10 * c4) = 0.3.
constexpr double c4 = 2 * kPi / 3;  // elastic period 0.3

// Four parabolas of equal width factor, each resting on a higher base. The first reaches 1 at t =
// 1 / 2.75, as 2.75 squared is 7.5625. At t = 0.5 the second applies: 7.5625 * (0.5 - 0.5455)² +
// 0.75 = 0.765625.
double outBounce(double t) {
  const double n1 = 7.5625, d1 = 2.75;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) return n1 * (t - 1.5 / d1) * (t - 1.5 / d1) + 0.75;
  if (t < 2.5 / d1) return n1 * (t - 2.25 / d1) * (t - 2.25 / d1) + 0.9375;
  return n1 * (t - 2.625 / d1) * (t - 2.625 / d1) + 0.984375;
}

// Keyed curves: zero slope at every key, blended by 3s² − 2s³.
double between(double t0, double v0, double t1, double v1, double t) {
  // The share of the way from one key to the next, so the two times must differ. Halfway, s = 0.5
  // gives 3 * 0.25 - 2 * 0.125 = 0.5.
  double s = (t - t0) / (t1 - t0);
  return v0 + (v1 - v0) * (3 * s * s - 2 * s * s * s);
}

// The name is there for the failure messages, which would otherwise show no more than a number.
struct Curve {
  TweenEaseType type;
  const char* name;
  std::function<double(double)> f;
};

std::vector<Curve> referenceCurves() {
  using E = TweenEaseType;
  // The lambdas below capture this helper by value, so they stay valid after the function returns.
  auto p = [](double x, int n) { return std::pow(x, n); };
  // PingPong is listed as a straight line because easeValue covers a single pass.
  return {
      {E::Linear, "Linear", [](double t) { return t; }},
      {E::PingPong, "PingPong", [](double t) { return t; }},
      {E::InQuad, "InQuad", [=](double t) { return p(t, 2); }},
      {E::OutQuad, "OutQuad", [=](double t) { return 1 - p(1 - t, 2); }},
      {E::InOutQuad, "InOutQuad", [=](double t) { return t < 0.5 ? 2 * p(t, 2) : 1 - p(-2 * t + 2, 2) / 2; }},
      {E::InCubic, "InCubic", [=](double t) { return p(t, 3); }},
      {E::OutCubic, "OutCubic", [=](double t) { return 1 - p(1 - t, 3); }},
      {E::InOutCubic, "InOutCubic", [=](double t) { return t < 0.5 ? 4 * p(t, 3) : 1 - p(-2 * t + 2, 3) / 2; }},
      {E::InQuart, "InQuart", [=](double t) { return p(t, 4); }},
      {E::OutQuart, "OutQuart", [=](double t) { return 1 - p(1 - t, 4); }},
      {E::InOutQuart, "InOutQuart", [=](double t) { return t < 0.5 ? 8 * p(t, 4) : 1 - p(-2 * t + 2, 4) / 2; }},
      {E::InQuint, "InQuint", [=](double t) { return p(t, 5); }},
      {E::OutQuint, "OutQuint", [=](double t) { return 1 - p(1 - t, 5); }},
      {E::InOutQuint, "InOutQuint", [=](double t) { return t < 0.5 ? 16 * p(t, 5) : 1 - p(-2 * t + 2, 5) / 2; }},
      {E::InSine, "InSine", [](double t) { return 1 - std::cos(t * kPi / 2); }},
      {E::OutSine, "OutSine", [](double t) { return std::sin(t * kPi / 2); }},
      {E::InOutSine, "InOutSine", [](double t) { return -(std::cos(kPi * t) - 1) / 2; }},
      {E::InExpo, "InExpo", [](double t) { return t == 0 ? 0 : std::pow(2, 10 * t - 10); }},
      {E::OutExpo, "OutExpo", [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }},
      {E::InOutExpo, "InOutExpo",
       [](double t) {
         // The powers don't reach the ends by themselves: at t = 0 the formula gives 2^-10 / 2,
         // about 0.0005, so both ends are returned directly.
         if (t == 0 || t == 1) return t;
         return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
       }},
      {E::InCirc, "InCirc", [](double t) { return 1 - std::sqrt(1 - t * t); }},
      {E::OutCirc, "OutCirc", [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
      {E::InOutCirc, "InOutCirc",
       [](double t) {
         // The first half runs the in curve at double speed and half height, and the second half
         // mirrors it. The two meet at 0.5.
         return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
       }},
      {E::InBounce, "InBounce", [](double t) { return 1 - outBounce(1 - t); }},
      {E::OutBounce, "OutBounce", [](double t) { return outBounce(t); }},
      {E::InOutBounce, "InOutBounce",
       [](double t) { return t < 0.5 ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2; }},
      {E::InBack, "InBack", [](double t) { return c3 * t * t * t - c1 * t * t; }},
      {E::OutBack, "OutBack", [=](double t) { return 1 + c3 * p(t - 1, 3) + c1 * p(t - 1, 2); }},
      {E::InOutBack, "InOutBack",
       [=](double t) {
         // c2 takes the place of c1 in this form. At t = 0.25 the first branch gives 0.25 *
         // (3.5949 * 0.5 - 2.5949) / 2, about -0.1, which is below the start.
         return t < 0.5 ? (p(2 * t, 2) * ((c2 + 1) * 2 * t - c2)) / 2
                        : (p(2 * t - 2, 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
       }},
      {E::InElastic, "InElastic",
       [](double t) {
         if (t == 0 || t == 1) return t;
         // The shift of 10.75 puts the last peak at the end: for t near 1 the sine nears sin(-pi /
         // 2) = -1, and the minus sign in front makes that 1.
         return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * c4);
       }},
      {E::OutElastic, "OutElastic",
       [](double t) {
         if (t == 0 || t == 1) return t;
         return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * c4) + 1;
       }},
      // The in-out form keeps the 0.3 period, measured in units of the whole pass.
      {E::InOutElastic, "InOutElastic",
       [](double t) {
         if (t == 0 || t == 1) return t;
         // With 20 * t the wave runs twice as fast as in the single forms, so its period is 0.3 of
         // a half and 0.15 of the whole pass.
         return t < 0.5 ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 10.75) * c4)) / 2
                        : std::pow(2, -20 * t + 10) * std::sin((20 * t - 10.75) * c4) / 2 + 1;
       }},
      {E::Spring, "Spring",
       [](double t) {
         // At t = 1 the power term is 0 and the last factor is 1, which leaves t itself, so the
         // curve ends on 1. At t = 0 both the sine and t are 0.
         return (std::sin(kPi * t * (0.2 + 2.5 * t * t * t)) * std::pow(1 - t, 2.2) + t) * (1 + 1.2 * (1 - t));
       }},
      {E::Shake, "Shake",
       [](double t) {
         // This reference holds at the quarters and the ends alone; other times would wrongly read
         // as 0.
         if (t == 0.5) return 0.0;  // halfway from +1 to −1
         return t == 0.25 ? 1.0 : t == 0.75 ? -1.0 : 0.0;
       }},
      {E::Punch, "Punch",
       [](double t) {
         if (t == 0 || t == 1) return 0.0;
         // Each quarter is blended between the two keys around it. Times other than 0.25 and 0.5
         // fall through to the last pair, which fits 0.75.
         if (t == 0.25) return between(0.112586, 0.9976035, 0.3120486, -0.1720615, t);
         if (t == 0.5) return between(0.4316337, 0.0703068, 0.5524869, -0.031418, t);
         return between(0.6549395, 0.00391, 0.770987, -0.0098178, t);
       }},
  };
}

TEST(Curves, EveryCurveMatchesItsDefinitionAtTheQuarters) {
  auto curves = referenceCurves();
  // The count catches a row lost from the table, which the loop below could not notice.
  ASSERT_EQ(curves.size(), 35u);  // 32 shaped curves, PingPong's linear one, shake, punch
  for (const Curve& c : curves) {
    // Shake and Punch have references for just these times, so adding a time here means extending
    // those two first.
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0})
      EXPECT_NEAR(easeValue(c.type, t), c.f(t), 1e-9) << c.name << " at t=" << t;
  }
}

TEST(Curves, EndsAreExactAndTimeIsClamped) {
  for (const Curve& c : referenceCurves()) {
    // Curves that swing and come back finish at 0, the others at 1.
    const double end = endsAtStart(c.type) ? 0.0 : 1.0;
    // Exact equality is needed here: an exponential curve left to its formula would miss the end
    // by about 0.001.
    EXPECT_EQ(easeValue(c.type, 0.0), 0.0) << c.name;
    EXPECT_EQ(easeValue(c.type, 1.0), end) << c.name;
    EXPECT_EQ(easeValue(c.type, -0.5), 0.0) << c.name;
    EXPECT_EQ(easeValue(c.type, 7.0), end) << c.name;
  }
}

TEST(Curves, OvershootingCurvesLeaveTheRange) {
  // Spring and out-back pass the end and settle on it; in-back first pulls back below the start.
  EXPECT_GT(easeValue(TweenEaseType::Spring, 0.5), 1.0);
  // The reference gives 1 - 0.042 + 0.106 = 1.064 here. In-back is its mirror image, so at 0.25 it
  // gives -0.064.
  EXPECT_GT(easeValue(TweenEaseType::OutBack, 0.75), 1.0);
  EXPECT_LT(easeValue(TweenEaseType::InBack, 0.25), 0.0);
  EXPECT_LT(easeValue(TweenEaseType::Shake, 0.75), 0.0);
}

TEST(Curves, OnlyShapedCurvesAndPingPongStartATween) {
  using E = TweenEaseType;
  // The loop runs past both ends of the valid numbers, so out-of-range casts must be refused as
  // well.
  for (int v = -1; v <= 40; ++v) {
    auto type = static_cast<E>(v);
    // Refused are 0 and below, 35, 36, and 38 upwards; 38 is CustomCurve.
    bool starts = v >= 1 && v <= 37 && v != 35 && v != 36;
    EXPECT_EQ(startsTween(type), starts) << v;
  }
  EXPECT_TRUE(isPingPong(E::PingPong));
  EXPECT_FALSE(isPingPong(E::Linear));
  // The stored ordinals.
  EXPECT_EQ(static_cast<int>(E::OutQuad), 2);
  // OutQuad comes before InQuad in this numbering, so the two are easy to swap by mistake.
  EXPECT_EQ(static_cast<int>(E::InQuad), 3);
  EXPECT_EQ(static_cast<int>(E::Punch), 34);
  EXPECT_EQ(static_cast<int>(E::CustomCurve), 38);
}

TEST(Curves, UiCurveOrderNamesTheSameCurves) {
  using E = TweenEaseType;
  // The index is the AnimType number. The order differs from TweenEaseType: index 19 is InQuad
  // here, while InQuad itself is 3.
  const E expected[] = {E::None,       E::InBack,     E::OutBack,      E::InOutBack, E::InBounce,  E::OutBounce,
                        E::InOutBounce, E::InCirc,    E::OutCirc,      E::InOutCirc, E::InCubic,   E::OutCubic,
                        E::InOutCubic, E::InElastic,  E::OutElastic,   E::InOutElastic, E::InExpo, E::OutExpo,
                        E::InOutExpo,  E::InQuad,     E::OutQuad,      E::InOutQuad, E::InQuart,   E::OutQuart,
                        E::InOutQuart, E::InQuint,    E::OutQuint,     E::InOutQuint, E::InSine,   E::OutSine,
                        E::InOutSine,  E::Linear,     E::Punch,        E::Shake,     E::Spring};
  for (int v = 0; v < 35; ++v) EXPECT_EQ(easeOf(static_cast<AnimType>(v)), expected[v]) << v;
  // 35 is the first number past the table, and like a negative one it maps to None.
  EXPECT_EQ(easeOf(static_cast<AnimType>(35)), E::None);
  EXPECT_EQ(easeOf(static_cast<AnimType>(-1)), E::None);
  // This ties the enum to the table above, where index 31 holds Linear.
  EXPECT_EQ(static_cast<int>(AnimType::EaseLinear), 31);
}

}  // namespace
