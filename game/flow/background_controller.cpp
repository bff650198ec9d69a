/*
 * Awake reads the stored choice, turns it into backgroundType and calls LoadBackground, which
 * writes the matching textures and tint to the two materials. The registration at the end exposes
 * the fields and LoadBackground by name.
 */
#include "game/flow/background_controller.hpp"
#include "platform/io/reflect.hpp"

#include "platform/core/prefs.hpp"

namespace game {

using namespace tesslar;

// The type must be settled before LoadBackground, which looks only at backgroundType. Instance
// points to whichever controller woke last.
void BackgroundController::Awake() {
  Instance = this;
  // With nothing stored the default 0 is used, which selects color over the scene's setting.
  background_ID = engine().prefs().getInt(kPrefKey, 0);
  // Only this game's two values count; anything else leaves the scene's own choice.
  if (background_ID == 0 || background_ID == 1) backgroundType = static_cast<Background>(background_ID);
  LoadBackground();
}

// Can be called again after backgroundType changes. A null material is skipped, and a null texture
// leaves the material's present one in place, though the ground tint is still set.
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

TESSLAR_TYPES(game_flow_background_controller) {
  using namespace tesslar;
  using namespace game;
  registerEnum<BackgroundController::Background>(reg, "BackgroundController.Background");
  registerComponent<BackgroundController>(reg, "BackgroundController", "", "Game/BackgroundController")
      .summary("Puts the colour or the grey look on the shared floor and props materials.")
      .field("backgroundType", &BackgroundController::backgroundType)
      .field("mat_ground", &BackgroundController::mat_ground)
      .field("mat_props", &BackgroundController::mat_props)
      .field("depth_color", &BackgroundController::depth_color)
      .field("depth_gray", &BackgroundController::depth_gray)
      .field("ground_color", &BackgroundController::ground_color)
      .field("ground_gray", &BackgroundController::ground_gray)
      .field("props_color", &BackgroundController::props_color)
      .field("props_gray", &BackgroundController::props_gray)
      .field("background_ID", &BackgroundController::background_ID).runtime()
      .method("LoadBackground", &BackgroundController::LoadBackground);
}
