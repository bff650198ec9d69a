/*
 * Turns JSON nodes into field values and field values back into ordered JSON, and builds the JSON
 * Schema of the forms a field accepts. The load functions report through LoadContext::error and
 * leave the target as it was on failure, except loadStruct, which fills whatever fields it can.
 * The dump functions build trees and ask DumpContext how to name an object. The struct functions
 * walk a TypeInfo's fields and call back into each field's codec, so a struct inside a struct
 * comes through here again. The remap functions swap object references using a map keyed by id.
 * The last part holds the codecs that TypeBuilder options put in place of the default ones, and
 * the helpers run for registered types.
 */
#include "platform/io/reflect.hpp"

#include <cmath>
#include <limits>

#include "platform/core/text.hpp"
#include "platform/io/diagnostics.hpp"

namespace tesslar {

namespace {
// The kind picked by dumpNumber decides the JSON type: the integer and double kinds stay JSON
// numbers, while the text kind falls out of the switch and becomes a JSON string.
OrderedJson toJson(const DumpNumber& n) {
  switch (n.kind) {
    case DumpNumber::Integer: return n.integer;
    case DumpNumber::Double: return n.real;
    case DumpNumber::Text: break;
  }
  return std::string(n.text);
}
}  // namespace

// The float overload must not widen to double first: 0.1f as a double needs 0.10000000149011612 to
// round-trip, whereas the float itself round-trips as 0.1.
OrderedJson jsonNumber(float v) { return toJson(dumpNumber(v)); }
OrderedJson jsonNumber(double v) { return toJson(dumpNumber(v)); }

namespace codec {

namespace {
std::string rangeText(const FieldInfo& info) {
  return formatFloat(info.rangeMin) + " to " + formatFloat(info.rangeMax);
}
}  // namespace

void loadBool(bool& v, const json::Node& n, LoadContext& ctx) {
  if (auto b = n.asBool())
    v = *b;
  else
    ctx.error(n, "expected true or false, found " + n.describe());
}

// Tests run from widest to narrowest: is it an integer the node can hold, does it fit in 32 bits,
// does it lie in the field's range. The value is held in 64 bits until the second test has passed,
// so 2147483648 is reported instead of wrapping to a negative number.
void loadInt(int32_t& v, const json::Node& n, LoadContext& ctx, const FieldInfo& info) {
  if (n.isInteger() && !n.integerOutOfRange()) {
    int64_t x = *n.asInt();
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max()) {
      ctx.error(n, "the integer " + formatInt(x) + " is out of range (-2147483648 to 2147483647)");
      return;
    }
    if (info.hasRange && (x < info.rangeMin || x > info.rangeMax)) {
      ctx.error(n, "the integer " + formatInt(x) + " is outside the field's range " + rangeText(info));
      return;
    }
    v = static_cast<int32_t>(x);
    return;
  }
  // There is no usable int64_t value for such a literal, so the message quotes its text from the
  // file instead of formatting a number.
  if (n.isInteger() && n.integerOutOfRange()) {
    ctx.error(n, "the integer " + std::string(n.integerText()) + " is out of range (-2147483648 to 2147483647)");
    return;
  }
  ctx.error(n, "expected an integer, found " + n.describe());
}

void loadFloat(float& v, const json::Node& n, LoadContext& ctx, const FieldInfo& info) {
  auto d = n.asDouble();
  if (!d || (n.isInteger() && n.integerOutOfRange())) {
    ctx.error(n, "expected a number, found " + n.describe());
    return;
  }
  // Must come before the cast below: converting a double that lies outside float's range, such as
  // 1e39, is undefined behaviour in C++.
  if (std::fabs(*d) > std::numeric_limits<float>::max()) {
    ctx.error(n, "the number " + formatDouble(*d) + " is too large for a 32-bit float");
    return;
  }
  // In the field's own precision: the bound 0.1f is a little above 0.1, which must still fit.
  const float x = static_cast<float>(*d);
  if (info.hasRange && (x < info.rangeMin || x > info.rangeMax)) {
    ctx.error(n, "the number " + formatDouble(*d) + " is outside the field's range " + rangeText(info));
    return;
  }
  v = x;
}

void loadDouble(double& v, const json::Node& n, LoadContext& ctx, const FieldInfo& info) {
  auto d = n.asDouble();
  if (!d) {
    ctx.error(n, "expected a number, found " + n.describe());
    return;
  }
  // The bounds are floats, so the value is compared as a float too. With a minimum of 0.1f (about
  // 0.1000000015) a file's 0.1 is smaller as a double and would be refused, but rounded to float
  // it equals the bound. The double itself is stored unrounded.
  if (info.hasRange && (static_cast<float>(*d) < info.rangeMin || static_cast<float>(*d) > info.rangeMax)) {
    ctx.error(n, "the number " + formatDouble(*d) + " is outside the field's range " + rangeText(info));
    return;
  }
  v = *d;
}

void loadString(std::string& v, const json::Node& n, LoadContext& ctx) {
  if (auto s = n.asString())
    v = std::string(*s);
  else
    ctx.error(n, "expected a string, found " + n.describe());
}

// Reads an array of exactly `count` numbers, where `what` is the noun phrase for the error text.
// `count` may be at most 4, the size of the scratch array. The components go to scratch first and
// are copied out only if all of them are good, so a vector is never half replaced.
void loadFloats(float* out, int count, const json::Node& n, LoadContext& ctx, const char* what) {
  if (!n.isArray() || static_cast<int>(n.size()) != count) {
    ctx.error(n, std::string("expected ") + what + ", found " + n.describe());
    return;
  }
  float tmp[4] = {};
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const json::Node& e = *n.at(static_cast<size_t>(i));
    auto d = e.asDouble();
    if (!d) {
      ctx.error(e, "expected a number, found " + e.describe());
      ok = false;
      // Carries on after a bad component so that one load reports the problems of all components;
      // `ok` keeps the result from being stored.
      continue;
    }
    if (std::fabs(*d) > std::numeric_limits<float>::max()) {
      ctx.error(e, "the number " + formatDouble(*d) + " is too large for a 32-bit float");
      ok = false;
      continue;
    }
    tmp[i] = static_cast<float>(*d);
  }
  if (ok)
    for (int i = 0; i < count; ++i) out[i] = tmp[i];
}

