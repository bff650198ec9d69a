#pragma once
// Tween targets on UI elements for both tweening libraries: anchored position, scale, rotation,
// colour and alpha of graphics, and a canvas group's alpha. Each belongs to the element's scene
// object and is guarded by the component that carries the value.
#include "platform/tween/property.hpp"
#include "platform/ui/ui.hpp"

namespace tesslar {

inline Vector2Property anchoredPositionOf(RectTransform& rect) {
  RectTransform* r = &rect;
  return {&rect.gameObject(), &rect, [r] { return r->getAnchoredPosition(); },
          [r](const Vector2& v) { r->setAnchoredPosition(v); }};
}

// The anchored position with the transform's local z, for the per-call library's UI moves.
inline Vector3Property anchoredPosition3Of(RectTransform& rect) {
  RectTransform* r = &rect;
  return {&rect.gameObject(), &rect,
          [r] {
            Vector2 p = r->getAnchoredPosition();
            return Vector3{p.x, p.y, r->transform().localPosition().z};
          },
          [r](const Vector3& v) {
            Transform& t = r->transform();
            Vector3 lp = t.localPosition();
            if (lp.z != v.z) t.setLocalPosition({lp.x, lp.y, v.z});
            r->setAnchoredPosition({v.x, v.y});
          }};
}

inline Vector3Property uiScaleOf(RectTransform& rect) {
  Vector3Property p = localScaleOf(rect.transform());
  p.guard = &rect;
  return p;
}

// The rect's rotation about its pivot.
inline RotationProperty uiRotationOf(RectTransform& rect) {
  RotationProperty p = localRotationOf(rect.transform());
  p.guard = &rect;
  return p;
}

// The rect's world rotation: a turn applied to it goes about a world axis through the pivot (the
// rect's origin), whatever its parents' rotations.
inline RotationProperty uiWorldRotationOf(RectTransform& rect) {
  RotationProperty p = rotationOf(rect.transform());
  p.guard = &rect;
  return p;
}

inline ColorProperty colorOf(Graphic& graphic) {
  Graphic* g = &graphic;
  return {&graphic.gameObject(), &graphic, [g] { return g->color; }, [g](const Color& c) { g->color = c; }};
}

inline FloatProperty alphaOf(Graphic& graphic) { return alphaOf(colorOf(graphic)); }

inline FloatProperty alphaOf(CanvasGroup& group) {
  CanvasGroup* g = &group;
  return {&group.gameObject(), &group, [g] { return g->alpha; }, [g](const float& a) { g->alpha = a; }};
}

}  // namespace tesslar
