#pragma once
// Contact callbacks from touching pairs: each step's pairs are compared with the previous step's,
// so a pair that keeps touching (a sleeping body included) reports "stay" every step and never
// flickers out and in. Shared by the 3D and 2D worlds.
#include <algorithm>
#include <compare>
#include <utility>
#include <cstdint>
#include <vector>

#include "platform/core/game_object.hpp"
#include "platform/core/object.hpp"

namespace tesslar::physics_detail {

// Two colliders by their serial numbers, lower first.
struct PairKey {
  uint64_t a = 0, b = 0;
  auto operator<=>(const PairKey&) const = default;
};

enum class ContactKind { Enter, Stay, Exit };

// Calls `call(component)` on every awake component of the collider's object and then of its
// body's object (when that is another object), stopping as soon as either object or the other
// party is destroyed by a callback. Components added during delivery hear it too.
template <class C, class Call>
void forEachListener(GameObject* const (&targets)[2], const Ref<C>& other, Call&& call) {
  for (GameObject* target : targets) {
    if (!target) continue;
    Ref<GameObject> ref(target);
    for (size_t i = 0;; ++i) {
      if (!ref || !other) return;
      const auto& comps = target->components();
      if (i >= comps.size()) break;
      Component* c = comps[i].get();
      if (!c->awoken() || c->markedForDestroy()) continue;
      call(*c);
    }
  }
}

// C is the collider type; Payload carries what a collision reports (points, velocities) and has
// merge(const Payload&) for a pair seen in several manifolds.
template <class C, class Payload>
class ContactTracker {
 public:
  struct Touch {
    PairKey key;
    C* a;  // the collider with serial key.a
    C* b;
    bool trigger;
    Payload payload;
  };

  // deliver(kind, trigger, self, other, payload, selfIsA) reaches one side of a pair;
  // live(collider) says whether a collider is still in the world. Without `heard` nobody can hear
  // a contact: the pairs' states change as they would, and deliver is never called.
  template <class Deliver, class Live>
  void update(std::vector<Touch>& touches, Deliver&& deliver, Live&& live, bool heard = true) {
    std::vector<Event>& events = events_;
    events.clear();
    if (sameAsLastStep(touches)) {
      // Every side that could hear its pair heard it begin at an earlier step, and what decides
      // that (a collider in the world, alive) has not changed since: nothing to do when unheard.
      if (!heard) return;
      // The pairs of the last step again, none merged (a resting pile): every one stays, and
      // pairs_ holds them already, in key order. touches stays in the world's order.
      for (size_t k = 0; k < pairs_.size(); ++k)
        events.push_back({false, pairs_[k].first, State{}, &touches[order_[k]].payload, k});
    } else {
      rebuild(touches, events);
    }
    pairsChanged_ = false;
    // Callbacks may reach this tracker again (a removal): deliver from a copy of the list.
    std::vector<Event> delivering;
    delivering.swap(events);
    for (const Event& e : delivering) {
      if (e.exit) {
        C* a = e.state.a.get();
        C* b = e.state.b.get();
        if (!a || !b) continue;
        if (!heard) continue;
        if (e.state.inA && live(*a)) deliver(ContactKind::Exit, e.state.trigger, *a, *b, *e.payload, true);
        if (e.state.inB && e.state.a.get() && e.state.b.get() && live(*b))
          deliver(ContactKind::Exit, e.state.trigger, *b, *a, *e.payload, false);
        continue;
      }
      // Each side hears "enter" once, then "stay"; a pair that a callback ended (by taking a
      // collider out of the world) already reported its exits and is skipped.
      for (int side = 0; side < 2; ++side) {
        // Where the pair was put, unless a callback has taken pairs out since.
        auto it = e.index < pairs_.size() && pairs_[e.index].first == e.key ? pairs_.begin() + e.index : find(e.key);
        if (it == pairs_.end()) break;
        State& st = it->second;
        C* self = side == 0 ? st.a.get() : st.b.get();
        C* other = side == 0 ? st.b.get() : st.a.get();
        if (!self || !other || !live(*self)) continue;
        bool& in = side == 0 ? st.inA : st.inB;
        ContactKind kind = in ? ContactKind::Stay : ContactKind::Enter;
        in = true;
        if (heard) deliver(kind, st.trigger, *self, *other, *e.payload, side == 0);
      }
    }
    delivering.clear();
    events_.swap(delivering);  // keep the buffer
  }

