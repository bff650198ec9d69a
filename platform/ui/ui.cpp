/*
 * Computes where UI rects lie inside their parents, fits root canvases to the screen, maps screen
 * points into rects, and registers the UI component types. Rect sizes are not stored: they are
 * worked out on demand from the parent's size, the anchors and sizeDelta. The sync functions
 * reconcile anchoredPosition with the transform's local x, y, using the last position they wrote
 * to tell which side moved. Canvas layout ends by setting the anchored position, so that a later
 * sync leaves the canvas in place. The group functions walk from an object to the root, and the
 * controls consult them before acting.
 */
#include "platform/ui/ui.hpp"

#include <cmath>

#include "platform/io/reflect.hpp"
#include "platform/ui/ui_system.hpp"

namespace tesslar {

namespace {
Vector2 mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
}  // namespace

// ---- pointer callbacks -------------------------------------------------------------------------

GameObject* PointerEventData::currentRaycast() const {
  // A miss is remembered too: hitKnown_ is set even when the raycast finds nothing, so repeated
  // calls for one event cost at most one raycast. With no UI system attached, the stored hit is
  // returned as it is.
  if (!hitKnown_ && ui_) {
    hit_ = ui_->raycast(position);
    hitKnown_ = true;
  }
  return hit_.get();
}

// ---- RectTransform -----------------------------------------------------------------------------

RectTransform* RectTransform::parentRect() const {
  // Looks one level up only. A plain object between two rects breaks the chain, and the lower rect
  // then measures against a zero-sized parent.
  Transform* p = transform().parent();
  return p ? p->gameObject().getComponent<RectTransform>() : nullptr;
}

// Recurses through parent->size() up the chain, so the cost grows with depth. In a 1080 × 1920
// parent, anchors (0, 0) to (1, 1) with sizeDelta (-40, -40) give 1040 × 1880; a pivot of (0.5,
// 0.5) puts min at (-520, -940).
UiRect RectTransform::rect() const {
  const RectTransform* parent = parentRect();
  Vector2 parentSize = parent ? parent->size() : Vector2{};
  Vector2 size = mul(parentSize, anchorMax - anchorMin) + sizeDelta;
  return {-mul(pivot, size), size};
}

UiRect RectTransform::rectWithin(const UiRect* parentRect) const {
  Vector2 parentSize = parentRect ? parentRect->size : Vector2{};
  Vector2 size = mul(parentSize, anchorMax - anchorMin) + sizeDelta;
  return {-mul(pivot, size), size};
}

Vector2 RectTransform::anchorReference() const {
  const RectTransform* parent = parentRect();
  UiRect pr = parent ? parent->rect() : UiRect{};
  return anchorReferenceWithin(&pr);
}

// Picks the point between the two anchor corners at the pivot's fraction. With a parent rect from
// (-540, -960) sized 1080 × 1920, anchors (0, 0) to (1, 0) and pivot (0.5, 0), lo is (-540, -960),
// hi is (540, -960) and the result is (0, -960).
Vector2 RectTransform::anchorReferenceWithin(const UiRect* parentRect) const {
  UiRect pr = parentRect ? *parentRect : UiRect{};
  Vector2 lo = pr.min + mul(pr.size, anchorMin);
  Vector2 hi = pr.min + mul(pr.size, anchorMax);
  return lo + mul(hi - lo, pivot);
}

Vector2 RectTransform::getAnchoredPosition() {
  // Syncing first picks up a transform moved since the last reconcile; it may also write the
  // transform, so this getter is not const.
  sync();
  return anchoredPosition;
}

// Unlike sync, this overrides a transform move that has not been reconciled yet. Local z is kept.
void RectTransform::setAnchoredPosition(Vector2 position) {
  anchoredPosition = position;
  Vector2 ref = anchorReference();
  Transform& t = transform();
  Vector3 lp = t.localPosition();
  Vector3 want{ref.x + position.x, ref.y + position.y, lp.z};
  if (!(want == lp)) t.setLocalPosition(want);
  // Must match what the transform now holds, or the next sync would take this write for an outside
  // move.
  lastLocal_ = want;
  synced_ = true;
}

void RectTransform::setSizeDelta(Vector2 size) {
  sync();  // children measure from this rect: keep their anchored positions where they are
  // The anchor reference does not depend on sizeDelta, so this element's own transform needs no
  // new position.
  sizeDelta = size;
}

void RectTransform::sync() {
  const RectTransform* parent = parentRect();
  UiRect pr = parent ? parent->rect() : UiRect{};
  syncWithin(&pr);
}

// On the first call anchoredPosition wins, whatever the transform holds. Later, with the reference
// at (0, -960) and anchoredPosition (0, 100), the transform is put at y = -860; if something moves
// it to -800, the next call makes anchoredPosition (0, 160). When both sides changed, the
// transform's move replaces the value written to the field.
void RectTransform::syncWithin(const UiRect* parentRect) {
  Transform& t = transform();
  Vector3 lp = t.localPosition();
  Vector2 ref = anchorReferenceWithin(parentRect);
  // A transform moved since the last reconcile (a tween of its local position) wins.
  if (synced_ && !(lp == lastLocal_)) anchoredPosition = lp.xy() - ref;
  // If only the parent's rect or the anchors changed, anchoredPosition stands and the transform is
  // moved to follow the new reference.
  Vector3 want{ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, lp.z};
  if (!(want == lp)) t.setLocalPosition(want);
  lastLocal_ = want;
  synced_ = true;
}

void RectTransform::getWorldCorners(Vector3 out[4]) const {
  UiRect r = rect();
  const Transform& t = transform();
  out[0] = t.transformPoint({r.min.x, r.min.y, 0});
  out[1] = t.transformPoint({r.min.x, r.max().y, 0});
  out[2] = t.transformPoint({r.max().x, r.max().y, 0});
  out[3] = t.transformPoint({r.max().x, r.min.y, 0});
}

RectTransform& rectTransformOf(GameObject& object) {
  if (auto* rt = object.getComponent<RectTransform>()) return *rt;
  // Creates the component through its registered type when the registry knows it, and directly
  // otherwise. Both ways yield a RectTransform, which the static_cast below relies on.
  const Registry* reg = object.engine().registry();
  const TypeInfo* info = reg ? reg->typeOf<RectTransform>() : nullptr;
  Component* c = info ? object.addComponent(info->createComponent()) : object.addComponent<RectTransform>();
  return static_cast<RectTransform&>(*c);
}

bool screenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, Vector2& local) {
  return screenPointToLocalPoint(rect.transform().localToWorldMatrix(), screen, local);
}

