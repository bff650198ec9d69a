#include "platform/tween/sequencer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tesslar {

namespace detail {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A frame that spans more passes than this skips the oldest; only their callbacks would tell.
constexpr int64_t kMaxPassesPerStep = 1000;
// Frame times summed in binary miss round numbers by an ulp or so: 10 × 0.01 < 0.1.
constexpr double kTimeSlack = 1e-9;

float mix(float a, float b, double e) {
  if (e == 0) return a;
  if (e == 1) return b;
  return static_cast<float>(a + (static_cast<double>(b) - a) * e);
}
Vector2 mix(Vector2 a, Vector2 b, double e) { return {mix(a.x, b.x, e), mix(a.y, b.y, e)}; }
Vector3 mix(Vector3 a, Vector3 b, double e) { return {mix(a.x, b.x, e), mix(a.y, b.y, e), mix(a.z, b.z, e)}; }
Color mix(Color a, Color b, double e) { return {mix(a.r, b.r, e), mix(a.g, b.g, e), mix(a.b, b.b, e), mix(a.a, b.a, e)}; }

float& axisOf(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float& axisOf(Vector3& v, int axis) { return v[axis]; }

}  // namespace

class SeqNode {
 public:
  virtual ~SeqNode() = default;

  TweenEaseType ease = TweenEaseType::Linear;
  double delay = 0;
  int loops = 1;  // below 1: endless on its own, one pass inside a sequence
  LoopType loopType = LoopType::Restart;
  bool realTime = false;
  std::string id;
  std::function<void()> onComplete;
  Ref<Object> link;

  bool root = true;  // playing on its own, not placed in a sequence
  std::weak_ptr<SeqNode> parent;
  bool started = false;      // rendered at least once: its timing is fixed
  bool initialised = false;  // start values read
  bool ended = false;
  bool busy = false;  // inside its own step: a kill waits for the step to end
  bool killRequested = false;
  bool completeRequested = false;
  uint64_t frame = 0;  // the frame it was made in
  double elapsed = 0;  // its own clock while it plays on its own
  double last = -1;    // node time of the last render; negative before the first

  virtual double passDuration() const = 0;
  virtual bool hasTargets() const { return false; }
  virtual bool targetsAlive() const { return true; }

  int passCount() const { return loops < 1 ? 1 : loops; }
  double total() const {
    const double pd = passDuration();
    if (pd <= 0) return delay;  // nothing to repeat: ends when the delay runs out
    if (loops < 1 && root) return kInfinity;
    return delay + pd * passCount();
  }
  bool live() const { return (!link.wasSet() || link) && (!hasTargets() || targetsAlive()); }

  // Shows the node at node time t (0 at the start of its delay). Returns true when this render
  // reached its end.
  bool renderAt(double t) {
    const double end = total();
    if (t > end - kTimeSlack) t = end;
    const double prev = last;
    last = t;
    started = true;
    if (t < delay) {
      if (initialised && prev >= delay) play(prev, delay);  // played back into the delay
      return false;
    }
    if (!initialised) {
      initialised = true;
      initialise();
    }
    play(prev, t);
    return prev < end && t >= end;
  }

  // Back to the start values at once, without playing through what lies between.
  void jumpToStart() {
    if (initialised) rewind();
    last = -1;
  }

  bool isActive() const {
    if (ended) return false;
    if (root) return true;
    auto p = parent.lock();
    return p && p->isActive();
  }

 protected:
  struct Place {
    int64_t pass;
    double frac;  // of the pass, in playing order
  };
  Place locate(double t) const {
    const double pd = passDuration();
    if (pd <= 0) return {passCount() - 1, 1};
    const double local = t - delay;
    if ((loops >= 1 || !root) && local >= pd * passCount()) return {passCount() - 1, 1};
    const double passes = std::max(0.0, local / pd);
    const double pass = std::floor(passes);
    return {static_cast<int64_t>(pass), passes - pass};
  }
  // The curve's value at that place; a yoyo's odd passes run backwards.
  double fraction(Place p) const {
    const bool reversed = loopType == LoopType::Yoyo && (p.pass & 1) != 0;
    return easeValue(ease, reversed ? 1 - p.frac : p.frac);
  }