namespace {
std::vector<std::string_view> memberNames(const EnumInfo* info) {
  std::vector<std::string_view> out;
  if (info)
    for (auto& [name, value] : info->members) out.push_back(name);
  return out;
}
std::string memberList(const EnumInfo* info) {
  std::string s;
  for (auto name : memberNames(info)) {
    if (!s.empty()) s += ", ";
    s += name;
  }
  return s;
}
}  // namespace

// Accepts a member's name or its numeric value. An integer has to be the value of a registered
// member; other integers are errors even when they fit in 32 bits. Without `info` there is nothing
// to look up, and the value stays as it is.
void loadEnum(int32_t& v, const json::Node& n, LoadContext& ctx, const EnumInfo* info) {
  if (!info) return;
  if (auto s = n.asString()) {
    if (auto value = info->valueOf(*s)) {
      v = *value;
      return;
    }
    std::string msg = "unknown member " + json::quote(*s) + " of " + info->name;
    // An error that will not be shown still has to be recorded, but it can do without the
    // suggestion, which compares the text with the member names.
    if (!ctx.shows(n)) {
      ctx.error(n, msg);
      return;
    }
    auto names = memberNames(info);
    if (auto sug = json::suggest(*s, names)) msg += " (did you mean " + json::quote(*sug) + "?)";
    else msg += " (members: " + memberList(info) + ")";
    ctx.error(n, msg);
    return;
  }
  if (n.isInteger() && !n.integerOutOfRange()) {
    int64_t x = *n.asInt();
    // The 32-bit test has to come first: 4294967296 cast to int32_t would become 0 and could match
    // a member whose value is 0.
    if (x >= INT32_MIN && x <= INT32_MAX && info->nameOf(static_cast<int32_t>(x))) {
      v = static_cast<int32_t>(x);
      return;
    }
    ctx.error(n, "no member of " + info->name + " has the value " + formatInt(x));
    return;
  }
  ctx.error(n, "expected a member name of " + info->name + " (" + memberList(info) + "), found " + n.describe());
}

