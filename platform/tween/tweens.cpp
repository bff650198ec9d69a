/*
 * Starts, steps and retires tweens held in one vector ordered by identity. The public starters
 * fill an Item and pass it to begin, which normalises the options and either ends a zero-length
 * tween on the spot or stores it. On later frames advance adds the frame's time to an item and
 * hands it to run or runMove, which turn elapsed time into an eased fraction for apply to write
 * out. Ended, cancelled or orphaned items are only marked Done by retire, and compact erases them
 * later, so slots stay put while callbacks run. beginFrame must come before advance in a frame,
 * since tweens stamped with the current frame number are skipped.
 */
#include "platform/tween/tweens.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tesslar {

// Kept behind a pointer so that plain transform tweens stay small in the vector; begin adds one to
// such a tween only when it has a completion callback.
struct Tweens::Extra {
  std::function<void()> onComplete;
  std::function<void(float)> onStep;
  Vector3Property vector;
  RotationProperty rotation;
  Quaternion rotationStart;
  CatmullRomPath path;
};

namespace {

// Frame times summed in binary miss round numbers by an ulp or so: 10 × 0.01 < 0.1.
constexpr double kTimeSlack = 1e-9;

// The end points are returned untouched, so a finished tween lands on exactly the requested value
// with no rounding. Fractions outside 0 to 1 are not clamped and extrapolate: from 0 to 10, f =
// 1.1 gives 11.
float lerpExact(float a, float b, double f) {
  if (f == 0) return a;
  if (f == 1) return b;
  return static_cast<float>(a + (static_cast<double>(b) - a) * f);
}

Vector3 lerpExact(Vector3 a, Vector3 b, double f) {
  return {lerpExact(a.x, b.x, f), lerpExact(a.y, b.y, f), lerpExact(a.z, b.z, f)};
}

// The one of to, to + 360 and to − 360 nearest to `from`, so a turn never goes the long way.
float nearestAngle(float from, float to) {
  // From 350 to 10 the candidates are 10, 370 and -350; 370 is only 20 away and wins. A tie keeps
  // the angle as given, because the comparison is strict.
  float best = to;
  for (float c : {to + 360.0f, to - 360.0f})
    if (std::fabs(c - from) < std::fabs(best - from)) best = c;
  return best;
}

}  // namespace

// Constructor and destructor are defined here because Extra is incomplete in the header, and
// unique_ptr needs the full type to delete it.
Tweens::Tweens() = default;
Tweens::~Tweens() = default;

// Common end of the starters. A curve that starts nothing returns 0 before an identity is used up.
// The options are taken by reference so that the completion callback can be moved out of them.
TweenId Tweens::begin(Item item, double duration, TweenOptions& options) {
  if (!startsTween(options.ease)) return 0;
  item.ease = options.ease;
  item.pingPong = options.pingPong;
  if (isPingPong(item.ease)) {
    item.ease = TweenEaseType::Linear;
    item.pingPong = true;
  }
  item.realTime = options.realTime;
  // From here on 0 is the single mark for endless, so a request of -1 is stored as 0.
  item.loops = options.loops > 0 ? options.loops : 0;
  item.delay = options.delay > 0 ? options.delay : 0;
  item.duration = duration > 0 ? duration : 0;
  // Stays 0 for a zero duration, which avoids the division; run ends such a tween before it uses
  // the rate.
  item.rate = duration > 0 ? 1 / duration : 0;
  item.frame = frame_;
  if (options.onComplete) {
    if (!item.extra) item.extra = std::make_unique<Extra>();
    item.extra->onComplete = std::move(options.onComplete);
  }
  item.id = nextId_;
  if (nextId_ == std::numeric_limits<TweenId>::max()) {
    nextId_ = 1;  // 2^31 − 1 starts in one run: only then could an identity come round again
    wrapped_ = true;
  } else {
    ++nextId_;
  }
  const TweenId id = item.id;

  // Without a delay the start value is read now, during the call; otherwise the item stays Waiting
  // and run reads it when the delay runs out.
  if (item.delay == 0) {
    capture(item);
    item.state = State::Running;
    if (item.duration == 0) {
      // Ends during the call: nothing is kept, so the identity cancels nothing.
      run(item);
      if (item.extra && item.extra->onComplete) item.extra->onComplete();
      return id;
    }
  }
  index(item);
  items_.push_back(std::move(item));
  ++live_;
  return id;
}

// The transform gets its own entry only when it differs from the owner, so one identity is not
// listed twice under the same key.
void Tweens::index(const Item& item) {
  if (item.owner) byOwner_.emplace(key(item.owner), item.id);
  if (item.transformId && !(item.transformId == item.owner)) byOwner_.emplace(key(item.transformId), item.id);
}

