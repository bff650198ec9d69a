#include "app/services.hpp"

#include "platform/input/input.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"
#include "platform/tween/tween_system.hpp"

namespace tesslar {

void installEngineSystems(Engine& engine) {
  // Input first: it takes what the frame's script or window fed in before physics runs.
  installInput(engine);
  installPhysics(engine);
  installPhysics2D(engine);
  installTweens(engine);
}

}  // namespace tesslar
