/*
 * Connects C++ types to the registry, so that loading, dumping, schemas and reference remapping
 * work on fields without knowing their types. A register function stores a TypeInfo and returns a
 * TypeBuilder; each field() call picks the FieldTraits for the member's type and reduces them to a
 * table of plain functions that take a void pointer. Options then adjust the field added last, and
 * the builder's destructor checks and resolves the finished type. At run time, FieldInfo::access
 * yields the member's address and the codec does the rest, with LoadContext and DumpContext
 * supplying what depends on the project or scene.
 */
#pragma once
// Registering types: one fluent registration per type, written from member pointers and kept
// beside the type. The field codecs here read scene-file values and write dump values.
//
//   registerComponent<G_AddOnEnable>(reg, "G_AddOnEnable", "Tesslar::Events", "_Tesslar/Envets/G_AddOnEnable")
//       .field("delayTime", &G_AddOnEnable::delayTime).header("HINT: ...").range(0, 60)
//       .field("targetEvents", &G_AddOnEnable::targetEvents)
//       .method("OnTriggerEvents", &G_AddOnEnable::OnTriggerEvents);
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/core/event_list.hpp"
#include "platform/core/registry.hpp"
#include "platform/io/json_out.hpp"
#include "platform/io/json_doc.hpp"

namespace tesslar {

using OrderedJson = nlohmann::ordered_json;

// What a field codec needs from the loader: problems with places, and resolution of references.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // The loaders report here and then return normally, often going on with the next value. The
  // implementation has to remember that something failed, because most loaders return nothing.
  virtual void error(const json::Node& at, std::string message) = 0;
  // For values that are accepted and stored but may surprise, such as a value reference set to
  // none.
  virtual void warning(const json::Node& at, std::string message) = 0;
  // Whether a problem at this node would be shown; suggestions are computed only then.
  virtual bool shows(const json::Node&) const { return true; }
  // {"ref": "id"} or null. Reports its own errors; nullptr for null or on error.
  virtual GameObject* resolveObject(const json::Node& node) = 0;
  // {"ref": "id", "component": "Type"}; the component must be of `expected` (or derived).
  virtual Component* resolveComponent(const json::Node& node, const TypeInfo* expected) = 0;
  // {"asset": "name"}; the asset must be of `expected` (or derived) when given.
  virtual Asset* resolveAsset(const json::Node& node, const TypeInfo* expected) = 0;
  // {"prefab": "prefabs/x.prefab.json"} (a template tree) or {"ref": "id"} of a scene object.
  virtual GameObject* resolvePrefab(const json::Node& node) = 0;
  // A layer number 0–31 or a layer name of the project; -1 after reporting an error.
  virtual int resolveLayer(const json::Node& node) = 0;
  // One event-list call; false after reporting errors.
  virtual bool resolveCall(const json::Node& node, EventList::Call& out) = 0;
};

// How the dump names objects: {"ref": id} for objects with a scene-file id, {"path": "A/B"} else.
class DumpContext {
 public:
  virtual ~DumpContext() = default;
  // The result must be a JSON object, because dumpObjectRef adds a "component" key to it.
  virtual OrderedJson objectRef(const GameObject& object) = 0;
};

// A number for the dump: shortest round-trip text for floats, non-finite numbers as strings.
OrderedJson jsonNumber(float v);
OrderedJson jsonNumber(double v);
// The type-erased operations of one field type. The void pointers must come from the access
// function of the same FieldInfo, since the codec casts them straight back to the C++ type it was
// made for.
struct FieldCodec {
  void (*load)(void* field, const json::Node& node, LoadContext& ctx, const FieldInfo& info);
  OrderedJson (*dump)(const void* field, DumpContext& ctx, const FieldInfo& info);
  // JSON Schema of the accepted forms.
  OrderedJson (*schema)(const FieldInfo& info);
  // The same as dump, written into a text as it is made; null where dump's tree is written.
  void (*write)(const void* field, JsonOut& out, DumpContext& ctx, const FieldInfo& info) = nullptr;
};

// A field's value into the dump's text.
inline void writeField(const FieldInfo& info, const void* field, JsonOut& out, DumpContext& ctx) {
  // The direct path saves building a JSON tree for common fields. Both paths must describe the
  // same value, so a change to a trait's dump usually needs the same change in its write.
  if (info.codec->write) {
    info.codec->write(field, out, ctx, info);
  } else {
    out.value(info.codec->dump(field, ctx, info));
  }
}

// Value references: a constant or a shared variable behind one value.
template <class T>
concept ValueReferenceType = requires(T r) {
  // A type qualifies by having these three members, whatever it derives from.
  r.useConstant;
  r.constantValue;
  r.variable;
};
// Plain structs held in fields and lists; they derive Reflected so the registry can reach them.
template <class T>
concept ReflectedStruct = std::is_base_of_v<Reflected, T> && !std::is_base_of_v<Object, T> &&
                          !std::is_base_of_v<Asset, T> && !ValueReferenceType<T>;

// ---- field traits: kind, load, dump, schema, remap per C++ type ------------------------------

template <class T, class = void>
struct FieldTraits;  // unsupported type: compile error at registration

