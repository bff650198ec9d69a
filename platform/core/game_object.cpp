/*
 * Implements the transform tree, the component switches and delayed-call bookkeeping, and the
 * object's activation. Transforms store only local values; world values are worked out on demand
 * by recursing through the parents, and world setters convert back to local before storing. Pose
 * changes end in touch(), which marks the whole subtree as changed. Changes of activation or
 * parent are handed to the engine after the local state is updated.
 */
#include "platform/core/game_object.hpp"

#include <algorithm>

#include "platform/core/engine.hpp"

namespace tesslar {

// ---- Transform ---------------------------------------------------------------------------------

Transform* Transform::getChild(int index) const {
  return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

// Roots have no parent list, so their place is searched for in the scene; a root without a scene,
// or not listed there, reports 0.
int Transform::siblingIndex() const {
  if (!parent_) {
    if (!owner_->scene()) return 0;
    auto roots = owner_->scene()->rootObjects();
    auto it = std::find(roots.begin(), roots.end(), owner_);
    return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
  }
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// Roots are left as they are. The index counts places after removal: moving A to 2 in A, B, C
// leaves B, C, then inserts at the end for B, C, A.
void Transform::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::find(sib.begin(), sib.end(), this));
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

// Each part is matched against direct children only, and the first match is final: with two
// children named A, a B under the second is not found by "A/B". An empty path returns this
// transform.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->owner_->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::isChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

// Descendants are touched too because their world pose depends on this one. changeCount_ rises
// once per transform, so touching one with three descendants adds 4.
void Transform::touch() {
  ++changeCount_;
  ++version_;
  hasChanged_ = true;
  if (watcher_) watcher_->transformChanged(*this);
  for (Transform* c : children_) c->touch();
}

void Transform::setLocalPosition(Vector3 p) {
  localPosition_ = p;
  touch();
}

void Transform::setLocalRotation(Quaternion q) {
  // Normalizing keeps rounding errors from building up over repeated rotations.
  localRotation_ = q.normalized();
  touch();
}

void Transform::setLocalScale(Vector3 s) {
  localScale_ = s;
  touch();
}

Vector3 Transform::position() const {
  return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

// Multiplies the scales axis by axis and ignores rotation, so it is only approximate when a
// rotated child sits under an unevenly scaled parent.
Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  touch();
}

void Transform::setRotation(Quaternion q) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
  touch();
}

// Does the work of both setters with a single touch(), so watchers hear of one change instead of
// two.
void Transform::setPositionAndRotation(Vector3 p, Quaternion q) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
  touch();
}

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = Matrix4x4::trs(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vector3 Transform::transformPoint(Vector3 p) const {
  Vector3 local = localRotation_ * Vector3::scale(localScale_, p) + localPosition_;
  return parent_ ? parent_->transformPoint(local) : local;
}

// Undoes transformPoint in reverse order: parents first, then position, rotation and scale. With
// position 1, scale 2 and no rotation, 3 maps to 7 and back as (7 - 1) / 2. An axis with zero
// scale cannot be undone and gives 0.
Vector3 Transform::inverseTransformPoint(Vector3 p) const {
  Vector3 local = parent_ ? parent_->inverseTransformPoint(p) : p;
  Vector3 v = localRotation_.inverse() * (local - localPosition_);
  auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safeDiv(v.x, localScale_.x), safeDiv(v.y, localScale_.y), safeDiv(v.z, localScale_.z)};
}

// Applies scale and rotation but no position; transformDirection, by contrast, leaves scale out.
Vector3 Transform::transformVector(Vector3 v) const {
  Vector3 local = localRotation_ * Vector3::scale(localScale_, v);
  return parent_ ? parent_->transformVector(local) : local;
}

