// Gathering the bake's triangles from the scene and running Recast over them.
#include "platform/nav/nav_internal.hpp"

#include <Recast.h>
#include <DetourNavMeshBuilder.h>

#include <cmath>

#include "platform/physics/physics.hpp"
#include "platform/render/render_components.hpp"

namespace tesslar::nav_detail {

namespace {

// Triangles of convex shapes face outward whatever order their corners came in: Recast takes a
// triangle as walkable from its normal, cross(b − a, c − a).
void addFacingOut(Geometry& g, Vector3 a, Vector3 b, Vector3 c, Vector3 inside) {
  // The normal is compared with the direction from `inside` to the triangle's centre; a negative
  // product means it points inward, and swapping b and c reverses it. Example: for a floor at y =
  // 0 under an inside point at y = 1, an upward normal is turned to face down.
  Vector3 n = Vector3::cross(b - a, c - a);
  if (Vector3::dot(n, (a + b + c) / 3.0f - inside) < 0) std::swap(b, c);
  g.add(a, b, c);
}

void addBox(Geometry& g, const Transform& t, Vector3 center, Vector3 size) {
  Vector3 h = size * 0.5f;
  Vector3 p[8];
  // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary 101)
  // is therefore +x, −y, +z.
  for (int i = 0; i < 8; ++i)
    p[i] = t.transformPoint(center + Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
  Vector3 inside = t.transformPoint(center);
  // A row goes round the edge of its face, so cutting from its first corner to its third covers
  // the face. In plain order, 0 1 2 3, the two triangles would overlap and leave a gap.
  static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    addFacingOut(g, p[f[0]], p[f[1]], p[f[2]], inside);
    addFacingOut(g, p[f[0]], p[f[2]], p[f[3]], inside);
  }
}

// Round shapes stand as twelve-sided upright prisms over their bounds: close enough to walk around.
void addPrism(Geometry& g, const Transform& t, Vector3 center, float radius, float halfHeight) {
  constexpr int kSides = 12;
  Vector3 inside = t.transformPoint(center);
  Vector3 top = t.transformPoint(center + Vector3{0, halfHeight, 0});
  Vector3 bottom = t.transformPoint(center - Vector3{0, halfHeight, 0});
  // The modulo brings point 12 back to point 0 exactly, which closes the ring without a rounding
  // crack. Points are 30 degrees apart and start at +z, so point 3 lies on +x.
  auto rim = [&](int i, float y) {
    float a = 2 * kPi * static_cast<float>(i % kSides) / kSides;
    return t.transformPoint(center + Vector3{radius * std::sin(a), y, radius * std::cos(a)});
  };
  for (int i = 0; i < kSides; ++i) {
    Vector3 a0 = rim(i, halfHeight), a1 = rim(i + 1, halfHeight);
    Vector3 b0 = rim(i, -halfHeight), b1 = rim(i + 1, -halfHeight);
    addFacingOut(g, top, a0, a1, inside);
    addFacingOut(g, bottom, b0, b1, inside);
    addFacingOut(g, a0, b0, b1, inside);
    addFacingOut(g, a0, b1, a1, inside);
  }
}

void addCollider(Geometry& g, const Collider& c) {
  const Transform& t = c.transform();
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    addBox(g, t, box->center, box->size);
  } else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) {
    addPrism(g, t, s->center, s->radius, s->radius);
  } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    if (cap->direction == 1) {
      addPrism(g, t, cap->center, cap->radius, std::max(cap->height.get(), 2 * cap->radius) * 0.5f);
    } else {
      // A capsule lying along x or z becomes a box, never shorter than its diameter: radius 0.5,
      // height 2 and direction 0 give 2 × 1 × 1.
      Vector3 size{2 * cap->radius, 2 * cap->radius, 2 * cap->radius};
      size[cap->direction] = std::max(cap->height.get(), 2 * cap->radius);
      addBox(g, t, cap->center, size);
    }
  }
}

// Primitives are rebuilt from fixed sizes chosen by name. Other meshes supply their own triangles,
// wound as they come, so a surface is walkable only from the side its triangles face.
void addMesh(Geometry& g, const MeshFilter& f) {
  const Transform& t = f.transform();
  const MeshData& m = f.mesh;
  if (m.isPrimitive()) {
    if (m.name == "Plane" || m.name == "Quad") {
      // Both face their front side: a plane up, a quad toward −z.
      bool plane = m.name == "Plane";
      float e = plane ? 5.0f : 0.5f;
      Vector3 c[4];
      // The winding matters here, because a flat shape has no inside for addFacingOut to test
      // against. For the plane, b − a is (0, 0, 10) and c − a is (10, 0, 10), whose cross product
      // (0, 100, 0) points up.
      if (plane) {
        c[0] = {-e, 0, -e}, c[1] = {-e, 0, e}, c[2] = {e, 0, e}, c[3] = {e, 0, -e};
      } else {
        c[0] = {-e, -e, 0}, c[1] = {-e, e, 0}, c[2] = {e, e, 0}, c[3] = {e, -e, 0};
      }
      for (Vector3& v : c) v = t.transformPoint(v);
      g.add(c[0], c[1], c[2]);
      g.add(c[0], c[2], c[3]);
    } else if (m.name == "Cube") {
      addBox(g, t, {}, {1, 1, 1});
    } else {
      addPrism(g, t, {}, 0.5f, m.name == "Sphere" ? 0.5f : 1.0f);
    }
    return;
  }
  const size_t n = m.vertices.size();
  // Testing i + 2 drops an incomplete last triple and, unlike subtracting from the unsigned size,
  // cannot wrap on an empty list.
  for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
    int32_t a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
    if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(a) >= n || static_cast<size_t>(b) >= n ||
        static_cast<size_t>(c) >= n)
      continue;
    g.add(t.transformPoint(m.vertices[static_cast<size_t>(a)]), t.transformPoint(m.vertices[static_cast<size_t>(b)]),
          t.transformPoint(m.vertices[static_cast<size_t>(c)]));
  }
}