namespace codec {
// These functions do the work for the traits below, outside the templates, so the code is not
// repeated for each field type. On an error the loaders leave the value unchanged.
void loadBool(bool& v, const json::Node& n, LoadContext& ctx);
void loadInt(int32_t& v, const json::Node& n, LoadContext& ctx, const FieldInfo& info);
void loadFloat(float& v, const json::Node& n, LoadContext& ctx, const FieldInfo& info);
void loadDouble(double& v, const json::Node& n, LoadContext& ctx, const FieldInfo& info);
void loadString(std::string& v, const json::Node& n, LoadContext& ctx);
// `out` must have room for `count` floats, and `count` may not exceed 4.
void loadFloats(float* out, int count, const json::Node& n, LoadContext& ctx, const char* what);
void loadEnum(int32_t& v, const json::Node& n, LoadContext& ctx, const EnumInfo* info);
void loadFlags(int32_t& v, const json::Node& n, LoadContext& ctx, const EnumInfo* info);
void loadLayerMask(uint32_t& v, const json::Node& n, LoadContext& ctx);
OrderedJson dumpEnum(int32_t v, const EnumInfo* info);
OrderedJson dumpFlags(int32_t v, const EnumInfo* info);
OrderedJson dumpLayerMask(uint32_t v);
// Here `kind` selects the shape while `info` supplies range, enumeration and description; the two
// need not describe the same kind.
OrderedJson schemaFor(FieldKind kind, const FieldInfo& info);
OrderedJson dumpObjectRef(const Object* target, DumpContext& ctx);
void loadEventList(EventList& v, const json::Node& n, LoadContext& ctx);
OrderedJson dumpEventList(const EventList& v, DumpContext& ctx);
void remapEventList(EventList& v, const RefRemap& map);
template <class T>
void remapRef(Ref<T>& r, const RefRemap& map) {
  // A reference that was never set has no id to look up.
  if (!r.wasSet()) return;
  auto it = map.find(remapKey(r.id()));
  // Not in the map means the target lies outside the remapped set, so the reference stays. The
  // static cast trusts the map to pair each id with an object of the same type as the original.
  if (it != map.end()) r = Ref<T>(static_cast<T*>(it->second));
}
}  // namespace codec

