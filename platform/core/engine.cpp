/*
 * Runs the frame and owns the objects, scenes, systems and services behind it. A step advances
 * time, then runs physics, input, pending Starts, Update, delayed calls, tweens, LateUpdate and
 * drawing, and ends with destruction and scene loads. Objects sit in slot lists that keep null
 * holes after a removal, and live components sit in per-callback lists whose holes point to a
 * placeholder. Callbacks may create, disable or destroy things while a loop runs, so queues are
 * swapped out before use, loops go by index, and Ref handles are tested after callbacks return.
 */
#include "platform/core/engine.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <atomic>

#include "platform/core/text.hpp"
#include <stdexcept>

#include "platform/core/prefs.hpp"

namespace tesslar {

// Filters the engine's whole object list on each call, so the cost grows with the number of
// objects in all scenes, not with this one's.
std::vector<GameObject*> Scene::rootObjects() const {
  std::vector<GameObject*> out;
  for (GameObject* o : engine_->sceneObjects())
    if (o->scene() == this && !o->transform().parent()) out.push_back(o);
  return out;
}

Engine::Engine() {
  // The kept-objects scene takes handle 1 and stays out of scenes_: loadedScenes does not list it,
  // and a single-mode load that clears scenes_ leaves it standing.
  ddolScene_ = std::make_unique<Scene>();
  ddolScene_->name_ = "DontDestroyOnLoad";
  ddolScene_->engine_ = this;
  ddolScene_->handle_ = nextSceneHandle_++;
  // Until a build is loaded, objects go into an untitled scene, as in an empty editor.
  auto first = std::make_unique<Scene>();
  first->name_ = "Untitled";
  first->engine_ = this;
  first->handle_ = nextSceneHandle_++;
  activeScene_ = first.get();
  scenes_.push_back(std::move(first));
  prefs_ = makeMemoryStore();
}

Engine::~Engine() {
  // Tear down without callbacks: the engine is going away, not the scene. The systems found by
  // type are forgotten before the systems go, and again after, in case a system's destructor
  // asked for another while they went: the objects' teardown below must not find a dead one.
  systemByType_.clear();
  systems_.clear();
  systemByType_.clear();
  for (auto& o : objects_)
    if (o) o->components_.clear();
  objects_.clear();
  for (auto& o : templates_)
    if (o) o->components_.clear();
  templates_.clear();
  // Services go last and in reverse, so the destructor of one set later can still reach one set
  // earlier.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_[*it].reset();
}

size_t Engine::newServiceSlot() {
  // The counter is shared by all engines in the process, so a type has the same slot in each.
  // Types asked for through system() take numbers from it too, which leaves empty slots in
  // services_.
  static std::atomic<size_t> next{0};
  return next++;
}

void Engine::putService(size_t slot, std::shared_ptr<void> s) {
  if (slot >= services_.size()) services_.resize(slot + 1);
  // Replacing a service keeps its first place in the teardown order.
  if (std::find(serviceOrder_.begin(), serviceOrder_.end(), slot) == serviceOrder_.end()) serviceOrder_.push_back(slot);
  services_[slot] = std::move(s);
}

PreferenceStore& Engine::prefs() {
  if (!prefs_) throw std::logic_error("the engine has no preference store");
  return *prefs_;
}

EngineSystem& Engine::addSystem(std::unique_ptr<EngineSystem> system, bool first) {
  // The reference is taken before the move. It stays good when systems_ grows, because the vector
  // moves the pointers and not the systems.
  EngineSystem& ref = *system;
  systemByType_.clear();  // a system put first may be the one a type now finds
  if (first)
    systems_.insert(systems_.begin(), std::move(system));
  else
    systems_.push_back(std::move(system));
  return ref;
}

// ---- object creation ---------------------------------------------------------------------------

GameObject* Engine::newObject(std::string name, Transform* parent, Scene* scene, bool deferred) {
  auto obj = std::unique_ptr<GameObject>(new GameObject(this, std::move(name)));
  GameObject* o = obj.get();
  o->constructing_ = deferred;
  // A parent's scene wins over the one passed in, so a tree does not straddle two scenes when it
  // is built.
  o->scene_ = parent ? parent->gameObject().scene_ : scene;
  if (parent) {
    o->transform_.parent_ = parent;
    parent->children_.push_back(&o->transform_);
  }
  o->activeInHierarchy_ = o->activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  // Having no scene is what makes an object a template; a child follows its parent. The flag also
  // tells releaseSlot which list slot_ indexes.
  o->inTemplates_ = parent ? !parent->gameObject().scene_ : !o->scene_;
  auto& list = o->inTemplates_ ? templates_ : objects_;
  o->slot_ = list.size();
  list.push_back(std::move(obj));
  return o;
}

GameObject* Engine::createObject(std::string name, Transform* parent) {
  return newObject(std::move(name), parent, activeScene_, false);
}

GameObject* Engine::createObjectDeferred(std::string name, Transform* parent, Scene* scene) {
  return newObject(std::move(name), parent, scene ? scene : activeScene_, true);
}

GameObject* Engine::createTemplateObject(std::string name, Transform* parent) {
  // The object is created deferred, and that flag holds activateComponent back for as long as
  // finishConstruction is not called on the tree.
  GameObject* o = newObject(std::move(name), parent, nullptr, true);
  o->scene_ = nullptr;
  return o;
}

namespace {
// A tree in pre-order with children in their order: parents before children, as callbacks run.
std::vector<GameObject*> subtree(GameObject& root) {
  if (root.transform().children().empty()) return {&root};  // most objects: one allocation, not two
  std::vector<GameObject*> order;
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    order.push_back(o);
    auto& ch = o->transform().children();
    // Children are pushed last to first so that the first is popped first: with children A and B,
    // A and its whole subtree come out before B.
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->gameObject());
  }
  return order;
}
}  // namespace

