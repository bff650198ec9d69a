// Scene and prefab files into scene objects: all-or-nothing, every problem reported with its place.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "platform/core/text.hpp"
#include "platform/io/file_util.hpp"
#include "platform/io/project.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

namespace fs = std::filesystem;

namespace {

// Template trees of prefabs named by fields, kept for the run, by project-relative path.
struct PrefabCache {
  // Entries are added in SceneBuild::finish after a load without errors, so a failed load leaves
  // no half-built template here. The Ref holds the tree for later loads on the same engine.
  std::map<std::string, Ref<GameObject>> templates;
};

// Works on the text alone and does not touch the disk: "prefabs/./a/../x.prefab.json" becomes
// "prefabs/x.prefab.json". The result is the key for documents, templates and the include stack,
// so different spellings of one path meet in one entry.
std::string normalPath(std::string_view p) { return fs::path(std::string(p)).lexically_normal().generic_string(); }

// One load from start to end, in two passes. The first creates objects and components and queues
// their field entries in pending_. The second, resolvePending, runs the field codecs, which call
// back into the resolve methods below; these look up ids and report errors through cur_, the scope
// of the file being read. finish then keeps everything or discards everything. Make a new
// SceneBuild for each load, since ids, documents and the object count are not reset.
class SceneBuild : public LoadContext {
 public:
  SceneBuild(Engine& e, const Project& p, const AssetDatabase& a, const Registry& r, json::Diagnostics& d)
      : engine_(e), project_(p), assets_(a), registry_(r), diags_(d) {
    // The cache lives in the engine as a service, so it outlasts this builder and templates made
    // by one load serve the next.
    cache_ = e.service<PrefabCache>();
    if (!cache_) cache_ = &e.setService(std::make_shared<PrefabCache>());
  }

  // Builds every object of the scene file; on success their lifecycle starts, else nothing stays.
  bool buildScene(const std::string& path, Scene* scene) {
    scene_ = scene;
    const json::Document* doc = document(path, nullptr);
    // Returning without finish is enough here, because no object has been made yet.
    if (!doc) return false;
    Scope& scope = newScope(path);
    json::Reporter& r = *scope.reporter;
    const json::Node& top = doc->root();
    // Errors do not stop the walk: the remaining entries are still built so that their problems
    // are reported too, and finish throws the lot away.
    if (r.getObject(top)) {
      static constexpr std::string_view known[] = {"objects"};
      r.rejectUnknownMembers(top, known, "key");
      const json::Node* objects = r.require(top, "objects");
      if (objects && r.getArray(*objects))
        for (const json::Node& entry : objects->elements())
          if (GameObject* o = buildObject(entry, nullptr, scope, 0)) roots_.push_back(o);
    }
    return finish();
  }

  // Checks a prefab file on its own, as a template that is thrown away.
  bool validatePrefab(const std::string& path) {
    // With no scene, makeObject creates template objects, which is why roots can be built here
    // without touching a running scene.
    scene_ = nullptr;
    const json::Document* doc = document(path, nullptr);
    if (!doc) return false;
    Scope& scope = newScope(path);
    // The file's own path goes on the stack first, so a nested instance that leads back to it is
    // reported as a cycle. The depth starts at 1 for the same reason: this prefab is already the
    // first level.
    prefabStack_.push_back(normalPath(path));
    if (GameObject* o = buildObject(doc->root(), nullptr, scope, 1)) roots_.push_back(o);
    prefabStack_.pop_back();
    resolvePending();
    // The result is read before discardAll, which runs on success as well. Templates met on the
    // way are discarded too and do not reach the cache.
    bool ok = !diags_.hasErrors() && quiet_.empty();
    discardAll();
    return ok;
  }

  // Every component made so far, with the entry it came from: kept only when asked for, as a
  // validation's checks ask (a run has no use for it).
  void keepMade() { keepMade_ = true; }
  const std::vector<LoadedComponent>& made() const { return made_; }

  // ---- LoadContext
  void error(const json::Node& at, std::string message) override {
    // Nodes are matched by address. resolveAsset puts a node in quiet_ when its asset already
    // failed to load, and a codec that then complains about the same node is silenced here.
    if (!quiet_.count(&at)) cur_->reporter->error(at, std::move(message));
  }
  void warning(const json::Node& at, std::string message) override { cur_->reporter->warning(at, std::move(message)); }
  bool shows(const json::Node& at) const override { return cur_->reporter->shows(at); }

  // A null result means either an explicit null or a reported error. Callers that must tell them
  // apart check the node again, as resolveCall does.
  GameObject* resolveObject(const json::Node& n) override {
    if (n.isNull()) return nullptr;
    const json::Node* id = refId(n, "{\"ref\": \"id\"} or null");
    if (!id) return nullptr;
    return objectById(*id);
  }