// The tween ends (finished, cancelled or its object gone) and leaves the index.
void Tweens::retire(Item& item) {
  // The item stays in its slot with its identity, so the vector's order and a running pass are
  // undisturbed. Callers check that it is not Done already, or the counters would be changed
  // twice.
  item.state = State::Done;
  --live_;
  ++dead_;
  for (ObjectId o : {item.owner, item.transformId}) {
    if (!o) continue;
    auto [it, end] = byOwner_.equal_range(key(o));
    for (; it != end; ++it)
      if (it->second == item.id) {
        // Erasing invalidates the iterator, so the loop must stop here. Other tweens of the same
        // object share the key, hence the match on identity.
        byOwner_.erase(it);
        break;
      }
  }
}

TweenId Tweens::startTransform(Kind kind, GameObject& object, Vector3 to, double duration, TweenOptions& options) {
  Item item;
  item.kind = kind;
  item.transform = &object.transform();
  // The id is stored beside the raw pointer so that alive can test it before the pointer is used.
  // With the game object as owner, cancelAll and count accept either the object or its transform.
  item.transformId = object.transform().instanceId();
  item.owner = object.instanceId();
  item.to = to;
  return begin(std::move(item), duration, options);
}

TweenId Tweens::move(GameObject& object, Vector3 to, double duration, TweenOptions options) {
  return startTransform(Kind::Position, object, to, duration, options);
}

TweenId Tweens::moveLocal(GameObject& object, Vector3 to, double duration, TweenOptions options) {
  return startTransform(Kind::LocalPosition, object, to, duration, options);
}

TweenId Tweens::rotate(GameObject& object, Vector3 to, double duration, TweenOptions options) {
  return startTransform(Kind::Rotation, object, to, duration, options);
}

TweenId Tweens::rotateLocal(GameObject& object, Vector3 to, double duration, TweenOptions options) {
  return startTransform(Kind::LocalRotation, object, to, duration, options);
}

TweenId Tweens::scale(GameObject& object, Vector3 to, double duration, TweenOptions options) {
  return startTransform(Kind::LocalScale, object, to, duration, options);
}

TweenId Tweens::value(GameObject& owner, float from, float to, double duration, std::function<void(float)> onStep,
                      TweenOptions options) {
  Item item;
  item.kind = Kind::Value;
  item.owner = owner.instanceId();
  item.from = {from, 0, 0};
  item.to = {to, 0, 0};
  item.extra = std::make_unique<Extra>();
  // The callback must not be empty: apply calls it without a check, and calling an empty
  // std::function throws.
  item.extra->onStep = std::move(onStep);
  return begin(std::move(item), duration, options);
}

TweenId Tweens::movePath(GameObject& object, std::span<const Vector3> points, double duration,
                         TweenOptions options) {
  CatmullRomPath path(std::vector<Vector3>(points.begin(), points.end()));
  if (!path.valid()) return 0;
  Item item;
  item.kind = Kind::Path;
  item.transform = &object.transform();
  item.transformId = object.transform().instanceId();
  item.owner = object.instanceId();
  item.extra = std::make_unique<Extra>();
  item.extra->path = std::move(path);
  return begin(std::move(item), duration, options);
}

TweenId Tweens::uiMove(Vector3Property anchoredPosition, Vector3 to, double duration, TweenOptions options) {
  if (!anchoredPosition.alive()) return 0;
  Item item;
  item.kind = Kind::Vector;
  item.owner = anchoredPosition.owner.id();
  item.to = to;
  item.extra = std::make_unique<Extra>();
  item.extra->vector = std::move(anchoredPosition);
  return begin(std::move(item), duration, options);
}

TweenId Tweens::uiScale(Vector3Property scale, Vector3 to, double duration, TweenOptions options) {
  return uiMove(std::move(scale), to, duration, std::move(options));
}

TweenId Tweens::uiRotate(RotationProperty rotation, float degrees, double duration, TweenOptions options) {
  if (!rotation.alive()) return 0;
  Item item;
  item.kind = Kind::TurnZ;
  item.owner = rotation.owner.id();
  // The turn angle travels in the x component; the start rotation is kept apart in Extra when the
  // tween begins.
  item.to = {degrees, 0, 0};
  item.extra = std::make_unique<Extra>();
  item.extra->rotation = std::move(rotation);
  return begin(std::move(item), duration, options);
}

