#pragma once
#include "platform/core/engine.hpp"

namespace tesslar {

// Installs the engine's systems (input, physics, tweening, UI, …) in their fixed order, before a
// scene loads; each also creates itself lazily on first use, but a fixed order keeps frames
// repeatable.
void installEngineSystems(Engine& engine);

}  // namespace tesslar
