#include "app/services.hpp"

#include "platform/tween/tween_system.hpp"

namespace tesslar {

void installEngineSystems(Engine& engine) { installTweens(engine); }

}  // namespace tesslar