  virtual void initialise() {}
  // From node time prev (negative: not begun) to t; both past the delay, or t at its end.
  virtual void play(double prev, double t) = 0;
  virtual void rewind() = 0;
};

namespace {

// A tween of one value over one pass.
class Leaf : public SeqNode {
 public:
  explicit Leaf(double duration) : duration_(duration > 0 ? duration : 0) { ease = TweenEaseType::OutQuad; }
  double passDuration() const override { return duration_; }
  bool hasTargets() const override { return true; }

 protected:
  void play(double, double t) override {
    if (targetsAlive()) render(fraction(locate(t)));
  }
  virtual void render(double e) = 0;

 private:
  double duration_;
};

template <class T>
class PropertyLeaf final : public Leaf {
 public:
  PropertyLeaf(TweenProperty<T> property, T to, double duration)
      : Leaf(duration), property_(std::move(property)), to_(to) {}
  bool targetsAlive() const override { return property_.alive(); }

 private:
  void initialise() override {
    if (property_.alive()) from_ = property_.get();
  }
  void render(double e) override { property_.set(mix(from_, to_, e)); }
  void rewind() override {
    if (property_.alive()) property_.set(from_);
  }
  TweenProperty<T> property_;
  T from_{};
  T to_;
};

template <class V>
class AxisLeaf final : public Leaf {
 public:
  AxisLeaf(TweenProperty<V> property, int axis, float to, double duration)
      : Leaf(duration), property_(std::move(property)), axis_(axis), to_(to) {}
  bool targetsAlive() const override { return property_.alive(); }

 private:
  void initialise() override {
    if (!property_.alive()) return;
    V v = property_.get();
    from_ = axisOf(v, axis_);
  }
  void set(float value) {
    V v = property_.get();
    axisOf(v, axis_) = value;
    property_.set(v);
  }
  void render(double e) override { set(mix(from_, to_, e)); }
  void rewind() override {
    if (property_.alive()) set(from_);
  }
  TweenProperty<V> property_;
  int axis_;
  float from_ = 0;
  float to_;
};

class RotationLeaf final : public Leaf {
 public:
  RotationLeaf(RotationProperty property, Vector3 euler, double duration)
      : Leaf(duration), property_(std::move(property)), to_(Quaternion::euler(euler)) {}
  bool targetsAlive() const override { return property_.alive(); }

 private:
  void initialise() override {
    if (property_.alive()) from_ = property_.get();
  }
  void render(double e) override {
    if (e == 0) return property_.set(from_);
    if (e == 1) return property_.set(to_);
    property_.set(Quaternion::slerpUnclamped(from_, to_, static_cast<float>(e)));
  }
  void rewind() override {
    if (property_.alive()) property_.set(from_);
  }
  RotationProperty property_;
  Quaternion from_;
  Quaternion to_;
};

// A delayed call: nothing but its delay, then its completion.
class CallNode final : public SeqNode {
 public:
  double passDuration() const override { return 0; }

 private:
  void play(double, double) override {}
  void rewind() override {}
};

}  // namespace

class SequenceNode final : public SeqNode {
 public:
  struct Entry {
    double start;
    std::shared_ptr<SeqNode> node;
  };
  struct Call {
    double at;
    std::function<void()> callback;
  };
  std::vector<Entry> entries;
  std::vector<Call> calls;
  double length = 0;
  double lastStart = 0;