  Component* resolveComponent(const json::Node& n, const TypeInfo* expected) override {
    if (n.isNull()) return nullptr;
    const json::Node* id = refId(n, "{\"ref\": \"id\", \"component\": \"Type\"} or null");
    if (!id) return nullptr;
    // A missing object is already reported, but the checks go on so that a wrong component type in
    // the same reference is reported in the same run. The null test comes after them.
    GameObject* o = objectById(*id);
    const json::Node* typeNode = n.find("component");
    if (!typeNode) {
      error(n, "missing member \"component\" (which component of the object)");
      return nullptr;
    }
    auto typeName = typeNode->asString();
    if (!typeName) {
      error(*typeNode, "expected a component type name, found " + typeNode->describe());
      return nullptr;
    }
    const TypeInfo* type = registry_.findType(*typeName);
    // A type that cannot be created is still accepted, so a reference may name a base type.
    // addComponent is stricter and demands createComponent.
    if (!type || type->isAsset || type->isStruct) {
      error(*typeNode, "unknown component type " + json::quote(*typeName) + componentHint(*typeNode, *typeName));
      return nullptr;
    }
    if (expected && !type->isA(*expected)) {
      error(*typeNode, "a " + type->name + " is not a " + expected->name);
      return nullptr;
    }
    if (!o) return nullptr;
    // The first component that is of the named type or derives from it wins, in the order the
    // object holds them.
    for (auto& c : o->components())
      if (c->typeInfo() && c->typeInfo()->isA(*type)) return c.get();
    error(*typeNode, "the object " + json::quote(*id->asString()) + " has no " + type->name);
    return nullptr;
  }

  Asset* resolveAsset(const json::Node& n, const TypeInfo* expected) override {
    if (n.isNull()) return nullptr;
    const json::Node* name = n.isObject() ? n.find("asset") : nullptr;
    auto s = name ? name->asString() : std::nullopt;
    // The size check refuses extra members: {"asset": "a", "x": 1} is an error although the name
    // is readable.
    if (!s || n.size() != 1) {
      error(n, "expected {\"asset\": \"name\"} or null, found " + n.describe());
      return nullptr;
    }
    Asset* a = assets_.find(*s);
    if (!a && project_.failedAssets.count(*s)) {
      // Its entry was blamed in the assets file: the use fails quietly, and so does the check of
      // the field that asked for it.
      quiet_.insert(&n);
      return nullptr;
    }
    if (!a) {
      std::string hint;
      // Gathering names walks all assets, so it is done only when the reporter will show this
      // message. Names of the wrong type are left out of the suggestions.
      if (shows(*name)) {
        std::vector<std::string> names;
        for (auto& x : assets_.all())
          if (!expected || (x->typeInfo() && x->typeInfo()->isA(*expected))) names.push_back(x->name());
        hint = json::didYouMean(*s, names);
      }
      error(*name, "no asset named " + json::quote(*s) + hint);
      return nullptr;
    }
    if (expected && a->typeInfo() && !a->typeInfo()->isA(*expected)) {
      error(*name, "the asset " + json::quote(*s) + " is a " + a->typeInfo()->name + ", not a " + expected->name);
      return nullptr;
    }
    return a;
  }

  // Gives the root of a shared template, not a new instance. It looks first in the engine's cache,
  // then among the templates of this load, and builds the tree only if both miss. The "ref" form
  // names an object of the current file instead.
  GameObject* resolvePrefab(const json::Node& n) override {
    if (n.isNull()) return nullptr;
    if (n.isObject() && n.find("ref")) return resolveObject(n);
    const json::Node* p = n.isObject() ? n.find("prefab") : nullptr;
    auto path = p ? p->asString() : std::nullopt;
    if (!path) {
      error(n, "expected {\"prefab\": \"prefabs/x.prefab.json\"}, {\"ref\": \"id\"} or null, found " + n.describe());
      return nullptr;
    }
    std::string key = normalPath(*path);
    if (auto it = cache_->templates.find(key); it != cache_->templates.end() && it->second) return it->second.get();
    // Covers templates made earlier in this load, which enter the cache only in finish. A template
    // whose field names its own path also ends here, because its fields load after its root was
    // recorded.
    if (auto it = building_.find(key); it != building_.end()) return it->second;
    // Must run while cur_ is still the outer scope, so that an unreadable prefab is blamed on the
    // node that named it.
    const json::Document* doc = document(std::string(*path), p);
    if (!doc) return nullptr;
    // A template tree lives outside every scene; its own references resolve in its own ids.
    Scope* outer = cur_;
    // newScope moves cur_ to the prefab's own ids. The caller is in the middle of loading fields,
    // so cur_ has to be put back below or its remaining references would be looked up in the wrong
    // file.
    Scope& scope = newScope(key);
    Scene* savedScene = scene_;
    // Clearing scene_ makes the tree a template even when a scene is being loaded; it is restored
    // as soon as the tree is built. The component fields of the tree are only queued by this call,
    // and resolvePending reaches them later in its loop.
    scene_ = nullptr;
    prefabStack_.push_back(key);
    GameObject* root = buildObject(doc->root(), nullptr, scope, 1);
    prefabStack_.pop_back();
    scene_ = savedScene;
    cur_ = outer;
    if (root) {
      building_[key] = root;
      newTemplates_.push_back({key, root});
    }
    return root;
  }

  int resolveLayer(const json::Node& n) override {
    if (n.isInteger()) {
      // -1 stands for a failure that has been reported. It cannot be mistaken for a layer, as
      // valid numbers run from 0 to 31.
      auto v = n.asInt();
      if (v && *v >= 0 && *v <= 31) return static_cast<int>(*v);
      error(n, "a layer number is 0 to 31, not " + n.describe());
      return -1;
    }
    if (auto s = n.asString()) {
      if (auto l = project_.layerByName(*s)) return *l;
      std::string hint;
      if (shows(n)) {
        std::vector<std::string> names;
        for (auto& [i, name] : project_.layerNames) names.push_back(name);
        hint = json::didYouMean(*s, names);
      }
      error(n, "unknown layer " + json::quote(*s) + hint);
      return -1;
    }
    error(n, "expected a layer number 0 to 31 or a layer name, found " + n.describe());
    return -1;
  }

