/*
 * Turns the children of a path object into a list of world positions and hands that list to the
 * per-call tween library as one curve for the target to follow. Each entry point compares the
 * selected event with its own and, on a match, goes on to TriggerMove, which makes the checks that
 * stand before a tween. The list must be filled before that call, so waking and enabling collect
 * first and move second.
 */
#include "kit/animations/path_animation.hpp"

#include "kit/animations/tween_start.hpp"
#include "kit/core/kit_types.hpp"
#include "platform/core/engine.hpp"
#include "platform/tween/path.hpp"

namespace Ombrix::Animations {

using tesslar::TweenEaseType;

void G_OnAnimMovePath::Awake() {
  if (selectTriggerEvent != eventType::OnAwake) return;
  // Creation comes before the first enabling, which is when the points are collected otherwise.
  collectPath();
  TriggerMove();
}

void G_OnAnimMovePath::OnEnable() {
  collectPath();
  if (selectTriggerEvent == eventType::OnEnable) TriggerMove();
}

// Collects nothing itself: the move uses whatever list the last enabling left in paths.
void G_OnAnimMovePath::Start() {
  if (selectTriggerEvent == eventType::OnStart) TriggerMove();
}

void G_OnAnimMovePath::OnTriggerTargetAnim() {
  if (selectTriggerEvent == eventType::OnTrigger) TriggerMove();
}

// Rebuilds the list from empty, so enabling again does not double the points. Without a path
// object it stays empty, and the point count test in TriggerMove then turns the start away.
void G_OnAnimMovePath::collectPath() {
  paths.clear();
  tesslar::GameObject* path = pathObject.get();
  if (!path) return;
  const auto& children = path->transform().children();
  paths.reserve(children.size());
  for (tesslar::Transform* child : children) {
    engine().log().info(this, child->gameObject().name());
    paths.push_back(child->position());
  }
}

void G_OnAnimMovePath::TriggerMove() {
  tesslar::GameObject* t = target.get();
  if (!t) return;
  // Restart loops only: PingPong and the curves past Punch start nothing here.
  const auto ease = static_cast<int32_t>(selectAnimType);
  // One span of enum values, so the test leans on the declaration order of TweenEaseType: a curve
  // inserted between Linear and Punch would be let through here without further change.
  if (ease < static_cast<int32_t>(TweenEaseType::Linear) || ease > static_cast<int32_t>(TweenEaseType::Punch)) return;
  // Too few points end in a log line and no tween, and the target stays where it is. An empty list
  // from a missing path object ends here too.
  if (paths.size() < static_cast<size_t>(tesslar::CatmullRomPath::kMinPoints)) {
    engine().log().info(this, "Path needs at least four points on: " + gameObject().name());
    return;
  }
  Tesslar::Animations::perCallTweens(*this).movePath(
      *t, paths, animTransitionTime, Tesslar::Animations::passOptions(selectAnimType, loopCount, animDelayTime));
}

}  // namespace Ombrix::Animations

// The ranges stand only in this table: TriggerMove passes the loop count and both times on
// unclamped.
TESSLAR_TYPES(kit_animations_path_animation) {
  using namespace Tesslar;
  using P = Ombrix::Animations::G_OnAnimMovePath;
  registerEnum<P::eventType>(reg, "G_OnAnimMovePath.eventType");
  registerComponent<P>(reg, "G_OnAnimMovePath", "Ombrix::Animations", "_OMBRIX/Animations/G_OnAnimMovePath")
      .summary("Moves the target at constant speed along a Catmull-Rom curve through the path object's children.")
      .field("selectAnimType", &P::selectAnimType)
      .header("----------------->MOVE AN OBJECT<-----------------\nHINT: Select animation type!")
      .field("selectTriggerEvent", &P::selectTriggerEvent).header("HINT: Select animation event!")
      .field("target", &P::target).header("HINT: Input target animation object!")
      .field("startPositionObject", &P::startPositionObject)
      .header("----------------->START POSITION INPUTS<-----------------\nHINT: Input start position object!")
      .field("pathObject", &P::pathObject).header("HINT: Input path position object!")
      .field("loopCount", &P::loopCount).header("HINT: Input animation loop count [Loop = 0 = Infinite]!").range(0, 100)
      .field("animTransitionTime", &P::animTransitionTime).header("HINT: Input move animation transation time!").range(0.1f, 100)
      .field("animDelayTime", &P::animDelayTime).header("HINT: Input animation delay time!").range(0, 100)
      .field("paths", &P::paths).runtime()
      .method("OnTriggerTargetAnim", &P::OnTriggerTargetAnim);
}
