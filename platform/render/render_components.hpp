#pragma once
// What gets drawn: materials, textures and sprites as shared assets, and the renderer components
// that name them. Headless runs load and dump them; the window draws them.
#include "platform/core/enum_table.hpp"
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

class Texture : public Asset {
 public:
  std::string file;  // project-relative image file
};

class Sprite : public Asset {
 public:
  std::string file;
  Vector2 pixelSize{100, 100};  // bounds come from this at 100 pixels a unit
  float pixelsPerUnit = 100;
};

// Colours and textures by property name ("_Color", "_DepthColor", "_MainTex", "_BaseMap"); one
// material shared by many renderers changes all of them at once.
class Material : public Asset {
 public:
  // The built-in shader: Unlit, Lit (one directional light) or Floor (lit, tinted toward
  // "_DepthColor" with depth, striped in "_PatternColor" when that is set); Auto picks Floor for a
  // material with a "_DepthColor" and Lit otherwise.
  TESSLAR_MEMBER_ENUM(Shader, Auto, Unlit, Lit, Floor)
  Shader shader = Shader::Auto;
  std::map<std::string, Color> colors;
  std::map<std::string, std::string> textures;  // property -> texture asset name
  Color color() const;  // the main colour: "_Color", else "_BaseColor", else white
  void setColor(Color c) { colors["_Color"] = c; }
  Color getColor(const std::string& property) const;
  void setColor(const std::string& property, Color c) { colors[property] = c; }
  std::string getTexture(const std::string& property) const;
  void setTexture(const std::string& property, std::string texture) { textures[property] = std::move(texture); }
};

// A primitive ("Cube", "Sphere", "Plane", "Quad", "Cylinder", "Capsule") or a mesh built from
// vertices and triangles.
struct MeshData {
  std::string name = "Cube";
  std::vector<Vector3> vertices;
  std::vector<int32_t> triangles;
  std::vector<Vector3> normals = {};  // one per vertex once recalculated
  bool built = false;            // made in code: empty means nothing to draw, not a primitive
  bool isPrimitive() const { return !built && vertices.empty(); }
  Bounds localBounds() const;
  // An empty mesh built in code, as a component starts one it fills every frame.
  static MeshData empty(std::string name) {
    MeshData m;
    m.name = std::move(name);
    m.built = true;
    return m;
  }
  void clear() {
    vertices.clear();
    triangles.clear();
    normals.clear();
    built = true;
  }
  // Each vertex's normal: the normalised sum of its triangles' faces, cross(b − a, c − a).
  void recalculateNormals();
};

class MeshFilter : public Component {
 public:
  MeshData mesh;
};

class Renderer : public Component {
 public:
  Material* material = nullptr;
  // The world-space box around what this renderer draws.
  virtual Bounds bounds() const;
};

class MeshRenderer : public Renderer {
 public:
  bool castShadows = true;
  bool receiveShadows = true;
  Bounds bounds() const override;
};

class LineRenderer : public Renderer {
 public:
  std::vector<Vector3> positions;
  float width = 0.1f;
  Color color = Color::white();
  bool useWorldSpace = true;
  int positionCount() const { return static_cast<int>(positions.size()); }
  void setPositionCount(int n) { positions.resize(static_cast<size_t>(n < 0 ? 0 : n)); }
  void setPosition(int i, Vector3 p) {
    if (i >= 0 && i < positionCount()) positions[static_cast<size_t>(i)] = p;
  }
  Bounds bounds() const override;
};

class SpriteRenderer : public Renderer {
 public:
  Sprite* sprite = nullptr;
  Color color = Color::white();
  Bounds bounds() const override;
};

class TextMesh : public Component {
 public:
  std::string text;
  int32_t fontSize = 0;
  Color color = Color::white();
  TESSLAR_MEMBER_ENUM(Anchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight)
  Anchor anchor = Anchor::UpperLeft;
};

void registerRenderTypes(Registry& registry);

}  // namespace tesslar