template <>
struct FieldTraits<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static void load(bool& v, const json::Node& n, LoadContext& c, const FieldInfo&) { codec::loadBool(v, n, c); }
  static OrderedJson dump(const bool& v, DumpContext&, const FieldInfo&) { return v; }
  static void write(const bool& v, JsonOut& o, DumpContext&, const FieldInfo&) { o.boolean(v); }
};
template <>
struct FieldTraits<int32_t> {
  static constexpr FieldKind kind = FieldKind::Int;
  static void load(int32_t& v, const json::Node& n, LoadContext& c, const FieldInfo& i) { codec::loadInt(v, n, c, i); }
  static OrderedJson dump(const int32_t& v, DumpContext&, const FieldInfo&) { return v; }
  static void write(const int32_t& v, JsonOut& o, DumpContext&, const FieldInfo&) { o.integer(v); }
};
template <>
struct FieldTraits<uint32_t> {  // masks; layer masks take .layerMask()
  static constexpr FieldKind kind = FieldKind::Int;
  // Layer lists and names are accepted even without .layerMask(); that option changes how the
  // value is dumped and described. A declared range is not applied to masks.
  static void load(uint32_t& v, const json::Node& n, LoadContext& c, const FieldInfo&) { codec::loadLayerMask(v, n, c); }
  static OrderedJson dump(const uint32_t& v, DumpContext&, const FieldInfo&) { return static_cast<int64_t>(v); }
  static void write(const uint32_t& v, JsonOut& o, DumpContext&, const FieldInfo&) { o.integer(v); }
};
template <>
struct FieldTraits<float> {
  static constexpr FieldKind kind = FieldKind::Float;
  static void load(float& v, const json::Node& n, LoadContext& c, const FieldInfo& i) { codec::loadFloat(v, n, c, i); }
  static OrderedJson dump(const float& v, DumpContext&, const FieldInfo&) { return jsonNumber(v); }
  static void write(const float& v, JsonOut& o, DumpContext&, const FieldInfo&) { o.number(v); }
};
template <>
struct FieldTraits<double> {
  static constexpr FieldKind kind = FieldKind::Double;
  static void load(double& v, const json::Node& n, LoadContext& c, const FieldInfo& i) { codec::loadDouble(v, n, c, i); }
  static OrderedJson dump(const double& v, DumpContext&, const FieldInfo&) { return jsonNumber(v); }
  static void write(const double& v, JsonOut& o, DumpContext&, const FieldInfo&) { o.number(v); }
};
template <>
struct FieldTraits<std::string> {
  static constexpr FieldKind kind = FieldKind::String;
  static void load(std::string& v, const json::Node& n, LoadContext& c, const FieldInfo&) { codec::loadString(v, n, c); }
  static OrderedJson dump(const std::string& v, DumpContext&, const FieldInfo&) { return v; }
  static void write(const std::string& v, JsonOut& o, DumpContext&, const FieldInfo&) { o.string(v); }
};
template <>
struct FieldTraits<Vector2> {
  static constexpr FieldKind kind = FieldKind::Vector2;
  static void load(Vector2& v, const json::Node& n, LoadContext& c, const FieldInfo&) {
    // Starts from the current value because loadFloats leaves the array alone on an error: with a
    // default of {1, 2} and a bad node, {1, 2} is written back.
    float f[2] = {v.x, v.y};
    codec::loadFloats(f, 2, n, c, "a 2D vector [x, y]");
    v = {f[0], f[1]};
  }
  static OrderedJson dump(const Vector2& v, DumpContext&, const FieldInfo&) {
    return OrderedJson::array({jsonNumber(v.x), jsonNumber(v.y)});
  }
  static void write(const Vector2& v, JsonOut& o, DumpContext&, const FieldInfo&) { o.numbers({v.x, v.y}); }
};
template <>
struct FieldTraits<Vector3> {
  static constexpr FieldKind kind = FieldKind::Vector3;
  static void load(Vector3& v, const json::Node& n, LoadContext& c, const FieldInfo&) {
    float f[3] = {v.x, v.y, v.z};
    codec::loadFloats(f, 3, n, c, "a 3D vector [x, y, z]");
    v = {f[0], f[1], f[2]};
  }
  static OrderedJson dump(const Vector3& v, DumpContext&, const FieldInfo&) {
    return OrderedJson::array({jsonNumber(v.x), jsonNumber(v.y), jsonNumber(v.z)});
  }
  static void write(const Vector3& v, JsonOut& o, DumpContext&, const FieldInfo&) { o.numbers({v.x, v.y, v.z}); }
};
template <>
struct FieldTraits<Color> {
  static constexpr FieldKind kind = FieldKind::Color;
  static void load(Color& v, const json::Node& n, LoadContext& c, const FieldInfo&) {
    float f[4] = {v.r, v.g, v.b, v.a};
    // All four components are required; [1, 0, 0] is an error, not an opaque red.
    codec::loadFloats(f, 4, n, c, "a colour [r, g, b, a]");
    v = {f[0], f[1], f[2], f[3]};
  }
  static OrderedJson dump(const Color& v, DumpContext&, const FieldInfo&) {
    return OrderedJson::array({jsonNumber(v.r), jsonNumber(v.g), jsonNumber(v.b), jsonNumber(v.a)});
  }
  static void write(const Color& v, JsonOut& o, DumpContext&, const FieldInfo&) { o.numbers({v.r, v.g, v.b, v.a}); }
};
template <>
struct FieldTraits<Quaternion> {  // written as Euler degrees
  static constexpr FieldKind kind = FieldKind::Quaternion;
  static void load(Quaternion& v, const json::Node& n, LoadContext& c, const FieldInfo&) {
    // The file holds degrees, so the current rotation is turned into angles first. If loading
    // fails, the same rotation is rebuilt from those angles.
    Vector3 e = v.eulerAngles();
    float f[3] = {e.x, e.y, e.z};
    codec::loadFloats(f, 3, n, c, "Euler angles [x, y, z]");
    v = Quaternion::euler(f[0], f[1], f[2]);
  }
  static OrderedJson dump(const Quaternion& v, DumpContext&, const FieldInfo&) {
    Vector3 e = v.eulerAngles();
    return OrderedJson::array({jsonNumber(e.x), jsonNumber(e.y), jsonNumber(e.z)});
  }
  static void write(const Quaternion& v, JsonOut& o, DumpContext&, const FieldInfo&) {
    // Uses the same conversion as dump, so both ways of writing give the same angles.
    Vector3 e = v.eulerAngles();
    o.numbers({e.x, e.y, e.z});
  }
};
// Handles every enumeration through int32_t, which lets loadEnum and dumpEnum be ordinary
// functions. The Enum alias at the end marks the trait, so that TypeBuilder::field can detect an
// enumeration and record its type, also for list elements.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr FieldKind kind = FieldKind::Enum;
  static void load(E& v, const json::Node& n, LoadContext& c, const FieldInfo& i) {
    int32_t raw = static_cast<int32_t>(v);
    codec::loadEnum(raw, n, c, i.enumInfo);
    v = static_cast<E>(raw);
  }
  static OrderedJson dump(const E& v, DumpContext&, const FieldInfo& i) {
    return codec::dumpEnum(static_cast<int32_t>(v), i.enumInfo);
  }
  using Enum = E;
};
template <>
struct FieldTraits<Ref<GameObject>> {
  static constexpr FieldKind kind = FieldKind::ObjectRef;
  static void load(Ref<GameObject>& v, const json::Node& n, LoadContext& c, const FieldInfo&) {
    // Unlike the plain values above, a reference does not keep its default on an error:
    // resolveObject returns null and that is stored.
    v = c.resolveObject(n);
  }
  static OrderedJson dump(const Ref<GameObject>& v, DumpContext& c, const FieldInfo&) {
    return codec::dumpObjectRef(v.get(), c);
  }
  static void remap(Ref<GameObject>& v, const RefRemap& m, const FieldInfo&) { codec::remapRef(v, m); }
};
template <>
struct FieldTraits<Ref<Transform>> {
  static constexpr FieldKind kind = FieldKind::TransformRef;
  static void load(Ref<Transform>& v, const json::Node& n, LoadContext& c, const FieldInfo&) {
    GameObject* o = c.resolveObject(n);
    // Transforms have no form of their own in the file; they are named by their game object. The
    // test keeps a null or unresolved reference from being dereferenced.
    v = o ? &o->transform() : nullptr;
  }
  static OrderedJson dump(const Ref<Transform>& v, DumpContext& c, const FieldInfo&) {
    return codec::dumpObjectRef(v.get(), c);
  }
  static void remap(Ref<Transform>& v, const RefRemap& m, const FieldInfo&) { codec::remapRef(v, m); }
};
template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static constexpr FieldKind kind = FieldKind::ComponentRef;
  static void load(Ref<C>& v, const json::Node& n, LoadContext& c, const FieldInfo& i) {
    // The context checks against the registered type, and the cast then checks the C++ type. A
    // null `comp` is either a plain null in the file or a problem already reported, so the second
    // message is limited to a component of the wrong class.
    Component* comp = c.resolveComponent(n, i.refInfo);
    C* typed = dynamic_cast<C*>(comp);
    if (comp && !typed) c.error(n, "the component is not a " + i.refType);
    v = typed;
  }
  static OrderedJson dump(const Ref<C>& v, DumpContext& c, const FieldInfo&) {
    return codec::dumpObjectRef(v.get(), c);
  }
  static void remap(Ref<C>& v, const RefRemap& m, const FieldInfo&) { codec::remapRef(v, m); }
};
template <class A>
struct FieldTraits<A*, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
  static constexpr FieldKind kind = FieldKind::AssetRef;
  static void load(A*& v, const json::Node& n, LoadContext& c, const FieldInfo& i) {
    // Works in two steps like a component reference: look up by name and registered type, then
    // check the C++ class. A null result is not reported again here.
    Asset* a = c.resolveAsset(n, i.refInfo);
    A* typed = dynamic_cast<A*>(a);
    if (a && !typed) c.error(n, "the asset is not a " + i.refType);
    v = typed;
  }
  static OrderedJson dump(A* const& v, DumpContext&, const FieldInfo&) {
    return v ? OrderedJson{{"asset", v->name()}} : OrderedJson();
  }
  static void write(A* const& v, JsonOut& o, DumpContext&, const FieldInfo&) {
    // Matches dump, where an empty OrderedJson is also null.
    if (!v) return o.null();
    o.beginObject();
    o.key("asset");
    o.string(v->name());
    o.endObject();
  }
};
template <>
struct FieldTraits<EventList> {
  static constexpr FieldKind kind = FieldKind::EventList;
  static void load(EventList& v, const json::Node& n, LoadContext& c, const FieldInfo&) { codec::loadEventList(v, n, c); }
  // There is no write function for event lists, so writeField builds this tree and writes it.
  static OrderedJson dump(const EventList& v, DumpContext& c, const FieldInfo&) { return codec::dumpEventList(v, c); }
  static void remap(EventList& v, const RefRemap& m, const FieldInfo&) { codec::remapEventList(v, m); }
};