// Must be asked before an item is stepped, as apply and capture use the transform pointer or
// property without a check of their own.
bool Tweens::alive(const Item& item) const {
  switch (item.kind) {
    case Kind::Value:
      return ObjectTable::alive(item.owner);
    case Kind::Vector:
      return item.extra->vector.alive();
    case Kind::TurnZ:
      return item.extra->rotation.alive();
    default:
      return ObjectTable::alive(item.transformId);
  }
}

void Tweens::capture(Item& item) {
  switch (item.kind) {
    case Kind::Position:
      item.from = item.transform->position();
      break;
    case Kind::LocalPosition:
      item.from = item.transform->localPosition();
      break;
    case Kind::LocalScale:
      item.from = item.transform->localScale();
      break;
    case Kind::Rotation:
    case Kind::LocalRotation:
      item.from = item.kind == Kind::Rotation ? item.transform->eulerAngles() : item.transform->localEulerAngles();
      // The target is rewritten once, against the angles at the start, so that interpolating each
      // angle on its own takes the short turn.
      item.to = {nearestAngle(item.from.x, item.to.x), nearestAngle(item.from.y, item.to.y),
                 nearestAngle(item.from.z, item.to.z)};
      break;
    case Kind::Vector:
      item.from = item.extra->vector.get();
      break;
    case Kind::TurnZ:
      item.extra->rotationStart = item.extra->rotation.get();
      break;
    case Kind::Path:
    case Kind::Value:
      break;
  }
}

void Tweens::apply(Item& item, double f) {
  switch (item.kind) {
    case Kind::Position:
      item.transform->setPosition(lerpExact(item.from, item.to, f));
      break;
    case Kind::LocalPosition:
      item.transform->setLocalPosition(lerpExact(item.from, item.to, f));
      break;
    case Kind::LocalScale:
      item.transform->setLocalScale(lerpExact(item.from, item.to, f));
      break;
    case Kind::Rotation:
      item.transform->setRotation(Quaternion::euler(lerpExact(item.from, item.to, f)));
      break;
    case Kind::LocalRotation:
      item.transform->setLocalRotation(Quaternion::euler(lerpExact(item.from, item.to, f)));
      break;
    case Kind::Path:
      item.transform->setLocalPosition(item.extra->path.pointAt(static_cast<float>(f)));
      break;
    case Kind::Vector:
      item.extra->vector.set(lerpExact(item.from, item.to, f));
      break;
    case Kind::TurnZ: {
      float degrees = lerpExact(0.0f, item.to.x, f);
      // Built from the captured start each time, not added to the current rotation, so rounding
      // does not pile up over frames. The angle is not wrapped: 720 degrees makes two full turns.
      item.extra->rotation.set(Quaternion::angleAxis(degrees, Vector3::forward()) * item.extra->rotationStart);
      break;
    }
    case Kind::Value:
      // Last: the callback may start tweens, which moves the items.
      item.extra->onStep(lerpExact(item.from.x, item.to.x, f));
      break;
  }
}

// Works from total elapsed time, so a long frame may skip over several passes without a loop. With
// duration 2, three ping-pong loops and 2.5 seconds past the delay, passes is 1.25: pass 1 runs
// backwards with t = 0.25, so the curve is evaluated at 0.75. At 6 seconds it ends, on the target
// since 3 is odd.
bool Tweens::run(Item& item) {
  if (item.state == State::Waiting) {
    if (item.elapsed < item.delay - kTimeSlack) return false;
    capture(item);
    item.state = State::Running;
  }
  // The slack can let a tween begin a hair before its delay is up, which would make this negative.
  const double local = std::max(0.0, item.elapsed - item.delay);
  if (item.duration == 0 || (item.loops > 0 && local >= item.duration * item.loops - kTimeSlack)) {
    // The last pass's end: the start for punch, shake and an even ping-pong count.
    bool atStart = endsAtStart(item.ease) || (item.pingPong && item.loops > 0 && item.loops % 2 == 0);
    apply(item, atStart ? 0.0 : 1.0);
    return true;
  }
  const double passes = local * item.rate;
  const double pass = std::floor(passes);
  const double t = passes - pass;
  const bool backwards = item.pingPong && std::fmod(pass, 2.0) == 1.0;
  apply(item, easeValue(item.ease, backwards ? 1 - t : t));
  return false;
}

// Retires the item and moves its callback out before calling it: the callback may start tweens,
// which can reallocate the vector and leave `item` dangling. The callback already sees this tween
// as not running.
void Tweens::finish(size_t index) {
  Item& item = items_[index];
  retire(item);
  std::function<void()> done;
  if (item.extra) done = std::move(item.extra->onComplete);
  if (done) done();
}