void Engine::finishConstruction(GameObject& root) {
  // Clear the flags first so that components added during Awake run their own lifecycle.
  std::vector<GameObject*> order = subtree(root);
  for (GameObject* o : order) o->constructing_ = false;
  for (GameObject* o : order) {
    Ref<GameObject> ref(o);
    if (!ref || !o->activeInHierarchy_) continue;
    // The size is read again each round because Awake may add components. Reaching one that has
    // already run its own lifecycle does nothing, since activateComponent checks its flags.
    for (size_t i = 0; i < o->components_.size(); ++i) {
      // The previous component's callbacks may have destroyed or deactivated this object.
      if (!ref || !o->activeInHierarchy_) break;
      activateComponent(*o->components_[i]);
    }
  }
}

void Engine::discardConstructed(GameObject& root) {
  std::vector<GameObject*> order = subtree(root);
  if (Transform* p = root.transform_.parent_) {
    auto& sib = p->children_;
    sib.erase(std::find(sib.begin(), sib.end(), &root.transform_));
    root.transform_.parent_ = nullptr;
  }
  // Pre-order reversed puts descendants ahead of their ancestors, so children are freed first.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    GameObject* o = *it;
    o->components_.clear();
    releaseSlot(*o);
  }
  compactObjects();
}

// ---- lifecycle ---------------------------------------------------------------------------------

void Engine::activateComponent(Component& c) {
  // May be called again at any time: awoken_, live_ and startQueued_ let each stage through once.
  // Awake needs just an active object, while the later stages also need the component enabled.
  GameObject& o = *c.owner_;
  // Nothing is recorded on this exit, so a later call, from finishConstruction or
  // refreshHierarchy, starts from the beginning.
  if (o.constructing_ || !o.activeInHierarchy_ || c.markedForDestroy_) return;
  Ref<Component> ref(&c);
  if (!c.awoken_) {
    // Set before the call, so that an Awake which leads back here does not run a second time.
    c.awoken_ = true;
    c.Awake();
    // Awake may have destroyed the component or switched its object off. The Ref is tested first
    // because the object may be gone along with it.
    if (!ref || !o.activeInHierarchy_) return;
  }
  if (!c.enabled_ || c.live_ || c.markedForDestroy_) return;
  c.live_ = true;
  addToLists(c);
  // A component disabled and enabled again before its Start is still in the queue; the flag
  // prevents a second entry.
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    startQueue_.push_back(ref);
  }
  c.OnEnable();
}

