/*
 * Keeps the descriptions of types and enumerations and finds them by name or by C++ type.
 * Registration can come in any order: a description may name its base, enumeration or struct by
 * C++ type id, and resolve() turns each id into a pointer once the target is registered.
 * fillDefaults() runs the postponed default steps of types whose links are complete, and seal()
 * tries the links a last time and throws if a required one is missing. Lookups that walk `base`
 * see inherited members only after that link is resolved.
 */
#include "platform/core/registry.hpp"

#include "platform/core/game_object.hpp"

namespace tesslar {

const char* fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::Double: return "double";
    case FieldKind::String: return "string";
    case FieldKind::Vector2: return "Vector2";
    case FieldKind::Vector3: return "Vector3";
    case FieldKind::Color: return "Color";
    case FieldKind::Quaternion: return "Quaternion";
    case FieldKind::Enum: return "enum";
    case FieldKind::Flags: return "flags";
    case FieldKind::Layers: return "LayerMask";
    case FieldKind::ObjectRef: return "GameObject";
    case FieldKind::TransformRef: return "Transform";
    case FieldKind::ComponentRef: return "component";
    case FieldKind::AssetRef: return "asset";
    case FieldKind::PrefabRef: return "prefab";
    case FieldKind::ValueRef: return "reference";
    case FieldKind::EventList: return "event list";
    case FieldKind::List: return "list";
    case FieldKind::Struct: return "struct";
    case FieldKind::Rect: return "Rect";
  }
  // Reached only by a value outside the cases above, such as one cast from an integer.
  return "?";
}

const char* argKindName(ArgKind kind) {
  switch (kind) {
    case ArgKind::None: return "none";
    case ArgKind::Bool: return "bool";
    case ArgKind::Int: return "int";
    case ArgKind::Float: return "float";
    case ArgKind::String: return "string";
    case ArgKind::Object: return "object";
    case ArgKind::Vector3: return "Vector3";
  }
  return "?";
}

// When two members share a value, the first one listed gives the name. The pointer refers into
// `members`, so it holds only while that list is unchanged.
const std::string* EnumInfo::nameOf(int32_t value) const {
  for (auto& [n, v] : members)
    if (v == value) return &n;
  return nullptr;
}

std::optional<int32_t> EnumInfo::valueOf(std::string_view member) const {
  for (auto& [n, v] : members)
    if (n == member) return v;
  return std::nullopt;
}

// Accepts a bool or an int, where any nonzero int is true; a float or any other kind reads as
// false.
bool CallArg::asBool() const {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* i = std::get_if<int32_t>(&value)) return *i != 0;
  return false;
}
// A float loses its fraction toward zero: 2.9 gives 2 and -2.9 gives -2. Kinds with no conversion
// give 0.
int32_t CallArg::asInt() const {
  if (auto* i = std::get_if<int32_t>(&value)) return *i;
  if (auto* f = std::get_if<float>(&value)) return static_cast<int32_t>(*f);
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  return 0;
}
// Unlike asInt(), this does not convert a bool, which reads as 0.
float CallArg::asFloat() const {
  if (auto* f = std::get_if<float>(&value)) return *f;
  if (auto* i = std::get_if<int32_t>(&value)) return static_cast<float>(*i);
  return 0.0f;
}
std::string CallArg::asString() const {
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  return {};
}
Vector3 CallArg::asVector3() const {
  if (auto* v = std::get_if<Vector3>(&value)) return *v;
  return {};
}
// The argument holds a handle, so an object destroyed since the call was set up reads as null.
Object* CallArg::asObject() const {
  if (auto* r = std::get_if<Ref<Object>>(&value)) return r->get();
  return nullptr;
}
// Assets are held as plain pointers, so there is no such check here and the asset must outlive the
// argument.
Asset* CallArg::asAsset() const {
  if (auto* a = std::get_if<Asset*>(&value)) return *a;
  return nullptr;
}

// Searches this type before its bases, so a field redeclared in a derived type hides the inherited
// one. The pointer refers into the owning type's `fields` and is good only while that list does
// not change.
const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& f : t->fields)
      if (sameName(f.name, fieldName)) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view methodName) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& m : t->methods)
      if (sameName(m.name, methodName)) return &m;
  return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::allFields() const {
  std::size_t count = 0;
  for (const TypeInfo* t = this; t; t = t->base) count += t->fields.size();
  std::vector<const FieldInfo*> out(count);
  // Base fields first, as an inspector lists them: each type fills the slots before its heir's.
  std::size_t end = count;
  // The walk goes from derived to base, so the slots are filled from the back. With 3 own fields
  // and 2 in the base, count is 5: the own fields take slots 2 to 4, then the base takes 0 and 1.
  for (const TypeInfo* t = this; t; t = t->base) {
    end -= t->fields.size();
    for (std::size_t i = 0; i < t->fields.size(); ++i) out[end + i] = &t->fields[i];
  }
  return out;
}

