// The 3D world's queries: ray and sphere casts and the sphere overlap.
#include "platform/physics/world3d_impl.hpp"

namespace tesslar {

using namespace physics_detail;

namespace {

// The part of [0, maxDistance] along the ray inside the world's bounds; false when none.
bool clipToWorld(const btDbvtBroadphase& broadphase, const Ray& ray, float maxDistance, float& length) {
  // Starts inside out, so the first root box folded in by setMin and setMax replaces it whole.
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT),
      hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
  bool any = false;
  // Bullet's dynamic AABB broadphase keeps its proxies in two trees; either root may be null, and
  // both boxes have to count.
  for (int s = 0; s < 2; ++s)
    if (const btDbvtNode* root = broadphase.m_sets[s].m_root) {
      lo.setMin(root->volume.Mins());
      hi.setMax(root->volume.Maxs());
      any = true;
    }
  if (!any) return false;
  // t0 only serves to detect a miss: the cast still starts at the origin and just its far end is
  // cut. An infinite maxDistance becomes finite here, because an axis the ray moves along bounds
  // t1.
  float t0 = 0, t1 = maxDistance;
  for (int axis = 0; axis < 3; ++axis) {
    float o = ray.origin[axis], d = ray.direction[axis];
    // One unit of margin keeps the outermost faces within the clipped length. With a world from 5
    // to 10 on x, origin 0 and direction 1, the slab is 4 to 11: maxDistance 100 gives length 11,
    // while maxDistance 3 leaves t0 = 4 above t1 = 3, a miss.
    float mn = static_cast<float>(lo[axis]) - 1, mx = static_cast<float>(hi[axis]) + 1;
    // Dividing by a component this small could give infinity or NaN, so a ray parallel to the slab
    // is only tested for starting within it.
    if (std::fabs(d) < 1e-12f) {
      if (o < mn || o > mx) return false;
      continue;
    }
    float a = (mn - o) / d, b = (mx - o) / d;
    // With a negative component the ray meets the upper side first.
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (t0 > t1) return false;
  }
  length = t1;
  return length > 0;
}

// The slack grows with the distance, as float rounding does: 100 gives 0.01, and anything up to 1
// gives 0.0001. Hits that fall in the slack itself are dropped by counted().
float endSlack(float maxDistance) {
  return std::isfinite(maxDistance) ? 1e-4f * std::max(1.0f, maxDistance) : 0;
}

// Our colliders in the mask, and every rigid body (its children are checked per hit).
bool mayHit(const WorldImpl& impl, btBroadphaseProxy* proxy, LayerMask mask) {
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (o->getUserIndex() == kTagCollider)
    return impl.inMask(static_cast<const ColliderEntry*>(o->getUserPointer()), mask);
  // A body's children can differ in layer, so the mask has to wait until a hit names the child.
  return o->getUserIndex() == kTagBody;
}

// What the ray and the sphere cast share: what they look at, and which hits count.
template <class Base>
struct CastCallback : Base {
  const WorldImpl& impl;
  LayerMask mask;
  // Bullet's hit fractions are relative to length; maxDistance is the caller's own limit, which
  // length may exceed by the slack.
  float length, maxDistance;
  const ColliderEntry* hitCollider = nullptr;
  btVector3 normal;
  CastCallback(const WorldImpl& i, LayerMask m, float len, float max)
      : impl(i), mask(m), length(len), maxDistance(max) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return mayHit(impl, proxy, mask); }
  // The collider hit at `fraction` of the cast, or nullptr when the hit does not count (outside
  // the mask, at the start, past the maximum).
  const ColliderEntry* counted(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* shape,
                               btScalar fraction) const {
    // For a compound shape Bullet passes the child's index in m_triangleIndex; -1 stands for no
    // child given.
    int child = shape ? shape->m_triangleIndex : -1;
    const ColliderEntry* c = impl.colliderAt(o, child);
    float at = static_cast<float>(fraction) * length;
    if (!impl.inMask(c, mask) || at <= kStartSkin || at > maxDistance) return nullptr;
    return c;
  }
};

struct RayCallback : CastCallback<btCollisionWorld::RayResultCallback> {
  using CastCallback::CastCallback;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const ColliderEntry* c = counted(r.m_collisionObject, r.m_localShapeInfo, r.m_hitFraction);
    // Returning the old fraction leaves the search range as it was, so an ignored hit cannot hide
    // a counted one behind it.
    if (!c) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hitCollider = c;
    // A normal given in the object's space is only rotated into the world; translation does not
    // apply to directions.
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct SweepCallback : CastCallback<btCollisionWorld::ConvexResultCallback> {
  using CastCallback::CastCallback;
  btVector3 point;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const ColliderEntry* c = counted(r.m_hitCollisionObject, r.m_localShapeInfo, r.m_hitFraction);
    if (!c) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    hitCollider = c;
    // Despite the field's name, Bullet reports a sweep's hit point in world space.
    point = r.m_hitPointLocal;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  const WorldImpl& impl;
  LayerMask mask;
  std::vector<const ColliderEntry*> found;
  OverlapCallback(const WorldImpl& i, LayerMask m) : impl(i), mask(m) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return mayHit(impl, proxy, mask); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet can report contact points that still have a gap between the shapes; a gap up to
    // kStartSkin counts as touching.
    if (cp.getDistance() > kStartSkin) return 0;
    // One side is the query sphere; the other is ours.
    int tag = w0->getCollisionObject()->getUserIndex();
    // The probe is given no user index, so our tags tell the sides apart, whichever order Bullet
    // passes them in.
    bool firstIsOurs = tag == kTagCollider || tag == kTagBody;
    const ColliderEntry* c = firstIsOurs ? impl.colliderAt(w0->getCollisionObject(), index0)
                                         : impl.colliderAt(w1->getCollisionObject(), index1);
    // A collider can arrive here once per contact point; overlapSphere() removes the repeats.
    if (impl.inMask(c, mask)) found.push_back(c);
    return 0;
  }
};

