/*
 * Maps the elapsed fraction of a tween pass to the eased fraction of its distance. easeValue
 * answers both ends itself and hands only 0 < t < 1 to curve, so the formulas there may rely on
 * that range. curve evaluates a closed formula or, for shake and punch, interpolates a key table
 * through keyed. easeOf and startsTween work on enum ordinals and must change together with the
 * enumerations. No state is kept between calls.
 */
#include "platform/tween/ease.hpp"

#include <cmath>
#include <iterator>

namespace tesslar {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;
// Elastic: the period is 0.3 of the pass, the amplitude the whole distance, so the phase shift is a
// quarter period.
constexpr double kElasticPeriod = 0.3;
// Makes elasticWave start at sin(−π/2) = −1, which brings the out curve to 1 − 1 = 0 at t = 0.
constexpr double kElasticShift = kElasticPeriod / 4;

// Four parabolas of one steepness, each moved to its own lowest point. Since 7.5625 = 2.75²,
// neighbouring pieces meet at 1: at t = 1/2.75 the first gives 1 and the second 0.25 + 0.75.
double outBounce(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) {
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

double inBounce(double t) { return 1 - outBounce(1 - t); }

double elasticWave(double t) { return std::sin((t - kElasticShift) * (2 * kPi) / kElasticPeriod); }

struct Key {
  double t, v;
};

// Key times must start at 0 and rise strictly, because keyed divides by the gap between
// neighbours.
constexpr Key kPunchKeys[] = {{0, 0},
                              {0.112586, 0.9976035},
                              {0.3120486, -0.1720615},
                              {0.4316337, 0.0703068},
                              {0.5524869, -0.031418},
                              {0.6549395, 0.00391},
                              {0.770987, -0.0098178},
                              {0.8838775, 0.0019392},
                              {1, 0}};
constexpr Key kShakeKeys[] = {{0, 0}, {0.25, 1}, {0.75, -1}, {1, 0}};

// Between two keys the value eases with zero slope at both ends.
template <size_t N>
double keyed(const Key (&keys)[N], double t) {
  // The first key at or past t closes the span. For shake at t = 0.5 that is the key at 0.75, so s
  // and blend are 0.5 and the value is 1 + (−2)·0.5 = 0.
  for (size_t i = 1; i < N; ++i) {
    if (t <= keys[i].t) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      double s = (t - a.t) / (b.t - a.t);
      double blend = s * s * (3 - 2 * s);
      return a.v + (b.v - a.v) * blend;
    }
  }
  return keys[N - 1].v;
}

double curve(TweenEaseType type, double t) {
  using E = TweenEaseType;
  switch (type) {
    case E::OutQuad:
      return -t * (t - 2);
    case E::InQuad:
      return t * t;
    case E::InOutQuad:
      // The in-out formulas double t and join two halves at 0.5. For t = 0.75 it becomes 1.5, then
      // 0.5 after the shift, giving −0.5·(0.5·(−1.5) − 1) = 0.875.
      t *= 2;
      if (t < 1) return 0.5 * t * t;
      t -= 1;
      return -0.5 * (t * (t - 2) - 1);
    case E::InCubic:
      return t * t * t;
    case E::OutCubic:
      t -= 1;
      return t * t * t + 1;
    case E::InOutCubic:
      t *= 2;
      if (t < 1) return 0.5 * t * t * t;
      t -= 2;
      return 0.5 * (t * t * t + 2);
    case E::InQuart:
      return t * t * t * t;
    case E::OutQuart:
      t -= 1;
      // The shifted t is negative and an even power loses that sign, hence the negation that cubic
      // and quint do without.
      return -(t * t * t * t - 1);
    case E::InOutQuart:
      t *= 2;
      if (t < 1) return 0.5 * t * t * t * t;
      t -= 2;
      return -0.5 * (t * t * t * t - 2);
    case E::InQuint:
      return t * t * t * t * t;
    case E::OutQuint:
      t -= 1;
      return t * t * t * t * t + 1;
    case E::InOutQuint:
      t *= 2;
      if (t < 1) return 0.5 * t * t * t * t * t;
      t -= 2;
      return 0.5 * (t * t * t * t * t + 2);
    case E::InSine:
      return 1 - std::cos(t * kPi / 2);
    case E::OutSine:
      return std::sin(t * kPi / 2);
    case E::InOutSine:
      return -0.5 * (std::cos(kPi * t) - 1);
    case E::InExpo:
      // Tends to 2⁻¹⁰, about 0.001, rather than 0 as t nears 0; the fixed ends in easeValue cover
      // that gap.
      return std::pow(2.0, 10 * (t - 1));
    case E::OutExpo:
      return 1 - std::pow(2.0, -10 * t);
    case E::InOutExpo:
      t *= 2;
      if (t < 1) return 0.5 * std::pow(2.0, 10 * (t - 1));
      return 0.5 * (2 - std::pow(2.0, -10 * (t - 1)));
    case E::InCirc:
      return -(std::sqrt(1 - t * t) - 1);
    case E::OutCirc:
      t -= 1;
      return std::sqrt(1 - t * t);
    case E::InOutCirc:
      t *= 2;
      if (t < 1) return -0.5 * (std::sqrt(1 - t * t) - 1);
      t -= 2;
      return 0.5 * (std::sqrt(1 - t * t) + 1);
    case E::InBounce:
      return inBounce(t);
    case E::OutBounce:
      return outBounce(t);
    case E::InOutBounce:
      return t < 0.5 ? inBounce(t * 2) * 0.5 : outBounce(t * 2 - 1) * 0.5 + 0.5;
    case E::InBack:
      // Dips to about −0.1 near t = 0.42 before rising, so results can leave 0…1.
      return t * t * ((kBack + 1) * t - kBack);
    case E::OutBack:
      t -= 1;
      return t * t * ((kBack + 1) * t + kBack) + 1;
    case E::InOutBack: {
      // Each half is scaled by 0.5, so the larger constant keeps the overshoot near 0.1.
      const double s = kBack * 1.525;
      t *= 2;
      if (t < 1) return 0.5 * (t * t * ((s + 1) * t - s));
      t -= 2;
      return 0.5 * (t * t * ((s + 1) * t + s) + 2);
    }
    case E::InElastic:
      t -= 1;
      return -(std::pow(2.0, 10 * t) * elasticWave(t));
    case E::OutElastic:
      return std::pow(2.0, -10 * t) * elasticWave(t) + 1;
    case E::InOutElastic:
      // The doubled time runs 0…2; the wave keeps the same period in units of the pass.
      t = t * 2 - 1;
      if (t < 0) return -0.5 * (std::pow(2.0, 10 * t) * elasticWave(t));
      return std::pow(2.0, -10 * t) * elasticWave(t) * 0.5 + 1;
    case E::Spring:
      // The power needs 1 − t ≥ 0, and it fades the sine out towards the end. Midway the curve is
      // already past its target, at about 1.05.
      return (std::sin(kPi * t * (0.2 + 2.5 * t * t * t)) * std::pow(1 - t, 2.2) + t) * (1 + 1.2 * (1 - t));
    case E::Shake:
      return keyed(kShakeKeys, t);
    case E::Punch:
      return keyed(kPunchKeys, t);
    default:
      return t;
  }
}

// Indexed by AnimType's ordinal, so the order must follow that enumeration: EaseOutQuad is 20 and
// entry 20 is OutQuad.
constexpr TweenEaseType kAnimTypeCurves[] = {
    TweenEaseType::None,       TweenEaseType::InBack,     TweenEaseType::OutBack,      TweenEaseType::InOutBack,
    TweenEaseType::InBounce,   TweenEaseType::OutBounce,  TweenEaseType::InOutBounce,  TweenEaseType::InCirc,
    TweenEaseType::OutCirc,    TweenEaseType::InOutCirc,  TweenEaseType::InCubic,      TweenEaseType::OutCubic,
    TweenEaseType::InOutCubic, TweenEaseType::InElastic,  TweenEaseType::OutElastic,   TweenEaseType::InOutElastic,
    TweenEaseType::InExpo,     TweenEaseType::OutExpo,    TweenEaseType::InOutExpo,    TweenEaseType::InQuad,
    TweenEaseType::OutQuad,    TweenEaseType::InOutQuad,  TweenEaseType::InQuart,      TweenEaseType::OutQuart,
    TweenEaseType::InOutQuart, TweenEaseType::InQuint,    TweenEaseType::OutQuint,     TweenEaseType::InOutQuint,
    TweenEaseType::InSine,     TweenEaseType::OutSine,    TweenEaseType::InOutSine,    TweenEaseType::Linear,
    TweenEaseType::Punch,      TweenEaseType::Shake,      TweenEaseType::Spring,
};

}  // namespace

TweenEaseType easeOf(AnimType type) {
  auto i = static_cast<int32_t>(type);
  if (i < 0 || i >= static_cast<int32_t>(std::size(kAnimTypeCurves))) return TweenEaseType::None;
  return kAnimTypeCurves[i];
}

bool startsTween(TweenEaseType type) {
  auto i = static_cast<int32_t>(type);
  if (i < 1 || i > 37) return false;
  return type != TweenEaseType::Once && type != TweenEaseType::Clamp;
}

// Written as a negated comparison, the first test also sends NaN to 0.
double easeValue(TweenEaseType type, double t) {
  // The ends are exact whatever rounding the formulas carry, so a finished tween lands on its value.
  if (!(t > 0)) return 0;
  if (t >= 1) return endsAtStart(type) ? 0 : 1;
  return curve(type, t);
}

}  // namespace tesslar