// Accepts an integer taken as the raw mask, or a list of member names. Names select bits by their
// position in the enumeration, not by their value: with members A=0, B=10, C=20 the list ["A",
// "C"] gives 1 + 4 = 5. An empty list gives 0, and repeating a name changes nothing because the
// bits are or-ed.
void loadFlags(int32_t& v, const json::Node& n, LoadContext& ctx, const EnumInfo* info) {
  if (!info) return;
  if (n.isInteger() && !n.integerOutOfRange()) {
    int64_t x = *n.asInt();
    // Both readings of a 32-bit mask are allowed, signed and unsigned: -1 and 4294967295 store the
    // same 32 bits.
    if (x < INT32_MIN || x > UINT32_MAX) {
      ctx.error(n, "the mask " + formatInt(x) + " does not fit in 32 bits");
      return;
    }
    v = static_cast<int32_t>(static_cast<uint32_t>(x));
    return;
  }
  if (n.isArray()) {
    uint32_t mask = 0;
    bool ok = true;
    for (const json::Node& e : n.elements()) {
      int32_t member = 0;
      size_t before = 0;
      (void)before;
      auto s = e.asString();
      if (!s) {
        ctx.error(e, "expected a member name of " + info->name + ", found " + e.describe());
        ok = false;
        continue;
      }
      auto value = info->valueOf(*s);
      if (!value) {
        // Called for its message alone. The name has just failed valueOf, so loadEnum takes its
        // error path and `member` is not used afterwards.
        loadEnum(member, e, ctx, info);  // reports with a suggestion
        ok = false;
        continue;
      }
      // Bit i stands for the member with ordinal i.
      int ordinal = 0;
      for (size_t k = 0; k < info->members.size(); ++k)
        if (info->members[k].first == *s) ordinal = static_cast<int>(k);
      // Shifting a 32-bit value by 32 or more is undefined in C++, so the ordinal is tested before
      // the shift.
      if (ordinal < 32) mask |= 1u << ordinal;
    }
    if (ok) v = static_cast<int32_t>(mask);
    return;
  }
  ctx.error(n, "expected a list of member names of " + info->name + " or an integer mask, found " + n.describe());
}

// Integer masks are taken as in loadFlags. In a list, each entry goes through the context, because
// layer names belong to the project: layers 0 and 2 give 1 + 4 = 5.
void loadLayerMask(uint32_t& v, const json::Node& n, LoadContext& ctx) {
  if (n.isInteger() && !n.integerOutOfRange()) {
    int64_t x = *n.asInt();
    if (x < INT32_MIN || x > UINT32_MAX) {
      ctx.error(n, "the layer mask " + formatInt(x) + " does not fit in 32 bits");
      return;
    }
    v = static_cast<uint32_t>(x);
    return;
  }
  if (n.isArray()) {
    uint32_t mask = 0;
    bool ok = true;
    for (const json::Node& e : n.elements()) {
      int layer = ctx.resolveLayer(e);
      // resolveLayer has already reported the problem. The negative result must not reach the
      // shift below, and the remaining entries are still checked.
      if (layer < 0) {
        ok = false;
        continue;
      }
      mask |= 1u << layer;
    }
    if (ok) v = mask;
    return;
  }
  ctx.error(n, "expected a list of layers (numbers or names) or an integer mask, found " + n.describe());
}

// Writes the member's name, or the bare number when there is no enumeration or no member has that
// value, so an odd value still shows up in the dump.
OrderedJson dumpEnum(int32_t v, const EnumInfo* info) {
  if (info)
    if (const std::string* name = info->nameOf(v)) return *name;
  return v;
}

// Goes through uint32_t so that a mask with the top bit set is written as a positive number: -1
// becomes 4294967295, which loadFlags reads back to the same bits.
OrderedJson dumpFlags(int32_t v, const EnumInfo*) { return static_cast<int64_t>(static_cast<uint32_t>(v)); }

// Lists the set bits in ascending order, so the mask 5 is written as [0, 2] and 0 as an empty
// array. loadLayerMask accepts both.
OrderedJson dumpLayerMask(uint32_t v) {
  OrderedJson a = OrderedJson::array();
  for (int i = 0; i < 32; ++i)
    if (v & (1u << i)) a.push_back(i);
  return a;
}

