#pragma once
// Scene objects, their transforms and their components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/core/name.hpp"
#include "platform/core/object.hpp"

namespace tesslar {

class Engine;
class GameObject;
class Scene;
class Component;
class Transform;
// Contact and pointer payloads belong to the physics and input layers.
struct Collision;
class Collider;
struct Collision2D;
class Collider2D;

// Told when a transform, or one above it, changes: physics keeps a list of what moved with it.
class TransformWatcher {
 public:
  virtual void transformChanged(Transform& t) = 0;

 protected:
  ~TransformWatcher() = default;
};

using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
inline constexpr LayerMask kDefaultRaycastLayers = ~(1u << 2);  // every layer but "Ignore Raycast"

class Transform final : public Object {
 public:
  GameObject& gameObject() const { return *owner_; }
  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* getChild(int index) const;
  int siblingIndex() const;
  void setSiblingIndex(int index);
  // Finds a descendant by name or by a path of names "A/B".
  Transform* find(std::string_view path) const;
  Transform* root();
  bool isChildOf(const Transform* other) const;  // true for itself too

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(Vector3 p);
  void setLocalRotation(Quaternion q);
  void setLocalScale(Vector3 s);
  void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::euler(e)); }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  Vector3 lossyScale() const;
  void setPosition(Vector3 p);
  void setRotation(Quaternion q);
  void setEulerAngles(Vector3 e) { setRotation(Quaternion::euler(e)); }
  void setPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  void setForward(Vector3 f) { setRotation(Quaternion::lookRotation(f)); }
  void setUp(Vector3 u) { setRotation(Quaternion::fromToRotation(Vector3::up(), u)); }
  void setRight(Vector3 r) { setRotation(Quaternion::fromToRotation(Vector3::right(), r)); }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 transformPoint(Vector3 p) const;
  Vector3 inverseTransformPoint(Vector3 p) const;
  Vector3 transformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 inverseTransformDirection(Vector3 d) const { return rotation().inverse() * d; }
  Vector3 transformVector(Vector3 v) const;

  enum class Space { World, Self };
  void translate(Vector3 delta, Space space = Space::Self);
  void rotate(Vector3 eulerDeg, Space space = Space::Self);
  void rotateAround(Vector3 point, Vector3 axis, float deg);
  void lookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());
  void lookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { lookAt(target.position(), worldUp); }

  // Re-parents; by default the world pose stays as it was. nullptr makes it a root of its scene.
  void setParent(Transform* parent, bool worldPositionStays = true);

  // Moves on whenever this transform or one above it changes; physics compares it.
  uint64_t version() const { return version_; }
  // Moves on whenever any transform changes, so a system can skip a scan when nothing moved.
  static uint64_t changeCount() { return changeCount_; }
  bool hasChanged() const { return hasChanged_; }
  void setHasChanged(bool v) { hasChanged_ = v; }
  // One watcher a transform; it must leave before the transform goes.
  TransformWatcher* watcher() const { return watcher_; }
  void setWatcher(TransformWatcher* w) { watcher_ = w; }

 private:
  friend class GameObject;
  friend class Engine;
  explicit Transform(GameObject* owner) : owner_(owner) {}
  void touch();

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  uint64_t version_ = 0;
  TransformWatcher* watcher_ = nullptr;
  bool hasChanged_ = true;
  static inline uint64_t changeCount_ = 1;
};

