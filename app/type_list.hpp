#pragma once
#include "platform/core/registry.hpp"

namespace tesslar {

// Every type of the engine, the kit and the game, registered once, in a fixed order.
void registerAllTypes(Registry& registry);
// Registers into the global registry on the first call only.
void ensureAllTypesRegistered();

}  // namespace tesslar
