#pragma once
#include "platform/core/registry.hpp"

namespace Tesslar {

// Setters, counters, conditions, timers and storage. Registered after the kit's core types.
void registerKitValueTypes(tesslar::Registry& registry);

}  // namespace Tesslar
