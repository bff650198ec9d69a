#pragma once
// A horizontal cone of sight: targets found inside it at a fixed rate, and the cone drawn as a fan
// mesh that stops at obstacles.
#include <vector>

#include "kit/core/variables.hpp"
#include "platform/core/game_object.hpp"
#include "platform/render/render_components.hpp"

namespace Tesslar::GetSet {

class G_AddSetFieldOfView final : public tesslar::Component {
 public:
  struct ViewCastInfo {
    bool hit = false;
    tesslar::Vector3 point;  // world space
    float distance = 0;
    float angle = 0;  // degrees
  };
  struct EdgeInfo {
    tesslar::Vector3 pointA;  // the last sample on the near side of the edge
    tesslar::Vector3 pointB;  // the last sample on its far side
  };

  tesslar::LayerMask targetMask = 0;
  tesslar::LayerMask blockMask = 0;
  tesslar::Material* viewEffectMaterial = nullptr;
  float searchingRepeatRete = 0.2f;
  Variables::Reference_Float viewRadius;
  Variables::Reference_Float viewAngle;
  float effectResolution = 0;
  int32_t edgeResolveIterations = 0;
  float edgeDistanceThreashold = 0;
  // Run-time.
  tesslar::Ref<tesslar::Transform> currentTarget;
  tesslar::Ref<tesslar::MeshFilter> viewMeshFilter;
  tesslar::Ref<tesslar::MeshRenderer> viewMeshRenderer;
  std::vector<tesslar::Ref<tesslar::Transform>> visibleTargets;

  void Start() override;
  void LateUpdate() override;

  tesslar::Vector3 DirectionFromAngle(float angleInDegress, bool isAngleGlobal) const;
  void ClearVisibleTarget();
  tesslar::GameObject* GetVisibleTarget() const;
  const std::vector<tesslar::Ref<tesslar::Transform>>& GetVisibleTargets() const { return visibleTargets; }
  void FindVisibleTargets();

 private:
  ViewCastInfo ViewCast(float globalAngle);
  EdgeInfo FindEdge(const ViewCastInfo& minViewCast, const ViewCastInfo& maxViewCast);
  void drawFieldOfView();
  std::vector<tesslar::Vector3> points_;  // reused every frame
};

}  // namespace Tesslar::GetSet
