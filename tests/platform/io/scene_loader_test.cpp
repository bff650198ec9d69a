/*
 * Writes small projects into a temporary folder, loads them through a headless session, and checks
 * either the objects that result or the text of the problems reported. A registry shared by the
 * tests describes one asset type and one component that has a field of each form. The fixture
 * writes the project, and load() then writes the main scene, opens the project and starts it,
 * returning the problems as text or "" on success. Objects can be looked up by their file id only
 * after a load. Prefab files have to be written before the load that uses them.
 */
#include "platform/core/enum_table.hpp"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/io/headless.hpp"
#include "platform/io/platform_types.hpp"
#include "platform/io/reflect.hpp"

using namespace tesslar;
namespace fs = std::filesystem;

namespace {

// The ordinals matter as well as the names: a flags field uses bit i for ordinal i, so OnEnable is
// 2 and OnTrigger is 4 in a mask.
TESSLAR_ENUM(Mode, Nothing = 0, OnEnable = 1, OnTrigger = 2)

class TestVar : public Asset {
 public:
  int32_t Value = 0;
};

// A component with a field of every form the files know.
class Everything : public Component {
 public:
  bool b = false;
  int32_t i = 0;
  float f = 0;
  std::string s;
  Vector2 v2;
  Vector3 v3;
  Color c = Color::white();
  Mode mode = Mode::Nothing;
  // A set of Mode members as a mask, registered with flags<Mode>(). A file may give the names or
  // the number: ["OnEnable", "OnTrigger"] and 6 load alike.
  int32_t moments = 0;
  // A layer mask. A file may list layer numbers and names together, or give the mask itself: [7,
  // "Player1"] is 128 + 2048 = 2176, with Player1 as layer 11.
  uint32_t layers = 0;
  Ref<GameObject> object;
  Ref<Transform> transformRef;
  Ref<Everything> other;
  TestVar* variable = nullptr;
  Prefab prefab;
  // Holds either a constant or a link to an asset. A bare number in the file sets constantValue
  // and leaves useConstant true; an asset link turns it false.
  struct Reference {
    bool useConstant = true;
    int32_t constantValue = 0;
    TestVar* variable = nullptr;
  } reference;
  std::vector<int32_t> numbers;
  std::vector<Ref<GameObject>> objects;
  EventList onFire;
  int32_t hits = 0;  // run-time
  void Hit() { ++hits; }
  // Takes an argument so that a stored event call can be seen to pass its "arg" on.
  void Add(int32_t n) { hits += n; }
};

Registry& testRegistry() {
  // Built on first use and shared by the tests in this process. It is never deleted, so nothing
  // that refers to it at exit can find it gone.
  static Registry* reg = [] {
    auto* r = new Registry;
    registerCoreTypes(*r);
    // This name is what messages show, as in "unknown member ... of Everything.Mode", so the
    // expected texts below depend on it.
    registerEnum<Mode>(*r, "Everything.Mode");
    registerAsset<TestVar>(*r, "TestVar", "Tests", "Tests/Create Var", "New Var").field("Value", &TestVar::Value);
    // A call such as range() or runtime() applies to the field added just before it. The bound
    // 0.1f is slightly more than 0.1 when widened to double, yet a file's 0.1 must be accepted and
    // 0.0999 refused, so the check has to respect float precision. A field marked runtime() is
    // known by name, but a file may not set it.
    registerComponent<Everything>(*r, "Everything", "Tests", "_Tests/Everything")
        .field("b", &Everything::b)
        .field("i", &Everything::i).range(-1000, 1000)
        .field("f", &Everything::f).range(0.1f, 100)
        .field("s", &Everything::s)
        .field("v2", &Everything::v2)
        .field("v3", &Everything::v3)
        .field("c", &Everything::c)
        .field("mode", &Everything::mode)
        .field("moments", &Everything::moments).flags<Mode>()
        .field("layers", &Everything::layers).layerMask()
        .field("object", &Everything::object)
        .field("transformRef", &Everything::transformRef)
        .field("other", &Everything::other)
        .field("variable", &Everything::variable)
        .field("prefab", &Everything::prefab)
        .field("reference", &Everything::reference)
        .field("numbers", &Everything::numbers)
        .field("objects", &Everything::objects)
        .field("onFire", &Everything::onFire)
        .field("hits", &Everything::hits).runtime()
        .method("Hit", &Everything::Hit)
        .method("Add", &Everything::Add);
    return r;
  }();
  return *reg;
}

class SceneFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart. The name of a parameterised test contains a slash,
    // so its folder is nested one deeper, and create_directories makes the parent too.
    dir = fs::temp_directory_path() / ("tesslar-scene-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "prefabs");
    // The layer names and the tag "Crate" are the ones the scenes below use; the expected
    // suggestions for misspelt tags depend on them as well.
    write("project.json",
          R"({"name": "t", "scenes": ["scenes/main.scene.json"], "assets": ["game.assets.json"],
              "layers": {"7": "Ground", "11": "Player1"}, "tags": ["Crate"]})");
    write("game.assets.json", R"({"variables": [{"name": "I_Score", "type": "TestVar", "value": 3}]})");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir / rel).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a load reads it.
    std::ofstream(dir / rel) << text;
  }
  // Loads the main scene; returns the formatted problems ("" when it loaded).
  std::string load(const std::string& scene) {
    write("scenes/main.scene.json", scene);
    // Each load starts a new session and destroys the previous one, so object pointers taken from
    // an earlier load must not be used afterwards.
    session = std::make_unique<HeadlessSession>(testRegistry());
    // Opening and starting can each fail, and both leave their problems in the session's
    // diagnostics. The session is kept after a failure so that a test can still look into its
    // engine.
    if (!session->open(dir)) return session->diagnostics().format();
    if (!session->start(0)) return session->diagnostics().format();
    return "";
  }
  // Needs a session from load(). Returns the first object with this id, or null when there is
  // none.
  GameObject* byId(const std::string& id) {
    for (GameObject* o : session->engine().sceneObjects())
      if (o->fileId() == id) return o;
    return nullptr;
  }
  fs::path dir;
  std::unique_ptr<HeadlessSession> session;
};