  // Fills out step by step, so after a false return it may hold a target without a method. Use it
  // only when the result is true.
  bool resolveCall(const json::Node& n, EventList::Call& out) override {
    if (!n.isObject()) {
      error(n, "expected a call {\"target\": ..., \"method\": ...}, found " + n.describe());
      return false;
    }
    static constexpr std::string_view known[] = {"target", "component", "method", "arg"};
    // An unknown key makes the result false but does not end the checks; ok is combined with the
    // outcome at the end so that later mistakes are reported as well.
    bool ok = cur_->reporter->rejectUnknownMembers(n, known, "key") == 0;
    const json::Node* target = cur_->reporter->require(n, "target");
    const json::Node* methodNode = cur_->reporter->require(n, "method");
    if (!target || !methodNode) return false;
    auto method = methodNode->asString();
    if (!method) {
      error(*methodNode, "expected a method name, found " + methodNode->describe());
      return false;
    }
    const TypeInfo* type = nullptr;
    if (target->isObject() && target->find("asset")) {
      if (n.find("component")) {
        error(*n.find("component"), "a call on an asset names no component");
        return false;
      }
      Asset* a = resolveAsset(*target, nullptr);
      if (!a) return false;
      out.asset = a;
      type = a->typeInfo();
    } else {
      GameObject* o = resolveObject(*target);
      // resolveObject reports bad references itself but takes null as a valid answer. A call
      // cannot do without a target, so just the null case is reported here.
      if (!o) {
        if (target->isNull()) error(*target, "a call needs a target");
        return false;
      }
      const json::Node* compNode = n.find("component");
      if (!compNode) {
        // Without a component the call goes to the GameObject itself, and SetActive is the one
        // method allowed there.
        if (*method != "SetActive") {
          error(*methodNode, "a call on an object itself can only be \"SetActive\"; name a \"component\" for \"" +
                                 std::string(*method) + "\"");
          return false;
        }
        out.target = o;
        type = registry_.findType("GameObject");
      } else {
        auto typeName = compNode->asString();
        const TypeInfo* ct = typeName ? registry_.findType(*typeName) : nullptr;
        if (!typeName || !ct || ct->isAsset || ct->isStruct) {
          error(*compNode, "unknown component type " + compNode->describe() +
                               (typeName ? componentHint(*compNode, *typeName) : std::string()));
          return false;
        }
        Component* found = nullptr;
        for (auto& c : o->components())
          if (c->typeInfo() && c->typeInfo()->isA(*ct)) {
            found = c.get();
            break;
          }
        if (!found) {
          error(*compNode, "the target object has no " + ct->name);
          return false;
        }
        out.target = found;
        // The method is looked up on the type of the component found, not on the type written in
        // the file. Naming a base type therefore still reaches the methods of the derived
        // component.
        type = found->typeInfo();
      }
    }
    const MethodInfo* m = type ? type->method(*method) : nullptr;
    if (!m) {
      std::vector<std::string> names;
      if (type && shows(*methodNode))
        for (const MethodInfo* mi : type->allMethods()) names.push_back(mi->name);
      error(*methodNode, "no method " + json::quote(*method) + " on " + (type ? type->name : std::string("the target")) +
                             json::didYouMean(*method, names));
      return false;
    }
    out.method = m;
    const json::Node* arg = n.find("arg");
    // A method without an argument refuses "arg" even if it is null, since the test is whether the
    // member is present.
    if (m->arg == ArgKind::None) {
      if (arg) {
        error(*arg, m->name + " takes no argument");
        return false;
      }
      return ok;
    }
    if (!arg) {
      error(n, m->name + " takes one " + argKindName(m->arg) + " argument (\"arg\")");
      return false;
    }
    // readArg stands before ok so that it runs, and reports a bad argument, even when an unknown
    // key has already spoiled the call.
    return readArg(*arg, m->arg, out.arg) && ok;
  }

  // An argument for a method of the given kind (also used by the runner's call events).
  bool readArg(const json::Node& arg, ArgKind kind, CallArg& out) {
    // A case that accepts the value returns at once. A break means the JSON has the wrong shape or
    // range and leads to the shared error at the end.
    switch (kind) {
      case ArgKind::None: return true;
      case ArgKind::Bool:
        if (auto b = arg.asBool()) {
          out.value = *b;
          return true;
        }
        break;
      case ArgKind::Int:
        // The value is read wide and checked before narrowing: 2147483647 passes, while 2147483648
        // falls through to the error instead of wrapping round.
        if (auto i = arg.asInt(); i && *i >= INT32_MIN && *i <= INT32_MAX) {
          out.value = static_cast<int32_t>(*i);
          return true;
        }
        break;
      case ArgKind::Float:
        if (auto d = arg.asDouble()) {
          out.value = static_cast<float>(*d);
          return true;
        }
        break;
      case ArgKind::String:
        if (auto s = arg.asString()) {
          out.value = std::string(*s);
          return true;
        }
        break;
      case ArgKind::Vector3:
        if (arg.isArray() && arg.size() == 3) {
          Vector3 v;
          float tmp[3];
          codec::loadFloats(tmp, 3, arg, *this, "a 3D vector");
          v = {tmp[0], tmp[1], tmp[2]};
          out.value = v;
          return true;
        }
        break;
      case ArgKind::Object:
        if (arg.isObject() && arg.find("asset")) {
          Asset* a = resolveAsset(arg, nullptr);
          out.value = a;
          return a != nullptr;
        }
        // This test must come before the plain "ref" test, because a component reference carries a
        // "ref" member too and would otherwise be read as its object.
        if (arg.isObject() && arg.find("component")) {
          Component* c = resolveComponent(arg, nullptr);
          out.value = Ref<Object>(c);
          return c != nullptr;
        }
        if (arg.isObject() && arg.find("ref")) {
          GameObject* o = resolveObject(arg);
          out.value = Ref<Object>(o);
          return o != nullptr;
        }
        // Null is a valid object argument and leaves out.value as the caller set it. A reference
        // that fails to resolve returns false instead.
        if (arg.isNull()) return true;
        break;
    }
    error(arg, std::string("expected a ") + argKindName(kind) + " argument, found " + arg.describe());
    return false;
  }

