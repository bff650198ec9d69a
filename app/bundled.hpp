#pragma once
// Where the command finds the game it ships with: beside its own executable, installed
// (PREFIX/bin/tesslar and PREFIX/share/tesslar/), or else in the source tree the build was
// configured from (for a build folder anywhere), never relative to the current directory.
#include <filesystem>
#include <string_view>

namespace tesslar {

// "assets" (the project) or "levels" (the level files); empty when neither layout holds it.
std::filesystem::path bundledDir(std::string_view what);

}  // namespace tesslar