// Templates (prefabs) are held as a handle to a template tree or to a scene object.
struct Prefab {
  Ref<GameObject> object;
  GameObject* get() const { return object.get(); }
  explicit operator bool() const { return static_cast<bool>(object); }
};
template <>
struct FieldTraits<Prefab> {
  static constexpr FieldKind kind = FieldKind::PrefabRef;
  static void load(Prefab& v, const json::Node& n, LoadContext& c, const FieldInfo&) { v.object = c.resolvePrefab(n); }
  static OrderedJson dump(const Prefab& v, DumpContext& c, const FieldInfo&);
  static void remap(Prefab& v, const RefRemap& m, const FieldInfo&) { codec::remapRef(v.object, m); }
};

template <class R>
struct FieldTraits<R, std::enable_if_t<ValueReferenceType<R>>> {
  using Value = decltype(R::constantValue);
  using Var = std::remove_pointer_t<decltype(R::variable)>;
  static constexpr FieldKind kind = FieldKind::ValueRef;
  // The constant is read with the field's own range (`i`).
  static void load(R& v, const json::Node& n, LoadContext& c, const FieldInfo& i) {
    if (n.isNull()) {  // none: no constant and no variable
      v.useConstant = false;
      v.variable = nullptr;
      c.warning(n, "the reference is set to none: it reads the type's zero and ignores writes");
      return;
    }
    // The size test separates the short form {"asset": "X"} from the full form. An object that has
    // "asset" among other keys goes on to the full form, where "asset" is an unknown key.
    if (n.isObject() && n.find("asset") && n.size() == 1) {
      v.useConstant = false;
      v.variable = dynamic_cast<Var*>(c.resolveAsset(n, nullptr));
      if (!v.variable) c.error(n, "expected a shared variable of the reference's kind");
      return;
    }
    // Any other object is taken as the full form, so a constant whose own JSON is an object can be
    // given only inside constantValue. Keys that are missing keep the reference's current
    // settings.
    if (n.isObject()) {
      for (const auto& m : n.members()) {
        if (m.key == "useConstant")
          FieldTraits<bool>::load(v.useConstant, m.value, c, i);
        else if (m.key == "constantValue")
          FieldTraits<Value>::load(v.constantValue, m.value, c, i);
        else if (m.key == "variable") {
          if (m.value.isNull()) {
            v.variable = nullptr;
          } else {
            // resolveAsset reports an unknown name itself, so the message below is for an asset
            // that was found but is of another class.
            Asset* a = c.resolveAsset(m.value, nullptr);
            v.variable = dynamic_cast<Var*>(a);
            if (a && !v.variable) c.error(m.value, "the asset is not a shared variable of the reference's kind");
          }
        } else {
          c.error(m.value, "unknown key \"" + std::string(m.key) + "\" in a value reference (useConstant, constantValue, variable)");
        }
      }
      // Checked after the loop because the keys may come in any order: "useConstant": false may
      // stand before or after "variable".
      if (!v.useConstant && !v.variable)
        c.warning(n, "the reference uses a variable but names none: it reads the type's zero and ignores writes");
      return;
    }
    // Anything that is not an object or null is the constant itself, so 5 means the same as
    // useConstant true with constantValue 5. The variable is left as it was, and is not used while
    // useConstant is set.
    v.useConstant = true;
    FieldTraits<Value>::load(v.constantValue, n, c, i);
  }
  // Exactly the forms load() takes: the constant, {"asset"}, the full form, or none.
  static OrderedJson schema(const FieldInfo& i) {
    OrderedJson constant = codec::schemaFor(FieldTraits<Value>::kind, i);
    // schemaFor has put the field's header on the constant. It belongs to the field as a whole and
    // is added once at the end.
    constant.erase("description");
    OrderedJson asset = {{"type", "object"},
                         {"properties", {{"asset", {{"type", "string"}}}}},
                         {"required", {"asset"}},
                         {"additionalProperties", false}};
    // No key is required, as load() lets each keep its default; extra keys are ruled out, as
    // load() reports them.
    OrderedJson full = {{"type", "object"},
                        {"properties",
                         {{"useConstant", {{"type", "boolean"}}},
                          {"constantValue", constant},
                          {"variable", {{"anyOf", OrderedJson::array({asset, {{"type", "null"}}})}}}}},
                        {"additionalProperties", false}};
    OrderedJson s = {{"anyOf", OrderedJson::array({constant, asset, full, {{"type", "null"}}})}};
    if (!i.header.empty()) s["description"] = i.header;
    return s;
  }
  static OrderedJson dump(const R& v, DumpContext& c, const FieldInfo& i) {
    // Writes the full form whatever was in the file, including the half that is not in use, so the
    // dump shows both the constant and the variable.
    OrderedJson j;
    j["useConstant"] = v.useConstant;
    j["constantValue"] = FieldTraits<Value>::dump(v.constantValue, c, i);
    j["variable"] = v.variable ? OrderedJson{{"asset", v.variable->name()}} : OrderedJson();
    return j;
  }
};

namespace codec {
void loadStruct(Reflected& v, const TypeInfo* info, const json::Node& n, LoadContext& c);
OrderedJson dumpStruct(Reflected& v, const TypeInfo* info, DumpContext& c);
void remapStruct(Reflected& v, const TypeInfo* info, const RefRemap& m);
}  // namespace codec
// ReflectedStruct leaves out objects, assets and value references, which have traits of their own.
// Without that, a value reference deriving from Reflected would match two specializations and fail
// to compile.
template <class S>
struct FieldTraits<S, std::enable_if_t<ReflectedStruct<S>>> {
  static constexpr FieldKind kind = FieldKind::Struct;
  static void load(S& v, const json::Node& n, LoadContext& c, const FieldInfo& i) {
    // The field list comes from the registered type in i.refInfo, not from S. loadStruct does
    // nothing when it is null.
    codec::loadStruct(v, i.refInfo, n, c);
  }
  static OrderedJson dump(const S& v, DumpContext& c, const FieldInfo& i) {
    // The const_cast is needed because FieldInfo::access takes a mutable object; dumping does not
    // change the struct.
    return codec::dumpStruct(const_cast<S&>(v), i.refInfo, c);
  }
  static void remap(S& v, const RefRemap& m, const FieldInfo& i) { codec::remapStruct(v, i.refInfo, m); }
};

