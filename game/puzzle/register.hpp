#pragma once
#include "platform/core/registry.hpp"

namespace game {

// Tiles, crates, the two kinds of character, their body segments and their hop.
void registerPuzzleTypes(tesslar::Registry& registry);

}  // namespace game