// Which per-frame callbacks a component type overrides; the engine lists only those. The contact
// callbacks it overrides, likewise: a contact nobody on either object hears is not delivered.
enum CallbackBits : uint32_t {
  kCallsUpdate = 1u << 0,
  kCallsLateUpdate = 1u << 1,
  kCallsFixedUpdate = 1u << 2,
  kHearsCollisionEnter = 1u << 3,
  kHearsCollisionStay = 1u << 4,
  kHearsCollisionExit = 1u << 5,
  kHearsTriggerEnter = 1u << 6,
  kHearsTriggerStay = 1u << 7,
  kHearsTriggerExit = 1u << 8,
  kHearsCollisionEnter2D = 1u << 9,
  kHearsCollisionStay2D = 1u << 10,
  kHearsCollisionExit2D = 1u << 11,
  kHearsTriggerEnter2D = 1u << 12,
  kHearsTriggerStay2D = 1u << 13,
  kHearsTriggerExit2D = 1u << 14,
};
inline constexpr uint32_t kHearsContacts3D = kHearsCollisionEnter | kHearsCollisionStay | kHearsCollisionExit |
                                             kHearsTriggerEnter | kHearsTriggerStay | kHearsTriggerExit;

class Component : public Object {
 public:
  Component() = default;
  // A copy takes the designer's state (fields, enabled flag), never the engine's bookkeeping.
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override { setCallbackBits(0); }

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Engine& engine() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, its object active in the hierarchy, and OnEnable has run.
  bool isActiveAndEnabled() const { return live_; }
  bool started() const { return started_; }
  bool awoken() const { return awoken_; }
  bool markedForDestroy() const { return markedForDestroy_; }
  uint32_t callbackBits() const { return callbacks_; }
  // How many components exist whose type hears 3D contacts. With none, no contact can reach
  // anyone: a world need not gather what a contact would report.
  static uint64_t contactListeners() { return contactListeners_; }

  // Named delayed calls on this component, in scaled time. The name is what isInvoking and
  // cancelInvoke look for; the method is one of this component's own.
  using Method = void (Component::*)();
  template <class T>
  void invoke(Name name, double delay, void (T::*method)()) {
    scheduleCall(name, delay, 0.0, false, static_cast<Method>(method));
  }
  template <class T>
  void invokeRepeating(Name name, double delay, double rate, void (T::*method)()) {
    scheduleCall(name, delay, rate, true, static_cast<Method>(method));
  }
  bool isInvoking(Name name) const;
  bool isInvoking() const;
  void cancelInvoke(Name name);
  void cancelInvoke();

  // Lifecycle and frame callbacks, overridden by behaviours.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // A scene file's components, once all of its objects are made and before any of them wakes
  // (a navigation mesh bakes here, so that every object already stands on it when enabled).
  virtual void OnSceneBuilt() {}
  // Contacts, delivered after each physics step.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnCollisionStay2D(const Collision2D&) {}
  virtual void OnCollisionExit2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(Collider2D&) {}
  virtual void OnTriggerStay2D(Collider2D&) {}
  virtual void OnTriggerExit2D(Collider2D&) {}
  // Pointer on this object's collider: pressed, every frame while held, released.
  virtual void OnMouseDown() {}
  virtual void OnMouseDrag() {}
  virtual void OnMouseUp() {}

 private:
  friend class Engine;
  friend class GameObject;
  friend class Scheduler;
  template <class T>
  friend std::unique_ptr<T> makeComponent();
  void scheduleCall(Name name, double delay, double rate, bool repeating, Method method);

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool live_ = false;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool markedForDestroy_ = false;
  uint32_t callbacks_ = 0;
  static inline uint64_t contactListeners_ = 0;
  void setCallbackBits(uint32_t bits) {
    contactListeners_ += (bits & kHearsContacts3D) != 0;
    contactListeners_ -= (callbacks_ & kHearsContacts3D) != 0;
    callbacks_ = bits;
  }
  std::unique_ptr<Component> (*cloneFn_)(const Component&) = nullptr;
  int32_t listSlot_[3] = {-1, -1, -1};  // update, late update, fixed update
  // Pending delayed calls by name: count and a cancel epoch that invalidates queued entries.
  struct PendingName {
    uint32_t name;
    uint32_t count;
    uint32_t epoch;
  };
  std::vector<PendingName> pending_;
  PendingName& pendingFor(uint32_t name);
};

// Behaviours are the components that run game logic; the name reads better in game code.
using Behaviour = Component;

