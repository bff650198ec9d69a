/*
 * Holds the data side of rendering: material lookups, mesh and renderer bounds, and the
 * registration that makes these types loadable. Renderers compute bounds on demand from their
 * current transform, mostly by taking a local box and enclosing its transformed corners. Meshes
 * have two forms, a primitive known by name alone or explicit vertices and triangles, and the
 * bounds, loading, schema and dumping code each handle both.
 */
#include "platform/render/render_components.hpp"

namespace tesslar {

// "_Color" wins when both properties are set; with neither, the material is white.
Color Material::color() const {
  if (auto it = colors.find("_Color"); it != colors.end()) return it->second;
  if (auto it = colors.find("_BaseColor"); it != colors.end()) return it->second;
  return Color::white();
}

// A missing property gives clear here, not the white that color() falls back to.
Color Material::getColor(const std::string& property) const {
  auto it = colors.find(property);
  return it == colors.end() ? Color::clear() : it->second;
}

std::string Material::getTexture(const std::string& property) const {
  auto it = textures.find(property);
  return it == textures.end() ? std::string() : it->second;
}

Bounds MeshData::localBounds() const {
  if (isPrimitive()) {
    if (name == "Plane") return Bounds({0, 0, 0}, {10, 0, 10});
    if (name == "Quad") return Bounds({0, 0, 0}, {1, 1, 0});
    if (name == "Cylinder" || name == "Capsule") return Bounds({0, 0, 0}, {1, 2, 1});
    // Cube and Sphere share this box, as does a primitive with an unrecognised name.
    return Bounds({0, 0, 0}, {1, 1, 1});
  }
  if (vertices.empty()) return Bounds({0, 0, 0}, {0, 0, 0});
  // Grows from the first vertex, not from the origin, which may lie outside the mesh.
  Bounds b(vertices.front(), {0, 0, 0});
  for (Vector3 v : vertices) b.encapsulate(v);
  return b;
}

// Sums the face normals at each vertex and normalizes at the end. The cross product's length is
// twice the triangle's area, so larger faces weigh more: legs of 2 and 1 at a right angle add a
// vector of length 2, legs of 1 and 1 a vector of length 1.
void MeshData::recalculateNormals() {
  const size_t n = vertices.size();
  normals.assign(n, Vector3::zero());
  // An incomplete last triangle is ignored: with 7 indices, i takes 0 and 3 only.
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    int32_t a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(a) >= n || static_cast<size_t>(b) >= n ||
        static_cast<size_t>(c) >= n)
      continue;
    Vector3 face = Vector3::cross(vertices[static_cast<size_t>(b)] - vertices[static_cast<size_t>(a)],
                                  vertices[static_cast<size_t>(c)] - vertices[static_cast<size_t>(a)]);
    for (int32_t k : {a, b, c}) normals[static_cast<size_t>(k)] += face;
  }
  for (Vector3& v : normals) {
    Vector3 u = v.normalized();
    // Vertices that no valid triangle uses, or whose faces cancel out, point up instead of keeping
    // a zero normal.
    v = u == Vector3::zero() ? Vector3::up() : u;
  }
}

namespace {
// Encloses all eight transformed corners, because under rotation the images of min and max alone
// do not span the box. Each bit of i picks one axis's side: i = 5 is binary 101, so it takes hi.x,
// lo.y and hi.z.
Bounds worldBox(const Transform& t, const Bounds& local) {
  Bounds out(t.transformPoint(local.center), {0, 0, 0});
  Vector3 lo = local.min(), hi = local.max();
  for (int i = 0; i < 8; ++i)
    out.encapsulate(t.transformPoint({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}));
  return out;
}
}  // namespace

Bounds Renderer::bounds() const { return Bounds(transform().position(), {0, 0, 0}); }

Bounds MeshRenderer::bounds() const {
  const MeshFilter* f = gameObject().getComponent<MeshFilter>();
  // Without a MeshFilter the box is that of a default MeshData.
  return worldBox(transform(), f ? f->mesh.localBounds() : MeshData{}.localBounds());
}

Bounds LineRenderer::bounds() const {
  if (positions.empty()) return Bounds(transform().position(), {0, 0, 0});
  auto at = [&](Vector3 p) { return useWorldSpace ? p : transform().transformPoint(p); };
  Bounds b(at(positions.front()), {0, 0, 0});
  for (Vector3 p : positions) b.encapsulate(at(p));
  // Half the width on every axis covers the line's thickness whichever way it runs.
  b.extents += Vector3{width, width, width} * 0.5f;
  return b;
}

Bounds SpriteRenderer::bounds() const {
  // A sprite 200 pixels wide at 100 pixels per unit is 2 units wide. A pixelsPerUnit of 0 or less
  // counts as 100, which avoids dividing by zero, and no sprite gives a box of zero size.
  Vector2 size = sprite ? sprite->pixelSize / (sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100.0f) : Vector2{};
  return worldBox(transform(), Bounds({0, 0, 0}, {size.x, size.y, 0}));
}