  double passDuration() const override { return length; }
  bool hasTargets() const override {
    return std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.node->hasTargets(); });
  }
  // Lives while anything it tweens does; a sequence of callbacks alone lives on.
  bool targetsAlive() const override {
    return std::any_of(entries.begin(), entries.end(),
                       [](const Entry& e) { return e.node->hasTargets() && e.node->targetsAlive(); });
  }

  bool place(double start, const std::shared_ptr<SeqNode>& child) {
    if (!child || child.get() == this || child->ended || child->started || !child->root) return false;
    child->root = false;
    child->parent = selfRef;
    entries.push_back({start, child});
    lastStart = start;
    length = std::max(length, start + child->total());
    return true;
  }

  std::weak_ptr<SeqNode> selfRef;

 private:
  void initialise() override {
    // Children in start order, so a later tween of the same value wins; calls in time order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
    std::stable_sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) { return a.at < b.at; });
  }

  double tauOf(Place p) const { return std::clamp(length * fraction(p), 0.0, length); }

  void play(double prev, double t) override {
    const bool fresh = prev < delay;
    if (length <= 0) {
      if (fresh) segment(-1, 0);
      return;
    }
    const Place to = locate(t);
    if (fresh || t >= prev) {
      const Place from = fresh ? Place{0, 0} : locate(prev);
      double a = fresh ? -1 : tauOf(from);
      int64_t p = from.pass;
      if (to.pass - p > kMaxPassesPerStep) {
        p = to.pass - kMaxPassesPerStep;
        a = nextPass(p);
      }
      while (p < to.pass) {
        segment(a, tauOf({p, 1}));
        ++p;
        a = nextPass(p);
      }
      segment(a, tauOf(to));
    } else {
      // Played backwards by a parent that runs in reverse.
      const Place from = locate(prev);
      double a = tauOf(from);
      for (int64_t p = from.pass; p > to.pass; --p) {
        segment(a, tauOf({p, 0}));
        a = loopType == LoopType::Restart ? kInfinity : tauOf({p - 1, 1});
      }
      segment(a, tauOf(to));
    }
  }

  // Where the playhead enters pass p: a restart rewinds everything; a yoyo turns round in place.
  double nextPass(int64_t p) {
    if (loopType == LoopType::Yoyo) return tauOf({p, 0});
    rewind();
    return -1;
  }

  void rewind() override {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) it->node->jumpToStart();
  }

  // Shows the timeline at tau, then fires the calls the playhead passed since a.
  void segment(double a, double tau) {
    // What begins after tau shows its start (latest first); the rest plays to tau in start order.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (it->start > tau) it->node->renderAt(tau - it->start);
    for (Entry& e : entries) {
      if (e.start > tau) continue;
      if (e.node->renderAt(tau - e.start) && e.node->onComplete) {
        auto done = e.node->onComplete;
        done();
      }
    }
    if (a < tau) {
      for (Call& c : calls)
        if (c.at > a && c.at <= tau) c.callback();
    } else if (a > tau) {
      for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->at >= tau && it->at < a) it->callback();
    }
  }
};

// Ends a node playing on its own: silent, or at its end with its callbacks.
void finish(SeqNode& n, bool complete) {
  if (n.ended) return;
  if (!complete || !n.live()) {
    n.ended = true;
    return;
  }
  if (n.loops < 1) {
    // Endless: it ends with the pass it is in.
    const double pd = n.passDuration();
    double pass = pd > 0 && n.elapsed > n.delay ? std::floor((n.elapsed - n.delay) / pd) : 0;
    n.loops = static_cast<int>(std::min(pass + 1, static_cast<double>(std::numeric_limits<int>::max())));
  }
  n.busy = true;
  n.renderAt(n.total());
  n.busy = false;
  n.ended = true;
  auto done = std::move(n.onComplete);
  if (done) done();
}

}  // namespace detail

using detail::SeqNode;
using detail::SequenceNode;

// ---- handles -----------------------------------------------------------------------------------

bool TweenBase::active() const { return node_ && node_->isActive(); }