void Transform::translate(Vector3 delta, Space space) {
  setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

// Multiplying on the right turns about the object's own axes, on the left about the world's.
void Transform::rotate(Vector3 eulerDeg, Space space) {
  Quaternion q = Quaternion::euler(eulerDeg);
  if (space == Space::Self)
    setLocalRotation(localRotation_ * q);
  else
    setRotation(q * rotation());
}

void Transform::rotateAround(Vector3 point, Vector3 axis, float deg) {
  Quaternion q = Quaternion::angleAxis(deg, axis);
  // Turns the offset from the point as well as the object itself: from (2, 0, 0), 180 degrees
  // about the y axis through the origin leads to (-2, 0, 0).
  setPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::lookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 dir = worldPoint - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
  if (dir.sqrMagnitude() < 1e-12f) return;
  setRotation(Quaternion::lookRotation(dir, worldUp));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A transform cannot go under itself or its own descendants.
  if (parent && parent->isChildOf(this)) return;
  // The world pose must be read before parent_ changes, since it is computed through the old
  // parent.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
  }
  parent_ = parent;
  // Detaching to nullptr skips this block, so the object keeps its scene.
  if (parent_) {
    parent_->children_.push_back(this);
    if (owner_->scene_ != parent_->owner_->scene_) {
      // Moving between scenes (or out of templates) takes the whole subtree along.
      Scene* s = parent_->owner_->scene_;
      std::vector<Transform*> stack{this};
      while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->owner_->scene_ = s;
        for (Transform* c : t->children_) stack.push_back(c);
      }
    }
  }
  if (worldPositionStays) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(wp) : wp;
    localRotation_ = parent_ ? (parent_->rotation().inverse() * wr).normalized() : wr;
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // World scale 6 under a parent scale of 2 gives local 3. Under a zero parent scale the world
    // value is kept, where inverseTransformPoint would give 0.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
  }
  touch();
  owner_->engine().refreshHierarchy(*owner_);
}

// ---- Component ---------------------------------------------------------------------------------

Transform& Component::transform() const { return owner_->transform(); }
Engine& Component::engine() const { return owner_->engine(); }
const std::string& Component::name() const { return owner_->name(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Without an owner, or while its object is being built, only the flag is stored and the engine
  // is not called.
  if (!owner_ || owner_->constructing_) return;
  if (enabled)
    owner_->engine().activateComponent(*this);
  else
    owner_->engine().deactivateComponent(*this);
}

// Finds or creates the record for a name. The reference points into pending_, so a later call that
// adds a name can invalidate it.
Component::PendingName& Component::pendingFor(uint32_t name) {
  for (auto& p : pending_)
    if (p.name == name) return p;
  pending_.push_back({name, 0, 0});
  return pending_.back();
}

void Component::scheduleCall(Name name, double delay, double rate, bool repeating, Method method) {
  Engine& e = engine();
  e.scheduler().schedule(*this, name, e.time().time, delay, rate, repeating, method);
}

bool Component::isInvoking(Name name) const {
  // A record stays after its calls are gone, so the count decides, not its presence.
  for (auto& p : pending_)
    if (p.name == name.id()) return p.count > 0;
  return false;
}

bool Component::isInvoking() const {
  for (auto& p : pending_)
    if (p.count > 0) return true;
  return false;
}

void Component::cancelInvoke(Name name) {
  for (auto& p : pending_)
    if (p.name == name.id()) {
      p.count = 0;
      // The record is kept rather than erased: a fresh one would restart at epoch 0 and could
      // match entries queued before the cancel.
      ++p.epoch;
    }
}

void Component::cancelInvoke() {
  for (auto& p : pending_) {
    p.count = 0;
    ++p.epoch;
  }
}

// ---- GameObject --------------------------------------------------------------------------------

GameObject::GameObject(Engine* engine, std::string name)
    : engine_(engine), name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  engine_->refreshHierarchy(*this);
}

std::string GameObject::path() const {
  std::string p = name_;
  // Walks upward and prepends, so C under B under A becomes "A/B/C".
  for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
  return p;
}

// Takes ownership and returns a borrowed pointer. The owner is set before activation because the
// component reaches its engine and transform through it. On an inactive, unfinished or dying
// object the component is only stored.
Component* GameObject::addComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->owner_ = this;
  components_.push_back(std::move(component));
  if (!constructing_ && activeInHierarchy_ && !markedForDestroy_) engine_->activateComponent(*c);
  return c;
}

}  // namespace tesslar