bool onLayers(const GameObject& o, LayerMask layers) { return (layers >> o.layer()) & 1u; }

}  // namespace

// Triangles do not share corners, so the indices just count up: the second triangle gets 3, 4 and
// 5. `base` must be taken before the corners go in.
void Geometry::add(Vector3 a, Vector3 b, Vector3 c) {
  int base = static_cast<int>(verts.size() / 3);
  for (Vector3 v : {a, b, c}) verts.insert(verts.end(), {v.x, v.y, v.z});
  tris.insert(tris.end(), {base, base + 1, base + 2});
}

Geometry gatherGeometry(const Engine& engine, LayerMask layers) {
  Geometry g;
  for (GameObject* o : engine.sceneObjects()) {
    if (!o->activeInHierarchy() || !onLayers(*o, layers)) continue;
    for (auto& comp : o->components()) {
      if (!comp->enabled()) continue;
      if (auto* c = dynamic_cast<const Collider*>(comp.get())) {
        // Only what never moves: triggers and colliders under a rigid body are left out.
        if (!c->isTrigger && !c->attachedRigidbody()) addCollider(g, *c);
      } else if (auto* f = dynamic_cast<const MeshFilter*>(comp.get())) {
        auto* r = o->getComponent<MeshRenderer>();
        if (r && r->enabled() && !o->getComponentInParent<Rigidbody>()) addMesh(g, *f);
      }
    }
  }
  return g;
}

// On failure `error` is set and `data` stays null; on success the caller owns `data` until a
// Detour mesh takes it. The Recast stages feed one another, so their order is fixed.
BakeResult bakeMesh(const Geometry& g, const BakeSettings& s) {
  BakeResult out;
  const int nverts = static_cast<int>(g.verts.size() / 3);
  const int ntris = static_cast<int>(g.tris.size() / 3);
  if (ntris == 0) {
    out.error = "nothing to bake on its layers";
    return out;
  }
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.maxSlope;
  // Recast wants these in whole cells, rounded to the cautious side. With the default agent a cell
  // is about 0.0833 high, so a step of 0.4 comes to 4.8 cells and is cut to 4, while height and
  // radius round up.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.stepHeight / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Detour accepts at most 6 vertices per polygon; a larger value would make dtCreateNavMeshData
  // fail.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(g.verts.data(), nverts, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // Very large scenes at a fine cell size would take minutes and gigabytes: refuse them.
  if (static_cast<int64_t>(cfg.width) * cfg.height > 16'000'000) {
    out.error = "the scene is too large for the cell size";
    return out;
  }

  rcContext ctx(false);
  // One deleter serves the five Recast types, so an early return below frees whatever was built so
  // far.
  struct Free {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
  };
  std::unique_ptr<rcHeightfield, Free> hf(rcAllocHeightfield());
  // Zero marks a triangle unwalkable. rcMarkWalkableTriangles raises just those within the slope
  // limit, and the rest are still rasterised, so walls block instead of vanishing.
  std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
    out.error = "out of memory";
    return out;
  }
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nverts, g.tris.data(), ntris, areas.data());
  if (!rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), areas.data(), ntris, *hf, cfg.walkableClimb)) {
    out.error = "rasterising failed";
    return out;
  }
  // This filter comes first because it can make low obstacles walkable again; the ledge and
  // headroom filters must then have the last word.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);
  std::unique_ptr<rcCompactHeightfield, Free> chf(rcAllocCompactHeightfield());
  // Erosion has to precede the distance field and the regions: it pulls the area in by the agent's
  // radius, so an agent's centre may go right up to a polygon's edge without its body entering a
  // wall.
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf) ||
      !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
    out.error = "building regions failed";
    return out;
  }
  hf.reset();
  std::unique_ptr<rcContourSet, Free> cset(rcAllocContourSet());
  std::unique_ptr<rcPolyMesh, Free> pmesh(rcAllocPolyMesh());
  std::unique_ptr<rcPolyMeshDetail, Free> dmesh(rcAllocPolyMeshDetail());
  if (!cset || !pmesh || !dmesh ||
      !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) ||
      !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) ||
      !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh)) {
    out.error = "building polygons failed";
    return out;
  }
  if (pmesh->npolys == 0) {
    out.error = "no walkable surface";
    return out;
  }
  // A polygon without a flag fails Detour's default filter, so each gets bit 0. Recast's walkable
  // area number is changed to 0 because the area masks of this layer test bit 0.
  std::vector<unsigned short> flags(static_cast<size_t>(pmesh->npolys), 1);
  for (int i = 0; i < pmesh->npolys; ++i)
    if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = flags.data();
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // Here Detour takes world units, unlike the cell counts in `cfg`.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.stepHeight;
  rcVcopy(p.bmin, pmesh->bmin);
  rcVcopy(p.bmax, pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) {
    out.error = "the mesh has too many vertices for one tile";
    return out;
  }
  out.data = data;
  out.size = size;
  out.polygons = pmesh->npolys;
  for (int i = 0; i < 3; ++i) {
    out.bmin[i] = pmesh->bmin[i];
    out.bmax[i] = pmesh->bmax[i];
  }
  return out;
}

}  // namespace tesslar::nav_detail
