/*
 * Declares a component that does its work in LateUpdate, through one shoot and one cast that take
 * a sphere flag instead of having separate versions for rays and spheres. The public fields are
 * its settings; ray, hit and points_ are working state.
 */
#pragma once
// An aiming line that bounces off mirror layers and ends on blocking ones.
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/game_object.hpp"
#include "platform/physics/physics.hpp"
#include "platform/render/render_components.hpp"

namespace Tesslar::Advanced {

class G_AddReflectiveLine final : public tesslar::Component {
 public:
  TESSLAR_MEMBER_ENUM(RayCastType, Nothing = 0, RayCast = 1, SphereCast = 2)

  struct RayState final : tesslar::Reflected {
    tesslar::Vector3 origin;
    tesslar::Vector3 direction;
  };
  struct HitState final : tesslar::Reflected {
    tesslar::Vector3 point;
    tesslar::Vector3 normal;
    float distance = 0;
  };

  Variables::Reference_Boolean isEnableGameplayMode;
  tesslar::Ref<tesslar::GameObject> rayStartPoint;
  tesslar::Ref<tesslar::GameObject> lineStartPoint;
  tesslar::Ref<tesslar::GameObject> hiddenDetector;
  Variables::Reference_Boolean isDrawLine;
  // Nothing is the default, so a new component has neither kind of cast selected.
  RayCastType selectRayCastType = RayCastType::Nothing;
  float shootingSphereRadius = 0;
  // Both masks start at 0, which selects no layer; the layers to reflect off and to stop at have
  // to be set separately.
  tesslar::LayerMask reflectiveLayers = 0;
  tesslar::LayerMask blockLayers = 0;
  tesslar::Ref<tesslar::LineRenderer> lineRenderer;
  int32_t reflectionCount = 0;
  int32_t lineLength = 0;
  // Run-time.
  RayState ray;
  HitState hit;

  void LateUpdate() override;

 private:
  void shoot(bool sphere);
  // The nearest solid hit along the ray: triggers neither reflect nor block.
  bool cast(bool sphere, tesslar::Ray r, float length, tesslar::LayerMask mask, tesslar::RaycastHit& out);
  void setDetector(tesslar::Vector3 at);
  std::vector<tesslar::Vector3> points_;
};

}  // namespace Tesslar::Advanced
