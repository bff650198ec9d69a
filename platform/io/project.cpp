/*
 * Reads a project directory into a Project and an AssetDatabase. loadProject finds the root, fills
 * in the built-in layers and tags, applies project.json over them, and only if no error has been
 * recorded goes on to the asset files it lists. Each asset entry becomes an object whose fields
 * are loaded through an AssetLoadContext, which looks up references in the same database the entry
 * will join, so an asset can name only assets added before it. Problems go to the shared
 * diagnostics and loading mostly carries on past them, so one run can report many; the result is
 * false if any error is there at the end.
 */
#include <algorithm>
#include <cctype>
#include "platform/io/project.hpp"

#include <fstream>
#include <sstream>

#include "platform/core/engine.hpp"
#include "platform/core/text.hpp"
#include "platform/io/file_util.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

namespace fs = std::filesystem;

// A linear search in the container's own order. Nothing here stops two layers from having the same
// name; the first one met is then the answer.
std::optional<int> Project::layerByName(std::string_view layerName) const {
  for (auto& [i, n] : layerNames)
    if (n == layerName) return i;
  return std::nullopt;
}

bool Project::hasTag(std::string_view tag) const {
  for (auto& t : tags)
    if (t == tag) return true;
  return false;
}

// Names are resolved against root, so this is of use only once loadProject has set it.
std::optional<fs::path> Project::resolve(std::string_view relative, std::string* why) const {
  return resolveInside(root, relative, why);
}

Asset* AssetDatabase::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// Takes ownership and indexes the asset under the name it has now, so setName must come first. A
// name already present would have its index entry redirected to the new asset; loadAssetEntry
// refuses duplicates before it gets here.
Asset& AssetDatabase::add(std::unique_ptr<Asset> asset) {
  Asset& ref = *asset;
  // The raw pointer stays good after the move below: the asset itself stays where it is on the
  // heap and only its owner changes hands.
  byName_[ref.name()] = &ref;
  assets_.push_back(std::move(asset));
  return ref;
}

namespace {

const char* const kBuiltinTags[] = {"Untagged", "MainCamera", "Player", "Respawn", "Finish", "EditorOnly", "GameController"};

// Loading asset fields: references between assets are not supported (assets are values).
class AssetLoadContext : public LoadContext {
 public:
  AssetLoadContext(json::Reporter& r, const Project& p, const AssetDatabase& db) : r_(r), project_(p), db_(db) {}
  void error(const json::Node& at, std::string message) override { r_.error(at, std::move(message)); }
  void warning(const json::Node& at, std::string message) override { r_.warning(at, std::move(message)); }
  bool shows(const json::Node& at) const override { return r_.shows(at); }
  GameObject* resolveObject(const json::Node& n) override {
    // Null is an empty reference and passes without an error; the other resolvers for things an
    // asset cannot hold treat it the same way.
    if (!n.isNull()) r_.error(n, "an asset cannot refer to a scene object");
    return nullptr;
  }
  Component* resolveComponent(const json::Node& n, const TypeInfo*) override {
    if (!n.isNull()) r_.error(n, "an asset cannot refer to a component");
    return nullptr;
  }
  // A reference is null or {"asset": "name"}. Every failure is reported here and gives nullptr, so
  // the result alone does not tell an empty reference from a bad one.
  Asset* resolveAsset(const json::Node& n, const TypeInfo* expected) override {
    if (n.isNull()) return nullptr;
    const json::Node* name = n.isObject() ? n.find("asset") : nullptr;
    auto s = name ? name->asString() : std::nullopt;
    if (!s) {
      r_.error(n, "expected {\"asset\": \"name\"}, found " + n.describe());
      return nullptr;
    }
    // Finds only assets already added, and the entry being loaded is not yet among them, so an
    // asset cannot refer to itself.
    Asset* a = db_.find(*s);
    if (!a) {
      r_.error(*name, "no asset named " + json::quote(*s) + " (assets are read in file order)");
      return nullptr;
    }
    // A derived type is accepted where its base is expected. The check is skipped when the field
    // names no type or the asset has no type information.
    if (expected && a->typeInfo() && !a->typeInfo()->isA(*expected)) {
      r_.error(*name, "the asset " + json::quote(*s) + " is a " + a->typeInfo()->name + ", not a " + expected->name);
      return nullptr;
    }
    return a;
  }
  GameObject* resolvePrefab(const json::Node& n) override {
    if (!n.isNull()) r_.error(n, "an asset cannot refer to a prefab");
    return nullptr;
  }
  int resolveLayer(const json::Node& n) override {
    // The order matters: asInt is dereferenced only after the node is known to be an integer that
    // fits. Layers stop at 31 because a set of them is kept as the bits of a 32-bit mask.
    if (n.isInteger() && !n.integerOutOfRange() && *n.asInt() >= 0 && *n.asInt() <= 31) return static_cast<int>(*n.asInt());
    if (auto s = n.asString())
      if (auto l = project_.layerByName(*s)) return *l;
    r_.error(n, "expected a layer number 0 to 31 or a layer name, found " + n.describe());
    return -1;
  }
  bool resolveCall(const json::Node& n, EventList::Call&) override {
    r_.error(n, "assets hold no event lists");
    return false;
  }

