/*
 * Builds triangle meshes on the CPU, either a named primitive or a mesh from vertex and index
 * lists. Primitives append to one Geometry: addQuad gives flat faces, revolve sweeps a profile of
 * Rings into round sides, and disc closes an end. All three place vertices with addVertex and
 * leave the winding to addTriangle, which reads it from the vertex normals, so normals must be
 * right before triangles are added. meshGeometry works the other way round: it keeps the winding
 * it is given and derives the normals from it.
 */
#include "platform/draw/geometry.hpp"

#include <cmath>

#include "platform/render/render_components.hpp"

namespace tesslar {

namespace {

// Adds a triangle, turning it so that it winds clockwise seen from the side its vertex normals face.
void addTriangle(Geometry& g, uint32_t a, uint32_t b, uint32_t c) {
  const Vertex& va = g.vertices[a];
  const Vertex& vb = g.vertices[b];
  const Vertex& vc = g.vertices[c];
  // On the cube's +x face the first three corners give the cross product (-1, 0, 0) against a
  // normal sum of (3, 0, 0). The dot product is -3, so b and c swap and the counter-clockwise
  // corners end up clockwise.
  Vector3 face = Vector3::cross(vb.position - va.position, vc.position - va.position);
  Vector3 normal = va.normal + vb.normal + vc.normal;
  if (Vector3::dot(face, normal) < 0) std::swap(b, c);
  g.indices.insert(g.indices.end(), {a, b, c});
}

uint32_t addVertex(Geometry& g, Vector3 p, Vector3 n, Vector2 uv) {
  g.vertices.push_back({p, n, uv, Color::white()});
  return static_cast<uint32_t>(g.vertices.size() - 1);
}

// A flat quad from its four corners in order around the face.
void addQuad(Geometry& g, Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 n) {
  // Four new vertices for each quad, never shared with a neighbour, keep edges sharp: a cube
  // corner needs three different normals, so the cube has 24 vertices.
  uint32_t a = addVertex(g, p0, n, {0, 0});
  uint32_t b = addVertex(g, p1, n, {1, 0});
  uint32_t c = addVertex(g, p2, n, {1, 1});
  uint32_t d = addVertex(g, p3, n, {0, 1});
  addTriangle(g, a, b, c);
  addTriangle(g, a, c, d);
}

Geometry cube() {
  Geometry g;
  const float h = 0.5f;
  // Each face: corners counter-clockwise from its lower left, seen from outside.
  addQuad(g, {h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}, {1, 0, 0});
  addQuad(g, {-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-1, 0, 0});
  addQuad(g, {-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}, {0, 1, 0});
  addQuad(g, {-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}, {0, -1, 0});
  addQuad(g, {h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h}, {0, 0, 1});
  addQuad(g, {-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});
  return g;
}

Geometry plane() {
  Geometry g;
  addQuad(g, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}, {0, 1, 0});
  return g;
}

Geometry quad() {
  Geometry g;
  addQuad(g, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
  return g;
}

// A surface of revolution about y from a profile of (radius, height, normal) rings.
struct Ring {
  float radius, y;
  Vector2 normal;  // (outward, up)
  float v;
};

void revolve(Geometry& g, const std::vector<Ring>& rings, int segments) {
  uint32_t base = static_cast<uint32_t>(g.vertices.size());
  for (const Ring& r : rings)
    for (int s = 0; s <= segments; ++s) {
      // s runs to segments inclusive, so the last vertex of a ring lies on the first but has u = 1
      // instead of 0. Without it the last strip would run the texture backwards from near 1 to 0.
      float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
      float c = std::cos(a), sn = std::sin(a);
      addVertex(g, {r.radius * c, r.y, r.radius * sn},
                Vector3{r.normal.x * c, r.normal.y, r.normal.x * sn}.normalized(),
                {static_cast<float>(s) / static_cast<float>(segments), r.v});
    }
  const uint32_t row = static_cast<uint32_t>(segments + 1);
  for (size_t i = 0; i + 1 < rings.size(); ++i)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // a and b are neighbours on ring i, c and d the ones above them on ring i + 1. With 24
      // segments a row is 25 vertices, so a = base + 25 * i + s.
      uint32_t a = base + static_cast<uint32_t>(i) * row + s, b = a + 1, c = a + row, d = c + 1;
      if (rings[i].radius > 0 || rings[i + 1].radius > 0) {
        // This triangle has its edge a-b on ring i, the next one has c-d on ring i + 1. At a pole
        // of radius 0 that edge shrinks to a point, so only the other triangle is added.
        if (rings[i].radius > 0) addTriangle(g, a, b, d);
        if (rings[i + 1].radius > 0) addTriangle(g, a, d, c);
      }
    }
}

Geometry sphere() {
  Geometry g;
  std::vector<Ring> rings;
  const int stacks = 16;
  for (int i = 0; i <= stacks; ++i) {
    float t = kPi * static_cast<float>(i) / stacks;  // 0 at the bottom pole
    float r = 0.5f * std::sin(t), y = -0.5f * std::cos(t);
    rings.push_back({r, y, {std::sin(t), -std::cos(t)}, static_cast<float>(i) / stacks});
  }
  revolve(g, rings, 24);
  return g;
}

void disc(Geometry& g, float y, bool up, int segments) {
  Vector3 n{0, up ? 1.0f : -1.0f, 0};
  uint32_t centre = addVertex(g, {0, y, 0}, n, {0.5f, 0.5f});
  uint32_t first = static_cast<uint32_t>(g.vertices.size());
  for (int s = 0; s <= segments; ++s) {
    float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
    addVertex(g, {0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n,
              {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s)
    addTriangle(g, centre, first + s, first + s + 1);
}

Geometry cylinder() {
  Geometry g;
  // The caps bring their own rim vertices, because the side's normals point outward and the caps'
  // up or down. Both use 24 segments, so the rims coincide.
  revolve(g, {{0.5f, -1, {1, 0}, 0}, {0.5f, 1, {1, 0}, 1}}, 24);
  disc(g, 1, true, 24);
  disc(g, -1, false, 24);
  return g;
}

Geometry capsule() {
  Geometry g;
  std::vector<Ring> rings;
  const int cap = 8;
  for (int i = 0; i <= cap; ++i) {  // lower cap, pole to equator
    float t = 0.5f * kPi * static_cast<float>(i) / cap;
    rings.push_back({0.5f * std::sin(t),
                     -0.5f - 0.5f * std::cos(t),
                     {std::sin(t), -std::cos(t)},
                     0.25f * static_cast<float>(i) / cap});
  }
  // The equator is repeated at y = 0.5 after the lower one at y = -0.5; revolve joins these two
  // rings into the straight wall, which takes v from 0.25 to 0.75.
  for (int i = 0; i <= cap; ++i) {  // upper cap, equator to pole
    float t = 0.5f * kPi * static_cast<float>(i) / cap;
    rings.push_back({0.5f * std::cos(t),
                     0.5f + 0.5f * std::sin(t),
                     {std::cos(t), std::sin(t)},
                     0.75f + 0.25f * static_cast<float>(i) / cap});
  }
  revolve(g, rings, 24);
  return g;
}

}  // namespace

Bounds Geometry::bounds() const {
  if (vertices.empty()) return {};
  // Starting at the first vertex with no size keeps the box from reaching out to a point the mesh
  // doesn't contain.
  Bounds b(vertices.front().position, {0, 0, 0});
  for (const Vertex& v : vertices) b.encapsulate(v.position);
  return b;
}

Geometry primitiveGeometry(std::string_view name) {
  if (name == "Sphere") return sphere();
  if (name == "Plane") return plane();
  if (name == "Quad") return quad();
  if (name == "Cylinder") return cylinder();
  if (name == "Capsule") return capsule();
  return cube();
}

Geometry meshGeometry(const std::vector<Vector3>& vertices, const std::vector<int32_t>& triangles) {
  Geometry g;
  g.vertices.reserve(vertices.size());
  for (Vector3 p : vertices) g.vertices.push_back({p, {}, {p.x, p.z}, Color::white()});
  std::vector<Vector3> sum(vertices.size());
  const size_t n = vertices.size();
  // One or two indices left over at the end are ignored: with 7 entries only the triangles at 0
  // and 3 are read.
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    int32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(a) >= n || static_cast<size_t>(b) >= n ||
        static_cast<size_t>(c) >= n)
      continue;
    Vector3 face = Vector3::cross(vertices[static_cast<size_t>(b)] - vertices[static_cast<size_t>(a)],
                                  vertices[static_cast<size_t>(c)] - vertices[static_cast<size_t>(a)]);
    // The cross product is left unnormalised, as its length is twice the triangle's area; that is
    // what weights the mean by area.
    for (int32_t k : {a, b, c}) sum[static_cast<size_t>(k)] += face;
    g.indices.insert(g.indices.end(),
                     {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
  }
  for (size_t i = 0; i < n; ++i) {
    Vector3 nn = sum[i].normalized();
    // A vertex no kept triangle names, or whose faces cancel out, has no direction of its own and
    // gets up.
    g.vertices[i].normal = nn == Vector3::zero() ? Vector3::up() : nn;
  }
  return g;
}

Geometry geometryOf(const MeshData& mesh) {
  return mesh.isPrimitive() ? primitiveGeometry(mesh.name) : meshGeometry(mesh.vertices, mesh.triangles);
}

}  // namespace tesslar