 private:
  struct Scope {
    // One scope stands for one opening of a file, not for the file. Two instances of a prefab
    // share its parsed document but have separate id tables, so equal ids in them do not clash.
    std::string file;
    std::unique_ptr<json::Reporter> reporter;
    // The ids are the file's own text, held by its document for the whole build.
    std::unordered_map<std::string_view, GameObject*> ids;
    std::vector<std::string_view> idOrder;  // as the file lists them
    json::NameIndex names;  // the ids again, for suggestions: filled when one is wanted
    std::size_t named = 0;  // how many of idOrder are in names

    // Adds just the ids registered since the last call. With five ids in idOrder and named at 3,
    // the loop adds the last two.
    const json::NameIndex& suggestions() {
      for (; named < idOrder.size(); ++named) names.add(idOrder[named]);
      return names;
    }
  };
  struct Pending {
    // Plain pointers are enough: scopes and documents are held by unique_ptr, so they keep their
    // addresses while scopes_ and docs_ grow.
    Component* component;
    const json::Node* fields;  // the component entry, or an override's object of fields
    Scope* scope;
  };

  // Also makes the new scope current. A caller that is still working in another scope must save
  // cur_ beforehand and restore it.
  Scope& newScope(const std::string& file) {
    auto s = std::make_unique<Scope>();
    s->file = file;
    s->reporter = std::make_unique<json::Reporter>(diags_, file);
    scopes_.push_back(std::move(s));
    cur_ = scopes_.back().get();
    return *cur_;
  }

  // Parses a project file once per load; `from` is the node that named it (for errors there).
  const json::Document* document(const std::string& path, const json::Node* from) {
    std::string key = normalPath(path);
    // A file that could not be read or parsed is not stored, so naming it a second time tries
    // again and reports again at the second place.
    if (auto it = docs_.find(key); it != docs_.end()) return it->second.get();
    auto fail = [&](const std::string& msg) -> const json::Document* {
      // With a naming node the error points at it in the current scope's file. Without one, as for
      // the file the load starts from, it names the path and no position.
      if (from && cur_)
        cur_->reporter->error(*from, msg);
      else
        diags_.error(path, {}, "", msg);
      return nullptr;
    };
    // Reading beneath the root refuses all that resolving would, so resolving (a walk over the
    // path's links, costly where each step calls out of the program) runs only to explain a refusal.
    std::string text, why;
    if (!readBeneath(project_.root, path, LoadLimits::kMaxFileBytes, text, why)) {
      std::string whyOut;
      if (!project_.resolve(path, &whyOut)) return fail(whyOut);
      return fail("cannot read " + json::quote(path) + ": " + why);
    }
    auto doc = std::make_unique<json::Document>(json::parse(text));
    if (!diags_.addParseErrors(key, *doc)) return nullptr;
    // The documents stay here until the builder goes. Queued fields, id keys, quiet_ and made_ all
    // point into them, so no entry may be dropped earlier.
    return (docs_[key] = std::move(doc)).get();
  }

  const json::Node* refId(const json::Node& n, const char* forms) {
    const json::Node* id = n.isObject() ? n.find("ref") : nullptr;
    if (!id || !id->isString()) {
      error(n, std::string("expected ") + forms + ", found " + n.describe());
      return nullptr;
    }
    return id;
  }

  GameObject* objectById(const json::Node& idNode) {
    // The node must be a string. refId checks that before handing it on, which makes the
    // dereference valid.
    std::string_view id = *idNode.asString();
    if (auto it = cur_->ids.find(id); it != cur_->ids.end()) return it->second;
    std::string hint;
    if (shows(idNode)) hint = json::didYouMean(id, cur_->suggestions());
    error(idNode, "no object with id " + json::quote(id) + " in this file" + hint);
    return nullptr;
  }

  std::string componentHint(const json::Node& at, std::string_view typeName) const {
    return shows(at) ? json::didYouMean(typeName, componentNames()) : std::string();
  }

  std::vector<std::string> componentNames() const {
    std::vector<std::string> out;
    // Offers only types that a "components" list could create, so base types and asset types do
    // not turn up as suggestions.
    for (auto& t : registry_.types())
      if (!t->isAsset && !t->isStruct && t->createComponent) out.push_back(t->name);
    return out;
  }

  GameObject* makeObject(std::string name, Transform* parent) {
    // A scene object is made when a scene is being built or the parent already belongs to one;
    // otherwise the object is a template.
    GameObject* o = scene_ || (parent && !parent->gameObject().isTemplate())
                        ? engine_.createObjectDeferred(std::move(name), parent, scene_)
                        : engine_.createTemplateObject(std::move(name), parent);
    // Children are not recorded: discardAll hands the engine the roots alone.
    if (!parent) created_.push_back(o);
    return o;
  }

