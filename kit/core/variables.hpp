#pragma once
// Shared variables (project assets with one `Value`) and value references (a constant or a
// shared variable behind one value).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/game_object.hpp"
#include "platform/core/math.hpp"
#include "platform/core/registry.hpp"

namespace Tesslar::Variables {

// kIsVariable marks the assets that the designer's map and the state dump treat as shared state.
struct Var_Boolean final : tesslar::Asset {
  static constexpr bool kIsVariable = true;
  bool Value = false;
};
struct Var_Float final : tesslar::Asset {
  static constexpr bool kIsVariable = true;
  float Value = 0;
};
struct Var_Integer final : tesslar::Asset {
  static constexpr bool kIsVariable = true;
  int32_t Value = 0;
};
struct Var_String final : tesslar::Asset {
  static constexpr bool kIsVariable = true;
  std::string Value;
};
struct Var_Vector2 final : tesslar::Asset {
  static constexpr bool kIsVariable = true;
  tesslar::Vector2 Value;
};
struct Var_Vector3 final : tesslar::Asset {
  static constexpr bool kIsVariable = true;
  tesslar::Vector3 Value;
};
struct Var_GameObject final : tesslar::Asset {
  static constexpr bool kIsVariable = true;
  tesslar::Ref<tesslar::GameObject> Value;
};
struct Var_Transform final : tesslar::Asset {
  static constexpr bool kIsVariable = true;
  tesslar::Ref<tesslar::Transform> Value;
};
struct Var_List final : tesslar::Asset {
  static constexpr bool kIsVariable = true;
  std::vector<tesslar::Ref<tesslar::GameObject>> Value;
};

// A constant typed into the component, or a shared variable. A reference told to use a variable
// but naming none is a scene fault (the loader warns): it reads the type's zero, ignores writes,
// and counts as not set for the components that skip their action without one.
template <class T, class Var>
struct Reference {
  bool useConstant = true;
  T constantValue{};
  Var* variable = nullptr;

  Reference() = default;
  Reference(T constant) : constantValue(std::move(constant)) {}  // NOLINT: a constant reads naturally

  bool isSet() const { return useConstant || variable != nullptr; }

  const T& Value() const {
    static const T zero{};
    if (useConstant) return constantValue;
    return variable ? variable->Value : zero;
  }
  void setValue(const T& v) {
    if (useConstant)
      constantValue = v;
    else if (variable)
      variable->Value = v;
  }
};

using Reference_Boolean = Reference<bool, Var_Boolean>;
using Reference_Float = Reference<float, Var_Float>;
using Reference_Integer = Reference<int32_t, Var_Integer>;
using Reference_String = Reference<std::string, Var_String>;
using Reference_Vector2 = Reference<tesslar::Vector2, Var_Vector2>;
using Reference_Vector3 = Reference<tesslar::Vector3, Var_Vector3>;

}  // namespace Tesslar::Variables

namespace Tesslar::Attributes {

// Marks an int32 field as a set of flags over an enumeration's ordinals (bit i = ordinal i). It
// has no run-time effect; registration spells it `.flags<E>()`.
struct A_Attribute_EnumFlag final {};

}  // namespace Tesslar::Attributes
