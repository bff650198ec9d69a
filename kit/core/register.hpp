#pragma once
#include "platform/core/registry.hpp"

namespace Tesslar {

// Shared variables, events, listeners and hooks. Registered after the engine's own types.
void registerKitCoreTypes(tesslar::Registry& registry);

}  // namespace Tesslar
