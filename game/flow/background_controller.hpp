#pragma once
// The level's look: colour or grey textures and floor tint on the shared floor and props
// materials, chosen by the stored "background_ID".
#include "platform/core/enum_table.hpp"
#include <cstdint>

#include "platform/core/engine.hpp"
#include "platform/render/render_components.hpp"

namespace game {

class BackgroundController final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(Background, color = 0, gray = 1)

  static inline tesslar::Ref<BackgroundController> Instance;
  static constexpr const char* kPrefKey = "background_ID";

  Background backgroundType = Background::color;
  tesslar::Material* mat_ground = nullptr;
  tesslar::Material* mat_props = nullptr;
  tesslar::Color depth_color = tesslar::Color::white();
  tesslar::Color depth_gray = tesslar::Color::white();
  tesslar::Texture* ground_color = nullptr;
  tesslar::Texture* ground_gray = nullptr;
  tesslar::Texture* props_color = nullptr;
  tesslar::Texture* props_gray = nullptr;
  int32_t background_ID = 0;  // run time: the stored choice as read

  void Awake() override;
  void LoadBackground();
};

}  // namespace game