// Game objects and transforms both become a plain object reference, which is the form
// resolveObject reads for either field type. Other components add a "component" key to the
// reference of their game object. A null target gives JSON null.
OrderedJson dumpObjectRef(const Object* target, DumpContext& ctx) {
  if (!target) return nullptr;
  if (auto* go = dynamic_cast<const GameObject*>(target)) return ctx.objectRef(*go);
  if (auto* t = dynamic_cast<const Transform*>(target)) return ctx.objectRef(t->gameObject());
  if (auto* c = dynamic_cast<const Component*>(target)) {
    OrderedJson j = ctx.objectRef(c->gameObject());
    j["component"] = c->typeInfo() ? c->typeInfo()->name : std::string("?");
    return j;
  }
  return nullptr;
}

// Replaces the whole list or nothing. A null node keeps the list the field already had, while an
// empty array clears it. Calls after a bad one are still resolved so that their errors are
// reported in the same run.
void loadEventList(EventList& v, const json::Node& n, LoadContext& ctx) {
  if (n.isNull()) return;
  if (!n.isArray()) {
    ctx.error(n, "expected an event list (an array of calls), found " + n.describe());
    return;
  }
  EventList out;
  bool ok = true;
  for (const json::Node& e : n.elements()) {
    EventList::Call call;
    if (ctx.resolveCall(e, call))
      out.addCall(std::move(call));
    else
      ok = false;
  }
  if (ok) v = std::move(out);
}

namespace {
// Converts whichever alternative the argument holds. Floats and vectors go through jsonNumber like
// ordinary fields, a null asset becomes JSON null, and the last branch passes on types that JSON
// takes directly.
OrderedJson dumpArg(const CallArg& a, DumpContext& ctx) {
  return std::visit(
      [&](auto&& x) -> OrderedJson {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<X, float>) return jsonNumber(x);
        else if constexpr (std::is_same_v<X, Vector3>) return OrderedJson::array({jsonNumber(x.x), jsonNumber(x.y), jsonNumber(x.z)});
        else if constexpr (std::is_same_v<X, Ref<Object>>) return dumpObjectRef(x.get(), ctx);
        else if constexpr (std::is_same_v<X, Asset*>) return x ? OrderedJson{{"asset", x->name()}} : OrderedJson();
        else return x;
      },
      a.value);
}
}  // namespace

// A call aims at an asset or at a scene object. For a component the target is its game object,
// with the component's type name beside it. A target that no longer resolves is written as null,
// and "arg" is left out when the call has none.
OrderedJson dumpEventList(const EventList& v, DumpContext& ctx) {
  OrderedJson a = OrderedJson::array();
  for (const auto& c : v.calls()) {
    OrderedJson j;
    if (c.asset) {
      j["target"] = {{"asset", c.asset->name()}};
    } else {
      Object* t = c.target.get();
      Component* comp = dynamic_cast<Component*>(t);
      GameObject* go = comp ? &comp->gameObject() : dynamic_cast<GameObject*>(t);
      j["target"] = go ? ctx.objectRef(*go) : OrderedJson();
      if (comp && comp->typeInfo()) j["component"] = comp->typeInfo()->name;
    }
    j["method"] = c.method ? c.method->name : std::string();
    if (!std::holds_alternative<std::monostate>(c.arg.value)) j["arg"] = dumpArg(c.arg, ctx);
    a.push_back(std::move(j));
  }
  return a;
}

// A call can hold object references in two places, its target and its argument, and both must be
// remapped. References whose id is not in the map keep their target.
void remapEventList(EventList& v, const RefRemap& map) {
  for (auto& c : v.calls()) {
    remapRef(c.target, map);
    if (auto* r = std::get_if<Ref<Object>>(&c.arg.value)) remapRef(*r, map);
  }
}

// Loads the fields named in the object; fields it does not mention keep their current values,
// normally the constructor's defaults. A bad or unknown key is reported and the others still load,
// so after an error the struct may be partly filled. `v` must really be of the type `info`
// describes, since field access casts to it.
void loadStruct(Reflected& v, const TypeInfo* info, const json::Node& n, LoadContext& c) {
  if (!info) return;
  if (!n.isObject()) {
    c.error(n, "expected an object with the fields of " + info->name + ", found " + n.describe());
    return;
  }
  std::vector<std::string_view> names;
  for (const FieldInfo* f : info->allFields()) names.push_back(f->name);
  for (const auto& m : n.members()) {
    const FieldInfo* f = info->field(m.key);
    if (!f) {
      std::string msg = "unknown field " + json::quote(m.key) + " of " + info->name;
      if (!c.shows(m.value)) {
      } else if (auto sug = json::suggest(m.key, names)) msg += " (did you mean " + json::quote(*sug) + "?)";
      c.error(m.value, msg);
      continue;
    }
    f->codec->load(f->access(v), m.value, c, *f);
  }
}

