#pragma once
// Inside the navigation layer: the bake's input and output, and the world's state.
#include <string>
#include <vector>

#include "platform/nav/nav.hpp"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;

namespace tesslar::nav_detail {

struct Geometry {
  std::vector<float> verts;  // x, y, z per vertex
  std::vector<int> tris;     // three vertex indices per triangle
  void add(Vector3 a, Vector3 b, Vector3 c);
};

struct BakeSettings {
  float agentRadius, agentHeight, stepHeight, maxSlope;
  float cellSize, cellHeight;
};

struct BakeResult {
  unsigned char* data = nullptr;  // Detour tile data (freed by the mesh that takes it)
  int size = 0;
  int polygons = 0;
  float bmin[3] = {}, bmax[3] = {};
  std::string error;
};

// The triangles of every active, enabled static collider and drawn mesh on the layers.
Geometry gatherGeometry(const Engine& engine, LayerMask layers);
BakeResult bakeMesh(const Geometry& g, const BakeSettings& s);
// Cell sizes follow the agent: a third of its radius across, half of that in height.
BakeSettings settingsFor(const NavMeshSurface& surface);

}  // namespace tesslar::nav_detail
