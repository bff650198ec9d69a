#pragma once
// Triangle meshes on the CPU: the primitive shapes and meshes built from vertices and triangles.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"

namespace tesslar {

struct MeshData;

struct Vertex {
  Vector3 position;
  Vector3 normal;
  Vector2 uv;
  Color color = Color::white();
};

// Triangles wind clockwise seen from the side their normal faces (the left-handed convention).
struct Geometry {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  Bounds bounds() const;
};

// "Cube" (1 unit), "Sphere" (radius 0.5), "Plane" (10 × 10 in x-z, facing +y), "Quad" (1 × 1 in
// x-y, facing -z), "Cylinder" and "Capsule" (2 tall, radius 0.5, along y). Unknown names give a cube.
Geometry primitiveGeometry(std::string_view name);

// A mesh from a scene file or from code: vertex normals recomputed as the area-weighted mean of the
// faces around each vertex; triangles naming missing vertices are dropped.
Geometry meshGeometry(const std::vector<Vector3>& vertices, const std::vector<int32_t>& triangles);

Geometry geometryOf(const MeshData& mesh);

}  // namespace tesslar
