#pragma once
// One registry of component, asset and enumeration types: it drives scene loading, validation,
// the schema, the command's reference, the inspector and the state dump.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/core/text.hpp"

namespace tesslar {

class Component;
class Asset;
class GameObject;

enum class FieldKind : uint8_t {
  Bool, Int, Float, Double, String, Vector2, Vector3, Color, Quaternion,
  Enum, Flags, Layers,
  ObjectRef, TransformRef, ComponentRef, AssetRef, PrefabRef,
  ValueRef, EventList, List, Struct, Rect
};
const char* fieldKindName(FieldKind kind);

struct EnumInfo {
  std::string name;  // "TimerEvent", or "GameManager.GameStates"
  std::vector<std::pair<std::string, int32_t>> members;
  const std::string* nameOf(int32_t value) const;
  std::optional<int32_t> valueOf(std::string_view member) const;
};

enum class ArgKind : uint8_t { None, Bool, Int, Float, String, Object, Vector3 };
const char* argKindName(ArgKind kind);

// One event-list argument. Object arguments are scene objects or components (handles) or assets.
struct CallArg {
  std::variant<std::monostate, bool, int32_t, float, std::string, Vector3, Ref<Object>, Asset*> value;
  bool asBool() const;
  int32_t asInt() const;
  float asFloat() const;
  std::string asString() const;
  Vector3 asVector3() const;
  Object* asObject() const;
  Asset* asAsset() const;
};

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Reflected&, const CallArg&)> invoke;
  // Reads or writes the preference store: an event list with such a call runs as one store
  // transaction, so a read, a change and a write back are not split by another process.
  bool usesStore = false;
  // The same call as a plain function that reads the member function back from `member`, for
  // event lists, which call it far more often than anything else; nullptr where only `invoke` works.
  void (*direct)(Reflected&, const CallArg&, const MethodInfo&) = nullptr;
  alignas(void*) unsigned char member[2 * sizeof(void*)] = {};
};

// Object ids of a copied tree mapped to their copies.
using RefRemap = std::unordered_map<uint64_t, Object*>;
inline uint64_t remapKey(ObjectId id) { return (static_cast<uint64_t>(id.generation) << 32) | id.index; }

struct FieldCodec;  // reading and writing field values in files: defined by the file layer

// Whether a field reads or writes a shared variable, for the designer's map of a project.
enum class VariableUse : uint8_t { None, Reads, Writes, ReadsWrites };

struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  std::string header;  // inspector header
  bool hasRange = false;
  float rangeMin = 0, rangeMax = 0;
  const EnumInfo* enumInfo = nullptr;
  bool runtime = false;      // run-time state: dumped, not set by designers
  std::string refType;       // ComponentRef/AssetRef/ValueRef target type; List/Struct element type name
  const TypeInfo* refInfo = nullptr;  // the registered type behind refType, when there is one
  FieldKind elementKind = FieldKind::Int;  // List element kind
  VariableUse variableUse = VariableUse::None;
  std::string defaultJson;   // the constructor default, as JSON text (Registry::fillDefaults)
  std::function<void*(Reflected&)> access;
  const FieldCodec* codec = nullptr;
  void (*remap)(void* field, const RefRemap& map, const FieldInfo& self) = nullptr;
  // Value references: the shared variable behind the field, or nullptr.
  Asset* (*variableOf)(void* field) = nullptr;
  // C++ types named by the field, resolved through the registry once they are registered.
  std::optional<std::type_index> refCppType, enumCppType;
  bool refRequired = false;  // a struct field cannot work without its type
};

struct TypeInfo {
  std::string name;        // "G_AddOnEnable"
  std::string nameSpace;   // "Tesslar::Events"; empty for none
  std::string menu;        // "_Tesslar/Envets/G_AddOnEnable"
  bool isAsset = false;
  bool isStruct = false;   // a plain value type used inside fields and lists
  std::string createMenu;        // assets: "Tesslar/Variables/Create New Integer"
  std::string defaultAssetName;  // assets: "I_New Integer"
  std::string summary;           // one line for the reference
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> createComponent;
  std::function<std::unique_ptr<Asset>()> createAsset;
  std::function<std::unique_ptr<Reflected>()> createStruct;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  // Set while something it names is not registered yet.
  std::optional<std::type_index> baseCppType;
  // Makes the fields' defaultJson from a sample of the type; run by Registry::fillDefaults.
  std::function<void(TypeInfo&)> finishDefaults;

  // Own and inherited, own first.
  const FieldInfo* field(std::string_view fieldName) const;
  const MethodInfo* method(std::string_view methodName) const;
  std::vector<const FieldInfo*> allFields() const;
  std::vector<const MethodInfo*> allMethods() const;
  bool isA(const TypeInfo& other) const;
  std::string qualifiedName() const;  // "Tesslar.Events.G_AddOnEnable"
};

class RegistryError : public std::logic_error {
  using logic_error::logic_error;
};

// Type identity lives here, not in per-type globals, so that registries can stand side by side.
// One C++ type may be registered under several names: the first is the one its fields resolve to.
class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
  static Registry& global();
  // Registering a name twice is a start-up error, never a silent override.
  TypeInfo& addType(TypeInfo info, std::optional<std::type_index> cppType = std::nullopt);
  EnumInfo& addEnum(EnumInfo info, std::optional<std::type_index> cppType = std::nullopt);
  const TypeInfo* findType(std::string_view name) const;
  const EnumInfo* findEnum(std::string_view name) const;
  const TypeInfo* findType(std::type_index cppType) const;
  const EnumInfo* findEnum(std::type_index cppType) const;
  template <class T>
  const TypeInfo* typeOf() const {
    return findType(std::type_index(typeid(T)));
  }
  template <class E>
  const EnumInfo* enumOf() const {
    return findEnum(std::type_index(typeid(E)));
  }
  // Resolves what one type names (field targets, enumerations, its base); false while any part
  // is still unregistered.
  bool resolve(TypeInfo& type) const;
  // Resolves every type; names the first thing still missing (a start-up error).
  void seal();
  // Fills every resolved type's field defaults. Only the reference and tools read them, and each
  // type's sample costs a construction and a dump per field, so a run never pays for them.
  void fillDefaults();
  // In registration order.
  const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }
  const std::vector<std::unique_ptr<EnumInfo>>& enums() const { return enums_; }
  std::vector<std::string> typeNames() const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::vector<std::unique_ptr<EnumInfo>> enums_;
  std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> byName_;
  std::unordered_map<std::string, EnumInfo*, NameHash, std::equal_to<>> enumByName_;
  std::unordered_map<std::type_index, TypeInfo*> byCppType_;
  std::unordered_map<std::type_index, EnumInfo*> enumByCppType_;
};

// Base of project assets (shared variables, events, materials, sprites); they live for the run.
class Asset : public Reflected {
 public:
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

 private:
  std::string name_;
};

}  // namespace tesslar