template <class T>
struct FieldTraits<std::map<std::string, T>> {  // a JSON object of named values
  static constexpr FieldKind kind = FieldKind::Struct;
  static void load(std::map<std::string, T>& v, const json::Node& n, LoadContext& c, const FieldInfo& i) {
    if (!n.isObject()) {
      c.error(n, "expected an object of named values, found " + n.describe());
      return;
    }
    // Adds to the map: a key from the file replaces the entry of that name, and other existing
    // entries stay. Each value starts from a default T and is loaded with the field's own
    // FieldInfo, so a declared range applies to each value.
    for (const auto& m : n.members()) {
      T item{};
      FieldTraits<T>::load(item, m.value, c, i);
      v[std::string(m.key)] = std::move(item);
    }
  }
  static OrderedJson dump(const std::map<std::string, T>& v, DumpContext& c, const FieldInfo& i) {
    OrderedJson o = OrderedJson::object();
    for (const auto& [k, e] : v) o[k] = FieldTraits<T>::dump(e, c, i);
    return o;
  }
};
template <class T>
struct FieldTraits<std::vector<T>> {
  static constexpr FieldKind kind = FieldKind::List;
  static void load(std::vector<T>& v, const json::Node& n, LoadContext& c, const FieldInfo& i) {
    if (!n.isArray()) {
      c.error(n, "expected a list (a JSON array), found " + n.describe());
      return;
    }
    // A list in the file replaces the default list instead of extending it. When the node is not
    // an array, the default is kept.
    v.clear();
    v.reserve(n.size());
    for (const json::Node& e : n.elements()) {
      T item{};
      FieldTraits<T>::load(item, e, c, i);
      // An element with errors is stored anyway, with whatever its loader left in it, so that list
      // positions still match those in the file. The error has already been reported.
      v.push_back(std::move(item));
    }
  }
  static OrderedJson dump(const std::vector<T>& v, DumpContext& c, const FieldInfo& i) {
    OrderedJson a = OrderedJson::array();
    for (const T& e : v) a.push_back(FieldTraits<T>::dump(e, c, i));
    return a;
  }
  static void write(const std::vector<T>& v, JsonOut& o, DumpContext& c, const FieldInfo& i) {
    o.beginArray();
    for (const T& e : v) {
      // Makes the same choice as writeField, but per element type and at compile time, since
      // elements have no codec pointer of their own here.
      if constexpr (requires { FieldTraits<T>::write(e, o, c, i); }) {
        FieldTraits<T>::write(e, o, c, i);
      } else {
        o.value(FieldTraits<T>::dump(e, c, i));
      }
    }
    o.endArray();
  }
  static void remap(std::vector<T>& v, const RefRemap& m, const FieldInfo& i) {
    // The function exists for every vector, but for elements without references, such as floats,
    // its body is empty.
    if constexpr (requires(T& t) { FieldTraits<T>::remap(t, m, i); })
      for (T& e : v) FieldTraits<T>::remap(e, m, i);
  }
  static OrderedJson schema(const FieldInfo& i) {
    // An element type with a schema of its own, such as a value reference, must be asked directly;
    // schemaFor knows only its kind and would describe it more loosely.
    if constexpr (requires { FieldTraits<T>::schema(i); }) {
      OrderedJson s = {{"type", "array"}, {"items", FieldTraits<T>::schema(i)}};
      // The header describes the list, so it moves from the items to the list itself.
      s["items"].erase("description");
      if (!i.header.empty()) s["description"] = i.header;
      return s;
    } else {
      return codec::schemaFor(kind, i);
    }
  }
};

namespace detail {
// Returns null when the trait has no write function with this signature. writeField tests for that
// and falls back to dump.
template <class F>
void (*writerFor())(const void*, JsonOut&, DumpContext&, const FieldInfo&) {
  if constexpr (requires(const F& f, JsonOut& o, DumpContext& c, const FieldInfo& i) { FieldTraits<F>::write(f, o, c, i); })
    return [](const void* f, JsonOut& o, DumpContext& c, const FieldInfo& i) {
      FieldTraits<F>::write(*static_cast<const F*>(f), o, c, i);
    };
  else
    return nullptr;
}
// Makes one table per C++ type, built on first use and kept until the program ends, so any number
// of FieldInfo records may hold the plain pointer. A trait's own schema function wins over the
// general schemaFor.
template <class F>
const FieldCodec* codecFor() {
  static const FieldCodec c{
      [](void* f, const json::Node& n, LoadContext& ctx, const FieldInfo& i) {
        FieldTraits<F>::load(*static_cast<F*>(f), n, ctx, i);
      },
      [](const void* f, DumpContext& ctx, const FieldInfo& i) { return FieldTraits<F>::dump(*static_cast<const F*>(f), ctx, i); },
      [](const FieldInfo& i) {
        if constexpr (requires { FieldTraits<F>::schema(i); })
          return FieldTraits<F>::schema(i);
        else
          return codec::schemaFor(FieldTraits<F>::kind, i);
      },
      writerFor<F>()};
  return &c;
}
// Null means the type holds nothing to remap, and remapStruct skips such fields.
template <class F>
void (*remapFor())(void*, const RefRemap&, const FieldInfo&) {
  if constexpr (requires(F& f, const RefRemap& m, const FieldInfo& i) { FieldTraits<F>::remap(f, m, i); })
    return [](void* f, const RefRemap& m, const FieldInfo& i) { FieldTraits<F>::remap(*static_cast<F*>(f), m, i); };
  else
    return nullptr;
}
// Unwraps one level of vector, so that field() can record enumerations and reference types for
// single values and lists with the same code: both E and std::vector<E> give E.
template <class F>
struct ElementOf {
  using type = F;
};
template <class T>
struct ElementOf<std::vector<T>> {
  using type = T;
};
// Gives the type a handle or pointer refers to, and void for everything else. The void case is how
// field() tells that there is no target to record.
template <class F>
struct RefTarget {
  using type = void;
};
template <class C>
struct RefTarget<Ref<C>> {
  using type = C;
};
template <class A>
struct RefTarget<A*> {
  using type = A;
};
const FieldCodec* flagsCodec();
const FieldCodec* layerMaskCodec();
const FieldCodec* layerCodec();
std::string defaultJson(const FieldInfo& f, Reflected& sample);
void checkType(const TypeInfo& info);
// An event-list argument as a method's parameter type.
template <class A>
A callArgAs(const CallArg& a) {
  // Anything not named above is read as a Vector3, so a method overload with a new parameter type
  // needs its own branch here.
  if constexpr (std::is_same_v<A, bool>) return a.asBool();
  else if constexpr (std::is_same_v<A, int32_t>) return a.asInt();
  else if constexpr (std::is_same_v<A, float>) return a.asFloat();
  else if constexpr (std::is_same_v<A, std::string>) return a.asString();
  else return a.asVector3();
}
}  // namespace detail

