#pragma once
// Stored values: copy value references to and from the preference store under designer keys.
// And the device clock's hour.
#include "platform/core/enum_table.hpp"
#include <cstdint>

#include "kit/core/variables.hpp"
#include "platform/core/game_object.hpp"

namespace Tesslar::DB {

class G_AddDBInteger final : public tesslar::Component {
 public:
  Variables::Reference_String targetKey;
  Variables::Reference_Integer targetVariable;

  void OnTriggerSetValue();
  void OnTriggerGetValue();
  // Deliberately without effect: a counter's button must not wipe the game's own keys.
  void OnTriggerClearDB() {}
};

class G_AddDBFloat final : public tesslar::Component {
 public:
  Variables::Reference_String targetKey;
  Variables::Reference_Float targetVariable;

  void OnTriggerSetValue();
  void OnTriggerGetValue();
};

class G_AddDBString final : public tesslar::Component {
 public:
  Variables::Reference_String targetKey;
  Variables::Reference_String targetVariable;

  void OnTriggerSetValue();
  void OnTriggerGetValue();
};

class G_AddDBDeleteValue final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(deleteType, Nothing = 0, DeleteKey = 1, DeketeAll = 2)

  deleteType selectDeleteType = deleteType::Nothing;
  Variables::Reference_String targetKey;

  // Deletes what selectDeleteType names: the key in targetKey, or every key.
  void OnTriggerDeleteValue();
};

}  // namespace Tesslar::DB

// The hour of the device's local clock, read on the first frame.
class G_AddGetRealTime final : public tesslar::Component {
 public:
  int32_t ReatTime = 0;
  void Start() override;
};

// Placeholder kept so that scenes naming it load; it does nothing.
class G_AddGetSystemTime final : public tesslar::Component {};