  // A collider leaves the world: every pair it was in ends for the other party (if that one
  // heard the pair begin).
  template <class Deliver, class Live>
  void remove(uint64_t serial, Deliver&& deliver, Live&& live) {
    struct Ended {
      State state;
      bool leavingIsA;
    };
    std::vector<Ended> ended;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
      if (it->first.a == serial || it->first.b == serial) {
        pairsChanged_ = true;
        bool leavingIsA = it->first.a == serial;
        if (leavingIsA ? it->second.inB : it->second.inA) ended.push_back({it->second, leavingIsA});
        it = pairs_.erase(it);
      } else {
        ++it;
      }
    }
    static const Payload kEmpty{};
    for (const Ended& e : ended) {
      C* a = e.state.a.get();
      C* b = e.state.b.get();
      if (!a || !b) continue;
      C& leaving = e.leavingIsA ? *a : *b;
      C& other = e.leavingIsA ? *b : *a;
      if (live(other)) deliver(ContactKind::Exit, e.state.trigger, other, leaving, kEmpty, !e.leavingIsA);
    }
  }

  void clear() {
    pairs_.clear();
    pairsChanged_ = true;
  }
  size_t pairCount() const { return pairs_.size(); }
  bool touching(uint64_t a, uint64_t b) const {
    PairKey k = a < b ? PairKey{a, b} : PairKey{b, a};
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), k, [](const Pair& p, const PairKey& x) { return p.first < x; });
    return it != pairs_.end() && it->first == k;
  }

 private:
  struct State {
    Ref<C> a, b;
    bool trigger = false;
    bool inA = false, inB = false;  // the enter was delivered to that side
  };
  using Pair = std::pair<PairKey, State>;
  struct Event {
    bool exit;
    PairKey key;
    State state;  // for an exit: the state that ended
    const Payload* payload;
    size_t index;  // a touch: its place in pairs_
  };
  typename std::vector<Pair>::iterator find(const PairKey& k) {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), k, [](const Pair& p, const PairKey& x) { return p.first < x; });
    return it != pairs_.end() && it->first == k ? it : pairs_.end();
  }
  // Whether this step's touches are the last step's, in the same order, each its own pair, and
  // nothing took a pair out since.
  bool sameAsLastStep(const std::vector<Touch>& touches) const {
    if (pairsChanged_ || merged_ || touches.size() != seen_.size()) return false;
    for (size_t i = 0; i < touches.size(); ++i)
      if (!(touches[i].key == seen_[i].key) || touches[i].trigger != seen_[i].trigger) return false;
    return true;
  }

  // This step's pairs against the last step's: the events of every touch and exit, in key order.
  void rebuild(std::vector<Touch>& touches, std::vector<Event>& events) {
    seen_.clear();
    for (const Touch& t : touches) seen_.push_back({t.key, t.trigger});
    order_.resize(touches.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::sort(order_.begin(), order_.end(), [&](size_t x, size_t y) {
      return touches[x].key < touches[y].key || (touches[x].key == touches[y].key && x < y);
    });
    // One entry per pair: several manifolds (or points) of a pair merge.
    std::vector<Touch>& sorted = sorted_;
    sorted.clear();
    merged_ = false;
    for (size_t i : order_) {
      Touch& t = touches[i];
      if (!sorted.empty() && sorted.back().key == t.key) {
        sorted.back().payload.merge(t.payload);
        sorted.back().trigger = sorted.back().trigger || t.trigger;
        merged_ = true;
        continue;
      }
      sorted.push_back(std::move(t));
    }
    // The touches in key order from here on; the world's order is kept in order_ for the next
    // step's comparison.
    touches.swap(sorted);
    sorted.clear();
    // order_ maps the k-th pair to its touch in the world's order: right only while none merged.

    std::vector<Pair>& next = next_;
    next.clear();
    static const Payload kEmpty{};
    auto old = pairs_.begin();
    auto emitExit = [&](const Pair& p) {
      if (p.second.inA || p.second.inB) events.push_back({true, p.first, p.second, &kEmpty, 0});
    };
    for (const Touch& t : touches) {
      while (old != pairs_.end() && old->first < t.key) emitExit(*old++);
      State s{Ref<C>(t.a), Ref<C>(t.b), t.trigger, false, false};
      if (old != pairs_.end() && old->first == t.key) {
        if (old->second.trigger == t.trigger) {
          s.inA = old->second.inA;
          s.inB = old->second.inB;
        } else {
          emitExit(*old);  // a trigger flag flipped mid-contact: the old kind ends, the new begins
        }
        ++old;
      }
      events.push_back({false, t.key, s, &t.payload, next.size()});
      next.emplace_back(t.key, s);
    }
    while (old != pairs_.end()) emitExit(*old++);
    pairs_.swap(next);
  }

  struct Seen {
    PairKey key;
    bool trigger;
  };
  std::vector<Pair> pairs_;  // sorted by key
  std::vector<Pair> next_;
  std::vector<Event> events_;
  std::vector<Seen> seen_;      // the last rebuild's touches, in the world's order
  std::vector<size_t> order_;   // the last rebuild's touches by key: indices into the world's order
  std::vector<Touch> sorted_;
  bool merged_ = true;          // the last rebuild merged touches of one pair (or there was none)
  bool pairsChanged_ = true;    // a pair was taken out since the last update
};

}  // namespace tesslar::physics_detail
