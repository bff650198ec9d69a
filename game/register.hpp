#pragma once
#include "platform/core/registry.hpp"

namespace game {

// The game's own components, after the engine's UI, render and device types they name.
// Also connects the screens to the flow, which drives them through hooks.
void registerGameTypes(tesslar::Registry& registry);

}  // namespace game
