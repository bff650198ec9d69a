// The 3D world's contacts: which pairs Bullet may consider, and this step's touching pairs for
// the shared delivery.
#include "platform/physics/world3d_impl.hpp"

namespace tesslar {

using namespace physics_detail;

namespace {

// What an object in Bullet stands for.
struct ObjectInfo {
  BodyEntry* body = nullptr;  // own body, or the body a trigger moves with
  bool isBody = false;
  bool trigger = false;
  bool dynamic = false;
  int layer = 0;
};

// A collider with no rigid body above it leaves body null, and so does an object with neither tag;
// the pair filter reads null as static.
ObjectInfo infoOf(const btCollisionObject* o) {
  ObjectInfo info;
  if (o->getUserIndex() == kTagBody) {
    auto* b = static_cast<BodyEntry*>(o->getUserPointer());
    info.body = b;
    info.isBody = true;
    info.dynamic = !b->kinematic;
    info.layer = b->layer;
  } else if (o->getUserIndex() == kTagCollider) {
    auto* c = static_cast<ColliderEntry*>(o->getUserPointer());
    info.body = c->body;
    info.trigger = c->trigger;
    info.layer = c->layer;
  }
  return info;
}

}  // namespace

bool WorldImpl::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  if (!o0 || !o1) return false;
  ObjectInfo a = infoOf(o0), b = infoOf(o1);
  if (!a.body && !b.body) return false;
  // A trigger that moves with a body carries that body here, so it never pairs with its own body's
  // solids or with a sibling trigger.
  if (a.body && a.body == b.body) return false;
  // A body without solids has no shape to touch with; its triggers are separate objects and still
  // pair on their own.
  if ((a.isBody && a.body->solids.empty()) || (b.isBody && b.body->solids.empty())) return false;
  if (!layersMeet(a.layer, b.layer)) return false;
  // Solid against solid needs a non-kinematic body on one side, so kinematic against static stops
  // here, while a trigger passes with either.
  if (!a.trigger && !b.trigger) return (a.isBody && a.dynamic) || (b.isBody && b.dynamic);
  return true;
}

namespace {

// Whether every point of a manifold on this object names the same collider (a static object, or
// a body with one solid): then the pair is worked out once for the manifold.
bool oneColliderFor(const btCollisionObject* o) {
  return o->getUserIndex() != kTagBody || static_cast<const BodyEntry*>(o->getUserPointer())->solids.size() <= 1;
}

}  // namespace

void WorldImpl::gatherTouches(bool heard) {
  auto& touches = contacts.touches;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const bool perManifold = oneColliderFor(m->getBody0()) && oneColliderFor(m->getBody1());
    const size_t firstOfManifold = touches.size();
    ColliderEntry* a = nullptr;
    ColliderEntry* b = nullptr;
    bool swap = false, trigger = false, known = false;
    PairKey key;
    for (int k = 0; k < points; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > kContactOffset) continue;
      if (!known) {
        ColliderEntry* ca = colliderAt(m->getBody0(), pt.m_index0);
        ColliderEntry* cb = colliderAt(m->getBody1(), pt.m_index1);
        const bool valid = ca && cb && ca != cb && !ca->removed && !cb->removed && ca->collider && cb->collider &&
                           layersMeet(ca->collider->gameObject().layer(), cb->collider->gameObject().layer());
        if (!valid) {
          if (perManifold) break;  // no point of it makes a touch
          continue;
        }
        swap = ca->serial > cb->serial;
        a = swap ? cb : ca;
        b = swap ? ca : cb;
        key = PairKey{a->serial, b->serial};
        trigger = a->trigger || b->trigger;
        known = perManifold;
      }
      // The points of one manifold mostly belong to one pair: add them to its touch.
      bool same = touches.size() > firstOfManifold && touches.back().key == key;
      if (same && (trigger || !heard)) {
        if (perManifold) break;  // a trigger's touch carries no points, nor an unheard one
        continue;
      }
      if (!same) {
        auto& t = contacts.addTouch(key, a->collider, b->collider, trigger);
        if (!trigger && heard) {
          t.payload.velocityA = a->body ? a->body->stepVelocity : Vector3{};
          t.payload.velocityB = b->body ? b->body->stepVelocity : Vector3{};
        }
      }
      if (!trigger && heard) {
        // Bullet's normal on B points from B toward A.
        Vector3 normal = fromBt(pt.m_normalWorldOnB);
        if (swap) normal = -normal;
        Vector3 p = (fromBt(pt.getPositionWorldOnA()) + fromBt(pt.getPositionWorldOnB())) * 0.5f;
        touches.back().payload.points.push_back({p, normal, static_cast<float>(pt.getDistance())});
      }
    }
  }
}

Transform* Collision::transform() const {
  GameObject* o = gameObject.get();
  return o ? &o->transform() : nullptr;
}

}  // namespace tesslar