// The mesh field: a primitive name, or {"name", "vertices", "triangles"}.
template <>
struct FieldTraits<MeshData> {
  static constexpr FieldKind kind = FieldKind::Struct;
  // Takes either form of the field. The explicit form is read into a local mesh and moved into `v`
  // only after the checks below, so a mesh rejected here leaves the previous value in place.
  static void load(MeshData& v, const json::Node& n, LoadContext& c, const FieldInfo& i) {
    static const char* const primitives[] = {"Cube", "Sphere", "Plane", "Quad", "Cylinder", "Capsule"};
    if (auto s = n.asString()) {
      bool known = false;
      for (const char* p : primitives) known = known || *s == p;
      if (!known) {
        c.error(n, "unknown primitive mesh \"" + std::string(*s) + "\" (Cube, Sphere, Plane, Quad, Cylinder, Capsule)");
        return;
      }
      v = MeshData{std::string(*s), {}, {}};
      return;
    }
    if (!n.isObject()) {
      c.error(n, "expected a primitive name or {\"name\", \"vertices\", \"triangles\"}, found " + n.describe());
      return;
    }
    MeshData m;
    m.name = "Mesh";
    m.built = true;
    if (const json::Node* name = n.find("name")) FieldTraits<std::string>::load(m.name, *name, c, i);
    if (const json::Node* verts = n.find("vertices")) FieldTraits<std::vector<Vector3>>::load(m.vertices, *verts, c, i);
    if (const json::Node* tris = n.find("triangles")) FieldTraits<std::vector<int32_t>>::load(m.triangles, *tris, c, i);
    if (m.vertices.empty()) {
      c.error(n, "a mesh needs at least one vertex");
      return;
    }
    if (m.triangles.size() % 3 != 0) {
      c.error(n, "the triangle list's length is a multiple of 3");
      return;
    }
    // Indices count from 0, so with 3 vertices the index 3 is already refused.
    for (int32_t t : m.triangles)
      if (t < 0 || static_cast<size_t>(t) >= m.vertices.size()) {
        c.error(n, "a triangle names vertex " + std::to_string(t) + ", which the mesh does not have");
        return;
      }
    v = std::move(m);
  }
  // What load() takes, as far as a schema can say it (not the triangles' count or their indices).
  static OrderedJson schema(const FieldInfo& i) {
    OrderedJson vec3 = {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 3}};
    OrderedJson built = {{"type", "object"},
                         {"properties",
                          {{"name", {{"type", "string"}}},
                           {"vertices", {{"type", "array"}, {"items", vec3}, {"minItems", 1}}},
                           {"triangles", {{"type", "array"}, {"items", {{"type", "integer"}, {"minimum", 0}}}}}}},
                         {"required", {"vertices"}}};
    // The two alternatives mirror the two branches of load(); the primitive names are listed in
    // both places and have to stay the same.
    OrderedJson s = {{"anyOf", OrderedJson::array(
                                   {{{"enum", {"Cube", "Sphere", "Plane", "Quad", "Cylinder", "Capsule"}}}, built})}};
    if (!i.header.empty()) s["description"] = i.header;
    return s;
  }
  // Writes a form that load() reads back: the bare name for a primitive, otherwise an object with
  // its lists.
  static OrderedJson dump(const MeshData& v, DumpContext& c, const FieldInfo& i) {
    if (v.isPrimitive()) return v.name;
    return {{"name", v.name},
            {"vertices", FieldTraits<std::vector<Vector3>>::dump(v.vertices, c, i)},
            {"triangles", FieldTraits<std::vector<int32_t>>::dump(v.triangles, c, i)}};
  }
};

void registerRenderTypes(Registry& reg) {
  registerAsset<Texture>(reg, "Texture", "", "", "New Texture").field("file", &Texture::file);
  registerAsset<Sprite>(reg, "Sprite", "", "", "New Sprite")
      .field("file", &Sprite::file)
      .field("pixelSize", &Sprite::pixelSize)
      .field("pixelsPerUnit", &Sprite::pixelsPerUnit);
  registerEnum<Material::Shader>(reg, "Material.Shader");
  registerAsset<Material>(reg, "Material", "", "", "New Material")
      .field("shader", &Material::shader)
      .field("colors", &Material::colors)
      .field("textures", &Material::textures);
  registerComponent<MeshFilter>(reg, "MeshFilter", "", "Component/Mesh/Mesh Filter")
      .summary("The mesh an object draws: a primitive or vertices and triangles.")
      .field("mesh", &MeshFilter::mesh);
  // The material field is registered here once; the three renderers below name Renderer as their
  // base instead of repeating it.
  registerComponent<Renderer>(reg, "Renderer", "", "").field("material", &Renderer::material);
  registerComponent<MeshRenderer>(reg, "MeshRenderer", "", "Component/Mesh/Mesh Renderer")
      .base<Renderer>()
      .field("castShadows", &MeshRenderer::castShadows)
      .field("receiveShadows", &MeshRenderer::receiveShadows);
  registerComponent<LineRenderer>(reg, "LineRenderer", "", "Component/Effects/Line Renderer")
      .base<Renderer>()
      .field("positions", &LineRenderer::positions)
      .field("width", &LineRenderer::width)
      .field("color", &LineRenderer::color)
      .field("useWorldSpace", &LineRenderer::useWorldSpace);
  registerComponent<SpriteRenderer>(reg, "SpriteRenderer", "", "Component/Rendering/Sprite Renderer")
      .base<Renderer>()
      .field("sprite", &SpriteRenderer::sprite)
      .field("color", &SpriteRenderer::color);
  registerEnum<TextMesh::Anchor>(reg, "TextMesh.Anchor");
  registerComponent<TextMesh>(reg, "TextMesh", "", "Component/Mesh/Text Mesh")
      .field("text", &TextMesh::text)
      .field("fontSize", &TextMesh::fontSize)
      .field("color", &TextMesh::color)
      .field("anchor", &TextMesh::anchor);
}

}  // namespace tesslar

TESSLAR_TYPES(platform_render) { tesslar::registerRenderTypes(reg); }
