#pragma once
#include "platform/core/registry.hpp"

namespace tesslar {

// Cameras.
void registerCameraTypes(Registry& registry);

}  // namespace tesslar