// Registers a type's fields and methods; each option after field() applies to that field.
template <class T>
class TypeBuilder {
 public:
  // Holds references and edits the registry's stored entry in place, so the registry must outlive
  // the builder and must not move the entry meanwhile.
  TypeBuilder(Registry& reg, TypeInfo& info) : reg_(reg), info_(info) {}
  // The registration ends here: the temporary builder dies at the end of the chained statement,
  // when the last option has been applied. finish() may throw RegistryError, hence
  // noexcept(false); a destructor is otherwise noexcept and would end the program. If an option
  // has already thrown, finish() is skipped, because a second exception during unwinding would
  // also end the program.
  ~TypeBuilder() noexcept(false) {
    if (std::uncaught_exceptions() == 0) finish();
  }
  // A copy would run finish() a second time from its own destructor. This also removes the move
  // constructor; the register functions can still return a builder by value, since it is
  // constructed directly in the caller.
  TypeBuilder(const TypeBuilder&) = delete;

  // Registration runs once; out of line, each field's code is shared by the fields of its type
  // instead of repeated at every call, which made the registering functions most of the
  // program's code (and, in the browser, most of what its first run compiles).
  template <class F, class Owner>
  [[gnu::noinline]] TypeBuilder& field(std::string_view name, F Owner::*member) {
    // The member may be declared in a base class of T, but not in an unrelated class.
    static_assert(std::is_base_of_v<Owner, T>);
    // Built in place: a FieldInfo is large, and moving it on each growth showed at start-up.
    if (info_.fields.capacity() == 0) info_.fields.reserve(8);
    FieldInfo& f = info_.fields.emplace_back();
    f.name = name;
    using E = typename detail::ElementOf<F>::type;
    f.kind = FieldTraits<F>::kind;
    if constexpr (FieldTraits<F>::kind == FieldKind::List) f.elementKind = FieldTraits<E>::kind;
    // Records only the C++ type of the enumeration. The named entry can be set explicitly with
    // enumeration().
    if constexpr (requires { typename FieldTraits<E>::Enum; })
      f.enumCppType = std::type_index(typeid(typename FieldTraits<E>::Enum));
    if constexpr (ReflectedStruct<E>) {
      f.refCppType = std::type_index(typeid(E));
      f.refRequired = true;
    }
    using Target = typename detail::RefTarget<E>::type;
    if constexpr (!std::is_void_v<Target>) {
      f.refCppType = std::type_index(typeid(Target));
      // A reference to a variable counts as both read and written until reads() or writes()
      // narrows it.
      if constexpr (requires { Target::kIsVariable; }) f.variableUse = VariableUse::ReadsWrites;
    }
    if constexpr (ValueReferenceType<E>) {
      using Var = std::remove_pointer_t<decltype(E::variable)>;
      // The recorded type is that of the variable behind the reference, not of the wrapper holding
      // it, since the variable is the registered asset.
      f.refCppType = std::type_index(typeid(Var));
      f.variableUse = VariableUse::ReadsWrites;
      // Only for a single value reference. In a list the field's address is that of the vector, so
      // one function could not name one variable and the cast to a value reference would be wrong.
      if constexpr (std::is_same_v<E, F>)
        f.variableOf = [](void* field) -> Asset* { return static_cast<F*>(field)->variable; };
    }
    // Captures the member pointer and returns the member's address in a given object. The object
    // must really be a T, as the cast is not checked.
    f.access = [member](Reflected& r) -> void* { return &(static_cast<T&>(r).*member); };
    f.codec = detail::codecFor<F>();
    f.remap = detail::remapFor<F>();
    return *this;
  }
  // A component reference field names the component type it expects.
  [[gnu::noinline]] TypeBuilder& refType(std::string_view typeName) {
    last().refType = typeName;
    // Looked up at once, so the named type has to be registered before this call to be found.
    last().refInfo = reg_.findType(last().refType);
    // The name now decides, so the C++ type noted by field() is dropped.
    last().refCppType.reset();
    return *this;
  }
  // The field's enumeration by registered name, where one C++ enumeration is registered under
  // several (a type registered under two names keeps its own enumeration name).
  [[gnu::noinline]] TypeBuilder& enumeration(std::string_view enumName) {
    const EnumInfo* e = reg_.findEnum(enumName);
    if (!e) throw RegistryError(info_.name + "." + last().name + ": no enumeration named " + std::string(enumName));
    last().enumInfo = e;
    // Clears the type noted by field(), which may be registered under several names, so that the
    // entry chosen by name stands.
    last().enumCppType.reset();
    return *this;
  }
  [[gnu::noinline]] TypeBuilder& header(std::string_view text) {
    last().header = text;
    return *this;
  }
  // Both ends are included: range(0, 60) accepts 0 and 60. The bounds are checked when numbers are
  // loaded, and they apply to each element of a list and to the constant of a value reference.
  // Vectors, colours and rotations do not use them.
  TypeBuilder& range(float lo, float hi) {
    last().hasRange = true;
    last().rangeMin = lo;
    last().rangeMax = hi;
    return *this;
  }
  TypeBuilder& runtime() {
    last().runtime = true;
    return *this;
  }
  // An int32 field edited as a set of flags over an enumeration's ordinals.
  template <class E>
  TypeBuilder& flags() {
    // Replaces what field() chose for a plain integer. The field has to be an int32_t, because the
    // flags codec casts to that type.
    last().kind = FieldKind::Flags;
    last().enumCppType = std::type_index(typeid(E));
    last().codec = detail::flagsCodec();
    return *this;
  }
  // A uint32 field holding a set of layers.
  TypeBuilder& layerMask() {
    last().kind = FieldKind::Layers;
    // Swaps the whole codec, including its write function; otherwise the dump would go on writing
    // the mask as one integer. The field must be a uint32_t.
    last().codec = detail::layerMaskCodec();
    return *this;
  }
  TypeBuilder& reads() {
    last().variableUse = VariableUse::Reads;
    return *this;
  }
  TypeBuilder& writes() {
    last().variableUse = VariableUse::Writes;
    return *this;
  }
  [[gnu::noinline]] TypeBuilder& summary(std::string_view text) {
    info_.summary = text;
    return *this;
  }
  template <class B>
  TypeBuilder& base() {
    static_assert(std::is_base_of_v<B, T>);
    info_.baseCppType = std::type_index(typeid(B));
    return *this;
  }

