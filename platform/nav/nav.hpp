#pragma once
// Navigation: a mesh baked with Recast from the scene's static geometry, agents moved by
// DetourCrowd along paths found with Detour (docs/navigation.md has the rules).
//
// A NavMeshSurface bakes when its scene file has made every object and before any wakes; agents
// join the crowd when enabled, where they stand, and are moved every frame after Update, in scaled
// time.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.hpp"

namespace tesslar {

class NavWorld;

namespace nav_detail {
struct WorldImpl;
// The agent's place in the crowd; a copy of the component starts outside it.
struct Slot {
  int index = -1;
  // The corridor the corners were last pulled along: the same one keeps them, with a new start.
  int pathCount = -1;
  uint64_t firstPoly = 0, lastPoly = 0;
  Vector3 target;
  Slot() = default;
  Slot(const Slot&) {}
  Slot& operator=(const Slot&) { return *this; }
};
}  // namespace nav_detail

// The mesh's walkable area is area 0: an area mask needs bit 0 to find anything.
inline constexpr int32_t kNavAllAreas = -1;

class NavMeshSurface final : public Component {
 public:
  LayerMask layers = kAllLayers;  // which colliders and meshes the bake reads
  float agentRadius = 0.5f;       // walls are kept this far from the mesh's edge
  float agentHeight = 2;          // lower overhangs are not walkable
  float stepHeight = 0.4f;        // the highest ledge an agent climbs
  float maxSlope = 45;            // degrees
  int32_t polygonCount = 0;       // run-time: polygons of the last bake (0: nothing baked)

  // Bakes now and puts every agent back on the new mesh where it stands.
  void Bake();
  void OnSceneBuilt() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  bool baked_ = false;
};

class NavMeshAgent final : public Component {
 public:
  float speed = 3.5f;
  float angularSpeed = 120;  // degrees per second the object turns toward its motion
  float acceleration = 8;
  float stoppingDistance = 0;
  float radius = 0.5f;
  float height = 2;
  int32_t avoidancePriority = 50;  // kept for designers; the crowd treats every agent alike
  // Run-time.
  bool isStopped = false;
  bool hasPath = false;
  Vector3 destination;
  std::vector<Vector3> corners;  // the path from the agent's position to its end
  Vector3 velocity;
  float remainingDistance = 0;
  bool isOnNavMesh = false;

  // False (and no path) when the agent is off the mesh or no mesh lies near the goal. A goal it
  // cannot reach gives a partial path to the nearest point it can.
  bool SetDestination(Vector3 target);
  void ResetPath();
  // Moves the agent to the nearest mesh point near `position`; false (and unmoved) without one.
  bool Warp(Vector3 position);
  void setStopped(bool stopped) { isStopped = stopped; }
  // The same for event lists and the runner's calls, which take no result.
  void setDestinationCall(Vector3 target) { SetDestination(target); }
  void warpCall(Vector3 position) { Warp(position); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct nav_detail::WorldImpl;
  nav_detail::Slot slot_;
  Vector3 placedAt_;   // where the crowd last put the object: a move elsewhere re-places it
  bool arrived_ = false;
  bool holding_ = false;  // within the stopping distance: waits there, path kept
};

struct NavMeshHit {
  Vector3 position;
  float distance = 0;
  bool hit = false;
};

struct NavMesh {
  // The nearest mesh point within `maxDistance` of `source` (a sphere) on the areas of `areaMask`.
  static bool SamplePosition(Engine& engine, Vector3 source, NavMeshHit& hit, float maxDistance,
                             int32_t areaMask = kNavAllAreas);
  // Whether a mesh is baked.
  static bool hasMesh(const Engine& engine);
};

// The mesh and the crowd, as an engine system: it moves the agents in its `tweens` phase, the
// first phase after Update and the delayed calls.
class NavWorld final : public EngineSystem {
 public:
  explicit NavWorld(Engine& engine);
  ~NavWorld() override;
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;

  void tweens() override;
  // One crowd step of dt seconds (the frame calls it with the scaled frame time).
  void update(float dt);
  nav_detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<nav_detail::WorldImpl> impl_;
};

NavWorld& installNavigation(Engine& engine);
NavWorld* findNavigation(const Engine& engine);

// For benchmarks that measure the layer against the library alone.
void* navCrowd(Engine& engine);     // the dtCrowd, or nullptr before a bake
void* navMeshQuery(Engine& engine);  // the dtNavMeshQuery, or nullptr

}  // namespace tesslar
