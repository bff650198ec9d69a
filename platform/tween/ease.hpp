#pragma once
// Tween curves: the stored curve enumeration, the UI components' own curve order, and the curve
// functions shared by both tweening libraries.
#include <cstdint>

#include "platform/core/enum_table.hpp"

namespace tesslar {

// Designers' choices are stored as these ordinals: names, order and values are fixed.
// Out-quad (2) comes before in-quad (3); every other family runs in, out, in-out. PingPong (37)
// is the linear curve played back and forth.
TESSLAR_ENUM(TweenEaseType,
  None = 0,
  Linear = 1,
  OutQuad = 2,
  InQuad = 3,
  InOutQuad = 4,
  InCubic = 5,
  OutCubic = 6,
  InOutCubic = 7,
  InQuart = 8,
  OutQuart = 9,
  InOutQuart = 10,
  InQuint = 11,
  OutQuint = 12,
  InOutQuint = 13,
  InSine = 14,
  OutSine = 15,
  InOutSine = 16,
  InExpo = 17,
  OutExpo = 18,
  InOutExpo = 19,
  InCirc = 20,
  OutCirc = 21,
  InOutCirc = 22,
  InBounce = 23,
  OutBounce = 24,
  InOutBounce = 25,
  InBack = 26,
  OutBack = 27,
  InOutBack = 28,
  InElastic = 29,
  OutElastic = 30,
  InOutElastic = 31,
  Spring = 32,
  Shake = 33,
  Punch = 34,
  Once = 35,
  Clamp = 36,
  PingPong = 37,
  CustomCurve = 38)

// The UI move component's own curve order; each member names the curve of the same name above.
TESSLAR_ENUM(AnimType,
  Nothing = 0,
  EaseInBack = 1,
  EaseOutBack = 2,
  EaseInOutBack = 3,
  EaseInBounce = 4,
  EaseOutBounce = 5,
  EaseInOutBounce = 6,
  EaseInCirc = 7,
  EaseOutCirc = 8,
  EaseInOutCirc = 9,
  EaseInCubic = 10,
  EaseOutCubic = 11,
  EaseInOutCubic = 12,
  EaseInElastic = 13,
  EaseOutElastic = 14,
  EaseInOutElastic = 15,
  EaseInExpo = 16,
  EaseOutExpo = 17,
  EaseInOutExpo = 18,
  EaseInQuad = 19,
  EaseOutQuad = 20,
  EaseInOutQuad = 21,
  EaseInQuart = 22,
  EaseOutQuart = 23,
  EaseInOutQuart = 24,
  EaseInQuint = 25,
  EaseOutQuint = 26,
  EaseInOutQuint = 27,
  EaseInSine = 28,
  EaseOutSine = 29,
  EaseInOutSine = 30,
  EaseLinear = 31,
  EasePunch = 32,
  EaseShake = 33,
  EaseSpring = 34)

// The curve an AnimType names; None for Nothing and for any value outside 1…34.
TweenEaseType easeOf(AnimType type);

// False for None, Once, Clamp, CustomCurve and any value outside 0…38: those start no tween.
bool startsTween(TweenEaseType type);

// PingPong plays linearly with the direction reversing at the end of every pass.
inline bool isPingPong(TweenEaseType type) { return type == TweenEaseType::PingPong; }

// Punch and shake return to the start value; every other curve ends on the end value.
inline bool endsAtStart(TweenEaseType type) { return type == TweenEaseType::Punch || type == TweenEaseType::Shake; }

// The curve's value f(t) for the elapsed fraction t of a pass (clamped to 0…1); a tweened value
// runs as start + (end − start)·f(t). f(0) is exactly 0, f(1) exactly 1 (0 for punch and shake).
// Curves that start no tween, and PingPong, evaluate as linear.
double easeValue(TweenEaseType type, double t);

}  // namespace tesslar
