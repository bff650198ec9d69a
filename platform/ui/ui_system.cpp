#include "platform/ui/ui_system.hpp"

#include <algorithm>
#include <type_traits>

namespace tesslar {

// ---- roles -------------------------------------------------------------------------------------

const UiRoles::Slot& UiRoles::find(Component& c) {
  ObjectId id = c.instanceId();
  UiRole role;
  Component* p = &c;
  if (dynamic_cast<const RectTransform*>(p)) role.kind = UiRole::Rect;
  else if (dynamic_cast<const Canvas*>(p)) role.kind = UiRole::Canvas;
  else if (dynamic_cast<const CanvasGroup*>(p)) role.kind = UiRole::Group;
  else if (dynamic_cast<const Graphic*>(p)) role.kind = UiRole::Graphic;
  auto* drag = dynamic_cast<DragHandler*>(p);
  if (dynamic_cast<const PointerDownHandler*>(p)) role.handlers |= UiRole::kPointerDown;
  if (drag) role.handlers |= UiRole::kDrag;
  if (dynamic_cast<const PointerUpHandler*>(p)) role.handlers |= UiRole::kPointerUp;
  if (dynamic_cast<const PointerClickHandler*>(p)) role.handlers |= UiRole::kPointerClick;
  if (id.index >= slots_.size()) slots_.resize(id.index + 1);
  return slots_[id.index] = {id.generation, role, drag};
}

// ---- delivery helpers --------------------------------------------------------------------------

namespace {

template <class I>
constexpr uint8_t handlerBit() {
  if constexpr (std::is_same_v<I, PointerDownHandler>) return UiRole::kPointerDown;
  else if constexpr (std::is_same_v<I, DragHandler>) return UiRole::kDrag;
  else if constexpr (std::is_same_v<I, PointerUpHandler>) return UiRole::kPointerUp;
  else return UiRole::kPointerClick;
}

// The first live rect transform of the object, as getComponent finds it.
RectTransform* liveRect(GameObject& o, UiRoles& roles) {
  for (auto& owned : o.components())
    if (roles.of(*owned).kind == UiRole::Rect && !owned->markedForDestroy()) return static_cast<RectTransform*>(owned.get());
  return nullptr;
}

// An element's local-to-world matrix, made from its parent's only when a hit test below needs it
// (the same product, in the same order, as Transform::localToWorldMatrix).
struct MatrixChain {
  const MatrixChain* parent;
  const Transform* transform;  // null: a fixed matrix
  mutable Matrix4x4 m;
  mutable bool made;

  const Matrix4x4& get() const {
    if (!made) {
      Matrix4x4 local = Matrix4x4::trs(transform->localPosition(), transform->localRotation(), transform->localScale());
      m = parent ? parent->get() * local : local;
      made = true;
    }
    return m;
  }
};

// Walks the canvases topmost element first (the reverse of drawing order), handing each element
// its parent's rect and world matrix so that none looks its parents up. Only raycast targets are
// tested; `all` null stops at the first hit.
struct HitWalk {
  UiRoles& roles;
  Vector2 screen;
  std::vector<GameObject*>* all;
  GameObject* top = nullptr;

  // True when the walk is done.
  bool visit(GameObject& o, const UiRect* parentRect, const MatrixChain* parentMatrix) {
    if (!o.activeInHierarchy() || o.markedForDestroy()) return false;
    RectTransform* rt = nullptr;    // the one tested, the first
    RectTransform* live = nullptr;  // the one children measure from
    bool target = false;
    for (auto& owned : o.components()) {
      Component* c = owned.get();
      switch (roles.of(*c).kind) {
        case UiRole::Group:
          if (c->enabled() && !static_cast<CanvasGroup*>(c)->blocksRaycasts) return false;
          break;
        case UiRole::Canvas:
          if (!c->enabled()) return false;
          break;
        case UiRole::Graphic:
          target = target || (static_cast<Graphic*>(c)->raycastTarget && c->isActiveAndEnabled());
          break;
        case UiRole::Rect:
          if (!rt) rt = static_cast<RectTransform*>(c);
          if (!live && !c->markedForDestroy()) live = static_cast<RectTransform*>(c);
          break;
        case UiRole::Other:
          break;
      }
    }
    const Transform& t = o.transform();
    MatrixChain m{parentMatrix, &t, {}, false};
    UiRect mine;
    const UiRect* rect = nullptr;
    if (live) {
      mine = live->rectWithin(parentRect);
      rect = &mine;
    }
    const auto& children = t.children();
    for (size_t i = children.size(); i-- > 0;)
      if (visit(children[i]->gameObject(), rect, &m)) return true;
    if (!rt || !target) return false;
    Vector2 p;
    // The tested rect measures from the parent's live rect, as rect() does.
    if (!screenPointToLocalPoint(m.get(), screen, p) || !(rt == live ? mine : rt->rectWithin(parentRect)).contains(p))
      return false;
    if (!all) {
      top = &o;
      return true;
    }
    all->push_back(&o);
    return false;
  }