// The order is the reverse of allFields(): a type's own methods come before those of its base. A
// redeclared method appears once for each type that lists it.
std::vector<const MethodInfo*> TypeInfo::allMethods() const {
  std::vector<const MethodInfo*> out;
  for (const TypeInfo* t = this; t; t = t->base)
    for (auto& m : t->methods) out.push_back(&m);
  return out;
}

// Types are compared by address, so `other` has to be the registered description and not a copy. A
// type counts as being itself.
bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

std::string TypeInfo::qualifiedName() const {
  if (nameSpace.empty()) return name;
  std::string ns = nameSpace;
  // Turns C++ separators into dots: namespace "a::b" and name "T" give "a.b.T".
  for (size_t p = ns.find("::"); p != std::string::npos; p = ns.find("::")) ns.replace(p, 2, ".");
  return ns + "." + name;
}

Registry& Registry::global() {
  // Lives to the end of the process: taking its thousands of strings and functions apart at exit
  // would only slow every command's end.
  static Registry* registry = new Registry;
  return *registry;
}

// Throws when the name is taken and leaves the registered type as it was. The returned reference
// stays good as more types are added, because each description has its own heap allocation.
TypeInfo& Registry::addType(TypeInfo info, std::optional<std::type_index> cppType) {
  // One search of the name, not a check and then an insert.
  auto [slot, added] = byName_.try_emplace(info.name, nullptr);
  if (!added) throw RegistryError("type registered twice: " + info.name);
  // The name was copied into the map key above, so `info` can be moved from here; the slot holds
  // null until the new address is known.
  types_.push_back(std::make_unique<TypeInfo>(std::move(info)));
  TypeInfo* t = types_.back().get();
  slot->second = t;
  if (cppType) byCppType_.emplace(*cppType, t);  // the first name of a C++ type is its identity
  return *t;
}

EnumInfo& Registry::addEnum(EnumInfo info, std::optional<std::type_index> cppType) {
  auto [slot, added] = enumByName_.try_emplace(info.name, nullptr);
  if (!added) throw RegistryError("enumeration registered twice: " + info.name);
  enums_.push_back(std::make_unique<EnumInfo>(std::move(info)));
  EnumInfo* e = enums_.back().get();
  slot->second = e;
  if (cppType) enumByCppType_.emplace(*cppType, e);
  return *e;
}

const TypeInfo* Registry::findType(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const EnumInfo* Registry::findEnum(std::string_view name) const {
  auto it = enumByName_.find(name);
  return it == enumByName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::findType(std::type_index cppType) const {
  auto it = byCppType_.find(cppType);
  return it == byCppType_.end() ? nullptr : it->second;
}

const EnumInfo* Registry::findEnum(std::type_index cppType) const {
  auto it = enumByCppType_.find(cppType);
  return it == enumByCppType_.end() ? nullptr : it->second;
}

// Links whatever can be linked now and returns whether all required links are done. Each id is
// cleared once resolved, so a repeated call only looks up what is still open.
bool Registry::resolve(TypeInfo& type) const {
  bool complete = true;
  if (type.baseCppType) {
    if (const TypeInfo* b = findType(*type.baseCppType)) {
      type.base = b;
      type.baseCppType.reset();
    } else {
      complete = false;
    }
  }
  for (FieldInfo& f : type.fields) {
    if (f.enumCppType) {
      if (const EnumInfo* e = findEnum(*f.enumCppType)) {
        f.enumInfo = e;
        f.enumCppType.reset();
      } else {
        complete = false;
      }
    }
    if (f.refCppType) {
      if (const TypeInfo* r = findType(*f.refCppType)) {
        f.refInfo = r;
        // A type name given at registration is kept; only an empty one is filled in.
        if (f.refType.empty()) f.refType = r->name;
        f.refCppType.reset();
      } else if (f.refRequired) {
        complete = false;
      }
    }
  }
  return complete;
}

void Registry::fillDefaults() {
  for (auto& t : types_) {
    // A type with an open link keeps its step, so a later call can run it once the missing target
    // is registered.
    if (!t->finishDefaults || !resolve(*t)) continue;
    // The step is taken out before it runs, so it runs once even if it leads back here. It must
    // not register types, as that would change types_ under this loop.
    auto finish = std::move(t->finishDefaults);
    t->finishDefaults = nullptr;
    finish(*t);
  }
}

// Stops at the first type with a missing required link; the loops below find which link it is, to
// name it in the error. Types before it stay resolved.
void Registry::seal() {
  for (auto& t : types_) {
    if (resolve(*t)) continue;
    if (t->baseCppType) throw RegistryError(t->name + ": its base type is not registered");
    for (const FieldInfo& f : t->fields) {
      if (f.enumCppType) throw RegistryError(t->name + "." + f.name + ": its enumeration is not registered");
      if (f.refCppType && f.refRequired)
        throw RegistryError(t->name + "." + f.name + ": its struct type is not registered");
    }
  }
}

// Names come in registration order, not sorted.
std::vector<std::string> Registry::typeNames() const {
  std::vector<std::string> out;
  for (auto& t : types_) out.push_back(t->name);
  return out;
}

}  // namespace tesslar
