/*
 * Cuts a box at a given x by creating two new cubes that fill its length on either side of the
 * cut. OnTriggerCutCube passes the target and shared point to Cut, which rejects points outside
 * the box and has makePiece build each part with a light Rigidbody.
 */
#include "kit/effects/cut_cube.hpp"

#include "kit/core/kit_types.hpp"
#include "platform/io/add_component.hpp"
#include "platform/physics/physics.hpp"
#include "platform/primitives/primitives.hpp"

namespace Tesslar::Advanced {

using tesslar::Vector3;

namespace {

void makePiece(tesslar::Engine& engine, Vector3 a, Vector3 b, Vector3 victimScale, tesslar::Material* material) {
  tesslar::GameObject* piece = tesslar::createPrimitive(engine, "Cube");
  piece->transform().setPosition((a + b) * 0.5f);
  // Length comes from a distance, so the order of a and b does not matter; height and depth are
  // taken from the victim.
  piece->transform().setLocalScale({Vector3::distance(a, b), victimScale.y, victimScale.z});
  tesslar::addRegisteredComponent<tesslar::Rigidbody>(*piece)->mass = 0.1f;
  if (auto* r = piece->getComponent<tesslar::MeshRenderer>()) r->material = material;
}

}  // namespace

void G_AddCutCube::OnTriggerCutCube() {
  if (target) Cut(&target->transform(), hitPosition.Value());
}

bool G_AddCutCube::Cut(tesslar::Transform* victim, Vector3 pos) {
  if (!victim) return false;
  Vector3 p = victim->position();
  Vector3 scale = victim->localScale();
  float w = scale.x;
  // Only the x of the hit counts: y and z come from the victim, so the distance below is the plain
  // x offset from its centre.
  Vector3 k{pos.x, p.y, p.z};
  // The victim is taken as lying along world x whatever its rotation, as the cut is designed.
  if (!(Vector3::distance(p, k) < w / 2)) return false;
  // With centre x 0, width 4 and a cut at 1, the ends are 2 and -2: one piece is 1 long at 1.5,
  // the other 3 long at -0.5.
  Vector3 right = p + Vector3::right() * (w / 2);
  Vector3 left = p - Vector3::right() * (w / 2);
  makePiece(engine(), k, right, scale, targetMaterial);
  makePiece(engine(), k, left, scale, targetMaterial);
  return true;
}

}  // namespace Tesslar::Advanced

TESSLAR_TYPES(kit_effects_cut_cube) {
  using namespace Tesslar;
  using namespace Tesslar::Advanced;
  using C = G_AddCutCube;
  registerComponent<C>(reg, "G_AddCutCube", "Tesslar::Advanced", "_Tesslar/Destructions/G_AddCutTarget")
      .summary("Cuts a box into two falling pieces at the x of a shared point; the box itself stays.")
      .field("target", &C::target).header("HINT: Input cut target!")
      .field("targetMaterial", &C::targetMaterial).header("HINT: Input cut pieces material!")
      .field("hitPosition", &C::hitPosition).header("HINT: Input cut position!").reads()
      .method("OnTriggerCutCube", &C::OnTriggerCutCube);
}