TEST_F(SceneFiles, EveryFieldFormLoads) {
  write("prefabs/p.prefab.json", R"({"name": "P"})");
  // Object "a" refers to "b", which comes later in the file, so references can be resolved only
  // once every object is known. "a" writes its fields in their long forms, and "b" uses bare
  // numbers for the same kinds of field.
  std::string problems = load(R"({"objects": [
    {"id": "a", "name": "A", "layer": "Player1", "tag": "Crate", "position": [1, 2, 3], "components": [
      {"type": "Everything", "b": true, "i": -5, "f": 0.1, "s": "hi", "v2": [1, 2], "v3": [1, 2, 3],
       "c": [0.5, 0.5, 0.5, 1], "mode": "OnTrigger", "moments": ["OnEnable", "OnTrigger"], "layers": [7, "Player1"],
       "object": {"ref": "b"}, "transformRef": {"ref": "b"}, "other": {"ref": "b", "component": "Everything"},
       "variable": {"asset": "I_Score"}, "prefab": {"prefab": "prefabs/p.prefab.json"},
       "reference": {"asset": "I_Score"}, "numbers": [1, 2, 3], "objects": [{"ref": "a"}, null],
       "onFire": [{"target": {"ref": "b"}, "component": "Everything", "method": "Add", "arg": 4},
                  {"target": {"ref": "b"}, "method": "SetActive", "arg": false}]}]},
    {"id": "b", "name": "B", "components": [{"type": "Everything", "mode": 1, "moments": 6, "layers": 2176,
                                            "reference": 7}]}]})");
  ASSERT_EQ(problems, "");
  auto* a = byId("a")->getComponent<Everything>();
  auto* b = byId("b")->getComponent<Everything>();
  EXPECT_EQ(byId("a")->layer(), 11);
  EXPECT_EQ(byId("a")->tag(), "Crate");
  EXPECT_TRUE(a->b);
  EXPECT_EQ(a->i, -5);
  EXPECT_EQ(a->f, 0.1f) << "a float field takes its own float bound";
  EXPECT_EQ(a->s, "hi");
  EXPECT_EQ(a->v3, (Vector3{1, 2, 3}));
  EXPECT_EQ(a->mode, Mode::OnTrigger);
  EXPECT_EQ(a->moments, 0b110);  // bit i for the member with ordinal i
  EXPECT_EQ(a->layers, (1u << 7) | (1u << 11));
  EXPECT_EQ(a->object.get(), byId("b"));
  EXPECT_EQ(a->transformRef.get(), &byId("b")->transform());
  EXPECT_EQ(a->other.get(), b);
  // The field points at the session's own asset and not at a copy, so a change to the asset
  // reaches whoever links to it.
  EXPECT_EQ(a->variable, session->asset<TestVar>("I_Score"));
  EXPECT_EQ(a->variable->Value, 3);
  ASSERT_TRUE(a->prefab);
  // A prefab field holds a template, not an object of the scene.
  EXPECT_TRUE(a->prefab.get()->isTemplate());
  EXPECT_FALSE(a->reference.useConstant);
  EXPECT_EQ(a->numbers, (std::vector<int32_t>{1, 2, 3}));
  // The null in the list keeps its place as an empty reference, so the size is 2 and not 1.
  EXPECT_EQ(a->objects.size(), 2u);
  EXPECT_EQ(b->mode, Mode::OnEnable);
  EXPECT_EQ(b->moments, 6);
  EXPECT_EQ(b->layers, 2176u);
  EXPECT_TRUE(b->reference.useConstant);
  EXPECT_EQ(b->reference.constantValue, 7);
  // Runs both stored calls: Add(4) takes hits on "b" from 0 to 4, and SetActive(false) then
  // switches "b" off. The second call names no component and reaches the object itself.
  a->onFire.invoke();
  EXPECT_EQ(b->hits, 4);
  EXPECT_FALSE(byId("b")->activeSelf());
}