void Engine::deactivateComponent(Component& c) {
  // Pairs OnDisable with an earlier activation: a component that never went live gets none, and a
  // second call does nothing. An entry in startQueue_ is left for runStarts to drop.
  if (!c.live_) return;
  c.live_ = false;
  removeFromLists(c);
  c.OnDisable();
}

void Engine::refreshHierarchy(GameObject& object) {
  bool parentActive = !object.transform_.parent_ || object.transform_.parent_->gameObject().activeInHierarchy_;
  bool now = object.activeSelf_ && parentActive;
  // Set every flag of the subtree first, so callbacks see a consistent hierarchy.
  std::vector<GameObject*> changed;
  // Each entry carries whether the parent is active. When a parent is switched off, a child with
  // activeSelf_ true gets true && false = false and is recorded as changed too.
  std::vector<std::pair<GameObject*, bool>> stack{{&object, parentActive}};
  while (!stack.empty()) {
    auto [o, pa] = stack.back();
    stack.pop_back();
    bool v = o->activeSelf_ && pa;
    if (v != o->activeInHierarchy_) {
      o->activeInHierarchy_ = v;
      changed.push_back(o);
    }
    auto& ch = o->transform_.children_;
    for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back({&(*it)->gameObject(), v});
  }
  (void)now;
  for (GameObject* o : changed) {
    Ref<GameObject> ref(o);
    // Objects under construction get the new flag but no callbacks; finishConstruction reads the
    // flag later.
    if (o->constructing_) continue;
    for (size_t i = 0; i < o->components_.size(); ++i) {
      if (!ref) break;
      Component& c = *o->components_[i];
      // Reads the flag as it is now, not as it was when recorded, since an earlier callback may
      // have switched the object again.
      if (o->activeInHierarchy_)
        activateComponent(c);
      else
        deactivateComponent(c);
    }
  }
}

void Engine::addToLists(Component& c) {
  // The order must match the List enum, as the index serves both. A component with Update and
  // FixedUpdate enters lists 0 and 2, and its slot for list 1 stays negative.
  static constexpr uint32_t bits[3] = {kCallsUpdate, kCallsLateUpdate, kCallsFixedUpdate};
  for (int l = 0; l < 3; ++l) {
    if (!(c.callbacks_ & bits[l]) || c.listSlot_[l] >= 0) continue;
    c.listSlot_[l] = static_cast<int32_t>(lists_[l].size());
    lists_[l].push_back(&c);
  }
}

void Engine::removeFromLists(Component& c) {
  for (int l = 0; l < 3; ++l) {
    if (c.listSlot_[l] < 0) continue;
    // The entry is overwritten rather than erased, so the indices of a running pass and the slots
    // of other components stay right.
    lists_[l][static_cast<size_t>(c.listSlot_[l])] = &listHole_;
    c.listSlot_[l] = -1;
    ++holes_[l];
  }
  // A list being walked must not shift under its pass; runList compacts it when the pass ends.
  for (int l = 0; l < 3; ++l)
    if (!iterating_[l]) compactList(static_cast<List>(l));
}

void Engine::compactList(List list) {
  // Passes skip the holes; compacting only once they are half the list keeps deactivating one
  // component constant time instead of a walk over every live one.
  if (holes_[list] == 0 || holes_[list] * 2 < lists_[list].size()) return;
  // Survivors slide down in their order, so callback order is kept. With 10 entries, 4 holes wait
  // (8 < 10), and a fifth brings the list here and shrinks it to 5.
  auto& v = lists_[list];
  size_t w = 0;
  for (size_t r = 0; r < v.size(); ++r) {
    if (v[r] == &listHole_) continue;
    v[r]->listSlot_[list] = static_cast<int32_t>(w);
    v[w++] = v[r];
  }
  v.resize(w);
  holes_[list] = 0;
}

