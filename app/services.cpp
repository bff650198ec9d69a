#include "app/services.hpp"

#include "platform/input/input.hpp"
#include "platform/nav/nav.hpp"
#include "platform/physics/physics.hpp"
#include "platform/physics/physics2d.hpp"
#include "platform/render/gui.hpp"
#include "platform/ui/ui_system.hpp"
#include "platform/tween/tween_system.hpp"

namespace tesslar {

void installEngineSystems(Engine& engine) {
  // Input first: it takes what the frame's script or window fed in before physics runs.
  installInput(engine);
  installPhysics(engine);
  installPhysics2D(engine);
  installUi(engine);  // lays out canvases and takes UI presses before colliders
  installNavigation(engine);  // moves the agents after Update, before the tweens
  installTweens(engine);
  installGui(engine);  // the draw phase: the immediate-mode GUI pass, then the window (if any)
}

}  // namespace tesslar
