#include "platform/ui/ui_system.hpp"

#include <algorithm>

namespace tesslar {

// ---- delivery helpers --------------------------------------------------------------------------

namespace {

// The hit element itself or its nearest ancestor with a live handler of kind I.
template <class I>
GameObject* handlerOf(GameObject* hit) {
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (c->isActiveAndEnabled() && !c->markedForDestroy() && dynamic_cast<I*>(c.get())) return &t->gameObject();
  return nullptr;
}

// Calls f on every live handler of kind I on the object; handlers may change the scene meanwhile.
template <class I, class F>
void sendTo(GameObject* object, F f) {
  if (!object) return;
  std::vector<Ref<Component>> targets;
  for (auto& c : object->components())
    if (dynamic_cast<I*>(c.get())) targets.emplace_back(c.get());
  for (auto& r : targets) {
    Component* c = r.get();
    if (!c || !c->isActiveAndEnabled() || c->markedForDestroy()) continue;
    f(*dynamic_cast<I*>(c));
  }
}

// Runs on every pointer move of a drag: one pass over each object's components, no lists made.
void collectHits(GameObject& o, Vector2 screen, std::vector<GameObject*>& out) {
  if (!o.activeInHierarchy() || o.markedForDestroy()) return;
  RectTransform* rt = nullptr;
  bool target = false;
  for (auto& owned : o.components()) {
    Component* c = owned.get();
    if (auto* g = dynamic_cast<CanvasGroup*>(c)) {
      if (g->enabled() && !g->blocksRaycasts) return;
    } else if (auto* cv = dynamic_cast<Canvas*>(c)) {
      if (!cv->enabled()) return;
    } else if (auto* gr = dynamic_cast<Graphic*>(c)) {
      target = target || (gr->raycastTarget && gr->isActiveAndEnabled());
    } else if (auto* r = dynamic_cast<RectTransform*>(c); r && !rt) {
      rt = r;
    }
  }
  if (rt && target && rectangleContainsScreenPoint(*rt, screen)) out.push_back(&o);
  for (Transform* child : o.transform().children()) collectHits(child->gameObject(), screen, out);
}

// Each element's rect is handed to its children, so that none looks its parent up. Inactive
// subtrees are left as they are until they come back: nothing draws or hits them meanwhile.
void syncTree(GameObject& o, const UiRect* parentRect) {
  if (o.markedForDestroy() || !o.activeInHierarchy()) return;
  UiRect mine;
  const UiRect* rect = nullptr;
  if (auto* rt = o.getComponent<RectTransform>()) {
    rt->syncWithin(parentRect);
    mine = rt->rectWithin(parentRect);
    rect = &mine;
  }
  for (Transform* child : o.transform().children()) syncTree(child->gameObject(), rect);
}

}  // namespace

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

std::vector<Canvas*> UiSystem::rootCanvases() const {
  std::vector<Canvas*> out;
  for (auto& r : canvases_)
    if (Canvas* c = r.get(); c && c->isActiveAndEnabled() && !c->markedForDestroy() && c->isRootCanvas()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void UiSystem::layout() {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& c) { return !c; }),
                  canvases_.end());
  for (Canvas* c : rootCanvases()) {
    c->layout();
    const RectTransform* above = rectTransformOf(c->gameObject()).parentRect();
    UiRect pr = above ? above->rect() : UiRect{};
    syncTree(c->gameObject(), &pr);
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
  for (Canvas* c : rootCanvases()) collectHits(c->gameObject(), screen, hits);
  std::reverse(hits.begin(), hits.end());  // drawn last is on top
  return hits;
}

GameObject* UiSystem::raycast(Vector2 screen) const {
  auto hits = raycastAll(screen);
  return hits.empty() ? nullptr : hits.front();
}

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
  press_.currentRaycast = hit;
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
    press_.currentRaycast = raycast(screen);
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
  data.currentRaycast = over;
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