void TweenBase::kill(bool complete) {
  if (!node_ || node_->ended || !node_->root) return;
  if (node_->busy) {
    node_->killRequested = true;
    node_->completeRequested = node_->completeRequested || complete;
    return;
  }
  detail::finish(*node_, complete);
}

double TweenBase::duration() const { return node_ ? node_->passDuration() : 0; }

const std::string& TweenBase::id() const {
  static const std::string kNone;
  return node_ ? node_->id : kNone;
}

namespace {
// Timing can change only before the first frame, and not once placed in a sequence.
bool timingOpen(const std::shared_ptr<SeqNode>& n) { return n && !n->ended && !n->started && n->root; }
bool open(const std::shared_ptr<SeqNode>& n) { return n && !n->ended; }
}  // namespace

void TweenBase::setEaseImpl(TweenEaseType ease) {
  if (open(node_)) node_->ease = ease;
}
void TweenBase::setLoopsImpl(int count, LoopType type) {
  if (!timingOpen(node_)) return;
  node_->loops = count;
  node_->loopType = type;
}
void TweenBase::setDelayImpl(double seconds) {
  if (timingOpen(node_)) node_->delay = seconds > 0 ? seconds : 0;
}
void TweenBase::setIdImpl(std::string id) {
  if (open(node_)) node_->id = std::move(id);
}
void TweenBase::setRealTimeImpl(bool realTime) {
  if (open(node_)) node_->realTime = realTime;
}
void TweenBase::onCompleteImpl(std::function<void()> callback) {
  if (open(node_)) node_->onComplete = std::move(callback);
}
void TweenBase::linkToImpl(const Object& owner) {
  if (open(node_)) node_->link = Ref<Object>(const_cast<Object*>(&owner));
}

namespace {
SequenceNode* building(const std::shared_ptr<SeqNode>& n) {
  return timingOpen(n) ? static_cast<SequenceNode*>(n.get()) : nullptr;
}
}  // namespace

Sequence& Sequence::append(const TweenBase& tween) {
  if (SequenceNode* s = building(node_)) s->place(s->length, tween.node_);
  return *this;
}

Sequence& Sequence::join(const TweenBase& tween) {
  if (SequenceNode* s = building(node_)) s->place(s->lastStart, tween.node_);
  return *this;
}

Sequence& Sequence::insert(double at, const TweenBase& tween) {
  if (SequenceNode* s = building(node_)) s->place(at > 0 ? at : 0, tween.node_);
  return *this;
}

Sequence& Sequence::prependInterval(double seconds) {
  SequenceNode* s = building(node_);
  if (!s || !(seconds > 0)) return *this;
  for (auto& e : s->entries) e.start += seconds;
  for (auto& c : s->calls) c.at += seconds;
  s->length += seconds;
  s->lastStart += seconds;
  return *this;
}

Sequence& Sequence::appendInterval(double seconds) {
  SequenceNode* s = building(node_);
  if (s && seconds > 0) s->length += seconds;
  return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> callback) {
  if (SequenceNode* s = building(node_); s && callback) s->calls.push_back({s->length, std::move(callback)});
  return *this;
}

Sequence& Sequence::insertCallback(double at, std::function<void()> callback) {
  SequenceNode* s = building(node_);
  if (!s || !callback) return *this;
  at = at > 0 ? at : 0;
  s->calls.push_back({at, std::move(callback)});
  s->length = std::max(s->length, at);
  return *this;
}

// ---- library -----------------------------------------------------------------------------------

Sequencer::Sequencer() = default;
Sequencer::~Sequencer() = default;

template <class H>
H Sequencer::adopt(std::shared_ptr<SeqNode> node) {
  node->frame = frame_;
  roots_.push_back(node);
  H handle;
  static_cast<TweenBase&>(handle).node_ = std::move(node);
  return handle;
}

Sequence Sequencer::sequence() {
  auto node = std::make_shared<SequenceNode>();
  node->selfRef = node;
  return adopt<Sequence>(std::move(node));
}

