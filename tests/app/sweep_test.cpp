// Every component the kit and the game register, taken from the registry itself: placed bare on an
// object, every method called twice, disabled and enabled, deactivated and activated, destroyed.
// A new group is swept as soon as it is in the groups list; the sanitizer build runs this too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/session.hpp"
#include "platform/core/enum_table.hpp"
#include "platform/io/headless.hpp"
#include "platform/io/json_out.hpp"
#include "platform/io/reflect.hpp"
#include "platform/io/type_groups.hpp"

using namespace tesslar;
namespace fs = std::filesystem;

namespace {

bool swept(std::string_view folder) { return folder.starts_with("kit/") || folder == "game" || folder.starts_with("game/"); }

// A project with no scene of its own, started: scene loads the components ask for are logged and
// refused.
struct EmptyProject {
  fs::path dir;
  AppSession session;
  bool started = false;
  explicit EmptyProject(const std::string& prefix) : dir(fs::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "project.json") << R"({"name": "sweep", "scenes": ["scenes/empty.scene.json"]})";
    std::ofstream(dir / "scenes/empty.scene.json") << R"({"objects": []})";
    started = session.open(dir, SessionPlan{}) && session.start(0);
  }
  ~EmptyProject() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// Method arguments that a designer could leave at their zero: each kind twice, the second unlike
// the first so that toggles and indices move.
CallArg argFor(ArgKind kind, int round) {
  CallArg a;
  switch (kind) {
    case ArgKind::Bool: a.value = round == 1; break;
    case ArgKind::Int: a.value = int32_t{round}; break;
    case ArgKind::Float: a.value = round * 0.5f; break;
    case ArgKind::String: a.value = std::string(round ? "x" : ""); break;
    case ArgKind::Vector3: a.value = Vector3{0, static_cast<float>(round), 0}; break;
    case ArgKind::Object: a.value = Ref<Object>(); break;
    case ArgKind::None: break;
  }
  return a;
}

TEST(RegistrySweep, EveryKitAndGameComponentLivesAWholeLifeBare) {
  // The groups registered one by one, to learn which types each brought.
  std::map<std::string, std::string> groupOf;
  std::map<std::string, int> perGroup;
  {
    Registry byGroup;
    for (const TypeGroup& g : typeGroups()) {
      size_t before = byGroup.types().size();
      for (auto* registration : g.registrations) registration(byGroup);
      for (size_t i = before; i < byGroup.types().size(); ++i)
        groupOf[byGroup.types()[i]->name] = std::string(g.folder);
      if (swept(g.folder)) perGroup[std::string(g.folder)] = 0;
    }
  }
  ensureAllTypesRegistered();
  const Registry& reg = Registry::global();
  EmptyProject project("tesslar-sweep-");
  ASSERT_TRUE(project.started) << project.session.diagnostics().format();
  Engine& engine = project.session.engine();

  struct Made {
    Ref<GameObject> object;
    Ref<Component> component;
    const TypeInfo* type;
  };
  std::vector<Made> made;
  for (const auto& t : reg.types()) {
    if (!t->createComponent || !swept(groupOf[t->name])) continue;
    GameObject* o = engine.createObject("sweep " + t->name);
    Component* c = o->addComponent(t->createComponent());
    made.push_back({o, c, t.get()});
    ++perGroup[groupOf[t->name]];
  }
  for (auto& [group, count] : perGroup) EXPECT_GT(count, 0) << group << " registers no component";
  engine.stepFrames(2, 1.0 / 60);

  for (int round = 0; round < 2; ++round) {
    for (Made& m : made) {
      for (const MethodInfo* method : m.type->allMethods()) {
        if (Component* c = m.component.get()) method->invoke(*c, argFor(method->arg, round));
      }
    }
    engine.stepFrames(3, 1.0 / 60);
  }
  for (Made& m : made)
    if (Component* c = m.component.get()) c->setEnabled(false);
  engine.stepFrames(1, 1.0 / 60);
  for (Made& m : made)
    if (Component* c = m.component.get()) c->setEnabled(true);
  engine.stepFrames(1, 1.0 / 60);
  for (Made& m : made)
    if (GameObject* o = m.object.get()) o->setActive(false);
  engine.stepFrames(1, 1.0 / 60);
  for (Made& m : made)
    if (GameObject* o = m.object.get()) o->setActive(true);
  engine.stepFrames(60, 1.0 / 60);  // delayed calls and tweens started above run out
  for (Made& m : made)
    if (GameObject* o = m.object.get()) engine.destroy(o);
  engine.stepFrames(2, 1.0 / 60);
  for (Made& m : made) EXPECT_FALSE(m.object) << m.type->name << ": its object outlived its destruction";
}

// A field type that writes itself into the dump's text gives the same text as its tree.
TEST(RegistrySweep, EveryFieldWritesWhatItsTreeDumps) {
  ensureAllTypesRegistered();
  const Registry& reg = Registry::global();
  EmptyProject project("tesslar-sweep-write-");
  ASSERT_TRUE(project.started) << project.session.diagnostics().format();
  Engine& engine = project.session.engine();
  struct Paths : DumpContext {
    OrderedJson objectRef(const GameObject& o) override { return {{"path", o.path()}}; }
  } ctx;
  std::vector<std::pair<const TypeInfo*, Ref<Component>>> made;
  for (const auto& t : reg.types())
    if (t->createComponent) made.emplace_back(t.get(), engine.createObject("w " + t->name)->addComponent(t->createComponent()));
  engine.stepFrames(3, 1.0 / 60);
  int written = 0;
  for (auto& [type, component] : made) {
    Component* c = component.get();
    if (!c) continue;
    for (const FieldInfo* f : type->allFields()) {
      if (!f->codec->write) continue;
      JsonOut direct, tree;
      writeField(*f, f->access(*c), direct, ctx);
      tree.value(f->codec->dump(f->access(*c), ctx, *f));
      EXPECT_EQ(direct.take(), tree.take()) << type->name << "." << f->name;
      ++written;
    }
  }
  EXPECT_GT(written, 100);
}

}  // namespace

