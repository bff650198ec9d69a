#pragma once
// Splits a box into two falling pieces at a point along the world x axis.
#include "kit/core/variables.hpp"
#include "platform/core/game_object.hpp"
#include "platform/render/render_components.hpp"

namespace Tesslar::Advanced {

class G_AddCutCube final : public tesslar::Component {
 public:
  tesslar::Ref<tesslar::GameObject> target;
  tesslar::Material* targetMaterial = nullptr;
  Variables::Reference_Vector3 hitPosition;

  void OnTriggerCutCube();
  // True when the two pieces were made; the victim itself is left as it is.
  bool Cut(tesslar::Transform* victim, tesslar::Vector3 pos);
};

}  // namespace Tesslar::Advanced
