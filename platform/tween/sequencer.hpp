#pragma once
// The sequence-building tweening library: tweens of properties (alpha, position, scale, rotation),
// delayed calls, and sequences that lay tweens out on a timeline (append, join, insert, pauses,
// callbacks), each with a curve, loops, a string id and a choice of scaled or real time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.hpp"
#include "platform/tween/ease.hpp"
#include "platform/tween/property.hpp"

namespace tesslar {

enum class LoopType { Restart, Yoyo };

// A loop count below 1 plays endlessly; this one reads best.
inline constexpr int kEndless = -1;

namespace detail {
class SeqNode;
}

// A handle to a tween, delayed call or sequence. Copies share it; once it has ended (completed or
// killed) the handle is inert and every call on it does nothing.
class TweenBase {
 public:
  bool active() const;
  explicit operator bool() const { return active(); }
  // Ends it: left where it stands and silent, or (complete) jumped to its end with the callbacks it
  // passes on the way and its completion. Only a tween playing on its own can be killed; one
  // inside a sequence ends with the sequence.
  void kill(bool complete = false);
  void complete() { kill(true); }
  double duration() const;  // one pass, without the delay
  const std::string& id() const;
  bool operator==(const TweenBase& o) const { return node_ == o.node_; }

 protected:
  friend class Sequence;
  friend class Sequencer;
  void setEaseImpl(TweenEaseType ease);
  void setLoopsImpl(int count, LoopType type);
  void setDelayImpl(double seconds);
  void setIdImpl(std::string id);
  void setRealTimeImpl(bool realTime);
  void onCompleteImpl(std::function<void()> callback);
  void linkToImpl(const Object& owner);
  std::shared_ptr<detail::SeqNode> node_;
};

// The settings every handle has, returning the handle's own type so calls chain.
template <class Self>
class TweenSettings : public TweenBase {
 public:
  // Tweens default to out-quad, sequences and delayed calls to linear. Curves that start nothing
  // in the per-call library (None, Once …) and PingPong play linearly here.
  Self& setEase(TweenEaseType ease) {
    setEaseImpl(ease);
    return self();
  }
  // Passes; below 1 endless. Yoyo reverses each pass instead of restarting; each way counts.
  Self& setLoops(int count, LoopType type = LoopType::Restart) {
    setLoopsImpl(count, type);
    return self();
  }
  // Waited once, before the first pass.
  Self& setDelay(double seconds) {
    setDelayImpl(seconds);
    return self();
  }
  Self& setId(std::string id) {
    setIdImpl(std::move(id));
    return self();
  }
  // Unscaled time: a time scale of 0 does not stop it.
  Self& setRealTime(bool realTime = true) {
    setRealTimeImpl(realTime);
    return self();
  }
  Self& onComplete(std::function<void()> callback) {
    onCompleteImpl(std::move(callback));
    return self();
  }
  // Ends quietly once `owner` is destroyed (for callbacks that reach into it).
  Self& linkTo(const Object& owner) {
    linkToImpl(owner);
    return self();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

class Tween : public TweenSettings<Tween> {};

// A timeline. Build it before its first frame; once it plays, its layout is fixed. A tween placed
// in it stops playing on its own and plays as part of the sequence.
class Sequence : public TweenSettings<Sequence> {
 public:
  Sequence& append(const TweenBase& tween);              // after the current end
  Sequence& join(const TweenBase& tween);                // with the tween added last
  Sequence& insert(double at, const TweenBase& tween);  // at an absolute time
  Sequence& prependInterval(double seconds);            // pushes everything later
  Sequence& appendInterval(double seconds);
  Sequence& appendCallback(std::function<void()> callback);
  Sequence& insertCallback(double at, std::function<void()> callback);
};

class Sequencer {
 public:
  Sequencer();
  ~Sequencer();
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;

  Sequence sequence();

  // Any property. The start value is read when the tween begins (after its delay).
  Tween to(FloatProperty property, float to, double duration);
  Tween to(Vector2Property property, Vector2 to, double duration);
  Tween to(Vector3Property property, Vector3 to, double duration);
  Tween to(ColorProperty property, Color to, double duration);
  // One axis (0 x, 1 y, 2 z); the others stay free for other tweens.
  Tween toAxis(Vector2Property property, int axis, float to, double duration);
  Tween toAxis(Vector3Property property, int axis, float to, double duration);
  // To the rotation of these Euler angles, the shortest way.
  Tween rotate(RotationProperty property, Vector3 euler, double duration);

  // The alpha of whatever carries a colour or a group alpha (see alphaOf).
  Tween fade(FloatProperty alpha, float to, double duration) { return this->to(std::move(alpha), to, duration); }
  Tween moveLocal(Transform& t, Vector3 to, double duration) { return this->to(localPositionOf(t), to, duration); }
  Tween moveLocalX(Transform& t, float to, double duration) { return toAxis(localPositionOf(t), 0, to, duration); }
  Tween moveLocalY(Transform& t, float to, double duration) { return toAxis(localPositionOf(t), 1, to, duration); }
  Tween moveLocalZ(Transform& t, float to, double duration) { return toAxis(localPositionOf(t), 2, to, duration); }
  Tween anchorPos(Vector2Property anchored, Vector2 to, double duration) {
    return this->to(std::move(anchored), to, duration);
  }
  Tween anchorPosX(Vector2Property anchored, float to, double duration) {
    return toAxis(std::move(anchored), 0, to, duration);
  }
  Tween anchorPosY(Vector2Property anchored, float to, double duration) {
    return toAxis(std::move(anchored), 1, to, duration);
  }
  Tween scale(Vector3Property scale, Vector3 to, double duration) { return this->to(std::move(scale), to, duration); }
  Tween scale(Transform& t, Vector3 to, double duration) { return this->to(localScaleOf(t), to, duration); }
  Tween scale(Transform& t, float to, double duration) { return scale(t, Vector3{to, to, to}, duration); }
  Tween rotate(Transform& t, Vector3 euler, double duration) { return rotate(localRotationOf(t), euler, duration); }

  // Calls `callback` once `delay` seconds have passed.
  Tween delayedCall(double delay, std::function<void()> callback);

  // Every tween or sequence playing on its own under this id; returns how many ended.
  int kill(std::string_view id, bool complete = false);
  void killAll(bool complete = false);
  bool isPlaying(std::string_view id) const;
  size_t size() const;

  // Frame hooks. Something made during a frame starts in that frame's tween phase, at time 0,
  // and counts time from the next frame on.
  void beginFrame() { ++frame_; }
  void advance(double deltaTime, double unscaledDeltaTime);
  void step(double deltaTime) {
    beginFrame();
    advance(deltaTime, deltaTime);
  }

 private:
  template <class H>
  H adopt(std::shared_ptr<detail::SeqNode> node);

  std::vector<std::shared_ptr<detail::SeqNode>> roots_;
  uint64_t frame_ = 0;
};

}  // namespace tesslar