// Writes the fields in the order of allFields, which ordered JSON preserves. `v` is not const
// because FieldInfo::access takes a mutable object; the function itself only reads.
OrderedJson dumpStruct(Reflected& v, const TypeInfo* info, DumpContext& c) {
  OrderedJson j = OrderedJson::object();
  if (!info) return j;
  for (const FieldInfo* f : info->allFields()) j[f->name] = f->codec->dump(f->access(v), c, *f);
  return j;
}

void remapStruct(Reflected& v, const TypeInfo* info, const RefRemap& m) {
  if (!info) return;
  for (const FieldInfo* f : info->allFields())
    if (f->remap) f->remap(f->access(v), m, *f);
}

// `kind` is separate from info.kind because callers also ask for the schema of a part of a field:
// a list passes its element kind, a value reference the kind of its constant, both with the
// field's own range and enumeration.
OrderedJson schemaFor(FieldKind kind, const FieldInfo& info) {
  auto number = OrderedJson{{"type", "number"}};
  auto vec = [&](int n) {
    return OrderedJson{{"type", "array"}, {"items", number}, {"minItems", n}, {"maxItems", n}};
  };
  auto ref = OrderedJson{{"type", "object"}, {"properties", {{"ref", {{"type", "string"}}}}}, {"required", {"ref"}}};
  auto nullable = [](OrderedJson s) { return OrderedJson{{"anyOf", OrderedJson::array({s, {{"type", "null"}}})}}; };
  OrderedJson s;
  switch (kind) {
    case FieldKind::Bool: s = {{"type", "boolean"}}; break;
    case FieldKind::Int:
      s = {{"type", "integer"}, {"minimum", INT32_MIN}, {"maximum", INT32_MAX}};
      // A declared range replaces the 32-bit limits set just above, matching the two checks in
      // loadInt.
      if (info.hasRange) {
        s["minimum"] = info.rangeMin;
        s["maximum"] = info.rangeMax;
      }
      break;
    case FieldKind::Float:
    case FieldKind::Double:
      s = number;
      if (info.hasRange) {  // the bounds as written, so 0.1f is 0.1 and a file's 0.1 fits
        s["minimum"] = jsonNumber(info.rangeMin);
        s["maximum"] = jsonNumber(info.rangeMax);
      }
      break;
    case FieldKind::String: s = {{"type", "string"}}; break;
    case FieldKind::Vector2: s = vec(2); break;
    case FieldKind::Vector3:
    case FieldKind::Quaternion: s = vec(3); break;
    case FieldKind::Color: s = vec(4); break;
    case FieldKind::Rect: s = {{"type", "object"}}; break;
    case FieldKind::Enum: {
      OrderedJson names = OrderedJson::array(), values = OrderedJson::array();
      if (info.enumInfo)
        for (auto& [n, v] : info.enumInfo->members) {
          names.push_back(n);
          values.push_back(v);
        }
      s = {{"anyOf", OrderedJson::array({{{"enum", names}}, {{"enum", values}}})}};
      break;
    }
    case FieldKind::Flags: {
      OrderedJson names = OrderedJson::array();
      if (info.enumInfo)
        for (auto& [n, v] : info.enumInfo->members) names.push_back(n);
      s = {{"anyOf", OrderedJson::array({{{"type", "array"}, {"items", {{"enum", names}}}}, {{"type", "integer"}}})}};
      break;
    }
    case FieldKind::Layers:
      s = {{"anyOf", OrderedJson::array({{{"type", "array"},
                                          {"items", {{"anyOf", OrderedJson::array({{{"type", "integer"}, {"minimum", 0}, {"maximum", 31}},
                                                                                  {{"type", "string"}}})}}}},
                                         {{"type", "integer"}}})}};
      break;
    case FieldKind::ObjectRef:
    case FieldKind::TransformRef: s = nullable(ref); break;
    case FieldKind::ComponentRef: {
      auto c = ref;
      c["properties"]["component"] = {{"type", "string"}};
      if (!info.refType.empty()) c["properties"]["component"]["const"] = info.refType;
      s = nullable(c);
      break;
    }
    case FieldKind::AssetRef:
      s = nullable({{"type", "object"}, {"properties", {{"asset", {{"type", "string"}}}}}, {"required", {"asset"}}});
      break;
    case FieldKind::PrefabRef:
      s = nullable({{"anyOf", OrderedJson::array({{{"type", "object"}, {"properties", {{"prefab", {{"type", "string"}}}}}, {"required", {"prefab"}}},
                                                  ref})}});
      break;
    case FieldKind::ValueRef:
      s = {{"anyOf", OrderedJson::array({{{"type", OrderedJson::array({"number", "string", "boolean", "array"})}},
                                         {{"type", "object"}}})}};
      break;
    // Only a pointer: the document that contains this schema has to define eventList under its
    // $defs.
    case FieldKind::EventList: s = {{"$ref", "#/$defs/eventList"}}; break;
    case FieldKind::List: {
      // The copy hands the list's range and enumeration to the element schema, because they were
      // registered on the list field but apply to its elements.
      FieldInfo elem = info;
      elem.kind = info.elementKind;
      s = {{"type", "array"}, {"items", schemaFor(info.elementKind, elem)}};
      break;
    }
    case FieldKind::Struct: s = {{"type", "object"}}; break;
  }
  if (!info.header.empty()) s["description"] = info.header;
  return s;
}

}  // namespace codec

