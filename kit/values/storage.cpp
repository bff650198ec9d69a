/*
 * Copies integers, floats and strings between value references and the engine's preference store,
 * deletes stored keys, and reads the clock's hour. Setting goes from the reference to the store,
 * getting goes the other way, and both do nothing unless key and variable are set. All of them
 * work on the same store, so deleting everything also removes what the other components saved. The
 * hour reader is independent of the store. The final blocks register the components, the three
 * copying ones through a shared template.
 */
#include "kit/values/storage.hpp"

#include "kit/core/kit_types.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/prefs.hpp"
#include "platform/core/text.hpp"

namespace Tesslar::DB {

// A reference told to use a variable that names none skips the call. The key is read at every
// call, so a key held in a shared variable may change between calls.

void G_AddDBInteger::OnTriggerSetValue() {
  if (!targetKey.isSet() || !targetVariable.isSet()) return;
  engine().prefs().setInt(targetKey.Value(), targetVariable.Value());
}
void G_AddDBInteger::OnTriggerGetValue() {
  if (!targetKey.isSet() || !targetVariable.isSet()) return;
  // Whether the key exists is not checked first: whatever getInt returns replaces the variable's
  // current value. The float and string versions work the same way.
  targetVariable.setValue(engine().prefs().getInt(targetKey.Value()));
}

void G_AddDBFloat::OnTriggerSetValue() {
  if (!targetKey.isSet() || !targetVariable.isSet()) return;
  engine().prefs().setFloat(targetKey.Value(), targetVariable.Value());
}
void G_AddDBFloat::OnTriggerGetValue() {
  if (!targetKey.isSet() || !targetVariable.isSet()) return;
  targetVariable.setValue(engine().prefs().getFloat(targetKey.Value()));
}

void G_AddDBString::OnTriggerSetValue() {
  if (!targetKey.isSet() || !targetVariable.isSet()) return;
  engine().prefs().setString(targetKey.Value(), targetVariable.Value());
}
void G_AddDBString::OnTriggerGetValue() {
  if (!targetKey.isSet() || !targetVariable.isSet()) return;
  targetVariable.setValue(engine().prefs().getString(targetKey.Value()));
}

void G_AddDBDeleteValue::OnTriggerDeleteValue() {
  // Only DeleteKey needs a key, so a missing one stops that choice alone; DeketeAll goes ahead
  // without it.
  if (!targetKey.isSet() && selectDeleteType == deleteType::DeleteKey) return;
  switch (selectDeleteType) {
    case deleteType::DeleteKey: engine().prefs().deleteKey(targetKey.Value()); break;
    case deleteType::DeketeAll: engine().prefs().deleteAll(); break;
    case deleteType::Nothing: break;
  }
}

}  // namespace Tesslar::DB

void G_AddGetRealTime::Start() {
  // Taken once and not refreshed: a component started at 13:59 still holds 13 after the clock
  // reaches 14:00.
  ReatTime = engine().clock().now().hour;
  engine().log().info(this, "ReatTime: " + tesslar::formatInt(ReatTime));
}

namespace Tesslar::DB {
namespace {
// C must have targetKey, targetVariable and the set and get methods under these exact names. The
// methods that touch the preference store are marked usesStore().
template <class C>
void stored(tesslar::Registry& reg, const std::string& type, const std::string& menu, const char* summary) {
  // The builder is kept in a variable so that one more method can be added after the common chain.
  auto b = registerComponent<C>(reg, type, "Tesslar::DB", menu);
  b.summary(summary)
      .field("targetKey", &C::targetKey).header("HINT: Input preference key!").reads()
      .field("targetVariable", &C::targetVariable).header("HINT: Input target variable!")
      .method("OnTriggerSetValue", &C::OnTriggerSetValue).usesStore()
      .method("OnTriggerGetValue", &C::OnTriggerGetValue).usesStore();
  // Only G_AddDBInteger declares OnTriggerClearDB. With a plain if, the name would still be looked
  // up for the float and string classes and the template would not compile for them. It carries no
  // usesStore() because its body is empty.
  if constexpr (std::is_same_v<C, G_AddDBInteger>) b.method("OnTriggerClearDB", &C::OnTriggerClearDB);
}
}  // namespace
}  // namespace Tesslar::DB

TESSLAR_TYPES(kit_values_storage) {
  using namespace Tesslar;
  using namespace Tesslar::DB;
  stored<G_AddDBInteger>(reg, "G_AddDBInteger", "_Tesslar/DB/G_AddDBInteger",
                         "Copies an integer between a reference and the preference store.");
  stored<G_AddDBFloat>(reg, "G_AddDBFloat", "_Tesslar/DB/G_AddDBFloat",
                       "Copies a float between a reference and the preference store.");
  stored<G_AddDBString>(reg, "G_AddDBString", "", "Copies a string between a reference and the preference store.");

  using D = G_AddDBDeleteValue;
  // The delete component has no targetVariable and no set or get methods, so it cannot go through
  // the shared template.
  registerEnum<D::deleteType>(reg, "G_AddDBDeleteValue.deleteType");
  registerComponent<D>(reg, "G_AddDBDeleteValue", "Tesslar::DB", "_Tesslar/DB/G_AddDBDeleteValue")
      .summary("Deletes one preference key, or every key.")
      .field("selectDeleteType", &D::selectDeleteType).header("HINT: Select delete type!")
      .field("targetKey", &D::targetKey).header("HINT: Input preference key!").reads()
      .method("OnTriggerDeleteValue", &D::OnTriggerDeleteValue).usesStore();

  registerComponent<G_AddGetRealTime>(reg, "G_AddGetRealTime", "", "")
      .summary("Reads the hour of the device clock on its first frame and logs it.")
      .field("ReatTime", &G_AddGetRealTime::ReatTime).runtime();
  registerComponent<G_AddGetSystemTime>(reg, "G_AddGetSystemTime", "", "").summary("Placeholder; no fields, no behaviour.");
}