 private:
  // Borrowed, not owned: loadAssetEntry makes one context for each entry, and the reporter,
  // project and database outlive it.
  json::Reporter& r_;
  const Project& project_;
  const AssetDatabase& db_;
};

// Fields of an asset entry: exact names first, then the same name in another case ("value" -> "Value").
const FieldInfo* assetField(const TypeInfo& info, std::string_view key) {
  // With fields that differ only in case, the exact spelling picks its own field; otherwise the
  // first match in allFields order wins. Runtime fields can be returned too, and the caller turns
  // them away.
  if (const FieldInfo* f = info.field(key)) return f;
  for (const FieldInfo* f : info.allFields())
    if (json::editDistance(f->name, key, true) == 0) return f;
  return nullptr;
}

// Builds one asset from its JSON entry and adds it to db. An empty fixedType means the entry must
// name its own "type". When the name is good but the type is not, the name goes into
// project.failedAssets; an entry with a missing, empty or duplicate name leaves no trace beyond
// its error.
void loadAssetEntry(const json::Node& entry, const std::string& section, const std::string& fixedType,
                    json::Reporter& r, Project& project, AssetDatabase& db, const Registry& registry) {
  if (!r.getObject(entry)) return;
  const json::Node* nameNode = r.require(entry, "name");
  auto name = nameNode ? r.getString(*nameNode) : std::nullopt;
  if (!name) return;
  if (name->empty()) {
    r.error(*nameNode, "an asset name cannot be empty");
    return;
  }
  if (db.find(*name)) {
    r.error(*nameNode, "a second asset named " + json::quote(*name));
    return;
  }
  std::string typeName = fixedType;
  if (typeName.empty()) {
    const json::Node* typeNode = r.require(entry, "type");
    auto t = typeNode ? r.getString(*typeNode) : std::nullopt;
    if (!t) {
      project.failedAssets.emplace(*name);
      return;
    }
    typeName = std::string(*t);
  }
  const TypeInfo* info = registry.findType(typeName);
  if (!info || !info->isAsset) {
    std::vector<std::string> assetTypes;
    for (auto& t : registry.types())
      if (t->isAsset) assetTypes.push_back(t->name);
    // With a fixed type the entry may have no "type" member, so the error then points at the entry
    // as a whole.
    const json::Node* at = entry.find("type") ? entry.find("type") : &entry;
    r.error(*at, "unknown asset type " + json::quote(typeName) + " in " + section + json::didYouMean(typeName, assetTypes));
    project.failedAssets.emplace(*name);
    return;
  }
  std::unique_ptr<Asset> asset = info->createAsset();
  asset->setName(std::string(*name));
  AssetLoadContext ctx(r, project, db);
  for (const auto& m : entry.members()) {
    if (m.key == "name" || m.key == "type") continue;
    const FieldInfo* f = assetField(*info, m.key);
    if (!f || f->runtime) {
      // The error is recorded either way; the list of field names for the suggestion is built only
      // when this key will be shown.
      if (!r.showsKey(m)) {
        r.errorAtKey(m, "unknown field " + json::quote(m.key) + " of " + info->name);
        continue;
      }
      std::vector<std::string> names;
      // Runtime fields cannot be set from a file, so they are not offered as suggestions.
      for (const FieldInfo* fi : info->allFields())
        if (!fi->runtime) names.push_back(fi->name);
      r.errorAtKey(m, "unknown field " + json::quote(m.key) + " of " + info->name + json::didYouMean(m.key, names));
      continue;
    }
    // The codec writes straight into the new asset's member, and turns to ctx for references and
    // layers.
    f->codec->load(f->access(*asset), m.value, ctx, *f);
    // The image or sound an asset names: checked now, as it will be opened (beneath the project),
    // so that a file that is missing or leads out is a load error and not a silent blank.
    if (f->name == "file")
      if (auto file = m.value.asString(); file && !file->empty())
        if (std::string why; !isRegularBeneath(project.root, *file, why))
          r.error(m.value, "the " + info->name + " " + json::quote(*name) + " cannot use " + json::quote(*file) + ": " + why);
  }
  // Reached even when some fields were refused: the asset still takes its name, so later
  // references to it resolve and do not add errors of their own. The recorded errors fail the load
  // anyway.
  db.add(std::move(asset));
}

}  // namespace

