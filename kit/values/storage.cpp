#include "kit/values/storage.hpp"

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
  if (!targetKey.isSet() && selectDeleteType == deleteType::DeleteKey) return;
  switch (selectDeleteType) {
    case deleteType::DeleteKey: engine().prefs().deleteKey(targetKey.Value()); break;
    case deleteType::DeketeAll: engine().prefs().deleteAll(); break;
    case deleteType::Nothing: break;
  }
}

}  // namespace Tesslar::DB

void G_AddGetRealTime::Start() {
  ReatTime = engine().clock().now().hour;
  engine().log().info("ReatTime: " + tesslar::formatInt(ReatTime));
}
