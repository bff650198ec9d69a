#pragma once
// Tween targets: a value reached through a getter and a setter, bound to the object it belongs to.
// Anything can be tweened this way (UI rects, colours, group alphas) without the libraries knowing
// its type; once the owner (or the optional guard) is destroyed, the tween ends quietly.
#include <functional>
#include <utility>

#include "platform/core/game_object.hpp"
#include "platform/core/math.hpp"

namespace tesslar {

template <class T>
struct TweenProperty {
  Ref<Object> owner;  // the object the tween belongs to: its lifetime, and what cancelling by object matches
  Ref<Object> guard;  // optional: the component that carries the value, when it can die before the owner
  std::function<T()> get;
  std::function<void(const T&)> set;

  bool alive() const { return owner && (!guard.wasSet() || guard) && get && set; }
};

using FloatProperty = TweenProperty<float>;
using Vector2Property = TweenProperty<Vector2>;
using Vector3Property = TweenProperty<Vector3>;
using RotationProperty = TweenProperty<Quaternion>;
using ColorProperty = TweenProperty<Color>;

// ---- adapters onto plain transforms; they belong to the transform's scene object -----------------

inline Vector3Property localPositionOf(Transform& t) {
  Transform* p = &t;
  return {&t.gameObject(), nullptr, [p] { return p->localPosition(); }, [p](const Vector3& v) { p->setLocalPosition(v); }};
}

inline Vector3Property positionOf(Transform& t) {
  Transform* p = &t;
  return {&t.gameObject(), nullptr, [p] { return p->position(); }, [p](const Vector3& v) { p->setPosition(v); }};
}

inline Vector3Property localScaleOf(Transform& t) {
  Transform* p = &t;
  return {&t.gameObject(), nullptr, [p] { return p->localScale(); }, [p](const Vector3& v) { p->setLocalScale(v); }};
}

inline RotationProperty localRotationOf(Transform& t) {
  Transform* p = &t;
  return {&t.gameObject(), nullptr, [p] { return p->localRotation(); },
          [p](const Quaternion& q) { p->setLocalRotation(q); }};
}

inline RotationProperty rotationOf(Transform& t) {
  Transform* p = &t;
  return {&t.gameObject(), nullptr, [p] { return p->rotation(); }, [p](const Quaternion& q) { p->setRotation(q); }};
}

// The x and y of a transform's local position as a 2D value (a stand-in for an anchored position).
inline Vector2Property localXYOf(Transform& t) {
  Transform* p = &t;
  return {&t.gameObject(), nullptr, [p] { return p->localPosition().xy(); },
          [p](const Vector2& v) {
            Vector3 l = p->localPosition();
            p->setLocalPosition({v.x, v.y, l.z});
          }};
}

// The alpha of anything that carries a colour; the other channels are left as they are.
inline FloatProperty alphaOf(ColorProperty color) {
  auto get = color.get;
  auto set = color.set;
  return {color.owner, color.guard, [get] { return get().a; },
          [get, set](const float& a) {
            Color c = get();
            c.a = a;
            set(c);
          }};
}

}  // namespace tesslar