  void canvas(Canvas& c) {
    GameObject& o = c.gameObject();
    Transform* above = o.transform().parent();
    RectTransform* aboveRect = above ? liveRect(above->gameObject(), roles) : nullptr;
    UiRect pr = aboveRect ? aboveRect->rect() : UiRect{};
    if (above) {
      MatrixChain pm{nullptr, nullptr, above->localToWorldMatrix(), true};
      visit(o, &pr, &pm);
    } else {
      visit(o, &pr, nullptr);
    }
  }
};

// Each element's rect is handed to its children, so that none looks its parent up. Inactive
// subtrees are left as they are until they come back: nothing draws or hits them meanwhile.
void syncTree(GameObject& o, const UiRect* parentRect, UiRoles& roles) {
  if (o.markedForDestroy() || !o.activeInHierarchy()) return;
  UiRect mine;
  const UiRect* rect = nullptr;
  if (auto* rt = liveRect(o, roles)) {
    rt->syncWithin(parentRect);
    mine = rt->rectWithin(parentRect);
    rect = &mine;
  }
  for (Transform* child : o.transform().children()) syncTree(child->gameObject(), rect, roles);
}

}  // namespace

// The hit element itself or its nearest ancestor with a live handler of kind I.
template <class I>
GameObject* UiSystem::handlerOf(GameObject* hit) const {
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if ((roles_.of(*c).handlers & handlerBit<I>()) && c->isActiveAndEnabled() && !c->markedForDestroy())
        return &t->gameObject();
  return nullptr;
}

// Calls f on every live handler of kind I on the object; handlers may change the scene meanwhile.
template <class I, class F>
void UiSystem::sendTo(GameObject* object, F f) const {
  if (!object) return;
  // Few objects carry more than a handful of handlers: no allocation for those.
  constexpr size_t kInline = 8;
  Ref<Component> inlined[kInline];
  std::vector<Ref<Component>> more;
  size_t n = 0;
  for (auto& c : object->components())
    if (roles_.of(*c).handlers & handlerBit<I>()) {
      if (n < kInline) inlined[n] = c.get();
      else more.emplace_back(c.get());
      ++n;
    }
  for (size_t i = 0; i < n; ++i) {
    Component* c = (i < kInline ? inlined[i] : more[i - kInline]).get();
    if (!c || !c->isActiveAndEnabled() || c->markedForDestroy()) continue;
    if constexpr (std::is_same_v<I, DragHandler>) f(*roles_.dragHandler(*c));
    else f(*dynamic_cast<I*>(c));
  }
}

// ---- UiSystem ----------------------------------------------------------------------------------

void UiSystem::addCanvas(Canvas& canvas) {
  for (auto& c : canvases_)
    if (c.get() == &canvas) return;
  canvases_.emplace_back(&canvas);
}

void UiSystem::removeCanvas(Canvas& canvas) {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                 [&](const Ref<Canvas>& c) { return !c || c.get() == &canvas; }),
                  canvases_.end());
}

const std::vector<Canvas*>& UiSystem::rootCanvases() const {
  roots_.clear();
  for (auto& r : canvases_)
    if (Canvas* c = r.get(); c && c->isActiveAndEnabled() && !c->markedForDestroy() && c->isRootCanvas()) {
      // An insertion keeps equal orders as enabled, with no buffer to allocate.
      auto at = std::upper_bound(roots_.begin(), roots_.end(), c,
                                 [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
      roots_.insert(at, c);
    }
  return roots_;
}

void UiSystem::layout() {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& c) { return !c; }),
                  canvases_.end());
  for (Canvas* c : rootCanvases()) {
    c->layout();
    const RectTransform* above = rectTransformOf(c->gameObject()).parentRect();
    UiRect pr = above ? above->rect() : UiRect{};
    syncTree(c->gameObject(), &pr, roles_);
  }
  laidOut_ = {Transform::changeCount(), engine_.screenSize(), canvases_.size()};
}