bool screenPointToLocalPoint(const Matrix4x4& m, Vector2 screen, Vector2& local) {
  // The determinant of the 3 × 3 part is tested before inverting. A uniform scale s gives s³, so
  // scales below about 0.0001 count as flattened, as does a zero scale on z alone.
  float det = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
              m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
              m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
  if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
  Matrix4x4 inv = m.inverse();
  // The screen ray runs along +z into the UI; where it meets the rect's plane is the point.
  Vector3 o = inv.multiplyPoint3x4({screen.x, screen.y, 0});
  Vector3 d = inv.multiplyVector({0, 0, 1});
  if (std::fabs(d.z) < 1e-9f) return false;
  // Solves o.z + t · d.z = 0 for the rect's plane, local z = 0. t may be negative, so a plane on
  // either side of screen z = 0 is hit.
  float t = -o.z / d.z;
  Vector3 p = o + d * t;
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  // Written on success only; after a false return the caller's value is unchanged.
  local = p.xy();
  return true;
}

bool rectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen) {
  Vector2 local;
  return screenPointToLocalPointInRectangle(rect, screen, local) && rect.rect().contains(local);
}

// ---- Canvas ------------------------------------------------------------------------------------

bool Canvas::isRootCanvas() const {
  for (Transform* p = transform().parent(); p; p = p->parent())
    if (p->gameObject().getComponent<Canvas>()) return false;
  return true;
}

Vector2 Canvas::canvasSize() const {
  auto* rt = gameObject().getComponent<RectTransform>();
  return rt ? rt->size() : engine().screenSize();
}

void Canvas::layout() {
  if (!isRootCanvas()) return;
  Vector2 screen = engine().screenSize();
  float s = 1;
  // Non-positive sizes have no usable logarithm, so the scale stays 1 for them. For a 1080 × 1920
  // reference on a 2160 × 1920 screen, w = 1 and h = 0; a match of 0.5 gives 2^0.5, about 1.414.
  if (referenceResolution.x > 0 && referenceResolution.y > 0 && screen.x > 0 && screen.y > 0) {
    float w = std::log2(screen.x / referenceResolution.x);
    float h = std::log2(screen.y / referenceResolution.y);
    s = std::exp2(w + (h - w) * mathf::clamp01(matchWidthOrHeight));
  }
  scaleFactor = s;
  RectTransform& rt = rectTransformOf(gameObject());
  // Coinciding anchors take nothing from a parent's size, so the rect's size is exactly sizeDelta.
  rt.anchorMin = rt.anchorMax = Vector2{0, 0};
  rt.pivot = {0.5f, 0.5f};
  rt.sizeDelta = screen / s;
  Transform& t = transform();
  // Each transform write is skipped when the value already holds, so a repeated layout of an
  // unchanged screen does not touch the transform needlessly.
  if (!(t.localScale() == Vector3{s, s, s})) t.setLocalScale({s, s, s});
  Vector3 centre{screen.x * 0.5f, screen.y * 0.5f, 0};
  if (!(t.position() == centre)) t.setPosition(centre);
  if (!(t.localRotation() == Quaternion::identity())) t.setLocalRotation(Quaternion::identity());
  // Records the placed position as the anchored one. Otherwise a first sync would push the old
  // anchoredPosition and shift the canvas off centre.
  rt.setAnchoredPosition(t.localPosition().xy() - rt.anchorReference());
}

