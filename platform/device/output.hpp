#pragma once
// Where the device services send what they do.
#include "platform/core/engine.hpp"
#include "platform/core/records.hpp"

namespace tesslar {

// Auto: into RunRecords when the engine has them (the runner's dump), else out to the desktop (the
// log, the analytics file). Desktop always writes out, for a window that keeps RunRecords for its
// own overlay.
enum class DeviceOutput { Auto, Desktop };

// The records to append to, or nullptr when the output goes to the desktop.
inline RunRecords* recordsFor(Engine& engine, DeviceOutput output) {
  return output == DeviceOutput::Desktop ? nullptr : engine.service<RunRecords>();
}

}  // namespace tesslar