class GameObject final : public Object {
 public:
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) {
    layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    ++layerChanges_;
  }
  // Moves on with every layer write, so that physics compares layers only after one.
  static uint64_t layerChanges() { return layerChanges_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return *engine_; }
  Scene* scene() const { return scene_; }
  bool markedForDestroy() const { return markedForDestroy_; }
  bool isTemplate() const { return scene_ == nullptr; }
  // The id the object has in its scene file ("p1"); empty for objects made at run time.
  const std::string& fileId() const { return fileId_; }
  void setFileId(std::string id) { fileId_ = std::move(id); }
  // "A/B/C" from the scene root, as the state dump names run-time objects.
  std::string path() const;

  template <class T>
  T* addComponent();
  // Adds a component made elsewhere (the registry's factories); lifecycle as addComponent.
  Component* addComponent(std::unique_ptr<Component> component);
  // Room for `count` more components, for a loader that knows how many come.
  void reserveComponents(size_t count) { components_.reserve(components_.size() + count); }
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* getComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Orders live scene objects as they were created, to pick the first of a few without a walk.
  size_t creationRank() const { return slot_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  GameObject(Engine* engine, std::string name);

  Engine* engine_;
  Scene* scene_ = nullptr;
  std::string name_;
  std::string fileId_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool constructing_ = false;  // built by a loader; lifecycle waits until the tree is complete
  bool markedForDestroy_ = false;
  bool inTemplates_ = false;  // which of the engine's lists holds it
  size_t slot_ = 0;           // its index there, so that destruction finds it without a search
  static inline uint64_t layerChanges_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates -------------------------------------------------------------------------------

template <class T>
constexpr uint32_t callbackBitsOf() {
  uint32_t bits = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) bits |= kCallsUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) bits |= kCallsLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) bits |= kCallsFixedUpdate;
  // A type hears a contact when it, or a base below Component, declares that callback.
  using Hit = void (Component::*)(const Collision&);
  using Hit2D = void (Component::*)(const Collision2D&);
  using Touch = void (Component::*)(Collider&);
  using Touch2D = void (Component::*)(Collider2D&);
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), Hit>) bits |= kHearsCollisionEnter;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionStay), Hit>) bits |= kHearsCollisionStay;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionExit), Hit>) bits |= kHearsCollisionExit;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), Touch>) bits |= kHearsTriggerEnter;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), Touch>) bits |= kHearsTriggerStay;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), Touch>) bits |= kHearsTriggerExit;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter2D), Hit2D>) bits |= kHearsCollisionEnter2D;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionStay2D), Hit2D>) bits |= kHearsCollisionStay2D;
  if constexpr (!std::is_same_v<decltype(&T::OnCollisionExit2D), Hit2D>) bits |= kHearsCollisionExit2D;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter2D), Touch2D>) bits |= kHearsTriggerEnter2D;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay2D), Touch2D>) bits |= kHearsTriggerStay2D;
  if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit2D), Touch2D>) bits |= kHearsTriggerExit2D;
  return bits;
}

// Makes a component of type T with its per-frame callback bits set.
template <class T>
std::unique_ptr<T> makeComponent() {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::make_unique<T>();
  Component* base = c.get();
  base->setCallbackBits(callbackBitsOf<T>());
  if constexpr (std::is_copy_constructible_v<T>) {
    base->cloneFn_ = [](const Component& src) -> std::unique_ptr<Component> {
      auto copy = std::make_unique<T>(static_cast<const T&>(src));
      Component* b = copy.get();
      b->setCallbackBits(src.callbacks_);
      b->cloneFn_ = src.cloneFn_;
      return copy;
    };
  }
  return c;
}

template <class T>
T* GameObject::addComponent() {
  return static_cast<T*>(addComponent(makeComponent<T>()));
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->markedForDestroy()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->markedForDestroy()) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (includeInactive || activeInHierarchy_)
    if (T* t = getComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (T* t = child->gameObject().getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->gameObject().getComponent<T>()) return c;
  return nullptr;
}

}  // namespace tesslar
