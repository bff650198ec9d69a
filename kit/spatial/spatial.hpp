#pragma once
// Angle, direction and distance between two points or objects, and the nearest active object.
#include <span>
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::GetSet {

using tesslar::GameObject;
using tesslar::Ref;

// A point given as a value is unset when it is the origin, within the vector tolerance.
inline bool isUnset(tesslar::Vector3 p) { return p.sqrMagnitude() < 1e-10f; }
// The unit vector from a to b; the zero vector when they coincide.
tesslar::Vector3 unitFromTo(tesslar::Vector3 a, tesslar::Vector3 b);
// Unsigned degrees between two directions; 0 when either is the zero vector.
float angleBetween(tesslar::Vector3 a, tesslar::Vector3 b);

class G_AddGetAngle final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(InputType, Nothing = 0, InputObjects = 1, InputVector3 = 2)

  InputType selectInputType = InputType::Nothing;
  Ref<GameObject> fromObject;
  Ref<GameObject> toObject;
  Ref<GameObject> fromTarget;
  Variables::Reference_Vector3 fromPosition;
  Variables::Reference_Vector3 toPosition;
  Variables::Reference_Float angle;

  void OnTriggerGetAngle();
};

class G_AddGetDirection final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(InputType, Nothing = 0, InputObjects = 1, InputVector3 = 2)

  InputType selectInputType = InputType::Nothing;
  Ref<GameObject> fromObject;
  Ref<GameObject> toObject;
  Variables::Reference_Vector3 fromPosition;
  Variables::Reference_Vector3 toPosition;
  Variables::Reference_Vector3 direction;

  void OnTriggerGetDistance();
};

class G_AddGetDistance final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(InputType, Nothing = 0, InputObjects = 1, InputValues = 2)

  InputType selectInputType = InputType::Nothing;
  Ref<GameObject> fromObject;
  Ref<GameObject> toObject;
  Variables::Reference_Vector3 fromPosition;
  Variables::Reference_Vector3 toPosition;
  Variables::Reference_Float currentDistance;

  void OnTriggerGetCurrentDistance();
};

}  // namespace Tesslar::GetSet

// For code: the nearest entry active in the hierarchy; ties keep the earlier entry.
class G_AddGetNearestTarget final : public tesslar::Component {
 public:
  static tesslar::GameObject* GetNearestTarget(const tesslar::GameObject* origing,
                                               const std::vector<tesslar::Ref<tesslar::GameObject>>& list);
  static tesslar::GameObject* GetNearestTarget(const tesslar::GameObject* origing, std::span<tesslar::GameObject* const> list);
};
