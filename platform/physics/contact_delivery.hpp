#pragma once
// Who hears a contact, and when, for the 3D and the 2D world alike. A world fills `touches` after
// each step and calls deliverStep; a collider leaving the world calls leave. Side names the world:
//   Collision   the payload type (Collision or Collision2D)
//   kOurs       the Collision member that names our own collider
//   kCalls      the component callbacks
//   inWorld(c)  whether a collider is still in the world
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/game_object.hpp"
#include "platform/physics/contact_tracker.hpp"

namespace tesslar::physics_detail {

// What a touching pair reports; the normals point toward side a.
template <class Point, class Vec>
struct ContactPayload {
  std::vector<Point> points;
  Vec velocityA, velocityB;
  void merge(const ContactPayload& o) { points.insert(points.end(), o.points.begin(), o.points.end()); }
};

// The callbacks for enter, stay and exit, in the order of ContactKind, and the callback bits of
// the components that override each.
template <class Collider, class Collision>
struct ContactCalls {
  void (Component::*trigger[3])(Collider&);
  void (Component::*collision[3])(const Collision&);
  uint32_t triggerBits[3];
  uint32_t collisionBits[3];
};

template <class Side>
class ContactDelivery {
  using Collision = typename Side::Collision;

 public:
  using Collider = std::remove_pointer_t<decltype(std::declval<Collision&>().collider.get())>;
  using Payload = ContactPayload<typename decltype(Collision::contacts)::value_type,
                                 decltype(Collision::relativeVelocity)>;
  using Tracker = ContactTracker<Collider, Payload>;
  using Touch = typename Tracker::Touch;

  std::vector<Touch> touches;  // this step's, in any order, added by addTouch

  // A touch of this step; its points reuse the storage of an earlier step's (a resting pile
  // reports the same pairs every step).
  Touch& addTouch(PairKey key, Collider* a, Collider* b, bool trigger) {
    Touch& t = touches.emplace_back(Touch{key, a, b, trigger, {}});
    if (!spare_.empty()) {
      t.payload.points = std::move(spare_.back());
      spare_.pop_back();
    }
    return t;
  }

  // This step's pairs against the last step's: enters, stays and exits. `heard`: some component
  // hears contacts (else the pairs are only kept, and no callback runs).
  void deliverStep(bool heard = true) {
    tracker_.update(
        touches,
        [this](ContactKind kind, bool trigger, Collider& self, Collider& other, const Payload& p,
               bool selfIsA) { deliverSide(kind, trigger, self, other, p, selfIsA); },
        [](Collider& x) { return Side::inWorld(x); }, heard);
    for (Touch& t : touches)
      if (t.payload.points.capacity() > 0) {
        t.payload.points.clear();
        spare_.push_back(std::move(t.payload.points));
      }
    touches.clear();
  }

  // A collider leaves the world: the other party hears the end of every contact now, while this
  // collider still exists (after the callback that caused it, when a contact callback took it out).
  void leave(uint64_t serial) {
    tracker_.remove(
        serial,
        [this](ContactKind kind, bool trigger, Collider& self, Collider& other, const Payload& p,
               bool selfIsA) {
          if (delivering_ > 0)
            deferred_.push_back({kind, trigger, Ref<Collider>(&self), Ref<Collider>(&other), selfIsA});
          else
            deliverSide(kind, trigger, self, other, p, selfIsA);
        },
        [](Collider& x) { return Side::inWorld(x); });
  }

 private:
  struct DeferredExit {
    ContactKind kind;
    bool trigger;
    Ref<Collider> self, other;
    bool selfIsA;
  };

  void deliverSide(ContactKind kind, bool trigger, Collider& self, Collider& other, const Payload& p,
                   bool selfIsA) {
    ++delivering_;
    deliverTo(kind, trigger, self, other, p, selfIsA);
    --delivering_;
    if (delivering_ > 0) return;
    while (!deferred_.empty()) {
      DeferredExit d = deferred_.front();
      deferred_.erase(deferred_.begin());
      static const Payload kEmpty{};
      if (d.self && d.other && Side::inWorld(*d.self))
        deliverSide(d.kind, d.trigger, *d.self, *d.other, kEmpty, d.selfIsA);
    }
  }

  void deliverTo(ContactKind kind, bool trigger, Collider& self, Collider& other, const Payload& p,
                 bool selfIsA) {
    auto* selfBody = self.attachedRigidbody();
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (selfBody && &selfBody->gameObject() != targets[0]) targets[1] = &selfBody->gameObject();
    const int k = static_cast<int>(kind);
    const uint32_t hears = trigger ? Side::kCalls.triggerBits[k] : Side::kCalls.collisionBits[k];
    // Nobody overrides the callback: nothing to build or call (and so nothing a call could add).
    if (!anyListener(targets, hears)) return;
    Collision collision;
    if (!trigger) {
      auto* otherBody = other.attachedRigidbody();
      collision.gameObject = otherBody ? &otherBody->gameObject() : &other.gameObject();
      collision.rigidbody = otherBody;
      collision.collider = &other;
      collision.*Side::kOurs = &self;
      collision.contacts = p.points;
      if (!selfIsA)
        for (auto& c : collision.contacts) c.normal = -c.normal;
      collision.relativeVelocity = selfIsA ? p.velocityB - p.velocityA : p.velocityA - p.velocityB;
    }
    Ref<Collider> otherRef(&other);
    forEachListener(targets, otherRef, [&](Component& c) {
      if (!(c.callbackBits() & hears)) return;  // the base's empty callback
      switch (kind) {
        case ContactKind::Enter:
          return hear<ContactKind::Enter>(c, trigger, other, collision);
        case ContactKind::Stay:
          return hear<ContactKind::Stay>(c, trigger, other, collision);
        case ContactKind::Exit:
          return hear<ContactKind::Exit>(c, trigger, other, collision);
      }
    });
  }

  static bool anyListener(GameObject* const (&targets)[2], uint32_t hears) {
    for (GameObject* target : targets)
      if (target)
        for (const auto& c : target->components())
          if ((c->callbackBits() & hears) && c->awoken() && !c->markedForDestroy()) return true;
    return false;
  }

  // The kind fixed at compile time, so that each call is a plain virtual call.
  template <ContactKind K>
  static void hear(Component& c, bool trigger, Collider& other, const Collision& collision) {
    constexpr int k = static_cast<int>(K);
    if (trigger)
      (c.*Side::kCalls.trigger[k])(other);
    else
      (c.*Side::kCalls.collision[k])(collision);
  }

  Tracker tracker_;
  int delivering_ = 0;
  std::vector<DeferredExit> deferred_;
  std::vector<decltype(Payload::points)> spare_;  // emptied point lists, for the next step
};

}  // namespace tesslar::physics_detail
