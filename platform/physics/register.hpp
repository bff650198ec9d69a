#pragma once
#include "platform/core/registry.hpp"

namespace tesslar {

// Rigid bodies and colliders, 3D and 2D, with their enumerations.
void registerPhysicsTypes(Registry& registry);

}  // namespace tesslar