Tween Sequencer::to(FloatProperty property, float to, double duration) {
  return adopt<Tween>(std::make_shared<detail::PropertyLeaf<float>>(std::move(property), to, duration));
}
Tween Sequencer::to(Vector2Property property, Vector2 to, double duration) {
  return adopt<Tween>(std::make_shared<detail::PropertyLeaf<Vector2>>(std::move(property), to, duration));
}
Tween Sequencer::to(Vector3Property property, Vector3 to, double duration) {
  return adopt<Tween>(std::make_shared<detail::PropertyLeaf<Vector3>>(std::move(property), to, duration));
}
Tween Sequencer::to(ColorProperty property, Color to, double duration) {
  return adopt<Tween>(std::make_shared<detail::PropertyLeaf<Color>>(std::move(property), to, duration));
}
Tween Sequencer::toAxis(Vector2Property property, int axis, float to, double duration) {
  return adopt<Tween>(std::make_shared<detail::AxisLeaf<Vector2>>(std::move(property), std::clamp(axis, 0, 1), to,
                                                                  duration));
}
Tween Sequencer::toAxis(Vector3Property property, int axis, float to, double duration) {
  return adopt<Tween>(std::make_shared<detail::AxisLeaf<Vector3>>(std::move(property), std::clamp(axis, 0, 2), to,
                                                                  duration));
}
Tween Sequencer::rotate(RotationProperty property, Vector3 euler, double duration) {
  return adopt<Tween>(std::make_shared<detail::RotationLeaf>(std::move(property), euler, duration));
}

Tween Sequencer::delayedCall(double delay, std::function<void()> callback) {
  auto node = std::make_shared<detail::CallNode>();
  node->delay = delay > 0 ? delay : 0;
  node->onComplete = std::move(callback);
  return adopt<Tween>(std::move(node));
}

int Sequencer::kill(std::string_view id, bool complete) {
  int n = 0;
  // By index: completions may start new tweens.
  for (size_t i = 0; i < roots_.size(); ++i) {
    std::shared_ptr<SeqNode> node = roots_[i];
    if (node->ended || !node->root || node->id != id) continue;
    Tween handle;
    static_cast<TweenBase&>(handle).node_ = node;
    handle.kill(complete);
    ++n;
  }
  return n;
}

void Sequencer::killAll(bool complete) {
  for (size_t i = 0; i < roots_.size(); ++i) {
    std::shared_ptr<SeqNode> node = roots_[i];
    Tween handle;
    static_cast<TweenBase&>(handle).node_ = node;
    handle.kill(complete);
  }
}

bool Sequencer::isPlaying(std::string_view id) const {
  return std::any_of(roots_.begin(), roots_.end(),
                     [&](const auto& n) { return !n->ended && n->root && n->id == id; });
}

size_t Sequencer::size() const {
  return static_cast<size_t>(
      std::count_if(roots_.begin(), roots_.end(), [](const auto& n) { return !n->ended && n->root; }));
}

void Sequencer::advance(double deltaTime, double unscaledDeltaTime) {
  // What callbacks make during this pass waits for the next frame.
  const size_t count = roots_.size();
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<SeqNode> node = roots_[i];
    if (node->ended || !node->root) continue;
    if (!node->live()) {
      node->ended = true;  // its objects are gone: quietly
      continue;
    }
    if (node->frame != frame_) node->elapsed += node->realTime ? unscaledDeltaTime : deltaTime;
    node->busy = true;
    const bool done = node->renderAt(node->elapsed);
    node->busy = false;
    if (node->killRequested) {
      detail::finish(*node, node->completeRequested);
      continue;
    }
    if (done && !node->ended) {
      node->ended = true;
      auto callback = std::move(node->onComplete);
      if (callback) callback();
    }
  }
  std::erase_if(roots_, [](const auto& n) { return n->ended || !n->root; });
}

}  // namespace tesslar