  // Touches only what the entry names. For a prefab instance it runs twice on the same object,
  // first with the prefab's root entry and then with the instance's. If the prefab sets position
  // [1, 2, 3] and the instance gives only a rotation, the position stays.
  void setCommon(GameObject& o, const json::Node& entry, Scope& scope) {
    json::Reporter& r = *scope.reporter;
    if (const json::Node* n = entry.find("name"))
      if (auto s = r.getString(*n)) o.setName(std::string(*s));
    if (const json::Node* n = entry.find("active"))
      if (auto b = r.getBool(*n)) o.setActive(*b);
    if (const json::Node* n = entry.find("layer")) {
      // resolveLayer and loadFloats report through cur_, not through r, so cur_ has to point at
      // this entry's scope while they run.
      Scope* saved = cur_;
      cur_ = &scope;
      int layer = resolveLayer(*n);
      cur_ = saved;
      if (layer >= 0) o.setLayer(layer);
    }
    if (const json::Node* n = entry.find("tag"))
      if (auto s = r.getString(*n)) {
        // The tag must be declared in the project; an unknown one is an error and is not set.
        if (!project_.hasTag(*s))
          r.error(*n, "unknown tag " + json::quote(*s) + " (add it to the project's tags)" +
                          (r.shows(*n) ? json::didYouMean(*s, project_.tags) : std::string()));
        else
          o.setTag(std::string(*s));
      }
    auto vec3 = [&](const json::Node& n, Vector3& v) {
      float f[3] = {v.x, v.y, v.z};
      Scope* saved = cur_;
      cur_ = &scope;
      codec::loadFloats(f, 3, n, *this, "[x, y, z]");
      cur_ = saved;
      v = {f[0], f[1], f[2]};
    };
    Transform& t = o.transform();
    if (const json::Node* n = entry.find("position")) {
      Vector3 p = t.localPosition();
      vec3(*n, p);
      t.setLocalPosition(p);
    }
    if (const json::Node* n = entry.find("rotation")) {
      Vector3 e = t.localEulerAngles();
      vec3(*n, e);
      t.setLocalEulerAngles(e);
    }
    if (const json::Node* n = entry.find("scale")) {
      Vector3 s = t.localScale();
      vec3(*n, s);
      t.setLocalScale(s);
    }
    if (const json::Node* n = entry.find("rect")) {
      const TypeInfo* rt = registry_.findType("RectTransform");
      if (!rt) {
        r.error(*n, "\"rect\" needs the UI layer, which this build does not register");
      } else if (r.getObject(*n)) {
        Component* rect = nullptr;
        // An existing RectTransform is reused, so the instance's "rect" adds to the one from the
        // prefab. Its fields are queued after the prefab's and win where both set the same one.
        for (auto& c : o.components())
          if (c->typeInfo() == rt) rect = c.get();
        if (!rect) rect = o.addComponent(rt->createComponent());
        pending_.push_back({rect, n, &scope});
      }
    }
  }

  void registerId(GameObject& o, const json::Node& entry, Scope& scope) {
    const json::Node* idNode = entry.find("id");
    if (!idNode) return;
    auto id = scope.reporter->getString(*idNode);
    if (!id) return;
    if (id->empty()) {
      scope.reporter->error(*idNode, "an id cannot be empty");
      return;
    }
    // On a duplicate the first object keeps the id, so later references still resolve and do not
    // add errors of their own. The load fails all the same.
    if (!scope.ids.try_emplace(*id, &o).second) {
      scope.reporter->error(*idNode, "duplicate id " + json::quote(*id));
      return;
    }
    scope.idOrder.push_back(*id);
    // Ids inside a prefab are local to each instance and do not name the object in the dump.
    if (&scope == scopes_.front().get() && !o.isTemplate()) o.setFileId(std::string(*id));
  }

