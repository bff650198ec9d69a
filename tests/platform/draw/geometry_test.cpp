// Primitive meshes and meshes built from vertices and triangles.
#include <gtest/gtest.h>

#include "platform/draw/geometry.hpp"
#include "platform/render/render_components.hpp"

namespace tesslar {
namespace {

TEST(Geometry, PrimitivesFillTheBoundsTheRenderersReport) {
  for (const char* name : {"Cube", "Sphere", "Plane", "Quad", "Cylinder", "Capsule"}) {
    SCOPED_TRACE(name);
    Geometry g = primitiveGeometry(name);
    ASSERT_FALSE(g.indices.empty());
    Bounds mesh = g.bounds(), reported = MeshData{name, {}, {}}.localBounds();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(mesh.min()[axis], reported.min()[axis], 1e-4f);
      EXPECT_NEAR(mesh.max()[axis], reported.max()[axis], 1e-4f);
    }
  }
}

TEST(Geometry, PrimitiveTrianglesWindClockwiseSeenFromOutside) {
  // Back faces are culled with clockwise fronts, so every face must agree with its normals.
  for (const char* name : {"Cube", "Sphere", "Plane", "Quad", "Cylinder", "Capsule"}) {
    SCOPED_TRACE(name);
    Geometry g = primitiveGeometry(name);
    for (size_t i = 0; i < g.indices.size(); i += 3) {
      const Vertex &a = g.vertices[g.indices[i]], &b = g.vertices[g.indices[i + 1]],
                   &c = g.vertices[g.indices[i + 2]];
      Vector3 face = Vector3::cross(b.position - a.position, c.position - a.position);
      ASSERT_GE(Vector3::dot(face, a.normal + b.normal + c.normal), 0) << "triangle " << i / 3;
    }
  }
}

TEST(Geometry, MeshesFromVerticesGetTheirNormalsRecomputed) {
  // A square in the x-z plane, wound clockwise seen from above: its normals point up.
  Geometry up = meshGeometry({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {0, 1, 2, 0, 2, 3});
  for (const Vertex& v : up.vertices) EXPECT_NEAR(v.normal.y, 1, 1e-5f);
  // The other winding faces down.
  Geometry down = meshGeometry({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 2, 1});
  EXPECT_NEAR(down.vertices[0].normal.y, -1, 1e-5f);
  // A shared vertex between two faces at a right angle takes their mean.
  Geometry corner = meshGeometry({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 3, 1});
  EXPECT_NEAR(corner.vertices[0].normal.magnitude(), 1, 1e-5f);
  EXPECT_GT(corner.vertices[0].normal.y, 0.5f);
  EXPECT_GT(corner.vertices[0].normal.x, 0.5f);
}

TEST(Geometry, TrianglesNamingMissingVerticesAreDropped) {
  Geometry g = meshGeometry({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {0, 1, 2, 0, 1, 7, -1, 0, 1});
  EXPECT_EQ(g.indices.size(), 3u);
  Geometry lonely = meshGeometry({{0, 0, 0}}, {});
  EXPECT_TRUE(lonely.indices.empty());
  EXPECT_EQ(lonely.vertices[0].normal, Vector3::up()) << "a vertex of no face still has a usable normal";
}

}  // namespace
}  // namespace tesslar