// A template tree is written under "prefab" by its name, and an object that is not a template as
// an ordinary reference. These are the two forms resolvePrefab distinguishes.
OrderedJson FieldTraits<Prefab>::dump(const Prefab& v, DumpContext& c, const FieldInfo&) {
  GameObject* o = v.get();
  if (!o) return nullptr;
  if (o->isTemplate()) return {{"prefab", o->name()}};
  return c.objectRef(*o);
}

namespace detail {

// Casts the field to int32_t, so it fits int32_t fields only. It has no `write`, so writeField
// falls back to the dump function and the mask comes out unsigned.
const FieldCodec* flagsCodec() {
  static const FieldCodec c{
      [](void* f, const json::Node& n, LoadContext& ctx, const FieldInfo& i) {
        codec::loadFlags(*static_cast<int32_t*>(f), n, ctx, i.enumInfo);
      },
      [](const void* f, DumpContext&, const FieldInfo& i) { return codec::dumpFlags(*static_cast<const int32_t*>(f), i.enumInfo); },
      [](const FieldInfo& i) { return codec::schemaFor(FieldKind::Flags, i); }};
  return &c;
}

// Loads exactly as the uint32_t default does, but dumps a list of layer numbers instead of one
// integer and describes that form in the schema.
const FieldCodec* layerMaskCodec() {
  static const FieldCodec c{
      [](void* f, const json::Node& n, LoadContext& ctx, const FieldInfo&) {
        codec::loadLayerMask(*static_cast<uint32_t*>(f), n, ctx);
      },
      [](const void* f, DumpContext&, const FieldInfo&) { return codec::dumpLayerMask(*static_cast<const uint32_t*>(f)); },
      [](const FieldInfo& i) { return codec::schemaFor(FieldKind::Layers, i); }};
  return &c;
}

namespace {
// Defaults are taken from a sample object outside a scene dump, so references are named by path.
class NullDump : public DumpContext {
 public:
  OrderedJson objectRef(const GameObject& o) override { return {{"path", o.path()}}; }
};
}  // namespace

std::string defaultJson(const FieldInfo& f, Reflected& sample) {
  NullDump ctx;
  return f.codec->dump(f.access(sample), ctx, f).dump();
}

// Compares each pair of the type's own fields. Loading finds a field by its name, so two with the
// same name would be ambiguous.
void checkType(const TypeInfo& info) {
  for (size_t i = 0; i < info.fields.size(); ++i)
    for (size_t k = i + 1; k < info.fields.size(); ++k)
      if (info.fields[i].name == info.fields[k].name)
        throw RegistryError(info.name + "." + info.fields[i].name + ": field registered twice");
}

}  // namespace detail
}  // namespace tesslar