struct BadCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits.
  const char* name;
  const char* scene;
  const char* expected;  // the whole report
};

// Joins the project fixture to the table, so each case runs with a folder and a session of its
// own.
class BadScenes : public SceneFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadScenes, GetsItsExactMessageAndCreatesNothing) {
  // Two prefabs that include each other. They are written for every case, but loading fails only
  // for a scene that uses one of them.
  write("prefabs/loop_a.prefab.json", R"({"name": "A", "children": [{"prefab": "prefabs/loop_b.prefab.json"}]})");
  write("prefabs/loop_b.prefab.json", R"({"name": "B", "children": [{"prefab": "prefabs/loop_a.prefab.json"}]})");
  std::string problems = load(GetParam().scene);
  EXPECT_EQ(problems, GetParam().expected);
  // A scene with a problem must leave nothing behind, not even the objects that were correct.
  EXPECT_TRUE(session->engine().sceneObjects().empty());
}

// A report line is the file, line and column, then the path to the value within the JSON, then the
// message. A wrong name is placed at its key and a wrong value at the value: "mdoe" starts in
// column 53, while the "three" given for "i" starts in column 58. A cycle is reported in the file
// that closes it, here loop_b. Since the whole text is compared, rewording a message or
// reformatting a scene means updating its case.
const BadCase kBadCases[] = {
    {"UnknownType", R"({"objects": [{"components": [{"type": "Everythin"}]}]})",
     "scenes/main.scene.json:1:39: /objects/0/components/0/type: unknown component type \"Everythin\" (did you mean \"Everything\"?)\n"},
    {"UnknownField", R"({"objects": [{"components": [{"type": "Everything", "mdoe": 1}]}]})",
     "scenes/main.scene.json:1:53: /objects/0/components/0/mdoe: unknown field \"mdoe\" of Everything (did you mean \"mode\"?)\n"},
    {"WrongValueType", R"({"objects": [{"components": [{"type": "Everything", "i": "three"}]}]})",
     "scenes/main.scene.json:1:58: /objects/0/components/0/i: expected an integer, found the string \"three\"\n"},
    {"UnknownMember", R"({"objects": [{"components": [{"type": "Everything", "mode": "OnTriger"}]}]})",
     "scenes/main.scene.json:1:61: /objects/0/components/0/mode: unknown member \"OnTriger\" of Everything.Mode (did you mean \"OnTrigger\"?)\n"},
    {"MissingId", R"({"objects": [{"id": "a", "components": [{"type": "Everything", "object": {"ref": "x"}}]}]})",
     "scenes/main.scene.json:1:82: /objects/0/components/0/object/ref: no object with id \"x\" in this file\n"},
    {"DuplicateId", R"({"objects": [{"id": "a"}, {"id": "a"}]})",
     "scenes/main.scene.json:1:34: /objects/1/id: duplicate id \"a\"\n"},
    {"BadCallTarget",
     R"({"objects": [{"id": "a", "components": [{"type": "Everything", "onFire": [{"target": {"ref": "a"}, "component": "Everything", "method": "Hitt"}]}]}]})",
     "scenes/main.scene.json:1:137: /objects/0/components/0/onFire/0/method: no method \"Hitt\" on Everything (did you mean \"Hit\"?)\n"},
    {"PrefabCycle", R"({"objects": [{"prefab": "prefabs/loop_a.prefab.json"}]})",
     "prefabs/loop_b.prefab.json:1:39: /children/0/prefab: the prefab includes itself: prefabs/loop_a.prefab.json -> "
     "prefabs/loop_b.prefab.json -> prefabs/loop_a.prefab.json\n"},
    {"PathEscapes", R"({"objects": [{"prefab": "../outside.prefab.json"}]})",
     "scenes/main.scene.json:1:25: /objects/0/prefab: the path \"../outside.prefab.json\" leaves the project directory\n"},
    {"AbsolutePath", R"({"objects": [{"prefab": "/etc/passwd"}]})",
     "scenes/main.scene.json:1:25: /objects/0/prefab: the path \"/etc/passwd\" is absolute; paths are relative to the project directory\n"},
    {"Truncated", R"({"objects": [{"name": )",
     "scenes/main.scene.json:1:23: /objects/0/name: unexpected end of file; the object at line 1, column 14 is not closed\n"},
    {"OutOfRange", R"({"objects": [{"components": [{"type": "Everything", "i": 5000}]}]})",
     "scenes/main.scene.json:1:58: /objects/0/components/0/i: the integer 5000 is outside the field's range -1000 to 1000\n"},
    {"FloatBelowRange", R"({"objects": [{"components": [{"type": "Everything", "f": 0.0999}]}]})",
     "scenes/main.scene.json:1:58: /objects/0/components/0/f: the number 0.0999 is outside the field's range 0.1 to 100\n"},
    {"UnknownTag", R"({"objects": [{"tag": "Crates"}]})",
     "scenes/main.scene.json:1:22: /objects/0/tag: unknown tag \"Crates\" (add it to the project's tags) (did you mean \"Crate\"?)\n"},
    {"RuntimeField", R"({"objects": [{"components": [{"type": "Everything", "hits": 3}]}]})",
     "scenes/main.scene.json:1:53: /objects/0/components/0/hits: \"hits\" of Everything is run-time state, not a designer field\n"},
};

