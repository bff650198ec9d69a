/*
 * Fills a registry with the types of each layer in one fixed sequence, engine before kit before
 * game. Callers either pass their own registry or use ensureAllTypesRegistered, which fills the
 * global one.
 */
#include "app/type_list.hpp"

#include "game/puzzle/register.hpp"
#include "game/register.hpp"
#include "kit/core/register.hpp"
#include "kit/values/register.hpp"
#include "platform/anim/animator.hpp"
#include "platform/audio/audio.hpp"
#include "platform/camera/register.hpp"
#include "platform/io/platform_types.hpp"
#include "platform/physics/register.hpp"
#include "platform/render/render_components.hpp"
#include "platform/ui/ui.hpp"

namespace tesslar {

void registerAllTypes(Registry& registry) {
  // Engine layer first: kit and game types name its components in their fields.
  registerCoreTypes(registry);
  registerPhysicsTypes(registry);
  registerCameraTypes(registry);
  registerRenderTypes(registry);
  registerAnimationTypes(registry);
  registerUiTypes(registry);
  registerAudioTypes(registry);
  Tesslar::registerKitCoreTypes(registry);
  Tesslar::registerKitValueTypes(registry);
  game::registerGameTypes(registry);
  game::registerPuzzleTypes(registry);
}

void ensureAllTypesRegistered() {
  // The initialiser of a function-local static runs once, even when threads arrive together;
  // registerAllTypes itself has no guard against a second call on the same registry.
  static bool done = [] {
    registerAllTypes(Registry::global());
    return true;
  }();
  (void)done;
}

}  // namespace tesslar