  // Builds one object tree. Trees nest through children and prefabs to any depth a set of files
  // allows, so the walk keeps its own stack instead of recursing.
  GameObject* buildObject(const json::Node& entry, Transform* parent, Scope& scope, int prefabDepth) {
    // Build makes one object or opens one prefab, LeavePrefab takes the prefab off prefabStack_,
    // and FinishInstance applies the instance's own settings. The tasks form a stack, so the last
    // one pushed runs first.
    struct Task {
      enum Kind { Build, FinishInstance, LeavePrefab } kind;
      const json::Node* entry;
      Transform* parent;
      Scope* scope;
      int prefabDepth;
      std::size_t result;  // the slot of results that receives the object (Build), or holds the root
    };
    // Tasks name slots by index because the vector grows during the walk, which would break
    // pointers into it. Slot 0 belongs to the entry passed in and is the return value.
    std::vector<GameObject*> results{nullptr};
    std::vector<Task> tasks{{Task::Build, &entry, parent, &scope, prefabDepth, 0}};
    auto pushChildren = [&](const json::Node& owner, GameObject& o, Scope& sc, int depth) {
      const json::Node* children = owner.find("children");
      if (!children || !sc.reporter->getArray(*children)) return;
      auto elements = children->elements();
      // Children are pushed backwards so that they are popped forwards: for a, b, c the stack
      // receives c, b, a, and a with its whole subtree is built before b.
      for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        results.push_back(nullptr);
        tasks.push_back({Task::Build, &*it, &o.transform(), &sc, depth, results.size() - 1});
      }
    };
    while (!tasks.empty()) {
      Task t = tasks.back();
      tasks.pop_back();
      json::Reporter& r = *t.scope->reporter;
      if (t.kind == Task::LeavePrefab) {
        prefabStack_.pop_back();
        continue;
      }
      if (t.kind == Task::FinishInstance) {
        // The slot is still null if the prefab's root entry was refused, for example because it is
        // not an object. The instance's settings and extra children are then skipped.
        if (GameObject* root = results[t.result]) {
          finishInstance(*root, *t.entry, *t.scope);
          pushChildren(*t.entry, *root, *t.scope, t.prefabDepth);
        }
        continue;
      }
      if (!r.getObject(*t.entry)) continue;
      // The count covers the whole load, templates included. An instance counts once for its entry
      // and once for the prefab's root, so ten instances of a one-object prefab use up 20. Past
      // the limit entries are skipped, and the error is given once, for the first one too many.
      if (++objectCount_ > LoadLimits::kMaxObjectsPerScene) {
        if (objectCount_ == LoadLimits::kMaxObjectsPerScene + 1)
          r.error(*t.entry, "more than " + formatInt(LoadLimits::kMaxObjectsPerScene) + " objects in one scene");
        continue;
      }
      if (const json::Node* p = t.entry->find("prefab")) {
        auto inner = enterInstance(*t.entry, *p, *t.scope, t.prefabDepth);
        // On failure enterInstance has not touched prefabStack_, so no LeavePrefab task may be
        // pushed.
        if (!inner.first) continue;
        // The instance's own settings apply once the prefab's root (and its tree) exists.
        tasks.push_back({Task::FinishInstance, t.entry, t.parent, t.scope, t.prefabDepth, t.result});
        tasks.push_back({Task::LeavePrefab, nullptr, nullptr, t.scope, 0, 0});
        // Pushed last and so run first. The children it pushes land above LeavePrefab, which keeps
        // the prefab on the include stack until its whole tree is done. The root takes the
        // instance's parent and slot, and so stands in the instance's place.
        tasks.push_back({Task::Build, inner.first, t.parent, inner.second, t.prefabDepth + 1, t.result});
        continue;
      }
      static constexpr std::string_view known[] = {"id", "name", "active", "layer", "tag", "position",
                                                   "rotation", "scale", "rect", "components", "children"};
      r.rejectUnknownMembers(*t.entry, known, "key");
      std::string name = "GameObject";
      // A name of the wrong type is passed over silently here, since setCommon reads it again and
      // reports it.
      if (const json::Node* n = t.entry->find("name"))
        if (auto s = n->asString()) name = std::string(*s);
      GameObject* o = makeObject(std::move(name), t.parent);
      results[t.result] = o;
      registerId(*o, *t.entry, *t.scope);
      setCommon(*o, *t.entry, *t.scope);
      if (const json::Node* comps = t.entry->find("components"); comps && r.getArray(*comps)) {
        o->reserveComponents(comps->size());
        for (const json::Node& c : comps->elements()) addComponent(*o, c, *t.scope);
      }
      pushChildren(*t.entry, *o, *t.scope, t.prefabDepth);
    }
    return results[0];
  }

  void addComponent(GameObject& o, const json::Node& c, Scope& scope) {
    json::Reporter& r = *scope.reporter;
    if (!r.getObject(c)) return;
    const json::Node* typeNode = r.require(c, "type");
    if (!typeNode) return;
    auto typeName = r.getString(*typeNode);
    if (!typeName) return;
    const TypeInfo* type = registry_.findType(*typeName);
    if (!type || !type->createComponent) {
      r.error(*typeNode, "unknown component type " + json::quote(*typeName) +
                             (r.shows(*typeNode) ? json::didYouMean(*typeName, componentNames()) : std::string()));
      return;
    }
    Component* comp = o.addComponent(type->createComponent());
    // The whole entry is queued, "type" included; resolvePending skips that member. Fields cannot
    // be loaded yet because they may refer to objects that come later.
    pending_.push_back({comp, &c, &scope});
    if (keepMade_) made_.push_back({comp, scope.file, &c});
  }

  // Checks an instance entry and opens its prefab: the prefab root's entry and the scope of its ids,
  // or nothing after reporting why. On success the prefab is on prefabStack_ until its tree is built.
  std::pair<const json::Node*, Scope*> enterInstance(const json::Node& entry, const json::Node& prefabNode, Scope& scope,
                                                     int prefabDepth) {
    json::Reporter& r = *scope.reporter;
    static constexpr std::string_view known[] = {"prefab", "id", "name", "active", "layer", "tag",
                                                 "position", "rotation", "scale", "rect", "override", "children"};
    r.rejectUnknownMembers(entry, known, "key");
    auto path = r.getString(prefabNode);
    if (!path) return {};
    std::string key = normalPath(*path);
    // Only prefabs still open are on the stack, so using one prefab twice side by side is allowed.
    // If a includes b and b includes a, the message shows a -> b -> a.
    if (std::find(prefabStack_.begin(), prefabStack_.end(), key) != prefabStack_.end()) {
      std::string chain;
      for (auto& p : prefabStack_) chain += p + " -> ";
      r.error(prefabNode, "the prefab includes itself: " + chain + key);
      return {};
    }
    if (prefabDepth >= LoadLimits::kMaxPrefabDepth) {
      // The chain that got this deep, its middle shortened so the line stays readable.
      std::vector<std::string> chain(prefabStack_.begin(), prefabStack_.end());
      chain.push_back(key);
      std::string shown;
      const size_t n = chain.size();
      for (size_t i = 0; i < n; ++i) {
        // Chains of up to 8 are shown in full. With 20 entries, 0 to 2 are printed, then "... 14
        // more", and i jumps to 16 so that the loop goes on with 17 to 19: 3 + 14 + 3 = 20.
        if (n > 8 && i == 3) {
          shown += "... " + formatInt(static_cast<int64_t>(n - 6)) + " more -> ";
          i = n - 4;
          continue;
        }
        shown += chain[i] + (i + 1 < n ? " -> " : "");
      }
      r.error(prefabNode, "prefabs nested deeper than " + formatInt(LoadLimits::kMaxPrefabDepth) + " levels: " + shown);
      return {};
    }
    Scope* saved = cur_;
    // An unreadable prefab must be blamed in the file that contains the instance, so that scope is
    // current during the call.
    cur_ = &scope;
    const json::Document* doc = document(std::string(*path), &prefabNode);
    cur_ = saved;
    if (!doc) return {};
    Scope& inner = newScope(key);
    // newScope has just made the inner scope current. The caller gets it through the returned pair
    // instead, and cur_ goes back to what it was.
    cur_ = saved;
    prefabStack_.push_back(key);
    return {&doc->root(), &inner};
  }