template <Engine::List L>
void Engine::runList() {
  auto& v = lists_[L];
  iterating_[L] = true;
  // Components enabled during the pass join at the end and wait for the next frame.
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) {
    // Fetched by index each time because a callback may append to the list and move its storage.
    Component* c = v[i];
    // Start comes after physics in a frame, so a newly started component gets its first Update in
    // that same frame but its first FixedUpdate in a later one.
    if (!c->started_) continue;
    if constexpr (L == kUpdate) c->Update();
    else if constexpr (L == kLate) c->LateUpdate();
    else c->FixedUpdate();
  }
  iterating_[L] = false;
  compactList(L);
}

void Engine::runStarts() {
  // Components queued while starting others wait for the next frame.
  std::vector<Ref<Component>> queue;
  queue.swap(startQueue_);
  for (auto& ref : queue) {
    Component* c = ref.get();
    if (!c) continue;
    // Cleared before the live check, so that a component dropped here as disabled can be queued
    // again by activateComponent.
    c->startQueued_ = false;
    if (c->started_) continue;
    if (!c->live_) continue;  // queued again when it is next enabled
    c->started_ = true;
    c->Start();
  }
}

// ---- destruction -------------------------------------------------------------------------------

void Engine::destroy(GameObject* object, double delay) {
  // The mark makes a repeated request harmless: the object is queued once.
  if (!object || object->markedForDestroy_) return;
  if (delay > 0) {
    // A delayed object is not marked, so finds still return it and an earlier destroy still works;
    // the Ref is then empty when the time comes. At time 10 a delay of 2.5 falls due at 12.5.
    timedDestroys_.push_back({time_.time + delay, Ref<GameObject>(object), {}});
    return;
  }
  // The whole subtree is marked at once, so finds skip it for the rest of the frame although its
  // callbacks still run until the frame ends.
  for (GameObject* o : subtree(*object)) o->markedForDestroy_ = true;
  destroyQueue_.push_back(Ref<GameObject>(object));
  // Outside a frame the object is torn down before this returns, and the caller's pointer must not
  // be used afterwards.
  if (!inFrame_) processDestroys();
}

void Engine::destroy(Component* component, double delay) {
  if (!component || component->markedForDestroy_) return;
  if (delay > 0) {
    timedDestroys_.push_back({time_.time + delay, {}, Ref<Component>(component)});
    return;
  }
  // Keeps the component from being activated again. It stays in its lists, so it may still get
  // Update or LateUpdate before the frame ends.
  component->markedForDestroy_ = true;
  componentDestroyQueue_.push_back(Ref<Component>(component));
  if (!inFrame_) processDestroys();
}

void Engine::processDestroys() {
  // Callbacks may destroy more; each object goes once, so this ends.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    // Components go before objects in each round. Each queue is swapped out first because
    // callbacks may append to it.
    std::vector<Ref<Component>> comps;
    comps.swap(componentDestroyQueue_);
    for (auto& r : comps)
      if (Component* c = r.get()) destroyComponentNow(*c);
    std::vector<Ref<GameObject>> objs;
    objs.swap(destroyQueue_);
    for (auto& r : objs)
      if (GameObject* o = r.get()) destroyNow(*o);
  }
  compactObjects();
}

void Engine::destroyComponentNow(Component& c) {
  Ref<Component> ref(&c);
  deactivateComponent(c);
  // OnDisable may already have led to the component's removal, hence the test here and again after
  // OnDestroy.
  if (ref && c.awoken_) c.OnDestroy();
  if (!ref) return;
  auto& comps = c.owner_->components_;
  // Looked up only now, as the callbacks may have added or removed components and shifted its
  // position.
  auto it = std::find_if(comps.begin(), comps.end(), [&](auto& p) { return p.get() == &c; });
  if (it != comps.end()) comps.erase(it);
}