void UiSystem::layoutIfMoved() {
  // The frame's layout runs after LateUpdate; a hit test before it needs another only when a
  // transform, the screen or the set of canvases changed since.
  LayoutStamp now{Transform::changeCount(), engine_.screenSize(), canvases_.size()};
  if (!(now == laidOut_)) layout();
}

std::vector<GameObject*> UiSystem::raycastAll(Vector2 screen) const {
  std::vector<GameObject*> hits;
  HitWalk walk{roles_, screen, &hits};
  const auto& roots = rootCanvases();
  for (size_t i = roots.size(); i-- > 0;) walk.canvas(*roots[i]);  // drawn last is on top
  return hits;
}

GameObject* UiSystem::topmostHit(Vector2 screen) const {
  HitWalk walk{roles_, screen, nullptr};
  const auto& roots = rootCanvases();
  for (size_t i = roots.size(); i-- > 0 && !walk.top;) walk.canvas(*roots[i]);
  return walk.top;
}

GameObject* UiSystem::raycast(Vector2 screen) const { return topmostHit(screen); }

void UiSystem::input() {
  Input* in = input_ ? input_ : engine_.service<Input>();
  if (!in || !pressing_) return;
  layoutIfMoved();
  // Presses come through pointerPressed; here the press moves on and ends.
  if (in->getMouseButton()) moveTo(in->pointerPosition());
  else releasePress(in->pointerPosition());
}

bool UiSystem::pointerPressed(Vector2 screen) {
  layoutIfMoved();
  return beginPress(screen);
}

void UiSystem::dispatch(const PointerSample& s) {
  if (s.down) beginPress(s.pressPosition);
  if (!pressing_) return;
  moveTo(s.position);
  if (s.up || !s.held) releasePress(s.position);
}

bool UiSystem::beginPress(Vector2 screen) {
  if (pressing_) releasePress(press_.position);  // a press without its release ends before the next
  GameObject* hit = raycast(screen);
  GameObject* down = handlerOf<PointerDownHandler>(hit);
  GameObject* click = handlerOf<PointerClickHandler>(hit);
  press_ = PointerEventData{};
  press_.position = screen;
  press_.pressPosition = screen;
  press_.knowHit(hit);
  press_.pointerPress = down ? down : click;
  clickTarget_ = click;
  dragTarget_ = handlerOf<DragHandler>(hit);
  pressing_ = true;
  PointerEventData data = press_;
  sendTo<PointerDownHandler>(down, [&](PointerDownHandler& h) { h.OnPointerDown(data); });
  // Controls keep their presses; touch areas and pads share them with the world below.
  GameObject* taker = press_.pointerPress.get();
  if (!taker) return false;
  if (Button* b = taker->getComponent<Button>(); b && b->isInteractable()) return true;
  if (InputField* f = taker->getComponent<InputField>(); f && f->interactable && f->isActiveAndEnabled()) return true;
  return false;
}

void UiSystem::moveTo(Vector2 screen) {
  if (screen == press_.position) return;
  press_.delta = screen - press_.position;
  press_.position = screen;
  if (GameObject* target = dragTarget_.get()) {
    press_.findHitWhenAsked(*this);
    PointerEventData data = press_;
    sendTo<DragHandler>(target, [&](DragHandler& h) { h.OnDrag(data); });
  }
}

void UiSystem::releasePress(Vector2 screen) {
  moveTo(screen);
  pressing_ = false;
  PointerEventData data = press_;
  data.delta = {};
  GameObject* over = raycast(screen);
  data.knowHit(over);
  GameObject* click = clickTarget_.get();
  bool clicked = click && handlerOf<PointerClickHandler>(over) == click;
  sendTo<PointerUpHandler>(data.pointerPress.get(), [&](PointerUpHandler& h) { h.OnPointerUp(data); });
  if (clicked) sendTo<PointerClickHandler>(clickTarget_.get(), [&](PointerClickHandler& h) { h.OnPointerClick(data); });
  press_ = PointerEventData{};
  clickTarget_.reset();
  dragTarget_.reset();
}

UiSystem& installUi(Engine& engine) {
  if (auto* s = engine.system<UiSystem>()) return *s;
  Input& in = installInput(engine);
  auto& ui = static_cast<UiSystem&>(engine.addSystem(std::make_unique<UiSystem>(engine)));
  ui.input_ = &in;
  in.setPointerInterceptor(&ui);
  return ui;
}

UiSystem& ui(Engine& engine) { return installUi(engine); }

}  // namespace tesslar