// Without this generator the cases would be numbered; with it a failure shows the case's name.
INSTANTIATE_TEST_SUITE_P(Table, BadScenes, ::testing::ValuesIn(kBadCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SceneFiles, EveryProblemOfAFileIsReportedAtOnce) {
  std::string problems = load(R"({"objects": [
    {"components": [{"type": "Nope"}]},
    {"components": [{"type": "Everything", "i": 1.5, "b": 1}]}]})");
  EXPECT_NE(problems.find(":2:"), std::string::npos) << problems;
  EXPECT_NE(problems.find("expected an integer"), std::string::npos) << problems;
  EXPECT_NE(problems.find("expected true or false"), std::string::npos) << problems;
}

TEST_F(SceneFiles, LinkOutOfTheProjectIsRefusedWithoutOpeningIt) {
  // The second target's folder starts with the project folder's name: a prefix is not inside.
  const fs::path twin = dir.string() + "-twin";
  // The twin folder lies beside the project, not in it, so TearDown does not remove it and the
  // test has to.
  fs::create_directories(twin);
  for (const fs::path& outside : {dir.parent_path() / ("tesslar-outside-" + std::to_string(::getpid()) + ".json"),
                                  twin / "outside.json"}) {
    // The target is a well-formed prefab, so its place is the one reason to refuse it.
    std::ofstream(outside) << R"({"name": "Outside"})";
    // Removes the link itself and not its target. In the first round there is none and the call
    // does nothing; in the second, create_symlink would fail if the old link were still there.
    fs::remove(dir / "prefabs/link.prefab.json");
    fs::create_symlink(outside, dir / "prefabs/link.prefab.json");
    std::string problems = load(R"({"objects": [{"prefab": "prefabs/link.prefab.json"}]})");
    EXPECT_NE(problems.find("leads out of the project directory"), std::string::npos) << outside << problems;
    fs::remove(outside);
  }
  fs::remove_all(twin);
}

