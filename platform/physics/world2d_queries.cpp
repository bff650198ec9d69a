// The 2D world's point queries.
#include "platform/physics/world2d_impl.hpp"

namespace tesslar {

using namespace physics_detail;

// Broadphase boxes give the candidates, the layer mask and an exact shape test narrow them, and
// the sort fixes the order that Physics2D::overlapPoint relies on when it takes the front entry.
std::vector<Collider2D*> World2DImpl::overlapPoint(Vector2 point, LayerMask mask) {
  sync(false);
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
  FixturesIn q;
  b2AABB box;
  // The query needs an area, so the point becomes a box 0.0002 wide; TestPoint below still uses
  // the point itself.
  box.lowerBound = b2Vec2(point.x - 1e-4f, point.y - 1e-4f);
  box.upperBound = b2Vec2(point.x + 1e-4f, point.y + 1e-4f);
  world.QueryAABB(&q, box);
  std::vector<Collider2DEntry*> hits;
  for (b2Fixture* f : q.found) {
    Collider2DEntry* e = entryOf(f);
    if (!e || e->removed || !e->collider) continue;
    // The & 31 keeps the shift inside 32 bits. Layer 5 passes when bit 5 of the mask is set.
    if (!((mask >> (e->collider->gameObject().layer() & 31)) & 1u)) continue;
    if (f->TestPoint(toB2(point))) hits.push_back(e);
  }
  // Smallest z comes first, and equal z falls back to the serial, so the result does not depend on
  // the tree's order.
  std::sort(hits.begin(), hits.end(), [](const Collider2DEntry* x, const Collider2DEntry* y) {
    float zx = x->transform->position().z, zy = y->transform->position().z;
    return zx != zy ? zx < zy : x->serial < y->serial;
  });
  std::vector<Collider2D*> out;
  for (Collider2DEntry* e : hits) out.push_back(e->collider);
  return out;
}

bool Collider2D::overlapPoint(Vector2 point) const {
  if (PhysicsWorld2D* w = findPhysics2D(engine())) w->impl().sync(false);
  const Collider2DEntry* e = link_.entry;
  return e && e->fixture && e->fixture->TestPoint(toB2(point));
}

Collider2D* Physics2D::overlapPoint(Engine& engine, Vector2 point, LayerMask mask) {
  PhysicsWorld2D* w = findPhysics2D(engine);
  if (!w) return nullptr;
  auto all = w->impl().overlapPoint(point, mask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> Physics2D::overlapPointAll(Engine& engine, Vector2 point, LayerMask mask) {
  PhysicsWorld2D* w = findPhysics2D(engine);
  return w ? w->impl().overlapPoint(point, mask) : std::vector<Collider2D*>{};
}

}  // namespace tesslar