  // Marks the method registered last as one that reads or writes the preference store.
  TypeBuilder& usesStore() {
    if (info_.methods.empty()) throw RegistryError(info_.name + ": usesStore() before any method");
    info_.methods.back().usesStore = true;
    return *this;
  }
  // The overloads are picked by the method's parameter type, which also sets the ArgKind. Each one
  // stores the method twice: in a std::function, and through direct() in a form that needs none.
  // Both convert the argument in the same way.
  template <class Owner>
  [[gnu::noinline]] TypeBuilder& method(std::string_view name, void (Owner::*m)()) {
    return addMethod(name, ArgKind::None, [m](Reflected& r, const CallArg&) { (static_cast<T&>(r).*m)(); })
        .direct(m);
  }
  template <class Owner>
  [[gnu::noinline]] TypeBuilder& method(std::string_view name, void (Owner::*m)(bool)) {
    return addMethod(name, ArgKind::Bool,
                     [m](Reflected& r, const CallArg& a) { (static_cast<T&>(r).*m)(a.asBool()); })
        .direct(m);
  }
  template <class Owner>
  [[gnu::noinline]] TypeBuilder& method(std::string_view name, void (Owner::*m)(int32_t)) {
    return addMethod(name, ArgKind::Int,
                     [m](Reflected& r, const CallArg& a) { (static_cast<T&>(r).*m)(a.asInt()); })
        .direct(m);
  }
  template <class Owner>
  [[gnu::noinline]] TypeBuilder& method(std::string_view name, void (Owner::*m)(float)) {
    return addMethod(name, ArgKind::Float,
                     [m](Reflected& r, const CallArg& a) { (static_cast<T&>(r).*m)(a.asFloat()); })
        .direct(m);
  }
  // asString() provides the text for the duration of the call, so a method that wants to keep it
  // has to copy it.
  template <class Owner>
  [[gnu::noinline]] TypeBuilder& method(std::string_view name, void (Owner::*m)(const std::string&)) {
    return addMethod(name, ArgKind::String,
                     [m](Reflected& r, const CallArg& a) { (static_cast<T&>(r).*m)(a.asString()); })
        .direct(m);
  }
  template <class Owner>
  [[gnu::noinline]] TypeBuilder& method(std::string_view name, void (Owner::*m)(Vector3)) {
    return addMethod(name, ArgKind::Vector3,
                     [m](Reflected& r, const CallArg& a) { (static_cast<T&>(r).*m)(a.asVector3()); })
        .direct(m);
  }
  // One object argument: a scene object, a component or an asset, converted to what the method takes.
  template <class Owner, class P>
  [[gnu::noinline]] TypeBuilder& method(std::string_view name, void (Owner::*m)(P*)) {
    return addMethod(name, ArgKind::Object, [m](Reflected& r, const CallArg& a) {
      // Stays null when the argument is empty or of a type that does not convert. The method is
      // called all the same, so it has to handle a null pointer. This overload does not set up the
      // direct form.
      P* p = nullptr;
      if constexpr (std::is_base_of_v<Asset, P>)
        p = dynamic_cast<P*>(a.asAsset());
      else if constexpr (std::is_same_v<P, Transform>) {
        // A method that takes a Transform may be given a game object or any of its components;
        // each stands for the transform of the object it belongs to.
        if (Object* o = a.asObject()) {
          if (auto* go = dynamic_cast<GameObject*>(o)) p = &go->transform();
          else if (auto* c = dynamic_cast<Component*>(o)) p = &c->transform();
          else p = dynamic_cast<Transform*>(o);
        }
      } else if constexpr (std::is_same_v<P, GameObject>) {
        // The same idea the other way round: a component or transform stands for its game object.
        if (Object* o = a.asObject()) {
          if (auto* c = dynamic_cast<Component*>(o)) p = &c->gameObject();
          else if (auto* t = dynamic_cast<Transform*>(o)) p = &t->gameObject();
          else p = dynamic_cast<GameObject*>(o);
        }
      } else {
        // For component parameters the argument must be that component. A game object is not
        // searched for one and gives null.
        p = dynamic_cast<P*>(a.asObject());
      }
      (static_cast<T&>(r).*m)(p);
    });
  }

  TypeInfo& info() { return info_; }

