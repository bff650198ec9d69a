#pragma once
#include "platform/core/registry.hpp"

namespace tesslar {

// The engine's own types that scene files and event lists name (GameObject.SetActive, …).
void registerCoreTypes(Registry& registry);

}  // namespace tesslar
