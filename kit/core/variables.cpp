/*
 * Registers the nine shared variable assets, each exposing its single Value field through one
 * template that differs only in type and texts.
 */
#include "kit/core/variables.hpp"

#include "kit/core/kit_types.hpp"

namespace Tesslar::Variables {
namespace {

// Works for any asset with a public Value member; the entry "Integer" becomes
// "Tesslar/Variables/Create New Integer".
template <class V>
void variable(tesslar::Registry& reg, const char* type, const char* entry, const char* defaultName) {
  registerAsset<V>(reg, type, "Tesslar::Variables", std::string("Tesslar/Variables/Create New ") + entry, defaultName)
      .field("Value", &V::Value)
      .header("HINT: The shared value!");
}

}  // namespace
}  // namespace Tesslar::Variables

TESSLAR_TYPES(kit_core_variables) {
  using namespace Tesslar::Variables;
  variable<Var_Boolean>(reg, "Var_Boolean", "Boolean", "B_New Boolean");
  variable<Var_Float>(reg, "Var_Float", "Float", "F_New Float");
  variable<Var_Integer>(reg, "Var_Integer", "Integer", "I_New Integer");
  variable<Var_String>(reg, "Var_String", "String", "S_New String");
  variable<Var_Vector2>(reg, "Var_Vector2", "Vector2", "V2_New Vector2");
  variable<Var_Vector3>(reg, "Var_Vector3", "Vector3", "V3_New Vector3");
  // From here on the Values hold Refs to scene objects, singly or in a vector, rather than plain
  // data.
  variable<Var_GameObject>(reg, "Var_GameObject", "GameObject", "New GameObject");
  variable<Var_Transform>(reg, "Var_Transform", "Transfrom", "T_New Transfrom");
  variable<Var_List>(reg, "Var_List", "List", "L_New List");
}