void Engine::destroyNow(GameObject& object) {
  std::vector<GameObject*> order = subtree(object);
  // Marks again because children may have been attached since destroy() marked the tree.
  for (GameObject* o : order) o->markedForDestroy_ = true;
  std::vector<Ref<GameObject>> refs(order.begin(), order.end());
  // The whole tree gets OnDisable before any part of it gets OnDestroy, and nothing in it is freed
  // until both passes are done.
  for (auto& r : refs)
    if (GameObject* o = r.get())
      for (size_t i = 0; i < o->components_.size(); ++i) deactivateComponent(*o->components_[i]);
  for (auto& r : refs)
    if (GameObject* o = r.get())
      for (size_t i = 0; i < o->components_.size(); ++i) {
        Component& c = *o->components_[i];
        c.markedForDestroy_ = true;
        if (c.awoken_) c.OnDestroy();
      }
  if (!Ref<GameObject>(&object)) return;
  if (Transform* p = object.transform_.parent_) {
    auto& sib = p->children_;
    sib.erase(std::find(sib.begin(), sib.end(), &object.transform_));
    object.transform_.parent_ = nullptr;
  }
  // Children before parents, so that no transform outlives the one it points to.
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
    GameObject* o = it->get();
    if (!o) continue;
    o->components_.clear();
    releaseSlot(*o);
  }
}

void Engine::releaseSlot(GameObject& o) {
  auto& list = o.inTemplates_ ? templates_ : objects_;
  // Does nothing if the slot no longer holds this object, so the hole count stays true.
  if (o.slot_ >= list.size() || list[o.slot_].get() != &o) return;
  // Counted before the reset, which frees the object that o refers to.
  ++(o.inTemplates_ ? templateHoles_ : objectHoles_);
  list[o.slot_].reset();
}

void Engine::compactObjects(bool force) {
  // Every walk skips holes, so compacting waits until they are half the list: destroying one
  // object stays constant time in a large scene.
  auto compact = [force](std::vector<std::unique_ptr<GameObject>>& list, size_t& holes) {
    if (holes == 0 || (!force && holes * 2 < list.size())) return;
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
      if (!list[r]) continue;
      // slot_ must follow the move, since releaseSlot relies on it. Order is kept, so the list
      // stays in creation order: 6 slots with 3 holes become 3.
      list[r]->slot_ = w;
      if (w != r) list[w] = std::move(list[r]);
      ++w;
    }
    list.resize(w);
    holes = 0;
  };
  compact(objects_, objectHoles_);
  compact(templates_, templateHoles_);
}

void Engine::dontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // Works on the root even when given a child, since a single-mode load picks what to destroy by
  // looking at roots.
  GameObject* root = &object->transform_.root()->gameObject();
  if (!root->scene_) return;  // templates stay templates
  for (GameObject* o : subtree(*root)) o->scene_ = ddolScene_.get();
}

// ---- copies ------------------------------------------------------------------------------------

GameObject* Engine::cloneTree(const GameObject& src, Transform* parent, RefRemap& map,
                              std::vector<Component*>& copies, bool isRoot) {
  // Under a template parent this is null, and the copy becomes a template as well.
  Scene* scene = parent ? parent->gameObject().scene_ : activeScene_;
  // Just the top object is renamed: "Enemy" with a child "Gun" gives "Enemy(Clone)" with a child
  // "Gun".
  GameObject* o = newObject(isRoot ? src.name_ + "(Clone)" : src.name_, parent, scene, true);
  o->tag_ = src.tag_;
  o->layer_ = src.layer_;
  o->activeSelf_ = src.activeSelf_;
  // newObject worked this out before the original's activeSelf_ was copied, so it is computed
  // again.
  o->activeInHierarchy_ = o->activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  o->transform_.localPosition_ = src.transform_.localPosition_;
  o->transform_.localRotation_ = src.transform_.localRotation_;
  o->transform_.localScale_ = src.transform_.localScale_;
  // Objects, transforms and components are each entered under the original's id, so that
  // instantiate can redirect fields that point to them.
  map[remapKey(src.instanceId())] = o;
  map[remapKey(src.transform_.instanceId())] = &o->transform_;
  for (auto& c : src.components_) {
    if (c->markedForDestroy_) continue;
    const TypeInfo* info = c->typeInfo();
    std::unique_ptr<Component> copy;
    if (c->cloneFn_) copy = c->cloneFn_(*c);
    // A component that cannot be copied is logged and left out; the rest of the tree is still
    // copied.
    if (!copy) {
      log_.error("Cannot copy component " + (info ? info->name : std::string("?")) + " on: " + src.name_);
      continue;
    }
    copy->setTypeInfo(info);
    copy->owner_ = o;
    map[remapKey(c->instanceId())] = copy.get();
    copies.push_back(copy.get());
    o->components_.push_back(std::move(copy));
  }
  for (Transform* child : src.transform_.children_)
    cloneTree(child->gameObject(), &o->transform_, map, copies, false);
  return o;
}