 private:
  // Field options act on the field added last, even if methods were registered in between. The
  // reference is valid only until the next field() call, which may move the vector's contents.
  [[gnu::noinline]] FieldInfo& last() {
    if (info_.fields.empty()) throw RegistryError(info_.name + ": a field option comes before any field");
    return info_.fields.back();
  }
  [[gnu::noinline]] TypeBuilder& addMethod(std::string_view name, ArgKind kind,
                                           std::function<void(Reflected&, const CallArg&)> fn) {
    // Checked before the entry is added, so a refused duplicate leaves the list unchanged.
    for (auto& m : info_.methods)
      if (m.name == name) throw RegistryError(info_.name + "." + std::string(name) + ": method registered twice");
    info_.methods.push_back({std::string(name), kind, std::move(fn)});
    return *this;
  }
  // The method registered last, callable without std::function; the argument converts as in `invoke`.
  template <class Owner, class... A>
  TypeBuilder& direct(void (Owner::*m)(A...)) {
    using M = void (Owner::*)(A...);
    MethodInfo& info = info_.methods.back();
    // Pointers to member functions differ in size between classes and platforms. One that does not
    // fit the buffer leaves `direct` as it was, and only the std::function form is set.
    if constexpr (sizeof(M) <= sizeof(info.member)) {
      // A pointer to member cannot be converted to void*, so its bytes are copied into the entry
      // and copied back out before the call. The copy out must use the same type M.
      std::memcpy(info.member, &m, sizeof m);
      // Captures nothing: the method pointer is read from the MethodInfo passed in, which
      // therefore has to be this entry or a copy of it.
      info.direct = [](Reflected& r, const CallArg& a, const MethodInfo& self) {
        M f;
        std::memcpy(&f, self.member, sizeof f);
        (void)a;
        (static_cast<T&>(r).*f)(detail::callArgAs<std::decay_t<A>>(a)...);
      };
    }
    return *this;
  }
  void finish() {
    // Guards against resolving twice; the flag is set before the checks, so a failed attempt is
    // not repeated either.
    if (finished_) return;
    finished_ = true;
    detail::checkType(info_);
    // Constructor defaults, as a designer sees them in the reference; they need the enumerations
    // the fields name, so they wait until those are registered and someone asks.
    if constexpr (std::is_default_constructible_v<T>) {
      // Stores a function instead of running it now. When called, it builds one sample object and
      // records each field's value in it as JSON text; types without a default constructor get no
      // such function.
      info_.finishDefaults = [](TypeInfo& type) {
        T sample{};
        for (auto& f : type.fields) f.defaultJson = detail::defaultJson(f, sample);
      };
    }
    // Comes last, so that resolve sees the complete entry with all fields, types and options, and
    // only after the duplicate check has passed.
    reg_.resolve(info_);
  }
  Registry& reg_;
  TypeInfo& info_;
  bool finished_ = false;
};

template <class T>
[[gnu::noinline]] TypeBuilder<T> registerComponent(Registry& reg, std::string_view name, std::string_view nameSpace,
                                                    std::string_view menu) {
  static_assert(std::is_base_of_v<Component, T>);
  TypeInfo info;
  info.name = name;
  info.nameSpace = nameSpace;
  info.menu = menu;
  TypeInfo& stored = reg.addType(std::move(info), std::type_index(typeid(T)));
  // The factory below keeps this address, so the entry has to stay where addType put it for as
  // long as components are created.
  const TypeInfo* self = &stored;
  stored.createComponent = [self]() -> std::unique_ptr<Component> {
    std::unique_ptr<Component> c = makeComponent<T>();
    // The type information is set before the component is handed out, because dumps and event
    // lists name a component through typeInfo().
    c->setTypeInfo(self);
    return c;
  };
  // The type is not finished yet: that happens when the returned builder is destroyed, after the
  // chained field() and method() calls.
  return TypeBuilder<T>(reg, stored);
}

template <class T>
[[gnu::noinline]] TypeBuilder<T> registerAsset(Registry& reg, std::string_view name, std::string_view nameSpace,
                                                std::string_view createMenu, std::string_view defaultAssetName) {
  static_assert(std::is_base_of_v<Asset, T>);
  TypeInfo info;
  info.name = name;
  info.nameSpace = nameSpace;
  // Tells assets apart from components and structs in the shared TypeInfo, where the two menu
  // texts below are also filled in for assets.
  info.isAsset = true;
  info.createMenu = createMenu;
  info.defaultAssetName = defaultAssetName;
  TypeInfo& stored = reg.addType(std::move(info), std::type_index(typeid(T)));
  const TypeInfo* self = &stored;
  // Works like the component factory: it keeps the entry's address and attaches the type
  // information to each new asset.
  stored.createAsset = [self]() -> std::unique_ptr<Asset> {
    auto a = std::make_unique<T>();
    a->setTypeInfo(self);
    return a;
  };
  return TypeBuilder<T>(reg, stored);
}

// A plain struct used inside lists or as a field; registered before the types that hold it.
template <class S>
[[gnu::noinline]] TypeBuilder<S> registerStruct(Registry& reg, std::string_view name, std::string_view nameSpace) {
  // Also refuses objects, assets and value references, even though they may derive from Reflected.
  static_assert(ReflectedStruct<S>, "a registered struct derives Reflected");
  TypeInfo info;
  info.name = name;
  info.nameSpace = nameSpace;
  info.isStruct = true;
  TypeInfo& stored = reg.addType(std::move(info), std::type_index(typeid(S)));
  // No type information is attached to the instance. Code that loads or dumps a struct takes it
  // from the refInfo of the field that holds it.
  stored.createStruct = []() -> std::unique_ptr<Reflected> { return std::make_unique<S>(); };
  return TypeBuilder<S>(reg, stored);
}

// The members come from the enumeration's own table (TESSLAR_ENUM), so they cannot disagree.
template <TableEnum E>
const EnumInfo& registerEnum(Registry& reg, std::string qualifiedName) {
  std::vector<std::pair<std::string, int32_t>> members;
  // A faulty table makes enumMembers throw std::invalid_argument. It is turned into a
  // RegistryError that names the enumeration, so that registration fails with one kind of
  // exception.
  try {
    members = enumMembers<E>();
  } catch (const std::invalid_argument& e) {
    throw RegistryError(qualifiedName + ": " + e.what());
  }
  return reg.addEnum({std::move(qualifiedName), std::move(members)}, std::type_index(typeid(E)));
}

// Each source file that defines registered types ends with their registration:
//
//   TESSLAR_TYPES(kit_values_setters) {
//     registerComponent<G_AddSetBoolean>(reg, ...)...;
//   }
//
// The build collects these per folder (the type group) and registerAllTypes runs the groups in
// the order of the one groups list (TESSLAR_TYPE_GROUPS in the top CMakeLists.txt).
#define TESSLAR_TYPES(id) void tesslarRegisterTypes_##id(::tesslar::Registry& reg)

}  // namespace tesslar
