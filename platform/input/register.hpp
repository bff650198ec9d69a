#pragma once
#include "platform/core/registry.hpp"

namespace tesslar {

// Cameras.
void registerInputTypes(Registry& registry);

}  // namespace tesslar