TEST_F(SceneFiles, PrefabInstancesKeepTheirInnerReferencesToThemselves) {
  // The ids "root" and "kid" belong to the prefab file, so both instances in the scene carry the
  // same ones. A lookup across the whole scene could tie p2 to the child of p1.
  write("prefabs/pair.prefab.json", R"({"id": "root", "name": "Pair", "components": [
      {"type": "Everything", "object": {"ref": "kid"}, "other": {"ref": "root", "component": "Everything"}}],
    "children": [{"id": "kid", "name": "Kid"}]})");
  ASSERT_EQ(load(R"({"objects": [
      {"prefab": "prefabs/pair.prefab.json", "id": "p1", "position": [1, 0, 0]},
      {"prefab": "prefabs/pair.prefab.json", "id": "p2", "override": {"Everything": {"i": 9}}},
      {"id": "spawner", "components": [{"type": "Everything", "prefab": {"prefab": "prefabs/pair.prefab.json"}}]}]})"),
            "");
  for (const char* id : {"p1", "p2"}) {
    GameObject* root = byId(id);
    ASSERT_NE(root, nullptr);
    auto* e = root->getComponent<Everything>();
    // The reference must lead to this instance's own child, which is why it is compared by address
    // and not by name.
    EXPECT_EQ(e->object.get(), &root->transform().getChild(0)->gameObject()) << id;
    EXPECT_EQ(e->other.get(), e) << id;
  }
  // The override changes "i" and nothing else: the references checked in the loop still hold for
  // p2.
  EXPECT_EQ(byId("p2")->getComponent<Everything>()->i, 9);
  // A copy of the template made at run time points at its own parts too.
  Prefab& p = byId("spawner")->getComponent<Everything>()->prefab;
  // Copies the template directly, without reading the file again, so the inner references have to
  // be redirected while copying.
  GameObject* copy = session->engine().instantiate(*p.get(), Vector3{}, Quaternion::identity());
  auto* e = copy->getComponent<Everything>();
  EXPECT_EQ(e->object.get(), &copy->transform().getChild(0)->gameObject());
  EXPECT_EQ(e->other.get(), e);
}

TEST_F(SceneFiles, DeepNestingIsALoadErrorNotACrash) {
  // A parser that recursed for each bracket without a limit could run out of stack here. The
  // brackets are never closed either, so the depth message also shows that reading stopped well
  // before the end.
  std::string deep(100000, '[');
  std::string problems = load("{\"objects\": " + deep);
  // Prints just the start of the report, in case it is very long.
  EXPECT_NE(problems.find("nesting deeper than 256 levels"), std::string::npos) << problems.substr(0, 300);
  std::string prefab = R"({"name": "N", "children": [{"prefab": "prefabs/n1.prefab.json"}]})";
  // File n1 includes n2, and so on until n40 includes n41. No file repeats, so the check for
  // cycles does not apply and the depth limit of 32 has to stop it.
  for (int i = 1; i <= 40; ++i)
    write("prefabs/n" + std::to_string(i) + ".prefab.json",
          R"({"name": "N", "children": [{"prefab": "prefabs/n)" + std::to_string(i + 1) + R"(.prefab.json"}]})");
  // Ends the chain with a valid prefab, so that the depth is the one thing wrong and not a missing
  // file.
  write("prefabs/n41.prefab.json", R"({"name": "Last"})");
  problems = load(R"({"objects": [{"prefab": "prefabs/n1.prefab.json"}]})");
  EXPECT_NE(problems.find("prefabs nested deeper than 32 levels"), std::string::npos) << problems;
}

}  // namespace
