/*
 * Describes the two navigation components to the reflection registry by binding text names to
 * member pointers, so they can be reached by name. Each registration is one chained expression, in
 * which a modifier such as range or runtime qualifies the field named just before it.
 */
#include "platform/io/reflect.hpp"
#include "platform/nav/nav.hpp"

// The macro supplies reg, which both registrations below write to.
TESSLAR_TYPES(platform_nav) {
  using namespace tesslar;
  // The slope range ends at 89, one short of a vertical 90. polygonCount alone is marked runtime,
  // setting it apart from the bake settings above it.
  registerComponent<NavMeshSurface>(reg, "NavMeshSurface", "", "Component/Navigation/NavMesh Surface")
      .summary("Bakes the walkable mesh from the static colliders and meshes on its layers when its scene loads.")
      .field("layers", &NavMeshSurface::layers).layerMask()
      .field("agentRadius", &NavMeshSurface::agentRadius)
      .field("agentHeight", &NavMeshSurface::agentHeight)
      .field("stepHeight", &NavMeshSurface::stepHeight)
      .field("maxSlope", &NavMeshSurface::maxSlope).range(0, 89)
      .field("polygonCount", &NavMeshSurface::polygonCount).runtime()
      .method("Bake", &NavMeshSurface::Bake);
  // Registered names are separate from the C++ ones: SetDestination, Warp and SetIsStopped bind to
  // setDestinationCall, warpCall and setStopped, so renaming a member leaves its registered name
  // unchanged.
  registerComponent<NavMeshAgent>(reg, "NavMeshAgent", "", "Component/Navigation/NavMesh Agent")
      .summary("Walks the baked mesh to its destination, moved by the crowd every frame after Update.")
      .field("speed", &NavMeshAgent::speed)
      .field("angularSpeed", &NavMeshAgent::angularSpeed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("avoidancePriority", &NavMeshAgent::avoidancePriority).range(0, 99)
      .field("isStopped", &NavMeshAgent::isStopped).runtime()
      .field("hasPath", &NavMeshAgent::hasPath).runtime()
      .field("destination", &NavMeshAgent::destination).runtime()
      .field("corners", &NavMeshAgent::corners).runtime()
      .field("velocity", &NavMeshAgent::velocity).runtime()
      .field("remainingDistance", &NavMeshAgent::remainingDistance).runtime()
      .field("isOnNavMesh", &NavMeshAgent::isOnNavMesh).runtime()
      .method("SetDestination", &NavMeshAgent::setDestinationCall)
      .method("ResetPath", &NavMeshAgent::ResetPath)
      .method("Warp", &NavMeshAgent::warpCall)
      .method("SetIsStopped", &NavMeshAgent::setStopped);
}