GameObject* Engine::instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
  RefRemap map;
  std::vector<Component*> copies;
  GameObject* root = cloneTree(original, parent, map, copies, true);
  // Remapping waits until the whole tree is copied, because a field may point to an object that
  // comes later in it.
  for (Component* c : copies) {
    const TypeInfo* info = c->typeInfo();
    if (!info) continue;
    for (const FieldInfo* f : info->allFields())
      if (f->remap && f->access) f->remap(f->access(*c), map, *f);
  }
  if (worldPositionStays && parent) {
    // The copied local values would place the root relative to its new parent. This restores the
    // original's position and rotation; the local scale stays as copied.
    root->transform_.setPositionAndRotation(original.transform_.position(), original.transform_.rotation());
  }
  root->transform_.touch();
  // Comes last, so that Awake sees redirected references and the final placement.
  finishConstruction(*root);
  return root;
}

GameObject* Engine::instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                                Transform* parent) {
  RefRemap map;
  std::vector<Component*> copies;
  GameObject* root = cloneTree(original, parent, map, copies, true);
  for (Component* c : copies) {
    const TypeInfo* info = c->typeInfo();
    if (!info) continue;
    for (const FieldInfo* f : info->allFields())
      if (f->remap && f->access) f->remap(f->access(*c), map, *f);
  }
  // Replaces the pose copied from the original, and does so before any Awake can read it.
  root->transform_.setPositionAndRotation(position, rotation);
  finishConstruction(*root);
  return root;
}

// ---- finding -----------------------------------------------------------------------------------

std::vector<GameObject*> Engine::sceneObjects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  // Inactive objects are included, unlike in the tag and name searches.
  for (auto& o : objects_)
    if (o && !o->markedForDestroy_ && o->scene_) out.push_back(o.get());
  return out;
}

GameObject* Engine::findWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o && !o->markedForDestroy_ && o->scene_ && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::findGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o && !o->markedForDestroy_ && o->scene_ && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  return out;
}

GameObject* Engine::find(std::string_view nameOrPath) const {
  // "Canvas/Panel/Title" gives first = "Canvas", and the rest from index 7, "Panel/Title", is
  // looked up below that root. Without a slash first is the whole text and isPath is false.
  std::string_view first = nameOrPath.substr(0, nameOrPath.find('/'));
  bool isPath = first.size() != nameOrPath.size();
  for (auto& o : objects_) {
    if (!o || o->markedForDestroy_ || !o->scene_ || !o->activeInHierarchy_) continue;
    if (!isPath) {
      // A plain name matches at any depth, while a path must begin at a root. The earliest created
      // match wins.
      if (o->name_ == nameOrPath) return o.get();
    } else if (!o->transform_.parent_ && o->name_ == first) {
      // A root with the right name but without the rest of the path, or with an inactive target,
      // does not end the search; another root may share the name.
      if (Transform* t = o->transform_.find(nameOrPath.substr(first.size() + 1)))
        if (t->gameObject().activeInHierarchy_) return &t->gameObject();
    }
  }
  return nullptr;
}