// The common case, a local move in mid-pass, without the calls of the general path.
inline bool Tweens::runMove(Item& item) {
  const double local = item.elapsed - item.delay;
  // Anything out of the ordinary goes to run: a delay not yet over, ping-pong, the last pass's end
  // or a zero duration.
  if (item.state != State::Running || item.pingPong || local < 0 ||
      (item.loops > 0 && local >= item.duration * item.loops - kTimeSlack) || item.duration == 0)
    return run(item);
  const double passes = local * item.rate;
  const double f = easeValue(item.ease, passes - std::floor(passes));
  item.transform->setLocalPosition(lerpExact(item.from, item.to, f));
  return false;
}

void Tweens::advance(double deltaTime, double unscaledDeltaTime) {
  advancing_ = true;
  // Tweens started by callbacks during this pass wait for the next frame.
  const size_t n = items_.size();
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < n; ++i) {
    // Transforms lie scattered on the heap: ask for the ones a few tweens ahead early.
    if (i + kAhead < n && items_[i + kAhead].transform) {
      const char* next = reinterpret_cast<const char*>(items_[i + kAhead].transform);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
    }
    Item& item = items_[i];
    if (item.state == State::Done || item.frame == frame_) continue;
    if (!alive(item)) {
      // The target is gone: the tween is dropped without its completion callback.
      retire(item);
      continue;
    }
    item.elapsed += item.realTime ? unscaledDeltaTime : deltaTime;
    const bool ended = item.kind == Kind::LocalPosition ? runMove(item) : run(item);
    // Looks the slot up again, since a step callback may have moved the items. If that callback
    // cancelled its own tween, the slot is already Done and must not be finished a second time.
    if (ended && items_[i].state != State::Done) finish(i);
  }
  advancing_ = false;
  compact();
}

Tweens::Item* Tweens::find(TweenId id) {
  return const_cast<Item*>(static_cast<const Tweens*>(this)->find(id));
}

const Tweens::Item* Tweens::find(TweenId id) const {
  if (id <= 0) return nullptr;
  // Once identities have restarted at 1 the vector is no longer sorted by them, so the binary
  // search below gives way to a scan. Either way the result may be a Done item, which callers have
  // to check for.
  if (wrapped_) {
    for (const Item& item : items_)
      if (item.id == id) return &item;
    return nullptr;
  }
  auto it = std::lower_bound(items_.begin(), items_.end(), id, [](const Item& a, TweenId b) { return a.id < b; });
  return it != items_.end() && it->id == id ? &*it : nullptr;
}

bool Tweens::cancel(TweenId id) {
  Item* item = find(id);
  if (!item || item->state == State::Done) return false;
  retire(*item);
  compactIfSparse();
  return true;
}

int Tweens::cancelAll(const Object& owner) {
  auto [from, to] = byOwner_.equal_range(key(owner.instanceId()));
  if (from == to) return 0;
  // Identities are copied first because retire erases from the very range being walked.
  std::vector<TweenId> ids;
  for (auto it = from; it != to; ++it) ids.push_back(it->second);
  int n = 0;
  for (TweenId id : ids)
    if (Item* item = find(id); item && item->state != State::Done) {
      retire(*item);
      ++n;
    }
  compactIfSparse();
  return n;
}

void Tweens::clear() {
  for (Item& item : items_) item.state = State::Done;
  // Counts the items that were Done before as well, so that the total matches the vector even when
  // compact has to wait for a pass to end.
  dead_ = items_.size();
  live_ = 0;
  byOwner_.clear();
  compact();
}

bool Tweens::isRunning(TweenId id) const {
  const Item* item = find(id);
  return item && item->state != State::Done;
}

int Tweens::count(const Object& owner) const {
  const ObjectId id = owner.instanceId();
  int n = 0;
  // One tween counts once, even if both its owner and its transform match.
  for (const Item& item : items_)
    if (item.state != State::Done && (item.owner == id || item.transformId == id)) ++n;
  return n;
}

void Tweens::compact() {
  // Callbacks may run inside a pass; the items they belong to stay put until it ends.
  if (advancing_ || dead_ == 0) return;
  // Keeps the remaining items in order, which the binary search in find relies on. It moves them,
  // so pointers obtained from find do not survive this.
  std::erase_if(items_, [](const Item& item) { return item.state == State::Done; });
  dead_ = 0;
}

}  // namespace tesslar

namespace tesslar {

void Tweens::compactIfSparse() {
  // Spreads the linear cost of compacting over many cancels: 33 dead of 60 items triggers it, 33
  // of 100 does not. What is left waits for the end of the next advance.
  if (dead_ > 32 && dead_ * 2 > items_.size()) compact();
}

}  // namespace tesslar
