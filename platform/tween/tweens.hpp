#pragma once
// The per-call tweening library: one call starts one tween of a scene object's position, rotation,
// scale or path, of a UI property, or of a float reported to a callback. Each tween has an integer
// identity and belongs to an object; it is cancelled by identity or for all of one object.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/game_object.hpp"
#include "platform/tween/ease.hpp"
#include "platform/tween/path.hpp"
#include "platform/tween/property.hpp"

namespace tesslar {

// Never 0, never reused within a run; 0 means "no tween was started".
using TweenId = int32_t;

struct TweenOptions {
  double delay = 0;  // waited once, before the first pass; the start value is read when it runs out
  TweenEaseType ease = TweenEaseType::Linear;  // PingPong: linear with ping-pong looping
  int loops = 1;          // passes; 1 plays once, 0 (or less) plays endlessly
  bool pingPong = false;  // reverse at the end of each pass instead of restarting; each way counts
  bool realTime = false;  // count unscaled time: a time scale of 0 does not stop it
  std::function<void()> onComplete;  // after the last pass; never on cancel or a destroyed owner
};

class Tweens {
 public:
  Tweens();
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // Each returns the new tween's identity, or 0 when the curve starts nothing (None, Once, Clamp,
  // CustomCurve, out of range) or a path has fewer than four points. A duration of 0 or less ends
  // at once, on the value the last pass ends on: during the call, or when the delay runs out.
  TweenId move(GameObject& object, Vector3 to, double duration, TweenOptions options = {});
  TweenId moveLocal(GameObject& object, Vector3 to, double duration, TweenOptions options = {});
  // Euler angles in degrees; each angle runs to whichever of to, to + 360, to − 360 is nearest.
  TweenId rotate(GameObject& object, Vector3 to, double duration, TweenOptions options = {});
  TweenId rotateLocal(GameObject& object, Vector3 to, double duration, TweenOptions options = {});
  TweenId scale(GameObject& object, Vector3 to, double duration, TweenOptions options = {});
  // Reports the value after every step; the last report is the value the last pass ends on.
  TweenId value(GameObject& owner, float from, float to, double duration, std::function<void(float)> onStep,
                TweenOptions options = {});
  // Local position along a Catmull-Rom path (at least four points) at constant speed.
  TweenId movePath(GameObject& object, std::span<const Vector3> points, double duration, TweenOptions options = {});

  // UI rects, through adapters: anchored position (x, y, depth z), local scale, and a turn of
  // `degrees` about the screen axis (world z) from the rotation the rect has when the tween begins.
  TweenId uiMove(Vector3Property anchoredPosition, Vector3 to, double duration, TweenOptions options = {});
  TweenId uiScale(Vector3Property scale, Vector3 to, double duration, TweenOptions options = {});
  TweenId uiRotate(RotationProperty rotation, float degrees, double duration, TweenOptions options = {});

  // Leave the object where it stands; no completion. A finished or unknown identity cancels nothing.
  bool cancel(TweenId id);
  int cancelAll(const Object& owner);
  void clear();

  bool isRunning(TweenId id) const;
  int count(const Object& owner) const;
  size_t size() const { return live_; }

  // Frame hooks. A tween started during a frame counts time from the next frame on.
  void beginFrame() { ++frame_; }
  void advance(double deltaTime, double unscaledDeltaTime);
  // One whole frame, for use without an engine.
  void step(double deltaTime) {
    beginFrame();
    advance(deltaTime, deltaTime);
  }

 private:
  enum class Kind : uint8_t { Position, LocalPosition, Rotation, LocalRotation, LocalScale, Path, Value, Vector, TurnZ };
  enum class State : uint8_t { Waiting, Running, Done };
  struct Extra;
  struct Item {
    TweenId id = 0;
    Kind kind = Kind::LocalPosition;
    State state = State::Waiting;
    TweenEaseType ease = TweenEaseType::Linear;
    bool pingPong = false;
    bool realTime = false;
    int32_t loops = 1;
    uint64_t frame = 0;  // the frame it was started in
    Transform* transform = nullptr;
    ObjectId transformId;
    ObjectId owner;
    double elapsed = 0;
    double delay = 0;
    double duration = 0;
    double rate = 0;  // 1 / duration
    Vector3 from, to;
    std::unique_ptr<Extra> extra;  // callbacks, properties, path: what a transform tween does not need
  };

  TweenId begin(Item item, double duration, TweenOptions& options);
  TweenId startTransform(Kind kind, GameObject& object, Vector3 to, double duration, TweenOptions& options);
  bool alive(const Item& item) const;
  void capture(Item& item);
  void apply(Item& item, double f);
  // Runs the tween to `elapsed`; returns true when it has ended.
  bool run(Item& item);
  bool runMove(Item& item);
  void finish(size_t index);
  Item* find(TweenId id);
  const Item* find(TweenId id) const;
  void compact();
  void compactIfSparse();
  // The live tweens of each owner (and of each moved transform), so that cancelling an object's
  // tweens looks at its own: taking a scene of tweening objects down is linear.
  static uint64_t key(ObjectId id) { return (uint64_t{id.generation} << 32) | id.index; }
  void index(const Item& item);
  void retire(Item& item);

  std::vector<Item> items_;  // in start order, so identities are ascending
  std::unordered_multimap<uint64_t, TweenId> byOwner_;
  size_t live_ = 0;
  size_t dead_ = 0;
  uint64_t frame_ = 0;
  TweenId nextId_ = 1;
  bool wrapped_ = false;
  bool advancing_ = false;
};

}  // namespace tesslar
