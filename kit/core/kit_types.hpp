#pragma once
// What a kit source file needs to register its components (see docs/kit.md, "Adding a kit
// component"): the registration API and the hints several components share.
#include "platform/io/reflect.hpp"

namespace Tesslar {

using tesslar::registerAsset;
using tesslar::registerComponent;
using tesslar::registerEnum;

inline constexpr const char* kTriggerHint = "HINT: Select trigger events!";
inline constexpr const char* kDelayHint = "HINT: Input trigger events delay time!";

}  // namespace Tesslar