// Returns true only if diags holds no error at the end, including any that were there before the
// call. On false, project and assets may be partly filled.
bool loadProject(const fs::path& dir, Project& project, AssetDatabase& assets, json::Diagnostics& diags,
                 const Registry& registry) {
  std::error_code ec;
  fs::path root = fs::canonical(dir, ec);
  std::string projectFile = (dir / "project.json").string();
  // ec is tested first, so is_directory, which can throw in this form, is not called on a root
  // that failed to resolve.
  if (ec || !fs::is_directory(root)) {
    diags.error(dir.string(), {}, "", "not a project directory (it does not exist or is not a folder)");
    return false;
  }
  // Opening an iterator is the test for read permission; nothing is listed.
  if (fs::directory_iterator it(root, ec); ec) {
    std::string m = ec.message();
    // The system's message is put inside a sentence, so its first letter is lowered. The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    if (!m.empty()) m[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(m[0])));
    diags.error(dir.string(), {}, "", "the project directory cannot be read (" + m + ")");
    return false;
  }
  project.root = root;
  // Defaults come before the file is read, so "layers" can rename them. Number 3 is left without a
  // name.
  project.layerNames = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
  project.tags.assign(std::begin(kBuiltinTags), std::end(kBuiltinTags));

  std::string text;
  std::string why;
  // symlink_status does not follow links, so a project.json that is a dangling link counts as
  // present and the read below gives the reason for its failure.
  if (!fs::exists(fs::symlink_status(root / "project.json", ec))) {  // the folder is named: the file alone says nothing
    diags.error(dir.string(), {}, "", "not a project directory (it has no project.json)");
    return false;
  }
  if (!readBeneath(root, "project.json", LoadLimits::kMaxFileBytes, text, why)) {
    diags.error("project.json", {}, "", why);
    return false;
  }
  json::Document doc = json::parse(text);
  if (!diags.addParseErrors("project.json", doc)) return false;
  json::Reporter r(diags, "project.json");
  const json::Node& top = doc.root();
  if (!r.getObject(top)) return false;
  static constexpr std::string_view known[] = {"name", "scenes", "assets", "layers", "tags", "settings"};
  r.rejectUnknownMembers(top, known, "key");
  if (const json::Node* n = top.find("name"))
    if (auto s = r.getString(*n)) project.name = std::string(*s);
  if (const json::Node* n = top.find("layers"); n && r.getObject(*n)) {
    for (const auto& m : n->members()) {
      int32_t index = -1;
      // A bad key costs only its own entry. For example "32" is reported and skipped, while "8"
      // beside it is still stored.
      if (!parseInt(m.key, index) || index < 0 || index > 31) {
        r.errorAtKey(m, "a layer number is 0 to 31, not " + json::quote(m.key));
        continue;
      }
      if (auto s = r.getString(m.value)) project.layerNames[index] = std::string(*s);
    }
  }
  // Tags are added to the built-in ones, and a repeated tag is dropped without an error.
  if (const json::Node* n = top.find("tags"); n && r.getArray(*n))
    for (const json::Node& e : n->elements())
      if (auto s = r.getString(e))
        if (!project.hasTag(*s)) project.tags.emplace_back(*s);
  if (const json::Node* n = top.find("settings"); n && r.getObject(*n)) {
    static constexpr std::string_view knownSettings[] = {"fixedTimestep", "gravity", "screen", "layerCollisionMatrix"};
    r.rejectUnknownMembers(*n, knownSettings, "setting");
    if (const json::Node* f = n->find("fixedTimestep"))
      if (auto d = r.getDouble(*f)) {
        // Refused rather than clamped: a run at another step than the file says would differ silently.
        static_assert(Time::kMinFixedDeltaTime == 0.0005, "the message names the shortest step");
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (!(*d >= Time::kMinFixedDeltaTime && *d <= 1))
          r.error(*f, "the fixed timestep is a number of seconds from 0.0005 to 1, found " + formatDouble(*d));
        else
          project.settings.fixedTimestep = *d;
      }
    // Fills count floats from an array of exactly that length. An element that is not a number
    // leaves its slot as it was.
    auto vec = [&](const json::Node& v, float* out, size_t count) {
      if (!r.getArray(v)) return;
      if (v.size() != count) {
        r.error(v, "expected " + formatInt(static_cast<int64_t>(count)) + " numbers, found " + v.describe());
        return;
      }
      for (size_t i = 0; i < count; ++i)
        if (auto d = r.getDouble(*v.at(i))) out[i] = static_cast<float>(*d);
    };
    // Three floats are written starting at x, so the vector's components must lie next to each
    // other in that order.
    if (const json::Node* g = n->find("gravity")) vec(*g, &project.settings.gravity.x, 3);
    if (const json::Node* s = n->find("screen")) {
      // Starts from the current size, so a malformed "screen" such as [1920] is reported once and
      // the old size passes the range check and is stored back unchanged.
      float wh[2] = {project.settings.screen.x, project.settings.screen.y};
      vec(*s, wh, 2);
      if (wh[0] < 1 || wh[1] < 1 || wh[0] > 16384 || wh[1] > 16384)
        r.error(*s, "the screen is 1 to 16384 pixels each way");
      else
        project.settings.screen = {wh[0], wh[1]};
    }
    if (const json::Node* m = n->find("layerCollisionMatrix"); m && r.getObject(*m)) {
      // {"9": [7, 11]}: layer 9 meets only layers 7 and 11 (and they meet it).
      std::vector<uint32_t> matrix(32, 0xffffffffu);
      for (const auto& mem : m->members()) {
        int32_t a = -1;
        // A key is tried as a number first and as a layer name second, so names defined under
        // "layers" work here because that member was read earlier.
        if (!parseInt(mem.key, a) || a < 0 || a > 31) {
          if (auto l = project.layerByName(mem.key)) a = *l;
          else {
            r.errorAtKey(mem, "not a layer: " + json::quote(mem.key));
            continue;
          }
        }
        uint32_t row = 0;
        if (!r.getArray(mem.value)) continue;
        for (const json::Node& e : mem.value.elements()) {
          // Stays -1 when neither reading fits; such an element is reported and the rest of the
          // row is still collected.
          int b = -1;
          if (auto i = e.asInt(); i && *i >= 0 && *i <= 31) b = static_cast<int>(*i);
          else if (auto s = e.asString(); s && project.layerByName(*s)) b = *project.layerByName(*s);
          if (b < 0) {
            r.error(e, "expected a layer number 0 to 31 or a layer name, found " + e.describe());
            continue;
          }
          // The 1 is unsigned so that layer 31 can use the top bit. Layers 7 and 11 give 0x80 |
          // 0x800 = 0x880.
          row |= 1u << b;
        }
        // The row replaces the default of all ones, so an empty list makes the layer meet nothing.
        // Layers without a key keep all ones and are limited only by the other layers' rows.
        matrix[static_cast<size_t>(a)] = row;
      }
      // Symmetric: a pair meets only when both rows allow it.
      for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) {
          // With only {"9": [7, 11]}, row 0 still allows 9 but row 9 lacks bit 0, so bit 9 is
          // cleared from row 0. Layer 9 does not meet itself either, since 9 is not in its own
          // list.
          bool meets = (matrix[a] >> b & 1u) && (matrix[b] >> a & 1u);
          if (!meets) {
            matrix[a] &= ~(1u << b);
            matrix[b] &= ~(1u << a);
          }
        }
      project.settings.layerCollisionMatrix = matrix;
    }
  }
  const InsideResolver inside(project.root);
  if (const json::Node* n = top.find("scenes"); n && r.getArray(*n)) {
    for (const json::Node& e : n->elements()) {
      auto s = r.getString(e);
      if (!s) continue;
      std::string whyNot;
      // As for a scene's own files: resolving explains a refusal, the check beneath the root is the test.
      if (!isRegularBeneath(project.root, *s, whyNot)) {
        std::string whyOut;
        if (!inside.resolve(*s, &whyOut))
          r.error(e, whyOut);
        else
          r.error(e, "the scene file " + json::quote(*s) + ": " + whyNot);
        continue;
      }
      // Cut at the first dot, not the last: "scenes/Level1.scene.json" gives the scene name
      // "Level1", where path::stem would leave "Level1.scene".
      std::string stem = fs::path(std::string(*s)).filename().string();
      if (auto dot = stem.find('.'); dot != std::string::npos) stem = stem.substr(0, dot);
      project.scenes.push_back({stem, std::string(*s)});
    }
    // Only a list that is itself empty gets this message; if entries were there but all refused,
    // each already has its own error.
    if (project.scenes.empty() && n->empty()) r.error(*n, "the build lists no scenes");
  } else if (!top.find("scenes")) {
    r.error(top, "missing member \"scenes\" (the build's scene list)");
  }
  if (const json::Node* n = top.find("assets"); n && r.getArray(*n)) {
    for (const json::Node& e : n->elements()) {
      auto s = r.getString(e);
      if (!s) continue;
      std::string whyNot;
      auto p = inside.resolve(*s, &whyNot);
      if (!p) {
        r.error(e, whyNot);
        continue;
      }
      // Read twice, every asset in it would be blamed on the file as a duplicate name.
      if (std::find(project.assetFiles.begin(), project.assetFiles.end(), *s) != project.assetFiles.end()) {
        r.error(e, "the assets file \"" + std::string(*s) + "\" is listed twice");
        continue;
      }
      project.assetFiles.emplace_back(*s);
    }
  }
  // An error so far ends the load before any asset file is opened. Past this point listRead stays
  // true even if the asset files fail, which tells a bad project.json from bad assets.
  if (diags.hasErrors()) return false;
  project.listRead = true;

  // Files are read in listed order into one database, so names must be unique across all of them
  // and a file can refer to assets of earlier files. One that cannot be read or parsed is skipped
  // and the next is still tried.
  for (const std::string& file : project.assetFiles) {
    std::string content, whyNot;
    if (!readBeneath(project.root, file, LoadLimits::kMaxFileBytes, content, whyNot)) {
      diags.error(file, {}, "", whyNot);
      continue;
    }
    json::Document adoc = json::parse(content);
    if (!diags.addParseErrors(file, adoc)) continue;
    json::Reporter ar(diags, file);
    const json::Node& aroot = adoc.root();
    if (!ar.getObject(aroot)) continue;
    // Must hold the same names as the table below: a section listed only here would be accepted
    // and then not loaded.
    static constexpr std::string_view sections[] = {"variables", "events", "materials", "textures", "sprites", "sounds"};
    ar.rejectUnknownMembers(aroot, sections, "section");
    // Textures before materials, which name them.
    const std::pair<const char*, const char*> order[] = {
        {"variables", ""},        {"events", "E_GameEvent"}, {"textures", "Texture"},
        {"sprites", "Sprite"},    {"materials", "Material"}, {"sounds", "AudioClip"}};
    // Sections load in the table's order, whatever their order in the file. The empty type of
    // "variables" makes each of its entries state its own.
    for (auto [section, type] : order) {
      const json::Node* list = aroot.find(section);
      if (!list || !ar.getArray(*list)) continue;
      for (const json::Node& entry : list->elements())
        loadAssetEntry(entry, section, type, ar, project, assets, registry);
    }
  }
  return !diags.hasErrors();
}

}  // namespace tesslar
