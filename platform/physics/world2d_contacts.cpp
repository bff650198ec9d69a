// The 2D world's contacts: which fixtures may meet, and this step's touching pairs for the shared
// delivery.
#include "platform/physics/world2d_impl.hpp"

namespace tesslar {

using namespace physics_detail;

bool World2DImpl::ShouldCollide(b2Fixture* a, b2Fixture* b) {
  Collider2DEntry* ea = entryOf(a);
  Collider2DEntry* eb = entryOf(b);
  return ea && eb && layersMeet(ea->layer, eb->layer);
}

void World2DImpl::addTouch(Collider2DEntry* ea, Collider2DEntry* eb, b2Contact* contact) {
  if (!ea || !eb || ea == eb || ea->removed || eb->removed || !ea->collider || !eb->collider) return;
  bool swap = ea->serial > eb->serial;
  Collider2DEntry* a = swap ? eb : ea;
  Collider2DEntry* b = swap ? ea : eb;
  bool trigger = a->fields.isTrigger || b->fields.isTrigger;
  auto& t = contacts.addTouch({a->serial, b->serial}, a->collider, b->collider, trigger);
  if (!trigger && contact) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    // Box2D's normal points from fixture A to fixture B; ours points toward side a.
    Vector2 normal = fromB2(wm.normal);
    bool aIsFixtureA = entryOf(contact->GetFixtureA()) == a;
    if (aIsFixtureA) normal = -normal;
    for (int i = 0; i < contact->GetManifold()->pointCount; ++i)
      t.payload.points.push_back({fromB2(wm.points[i]), normal, wm.separations[i]});
    t.payload.velocityA = velocityOf(*a);
    t.payload.velocityB = velocityOf(*b);
  }
}

void World2DImpl::gatherTouches() {
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
    if (!c->IsTouching()) continue;
    if (!c->GetFixtureA()->IsSensor() && !c->GetFixtureB()->IsSensor()) {
      // Box2D keeps speculative points a little apart; only those close enough count.
      b2WorldManifold wm;
      c->GetWorldManifold(&wm);
      bool close = false;
      for (int i = 0; i < c->GetManifold()->pointCount; ++i) close = close || wm.separations[i] <= kTouch2D;
      if (!close) continue;
    }
    addTouch(entryOf(c->GetFixtureA()), entryOf(c->GetFixtureB()), c);
  }
  // Triggers between kinematic and static (or kinematic) bodies, which Box2D never pairs.
  for (auto& bp : bodies) {
    Body2DEntry& b = *bp;
    if (b.removed || b.body->GetType() != b2_kinematicBody) continue;
    for (Collider2DEntry* mine : b.colliders) {
      if (!mine->fixture) continue;
      FixturesIn q;
      world.QueryAABB(&q, mine->fixture->GetAABB(0));
      for (b2Fixture* f : q.found) {
        Collider2DEntry* other = entryOf(f);
        if (!other || f->GetBody() == b.body || f->GetBody()->GetType() == b2_dynamicBody) continue;
        if (!mine->fields.isTrigger && !other->fields.isTrigger) continue;
        // Kinematic against kinematic is found from both sides; keep one.
        if (f->GetBody()->GetType() == b2_kinematicBody && other->serial < mine->serial) continue;
        if (!layersMeet(mine->layer, other->layer)) continue;
        if (b2TestOverlap(mine->fixture->GetShape(), 0, f->GetShape(), 0, b.body->GetTransform(),
                          f->GetBody()->GetTransform()))
          addTouch(mine, other, nullptr);
      }
    }
  }
}

Transform* Collision2D::transform() const {
  GameObject* o = gameObject.get();
  return o ? &o->transform() : nullptr;
}

}  // namespace tesslar