namespace {

// Every enumeration's members come from its one table: names and values map back to each other,
// none is repeated, and a member that is not an integer literal fails at registration.
TEST(RegistrySweep, EveryEnumerationRoundTripsThroughItsNames) {
  Registry reg;
  registerAllTypes(reg);
  ASSERT_FALSE(reg.enums().empty());
  for (const auto& e : reg.enums()) {
    std::set<std::string> names;
    std::set<int32_t> values;
    for (const auto& [name, value] : e->members) {
      EXPECT_TRUE(names.insert(name).second) << e->name << ": " << name << " twice";
      EXPECT_TRUE(values.insert(value).second) << e->name << ": value " << value << " twice";
      ASSERT_TRUE(e->nameOf(value)) << e->name << "." << name;
      EXPECT_EQ(*e->nameOf(value), name) << e->name;
      EXPECT_EQ(e->valueOf(name), value) << e->name;
    }
  }
}

TESSLAR_ENUM(Tidy, First, Second = 5, Third)
TESSLAR_ENUM(Flagged, A = 1, B = 2, C = 4, )

TEST(RegistrySweep, EnumerationTablesFollowCxxNumbering) {
  using M = std::vector<std::pair<std::string, int32_t>>;
  EXPECT_EQ(enumMembers<Tidy>(), (M{{"First", 0}, {"Second", 5}, {"Third", 6}}));
  EXPECT_EQ(static_cast<int32_t>(Tidy::Third), 6);
  EXPECT_EQ(enumMembers<Flagged>(), (M{{"A", 1}, {"B", 2}, {"C", 4}}));
  static_assert(enumCount<Tidy>() == 3 && enumCount<Flagged>() == 3);
  EXPECT_THROW(detail::parseEnumText("A = 1 << 2"), std::invalid_argument);
  EXPECT_THROW(detail::parseEnumText("A, , B"), std::invalid_argument);
}

// Two registries side by side: each resolves its own types, whatever was registered elsewhere.
TEST(RegistrySweep, RegistriesStandSideBySide) {
  Registry a, b;
  registerAllTypes(a);
  registerAllTypes(b);
  const TypeInfo* ta = a.findType("Material");
  const TypeInfo* tb = b.findType("Material");
  ASSERT_TRUE(ta && tb);
  EXPECT_NE(ta, tb);
  for (const auto& t : a.types())
    for (const FieldInfo& f : t->fields)
      if (f.refInfo) {
        EXPECT_EQ(a.findType(f.refInfo->name), f.refInfo) << t->name << "." << f.name;
      }
  EXPECT_EQ(a.findType("G_AddConditionIF")->field("selectCondition")->enumInfo->name, "G_AddConditionIF.ConditionType");
}

}  // namespace