void Canvas::Awake() {
  rectTransformOf(gameObject());
  layout();
}

void Canvas::OnEnable() {
  ui(engine()).addCanvas(*this);
  layout();
}

void Canvas::OnDisable() {
  // The system may be absent here, in which case there is nothing to leave.
  if (auto* s = engine().system<UiSystem>()) s->removeCanvas(*this);
}

// Starts at the object itself and skips disabled groups. Two nested groups at 0.5 give 0.25; no
// groups give 1.
float groupAlpha(const GameObject& object) {
  float a = 1;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    for (CanvasGroup* g : t->gameObject().getComponents<CanvasGroup>())
      if (g->enabled()) a *= g->alpha;
  return a;
}

bool groupsInteractable(const GameObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent())
    for (CanvasGroup* g : t->gameObject().getComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

// ---- controls ----------------------------------------------------------------------------------

void Button::Press() {
  // Checked at the moment of the click, so a button disabled between press and release does not
  // fire. Calls from code pass the same check.
  if (isInteractable()) onClick.invoke();
}

void InputField::SetText(const std::string& value) { text = value; }

void InputField::EndEdit() {
  // Cleared before the event, so handlers see the field unfocused and one that sets the focus
  // again keeps it.
  isFocused = false;
  onEndEdit.invoke();
}

// ---- registration ------------------------------------------------------------------------------

namespace {
// Adds the fields inherited from Graphic to the builder of each concrete type.
template <class G>
void graphicFields(TypeBuilder<G>& b) {
  b.field("color", &G::color).field("raycastTarget", &G::raycastTarget);
}
}  // namespace

void registerUiTypes(Registry& reg) {
  registerComponent<RectTransform>(reg, "RectTransform", "", "")
      .summary("A UI element's place in its parent's rect; scene files write it as the object's \"rect\".")
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot)
      .field("anchoredPosition", &RectTransform::anchoredPosition)
      .field("sizeDelta", &RectTransform::sizeDelta);
  registerComponent<Canvas>(reg, "Canvas", "", "Component/UI/Canvas")
      .summary("The root of a UI tree, over the whole screen, scaled from its reference resolution.")
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight).range(0, 1)
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("scaleFactor", &Canvas::scaleFactor).runtime();
  registerComponent<CanvasGroup>(reg, "CanvasGroup", "", "Component/UI/Canvas Group")
      .summary("Fades a UI subtree, and can make it non-interactable or let the pointer through.")
      .field("alpha", &CanvasGroup::alpha).range(0, 1)
      .field("interactable", &CanvasGroup::interactable)
      .field("blocksRaycasts", &CanvasGroup::blocksRaycasts);

  registerEnum<TextAnchor>(reg, "TextAnchor");
  {
    auto b = registerComponent<Image>(reg, "Image", "", "Component/UI/Image");
    b.summary("A sprite drawn in its rect; a raycast target takes the pointer.")
        .field("sprite", &Image::sprite)
        .field("fillAmount", &Image::fillAmount).range(0, 1);
    graphicFields(b);
  }
  {
    auto b = registerComponent<Text>(reg, "Text", "", "Component/UI/Text");
    b.summary("The plain UI text.")
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment);
    graphicFields(b);
  }
  {
    auto b = registerComponent<Label>(reg, "Label", "", "Component/UI/Label");
    b.summary("The rich-text label.")
        .field("text", &Label::text)
        .field("fontSize", &Label::fontSize)
        .field("alignment", &Label::alignment);
    graphicFields(b);
  }
  registerComponent<Button>(reg, "Button", "", "Component/UI/Button")
      .summary("Fires onClick when pressed and released on it while interactable; its image is the Image on its object.")
      .field("interactable", &Button::interactable)
      .field("onClick", &Button::onClick)
      .method("Press", &Button::Press);
  registerComponent<InputField>(reg, "InputField", "", "Component/UI/Input Field")
      .summary("A text the player types; ending the edit fires onEndEdit.")
      .field("text", &InputField::text)
      .field("interactable", &InputField::interactable)
      .field("onEndEdit", &InputField::onEndEdit)
      .field("isFocused", &InputField::isFocused).runtime()
      .method("SetText", &InputField::SetText)
      .method("EndEdit", &InputField::EndEdit);
  registerComponent<EventTrigger>(reg, "EventTrigger", "", "Component/Event/Event Trigger")
      .summary("Event lists fired by the pointer on its UI element: pressed, dragged, released, clicked.")
      .field("onPointerDown", &EventTrigger::onPointerDown)
      .field("onDrag", &EventTrigger::onDrag)
      .field("onPointerUp", &EventTrigger::onPointerUp)
      .field("onPointerClick", &EventTrigger::onPointerClick);
}

}  // namespace tesslar

// The macro supplies reg; the body sits outside the namespace, hence the qualified call.
TESSLAR_TYPES(platform_ui) { tesslar::registerUiTypes(reg); }
