#include "game/flow/background_controller.hpp"

#include "platform/core/prefs.hpp"

namespace game {

using namespace tesslar;

void BackgroundController::Awake() {
  Instance = this;
  background_ID = engine().prefs().getInt(kPrefKey, 0);
  // Only this game's two values count; anything else leaves the scene's own choice.
  if (background_ID == 0 || background_ID == 1) backgroundType = static_cast<Background>(background_ID);
  LoadBackground();
}

void BackgroundController::LoadBackground() {
  bool gray = backgroundType == Background::gray;
  Texture* ground = gray ? ground_gray : ground_color;
  Texture* props = gray ? props_gray : props_color;
  if (mat_ground) {
    if (ground) mat_ground->setTexture("_MainTex", ground->name());
    mat_ground->setColor("_DepthColor", gray ? depth_gray : depth_color);
  }
  if (mat_props && props) mat_props->setTexture("_BaseMap", props->name());
}

}  // namespace game