// ---- scenes ------------------------------------------------------------------------------------

void Engine::setBuild(std::vector<BuildScene> build, SceneBuilder builder) {
  build_ = std::move(build);
  builder_ = std::move(builder);
}

std::vector<Scene*> Engine::loadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_) out.push_back(s.get());
  return out;
}

void Engine::loadScene(int buildIndex, LoadSceneMode mode) {
  if (mode == LoadSceneMode::Single) loadRequests_.clear();
  loadRequests_.push_back({buildIndex, mode});
}

bool Engine::loadSceneNow(int buildIndex, LoadSceneMode mode) { return performLoad(buildIndex, mode); }

void Engine::processSceneLoads() {
  std::vector<LoadRequest> requests;
  // Loads requested while these run stay in loadRequests_ for the next frame's end.
  requests.swap(loadRequests_);
  for (auto& r : requests) performLoad(r.index, r.mode);
}

bool Engine::performLoad(int buildIndex, LoadSceneMode mode) {
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
    log_.error("Cannot load scene " + formatInt(buildIndex) + ": the build has " + formatInt(sceneCountInBuildSettings()) +
               " scenes (valid indices 0 to " + formatInt(sceneCountInBuildSettings() - 1) + ")");
    return false;
  }
  auto scene = std::make_unique<Scene>();
  scene->buildIndex_ = buildIndex;
  scene->name_ = build_[static_cast<size_t>(buildIndex)].name;
  scene->path_ = build_[static_cast<size_t>(buildIndex)].path;
  scene->engine_ = this;
  scene->handle_ = nextSceneHandle_++;
  Scene* s = scene.get();
  if (mode == LoadSceneMode::Single) {
    // Everything not kept across loads goes, with its callbacks, before the new scene comes up.
    // The roots are collected first and destroyed as one batch: destroying while walking objects_
    // would compact it under the walk. Objects made by those callbacks go in a further pass.
    bool wasInFrame = inFrame_;
    // Makes destroy() queue the roots even when the load was called outside a frame, so that they
    // go as one batch.
    inFrame_ = true;
    for (int pass = 0; pass < 8; ++pass) {
      std::vector<GameObject*> roots;
      for (auto& o : objects_)
        if (o && o->scene_ != ddolScene_.get() && !o->transform_.parent_ && !o->markedForDestroy_)
          roots.push_back(o.get());
      if (roots.empty()) break;
      for (GameObject* o : roots) destroy(o);
      processDestroys();
    }
    inFrame_ = wasInFrame;
    // Whatever callbacks kept making past that joins the new scene rather than point at a freed one.
    for (auto& o : objects_)
      if (o && o->scene_ && o->scene_ != ddolScene_.get()) o->scene_ = s;
    // Frees the previous scenes, additive ones included, so no object may still point to them by
    // now.
    scenes_.clear();
    scenes_.push_back(std::move(scene));
    activeScene_ = s;
    time_.sceneLoadTime = time_.time;
  } else {
    // An additive load leaves activeScene_ alone, so objects created without a parent still go to
    // the earlier scene.
    scenes_.push_back(std::move(scene));
  }
  // Recorded before the builder runs, so a load whose builder fails is listed too.
  sceneLoads_.push_back({time_.frameCount, buildIndex, mode});
  // Without a builder the scene stays empty and the load counts as a success. Systems are told of
  // the scene in either case.
  bool ok = builder_ ? builder_(*this, buildIndex, *s) : true;
  for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->sceneLoaded(*s);
#if defined(__GLIBC__)
  // The old scene and the file's tree are freed by now: hand their pages back, or the process
  // keeps the size of its largest load for the rest of the run. Only when much is free: the next
  // load pays for the pages again.
  if (mode == LoadSceneMode::Single) {
    const struct mallinfo2 heap = mallinfo2();
    // Needs more than 32 MiB free and more than an eighth of what is in use: 40 MiB free trims
    // beside 200 MiB in use (limit 25), but not beside 400 (limit 50).
    if (heap.fordblks > (size_t{32} << 20) && heap.fordblks > heap.uordblks / 8) malloc_trim(0);
  }