  void finishInstance(GameObject& rootRef, const json::Node& entry, Scope& scope) {
    GameObject* root = &rootRef;
    json::Reporter& r = *scope.reporter;
    // The instance's id goes into the scope of the outer file, while the prefab's root may have an
    // id of its own in the inner scope. Each file thus refers to the object by its own id.
    registerId(*root, entry, scope);
    setCommon(*root, entry, scope);
    if (const json::Node* ov = entry.find("override"); ov && r.getObject(*ov)) {
      for (const auto& m : ov->members()) {
        // Override keys are component type names, matched against the root alone and not its
        // children. The first component that is of the type or derives from it is taken.
        const TypeInfo* type = registry_.findType(m.key);
        Component* target = nullptr;
        if (type)
          for (auto& c : root->components())
            if (c->typeInfo() && c->typeInfo()->isA(*type)) {
              target = c.get();
              break;
            }
        if (!target) {
          std::vector<std::string> names;
          for (auto& c : root->components())
            if (c->typeInfo() && r.showsKey(m)) names.push_back(c->typeInfo()->name);
          r.errorAtKey(m, "the prefab's root has no component " + json::quote(m.key) + " to override" + json::didYouMean(m.key, names));
          continue;
        }
        // Queued behind the component's own entry, so the override is loaded later and wins: a
        // field set to 1 in the prefab and 2 in the override ends as 2.
        if (r.getObject(m.value)) pending_.push_back({target, &m.value, &scope});
      }
    }
  }

  void resolvePending() {
    // Fields last, once every object of every scope exists, so references may point forward.
    for (size_t i = 0; i < pending_.size(); ++i) {
      // Copied, not referenced, because loading a field can call resolvePrefab, which adds entries
      // to pending_ and may move its storage. The loop tests the size on each turn, so the fields
      // of templates built on the way are loaded as well.
      Pending p = pending_[i];
      cur_ = p.scope;
      json::Reporter& r = *p.scope->reporter;
      const TypeInfo* type = p.component->typeInfo();
      for (const auto& m : p.fields->members()) {
        if (m.key == "type") continue;
        // Handled apart from the reflected fields: it goes through setEnabled and works for
        // components of all types.
        if (m.key == "enabled") {
          if (auto b = r.getBool(m.value)) p.component->setEnabled(*b);
          continue;
        }
        const FieldInfo* f = type->field(m.key);
        if (!f) {
          // The names to suggest from only when there is a mistake to suggest for.
          std::string hint;
          if (r.showsKey(m)) {
            std::vector<std::string> names;
            for (const FieldInfo* known : type->allFields())
              if (!known->runtime) names.push_back(known->name);
            hint = json::didYouMean(m.key, names);
          }
          r.errorAtKey(m, "unknown field " + json::quote(m.key) + " of " + type->name + hint);
          continue;
        }
        // Such fields exist but may not be set from a file. They get a message of their own, and
        // they are left out of the suggestions above.
        if (f->runtime) {
          r.errorAtKey(m, json::quote(m.key) + " of " + type->name + " is run-time state, not a designer field");
          continue;
        }
        // The codec writes straight into the component's field and uses this builder to resolve
        // references, in the ids of the scope set at the top of the loop.
        f->codec->load(f->access(*p.component), m.value, *this, *f);
      }
    }
    pending_.clear();
  }

  bool finish() {
    resolvePending();
    if (diags_.hasErrors() || !quiet_.empty()) {  // a quiet miss was blamed elsewhere: still nothing stays
      discardAll();
      return false;
    }
    // From here on the load counts as good, so its templates become available to later loads.
    for (auto& [key, root] : newTemplates_) cache_->templates[key] = Ref<GameObject>(root);
    // Two loops, so that OnSceneBuilt has run on every object of the scene before
    // finishConstruction is called for the first root. Templates are not in roots_ and get neither
    // call.
    for (GameObject* o : roots_) sceneBuilt(*o);
    for (GameObject* o : roots_) engine_.finishConstruction(*o);
    return true;
  }

  static void sceneBuilt(GameObject& o) {
    // The component list is fetched and measured again on each turn, so a component added by
    // OnSceneBuilt is reached too. Components of a parent come before those of its children.
    for (size_t i = 0; i < o.components().size(); ++i) o.components()[i]->OnSceneBuilt();
    for (Transform* t : o.transform().children()) sceneBuilt(t->gameObject());
  }