void fillHit(const ColliderEntry& c, RaycastHit& hit) {
  hit.collider = c.collider;
  hit.rigidbody = c.body && c.body->rb ? c.body->rb : nullptr;
}

bool finite(Vector3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

bool WorldImpl::raycast(const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit) {
  // Has to come before clipToWorld() and the cast, as both read the broadphase as it stands.
  sync(false);
  // The negated comparisons make NaN fail as well. Distances are measured along the direction, so
  // it should have unit length; a zero direction is refused. On a false return `hit` is left
  // untouched.
  if (!(maxDistance > 0) || !finite(ray.origin) || !(ray.direction.sqrMagnitude() > 0.5f)) return false;
  float length = 0;
  // A little past the end, so that a hit exactly at the maximum counts.
  if (!clipToWorld(broadphase, ray, maxDistance + endSlack(maxDistance), length)) return false;
  btVector3 from = toBt(ray.origin), to = toBt(ray.getPoint(length));
  RayCallback cb(*this, mask, length, maxDistance);
  world.rayTest(from, to, cb);
  if (!cb.hitCollider) return false;
  hit.distance = static_cast<float>(cb.m_closestHitFraction) * length;
  hit.point = ray.getPoint(hit.distance);
  hit.normal = fromBt(cb.normal.normalized());
  fillHit(*cb.hitCollider, hit);
  return true;
}

bool WorldImpl::sphereCast(const Ray& ray, float radius, float maxDistance, LayerMask mask, RaycastHit& hit) {
  sync(false);
  if (!(maxDistance > 0) || !(radius > 0) || !std::isfinite(radius) || !finite(ray.origin) ||
      !(ray.direction.sqrMagnitude() > 0.5f))
    return false;
  float length = 0;
  if (!clipToWorld(broadphase, ray, maxDistance + endSlack(maxDistance), length)) return false;
  // Lets the sphere's centre travel a radius past the clipped end, but not past the slack. For a
  // clipped length of 11 and radius 2, maxDistance 100 gives 13 and maxDistance 12 gives 12.0012.
  length = std::min(maxDistance + endSlack(maxDistance), length + radius);
  btSphereShape sphere(radius);
  btTransform from = makePose(ray.origin, Quaternion::identity());
  btTransform to = makePose(ray.getPoint(length), Quaternion::identity());
  SweepCallback cb(*this, mask, length, maxDistance);
  world.convexSweepTest(&sphere, from, to, cb, 0);
  if (!cb.hitCollider) return false;
  hit.distance = static_cast<float>(cb.m_closestHitFraction) * length;
  // The contact lies on the sphere's surface, not at its centre, so it cannot be computed from the
  // ray as raycast() does.
  hit.point = fromBt(cb.point);
  hit.normal = fromBt(cb.normal.normalized());
  fillHit(*cb.hitCollider, hit);
  return true;
}

std::vector<Collider*> WorldImpl::overlapSphere(Vector3 center, float radius, LayerMask mask) {
  sync(false);
  std::vector<Collider*> out;
  if (!(radius >= 0) || !std::isfinite(radius) || !finite(center)) return out;
  // Radius 0 is accepted, unlike in sphereCast(), and becomes a tiny sphere that stands for a
  // point.
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(makePose(center, Quaternion::identity()));
  OverlapCallback cb(*this, mask);
  world.contactTest(&probe, cb);
  // Sorting by serial makes the result independent of Bullet's contact order and puts repeats side
  // by side, which std::unique needs.
  std::sort(cb.found.begin(), cb.found.end(), [](auto* x, auto* y) { return x->serial < y->serial; });
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  for (const ColliderEntry* c : cb.found) out.push_back(c->collider);
  return out;
}

GameObject* RaycastHit::gameObject() const {
  Collider* c = collider.get();
  return c ? &c->gameObject() : nullptr;
}
Transform* RaycastHit::transform() const {
  Collider* c = collider.get();
  return c ? &c->transform() : nullptr;
}

bool Physics::raycast(Engine& engine, const Ray& ray, float maxDistance, LayerMask mask, RaycastHit& hit) {
  // An engine without a physics world reports no hit rather than failing.
  PhysicsWorld* w = findPhysics(engine);
  return w && w->impl().raycast(ray, maxDistance, mask, hit);
}
bool Physics::raycast(Engine& engine, const Ray& ray, float maxDistance, LayerMask mask) {
  RaycastHit hit;
  return raycast(engine, ray, maxDistance, mask, hit);
}
bool Physics::sphereCast(Engine& engine, const Ray& ray, float radius, float maxDistance, LayerMask mask,
                         RaycastHit& hit) {
  PhysicsWorld* w = findPhysics(engine);
  return w && w->impl().sphereCast(ray, radius, maxDistance, mask, hit);
}
std::vector<Collider*> Physics::overlapSphere(Engine& engine, Vector3 center, float radius, LayerMask mask) {
  PhysicsWorld* w = findPhysics(engine);
  return w ? w->impl().overlapSphere(center, radius, mask) : std::vector<Collider*>{};
}

}  // namespace tesslar