#endif
  return ok;
}

// ---- frame -------------------------------------------------------------------------------------

void Engine::runPhysics() {
  double add = std::min(time_.deltaTime, time_.maximumDeltaTime);
  // Time left over carries to the next frame: at a step of 0.02, a frame of 0.05 runs two steps
  // and leaves 0.01.
  physicsAccumulator_ += add;
  int steps = 0;
  // fixedDeltaTime is a public field and can be set past its setter's limit, so the limit is
  // applied again here.
  const double step = std::max(time_.fixedDeltaTime, Time::kMinFixedDeltaTime);
  // The small tolerance stops rounding in the sum from putting off a step that is due.
  while (physicsAccumulator_ >= step - 1e-12) {
    if (steps == Time::kMaxStepsPerFrame) {
      physicsAccumulator_ = 0;  // fall behind rather than hang the frame
      break;
    }
    // While this is set, Time::dt() returns the fixed step, which is what FixedUpdate must see.
    time_.inFixedStep = true;
    time_.fixedTime += step;
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->prePhysicsStep();
    runList<kFixed>();
    for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->physicsStep(step);
    time_.inFixedStep = false;
    physicsAccumulator_ -= step;
    ++steps;
  }
  time_.inFixedStep = false;
}

void Engine::step(double dt) {
  // Written as a negation so that NaN, which fails any comparison, becomes 0 along with negative
  // values.
  if (!(dt >= 0)) dt = 0;
  inFrame_ = true;
  ++time_.frameCount;
  // A fixed step longer than the frame comes only every few frames; a line written at each step
  // is still a repeat across the frames between.
  const double scaled = dt * time_.timeScale;
  // Frames per physics step, rounded up: 0.02 against a frame of 0.008 is 2.5, so 3. The 1e-9
  // keeps an exact ratio such as 2 from rounding up to 3.
  const double perStep = scaled > 0 ? std::ceil(time_.fixedDeltaTime / scaled - 1e-9) : 1;
  log_.setFrame(time_.frameCount, static_cast<int64_t>(std::clamp(perStep, 1.0, 120.0)));
  time_.unscaledDeltaTime = dt;
  // Not capped by maximumDeltaTime, which limits only what runPhysics adds to its accumulator.
  time_.deltaTime = dt * time_.timeScale;
  time_.unscaledTime += dt;
  time_.time += time_.deltaTime;

  // The phase loops go by index because a system may add another while it runs, which can move the
  // vector's storage.
  for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->beginFrame();
  runPhysics();
  for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->input();
  runStarts();
  runList<kUpdate>();
  // Scaled time is passed on, and it stands still while timeScale is 0.
  scheduler_.run(time_.time);
  for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->tweens();
  runList<kLate>();
  for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->draw();

  // End of frame: timed destroys that came due, destruction, then a requested scene load.
  if (!timedDestroys_.empty()) {
    std::vector<TimedDestroy> due;
    // Entries not yet due stay in front, and those due are taken out before any is destroyed. Both
    // groups keep the order of the requests; one due exactly now is included.
    auto it = std::stable_partition(timedDestroys_.begin(), timedDestroys_.end(),
                                    [&](const TimedDestroy& d) { return d.due > time_.time; });
    due.assign(it, timedDestroys_.end());
    timedDestroys_.erase(it, timedDestroys_.end());
    for (auto& d : due) {
      if (GameObject* o = d.object.get()) destroy(o);
      if (Component* c = d.component.get()) destroy(c);
    }
  }
  processDestroys();
  processSceneLoads();
  // Cleared before endFrame, so a destroy() made there is carried out at once.
  inFrame_ = false;
  for (size_t si = 0; si < systems_.size(); ++si) systems_[si]->endFrame();
}

void Engine::stepFrames(int frames, double dt) {
  for (int i = 0; i < frames; ++i) step(dt);
}

}  // namespace tesslar