  void discardAll() {
    // Last made goes first. Templates that came from the engine's cache are not in created_ and so
    // survive a failed load.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) engine_.discardConstructed(**it);
    created_.clear();
    roots_.clear();
    newTemplates_.clear();
  }

  Engine& engine_;
  const Project& project_;
  std::set<const json::Node*> quiet_;  // uses of assets whose entries did not load
  const AssetDatabase& assets_;
  const Registry& registry_;
  json::Diagnostics& diags_;
  PrefabCache* cache_ = nullptr;
  Scene* scene_ = nullptr;
  std::map<std::string, std::unique_ptr<json::Document>> docs_;

 public:
  // Gives normalised paths of the files that were read and parsed, prefabs included. A file that
  // failed to open or parse is not among them.
  void openedFiles(std::set<std::string>& out) const {
    for (const auto& [key, doc] : docs_) out.insert(key);
  }

 private:
  std::vector<std::unique_ptr<Scope>> scopes_;
  Scope* cur_ = nullptr;
  std::vector<Pending> pending_;
  std::vector<LoadedComponent> made_;  // templates' components too
  bool keepMade_ = false;
  std::vector<GameObject*> created_;  // every root made, templates included
  std::vector<GameObject*> roots_;    // the scene's own roots
  std::vector<std::pair<std::string, GameObject*>> newTemplates_;
  std::map<std::string, GameObject*> building_;
  std::vector<std::string> prefabStack_;
  size_t objectCount_ = 0;
};

}  // namespace

bool loadSceneFile(Engine& engine, const Project& project, const AssetDatabase& assets, const std::string& path,
                   Scene& scene, json::Diagnostics& diags, const Registry& registry) {
  // The build decides success by whether its diagnostics hold errors. A fresh set keeps errors
  // already in diags from failing this load; they are joined afterwards.
  json::Diagnostics local;
  SceneBuild build(engine, project, assets, registry, local);
  bool ok = build.buildScene(path, &scene);
  diags.append(local);
  return ok;
}

bool validateFile(Engine& engine, const Project& project, const AssetDatabase& assets, const std::string& path,
                  json::Diagnostics& diags, const Registry& registry, const SceneInspector& inspect,
                  std::set<std::string>* opened) {
  json::Diagnostics local;
  SceneBuild build(engine, project, assets, registry, local);
  bool ok;
  // The suffix has 12 characters, so the size test demands at least one before it. Other paths are
  // treated as scenes.
  if (path.size() > 12 && path.ends_with(".prefab.json")) {
    ok = build.validatePrefab(path);
  } else {
    // The active scene serves as scratch space. After a successful check all root objects in it
    // are destroyed, including those that were there before.
    Scene* scratch = &engine.activeScene();
    if (inspect) build.keepMade();
    ok = build.buildScene(path, scratch);
    if (ok) {  // validation keeps nothing: the scene's objects go again, with their callbacks
      // Must come before the objects are destroyed and while build exists, since the list points
      // at live components and at entries in the build's documents.
      if (inspect) inspect(build.made());
      // The roots are collected first so that the engine's list is not walked while destroy works
      // on it. The Refs hold the objects in the meantime.
      std::vector<Ref<GameObject>> roots;
      for (GameObject* o : engine.sceneObjects())
        if (o->scene() == scratch && !o->transform().parent()) roots.emplace_back(o);
      for (auto& r : roots) engine.destroy(r.get());
    }
  }
  // Filled whether or not the check passed, so the caller learns which files were involved in a
  // failure too.
  if (opened) build.openedFiles(*opened);
  diags.append(local);
  return ok;
}

void installProject(Engine& engine, std::shared_ptr<Project> project, std::shared_ptr<AssetDatabase> assets,
                    std::shared_ptr<json::Diagnostics> diags, const Registry& registry) {
  engine.time().setFixedDeltaTime(project->settings.fixedTimestep);
  engine.setScreenSize(project->settings.screen);
  engine.setRegistry(&registry);
  engine.setService(project);
  engine.setService(assets);
  // The loader below captures plain pointers. Project, assets and diagnostics stay alive through
  // the services set on the engine; the registry is not owned here and must outlive the engine's
  // use of it.
  const Registry* reg = &registry;
  Project* p = project.get();
  AssetDatabase* a = assets.get();
  json::Diagnostics* d = diags.get();
  engine.setService(diags);
  engine.setBuild(p->scenes, [p, a, d, reg](Engine& e, int index, Scene& scene) {
    json::Diagnostics local;
    // index is used directly as a position in p->scenes, so it must lie within that list.
    bool ok = loadSceneFile(e, *p, *a, p->scenes[static_cast<size_t>(index)].path, scene, local, *reg);
    if (!ok) {
      e.log().error("Scene " + formatInt(index) + " (" + p->scenes[static_cast<size_t>(index)].path + ") could not be loaded:");
      // Only errors go to the log. Warnings are kept in local and reach the project's diagnostics
      // through the append below, which runs for good and failed loads alike.
      for (const auto& diag : local.sorted())
        if (diag.severity == json::Severity::Error) e.log().error(json::formatDiagnostic(diag));
      if (local.dropped() > 0) e.log().error("... and " + formatInt(static_cast<int64_t>(local.dropped())) + " more problems");
    }
    d->append(local);
    return ok;
  });
}

}  // namespace tesslar
