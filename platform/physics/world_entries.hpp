#pragma once
// The bookkeeping of the 3D and 2D worlds: an entry per enabled collider and rigid body, kept in
// the order the world first saw the component (the order of contacts and queries), and the project
// settings both read once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/io/project.hpp"
#include "platform/physics/physics.hpp"

namespace tesslar::physics_detail {

// Nothing a file or a behaviour writes may reach Bullet or Box2D as a non-finite or absurd number.
inline float sane(float v, float limit = 1e7f) {
  return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0f;
}

// What every entry holds besides its engine objects.
template <class C>
struct EntryBase {
  using Owner = C;
  Ref<C> ref;
  uint64_t serial = 0;
  const Transform* transform = nullptr;
  uint64_t seenVersion = UINT64_MAX;  // of the transform, when last synced
  bool removed = false;               // dropped at the next sync
};

// What a collider's entry holds in either world. Fields are the designer values it was built from.
template <class C, class Fields>
struct ColliderEntryBase : EntryBase<C> {
  C* collider = nullptr;  // nullptr once it left the world
  bool needsPlacement = true;
  Fields fields;
  int layer = 0;
};

// What a rigid body's entry holds in either world.
template <class B, class Velocity, class Angular>
struct BodyEntryBase : EntryBase<B> {
  B* rb = nullptr;  // nullptr once it left the world
  // The velocities the world last set or read: a difference is a behaviour's write.
  Velocity lastVelocity;
  Angular lastAngular{};
  Velocity stepVelocity;  // before the step, for collision reports
};

// Which layers meet: bit b of row a.
struct LayerMatrix {
  uint32_t rows[32];
  LayerMatrix() { std::fill(std::begin(rows), std::end(rows), 0xffffffffu); }
  bool meet(int a, int b) const { return (rows[a & 31] >> (b & 31)) & 1u; }
  void read(const std::vector<uint32_t>& matrix) {
    for (size_t i = 0; i < 32 && i < matrix.size(); ++i) rows[i] = matrix[i];
  }
};

// The components of type T on the object and every object below it.
template <class T, class F>
void forEachBelow(const Transform& root, F&& f) {
  std::vector<const Transform*> stack{&root};
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    for (auto& comp : t->gameObject().components())
      if (auto* c = dynamic_cast<T*>(comp.get())) f(*c);
    for (const Transform* ch : t->children()) stack.push_back(ch);
  }
}

// The nearest component of type T on the object or above it that `accept` takes.
template <class T, class F>
T* nearestAbove(const Transform& from, F&& accept) {
  for (const Transform* t = &from; t; t = t->parent())
    for (auto& comp : t->gameObject().components())
      if (auto* c = dynamic_cast<T*>(comp.get()); c && accept(*c)) return c;
  return nullptr;
}

// A world system, added once; the engine owns it, the service entry only finds it.
template <class W>
W& installWorld(Engine& engine) {
  if (W* w = engine.service<W>()) return *w;
  auto& w = static_cast<W&>(engine.addSystem(std::make_unique<W>(engine)));
  engine.setService(std::shared_ptr<W>(&w, [](W*) {}));
  return w;
}

// The entry lists of a world. World provides fieldsOf(collider), refilter, moved and place for
// its collider entries, and applySettings(settings).
template <class World, class ColliderE, class BodyE>
struct WorldEntries {
  Engine& engine;
  std::vector<std::unique_ptr<ColliderE>> colliders;  // by serial
  std::vector<std::unique_ptr<BodyE>> bodies;         // by serial
  uint64_t nextSerial = 1;
  bool pendingRemovals = false;
  bool settingsRead = false;
  LayerMatrix layers;

  explicit WorldEntries(Engine& e) : engine(e) {}

  bool layersMeet(int a, int b) const { return layers.meet(a, b); }

  // The entry of a component the world starts to see. The component keeps its serial, so one
  // enabled again keeps its place.
  template <class E, class C>
  E& enter(std::vector<std::unique_ptr<E>>& list, C& comp, Link<E>& link) {
    auto e = std::make_unique<E>();
    if (link.serial == 0) link.serial = nextSerial++;
    e->serial = link.serial;
    e->ref = &comp;
    e->transform = &comp.transform();
    link.entry = e.get();
    E& entry = *e;
    auto it = std::lower_bound(list.begin(), list.end(), entry.serial,
                               [](const std::unique_ptr<E>& x, uint64_t s) { return x->serial < s; });
    list.insert(it, std::move(e));
    return entry;
  }

  ColliderE& enterCollider(typename ColliderE::Owner& c, Link<ColliderE>& link) {
    ColliderE& e = enter(colliders, c, link);
    e.collider = &c;
    return e;
  }

  BodyE& enterBody(typename BodyE::Owner& rb, Link<BodyE>& link) {
    BodyE& e = enter(bodies, rb, link);
    e.rb = &rb;
    e.lastVelocity = rb.velocity;
    e.lastAngular = rb.angularVelocity;
    return e;
  }

  // The entry of a component leaving the world, unlinked and marked for removal; nullptr when the
  // component was not in the world.
  template <class E>
  E* unlink(Link<E>& link) {
    E* e = link.entry;
    if (!e) return nullptr;
    link.entry = nullptr;
    e->removed = true;
    pendingRemovals = true;
    return e;
  }

  void dropRemoved() {
    auto gone = [](auto& e) { return e->removed; };
    colliders.erase(std::remove_if(colliders.begin(), colliders.end(), gone), colliders.end());
    bodies.erase(std::remove_if(bodies.begin(), bodies.end(), gone), bodies.end());
  }

  // A collider's designer values and transform against what it was built from; `compare` at a
  // step after a designer value or a layer was written somewhere.
  void syncCollider(ColliderE& c, bool compare) {
    World& w = static_cast<World&>(*this);
    if (!c.needsPlacement && compare) {
      if (!(World::fieldsOf(*c.collider) == c.fields)) {
        c.needsPlacement = true;
      } else if (c.collider->gameObject().layer() != c.layer) {
        c.layer = c.collider->gameObject().layer();
        w.refilter(c);
      }
    }
    if (!c.needsPlacement && c.transform->version() != c.seenVersion) w.moved(c);
    if (c.needsPlacement) w.place(c);
  }

  void readSettings() {
    if (settingsRead) return;
    const Project* project = engine.service<Project>();
    if (!project) return;
    settingsRead = true;
    layers.read(project->settings.layerCollisionMatrix);
    static_cast<World&>(*this).applySettings(project->settings);
  }
};

}  // namespace tesslar::physics_detail
