// The inspector edits fields through the registry's codecs, as scene files write values.
#include "platform/core/enum_table.hpp"
#include <gtest/gtest.h>

#include "platform/io/project.hpp"
#include "platform/io/reflect.hpp"
#include "platform/render/render_components.hpp"
#include "platform/window/inspector.hpp"

#include <filesystem>
#include <fstream>

#include "platform/io/headless.hpp"

namespace tesslar {
namespace {

// Holds one field of each kind the test edits: a number, an enum, an object reference, a list and
// an asset pointer. The defaults differ from the values applied later, so an edit that reports
// success but writes nothing still fails the comparison.
class Probe : public Component {
 public:
  TESSLAR_MEMBER_ENUM(Mode, Nothing, OnEnable, OnTrigger)
  float delay = 0.5f;
  Mode mode = Mode::Nothing;
  Ref<GameObject> target;
  std::vector<Vector3> points;
  Material* material = nullptr;
};

// Builds the type once. The registry and the info pointer are function statics and the lambda runs
// on the first call alone, so the returned reference and the field infos taken from it stay valid
// for the whole run. The enum is registered before the component whose field uses it.
const TypeInfo& probeType() {
  static Registry reg;
  static const TypeInfo* info = [] {
    registerRenderTypes(reg);
    registerEnum<Probe::Mode>(reg, "Probe.Mode");
    return &registerComponent<Probe>(reg, "Probe", "Tests", "_Tests/Probe")
                .field("delay", &Probe::delay)
                .range(0, 60)
                .field("mode", &Probe::mode)
                .field("target", &Probe::target)
                .field("points", &Probe::points)
                .field("material", &Probe::material)
                .info();
  }();
  return *info;
}

TEST(Inspector, EditsEveryKindOfFieldThroughItsCodecAndRefusesWhatDoesNotFit) {
  Engine engine;
  auto assets = std::make_shared<AssetDatabase>();
  auto mat = std::make_unique<Material>();
  mat->setName("mat_ground");
  // The database takes over the unique_ptr, so the test keeps the address of the stored material
  // to compare the field with later.
  Material* ground = &static_cast<Material&>(assets->add(std::move(mat)));
  engine.setService(assets);
  GameObject* other = engine.createObject("Other");
  // This id is what {"ref": "p2"} resolves to below. The host object gets none here and is
  // addressed by its path instead.
  other->setFileId("p2");
  GameObject* o = engine.createObject("Host");
  Probe* p = o->addComponent<Probe>();
  const TypeInfo& type = probeType();
  // Folds the result and the reason into one string: "ok" on success, otherwise the reason, so a
  // failed comparison prints why the edit was refused.
  auto apply = [&](const char* field, const std::string& json) {
    std::string why;
    bool ok = Inspector::applyField(engine, *p, *type.field(field), json, why);
    return ok ? std::string("ok") : why;
  };

  EXPECT_EQ(apply("delay", "2.5"), "ok");
  EXPECT_EQ(p->delay, 2.5f);
  EXPECT_EQ(apply("mode", "\"OnTrigger\""), "ok");
  EXPECT_EQ(p->mode, Probe::Mode::OnTrigger);
  EXPECT_EQ(apply("target", R"({"ref": "p2"})"), "ok");
  EXPECT_EQ(p->target.get(), other);
  EXPECT_EQ(apply("target", R"({"path": "Host"})"), "ok") << "objects made at run time go by path";
  EXPECT_EQ(p->target.get(), o);
  EXPECT_EQ(apply("points", "[[0, 1, 2], [3, 4, 5]]"), "ok");
  EXPECT_EQ(p->points.size(), 2u);
  EXPECT_EQ(apply("material", R"({"asset": "mat_ground"})"), "ok");
  EXPECT_EQ(p->material, ground);
  EXPECT_EQ(Inspector::fieldJson(*p, *type.field("material")), R"({"asset":"mat_ground"})");

  // Refusals leave the field as it was, a half-read list included.
  EXPECT_NE(apply("mode", "\"OnTriger\""), "ok");
  EXPECT_EQ(p->mode, Probe::Mode::OnTrigger);
  // The first point is valid and the second is a string. A codec that wrote each element as it
  // read it would leave [9, 9, 9] at index 0, so both the size and the first point are checked.
  EXPECT_NE(apply("points", "[[9, 9, 9], \"x\"]"), "ok");
  EXPECT_EQ(p->points.size(), 2u);
  EXPECT_EQ(p->points[0], (Vector3{0, 1, 2}));
  EXPECT_NE(apply("target", R"({"ref": "nobody"})"), "ok");
  EXPECT_EQ(p->target.get(), o);
  EXPECT_NE(apply("delay", "[1"), "ok") << "not JSON";
  EXPECT_EQ(p->delay, 2.5f);
}

}  // namespace
}  // namespace tesslar

namespace tesslar {
namespace {

namespace fs = std::filesystem;

// A watched file's reload loads the scene anew: the selection follows the object's path into it.
// An object destroyed while its scene plays on ends the selection instead.
TEST(Inspector, KeepsTheSelectionAcrossAReloadByObjectPath) {
  const fs::path dir = fs::temp_directory_path() / ("tesslar-inspector-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "project.json") << R"({"name": "t", "scenes": ["scenes/main.scene.json"]})";
  // Two coins share the path Board/Coin on purpose: the last check needs a second object that a
  // lookup by path could wrongly pick.
  std::ofstream(dir / "scenes/main.scene.json")
      << R"({"objects": [{"name": "Board", "children": [{"name": "Tile"}, {"name": "Coin"}, {"name": "Coin"}]}]})";
  HeadlessSession session;
  ASSERT_TRUE(session.open(dir) && session.start(0)) << session.diagnostics().format();
  Engine& engine = session.engine();
  // Returns the first object with the path, so with both coins alive it gives the earlier one in
  // scene order.
  auto find = [&](const std::string& path) -> GameObject* {
    for (GameObject* o : engine.sceneObjects())
      if (o->path() == path) return o;
    return nullptr;
  };
  Inspector inspector(engine);
  inspector.select(find("Board/Coin"));
  // The id is saved by value, as the object itself does not outlive the load. Comparing ids then
  // proves that the object found later is a new one.
  const ObjectId before = find("Board/Coin")->instanceId();
  ASSERT_TRUE(engine.loadSceneNow(0));
  engine.stepFrames(1, 1.0 / 60);
  GameObject* after = find("Board/Coin");
  ASSERT_TRUE(after && !(after->instanceId() == before));
  EXPECT_EQ(inspector.selected(), after);
  engine.destroy(after);
  engine.stepFrames(1, 1.0 / 60);
  // The other coin still answers to the path, which gives the null selection below its meaning.
  ASSERT_NE(find("Board/Coin"), nullptr);
  EXPECT_EQ(inspector.selected(), nullptr) << "not the other coin of the same path";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tesslar
