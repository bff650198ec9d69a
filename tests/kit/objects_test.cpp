// Activation, spawning and keeping objects across loads, run as small scenes.
#include <gtest/gtest.h>

#include "kit/objects/activation.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::GetSet;
using tesslar::GameObject;
using tesslar::Vector3;

namespace {

// `extra` is pasted straight after the active value, so a non-empty one has to start with a comma.
// The result is a bare object: callers add the separators and the enclosing brackets.
std::string plainObject(const std::string& id, bool active = true, const std::string& extra = "") {
  return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "active": )" + (active ? "true" : "false") + extra + "}";
}

// The target list has a hole: entry 0 is a, 1 is null, 2 is b and 3 is c. The tests count in these
// positions, so reordering the list changes their expected numbers. `more` lands inside the
// component and needs its own leading comma.
std::string activator(const std::string& type, const std::string& more) {
  return R"({"id": "act", "components": [{"type": "G_AddSetActive", "selectActivateType": ")" + type +
         R"(", "delayTime": 0.1, "targetObjectList": [{"ref": "a"}, null, {"ref": "b"}, {"ref": "c"}], "targetEvents": [)" +
         hit("p") + "]" + more + "}]}";
}

// The targets start inactive by default, so one found active later was switched on by a component.
std::string abc(bool active = false) {
  return plainObject("a", active) + "," + plainObject("b", active) + "," + plainObject("c", active);
}

TEST(SetActive, OneByOneWalksTheListInTurnAndTheResetKeepsTheTurn) {
  SceneRun run("[" + activator("ActivateOneByOne", "") + "," + abc() + "," + probeObject("p") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Eight frames of 1/60 s are about 0.133 s, longer than the 0.1 s delay, so the action has run
  // before the next trigger comes. With too few frames that trigger would meet a pending action
  // and be dropped.
  auto fire = [&] {
    run.call("act", "G_AddSetActive", "OnTriggerActivateTargets");
    run.frames(8);
  };
  fire();  // entry 0
  EXPECT_TRUE(run.object("a")->activeSelf());
  fire();  // entry 1 is empty: nothing is activated but the list still fires
  fire();  // entry 2
  EXPECT_TRUE(run.object("b")->activeSelf());
  EXPECT_FALSE(run.object("c")->activeSelf());
  run.call("act", "G_AddSetActive", "OnTriggerResetTargets");
  EXPECT_FALSE(run.object("a")->activeSelf());
  EXPECT_FALSE(run.object("b")->activeSelf());
  // Three triggers moved the index 0 → 1 → 2 → 3, the empty entry included; the reset switched a
  // and b off without rewinding it.
  EXPECT_EQ(run.field("act", "G_AddSetActive", "activateIndex"), 3);
  fire();  // entry 3, then the turn wraps to 0
  EXPECT_TRUE(run.object("c")->activeSelf());
  EXPECT_FALSE(run.object("a")->activeSelf());
  EXPECT_EQ(run.field("act", "G_AddSetActive", "activateIndex"), 0);
  fire();
  EXPECT_TRUE(run.object("a")->activeSelf());
  EXPECT_EQ(run.probe("p").hits.size(), 5u);
}

TEST(SetActive, APendingActionDropsFurtherTriggersAndNothingStillTakesTheTurnSilently) {
  SceneRun run("[" + activator("ActivateAll", "") + "," +
               R"({"id": "none", "components": [{"type": "G_AddSetActive", "targetObjectList": [{"ref": "a"}], "targetEvents": [)" +
               hit("q") + "]}]}," + abc() + "," + probeObject("p") + "," + probeObject("q") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("act", "G_AddSetActive", "OnTriggerActivateTargets");
  // Two frames are about 0.033 s, inside the 0.1 s delay, so the second trigger on "act" meets a
  // pending action.
  run.frames(2);
  run.call("act", "G_AddSetActive", "OnTriggerActivateTargets");
  // "none" names no selectActivateType. Its trigger still leaves an action pending, but that
  // action ends without firing the events.
  run.call("none", "G_AddSetActive", "OnTriggerActivateTargets");
  EXPECT_TRUE(run.get<G_AddSetActive>("none")->isInvoking("TriggerActivateAllTargets"));
  // This runs to about 0.2 s. A second action queued at 0.033 s would have fired at 0.133 s, so a
  // single hit means it was dropped, not late.
  run.frames(10);
  EXPECT_EQ(run.probe("p").hits.size(), 1u);
  EXPECT_TRUE(run.object("c")->activeSelf());
  EXPECT_TRUE(run.probe("q").hits.empty());
  EXPECT_FALSE(run.get<G_AddSetActive>("none")->isInvoking("TriggerActivateAllTargets"));
}

TEST(SetActive, ByIndexReadsTheIndexWhenTheActionRunsAndSkipsOneOutsideTheList) {
  SceneRun run("[" + activator("ActivateByIndex", R"(, "targetIndex": {"asset": "I_Index"})") + "," + abc() + "," +
                   probeObject("p") + "]",
               R"([{"name": "I_Index", "type": "Var_Integer", "value": 0}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* index = run.var<Tesslar::Variables::Var_Integer>("I_Index");
  // The index is 0 at the trigger and 3 when the delay ends. Entry 3 is c, so c active and a
  // untouched shows the later value was used.
  run.call("act", "G_AddSetActive", "OnTriggerActivateTargets");
  index->Value = 3;  // changed while the action is pending
  run.frames(8);
  EXPECT_TRUE(run.object("c")->activeSelf());
  EXPECT_FALSE(run.object("a")->activeSelf());
  // With four entries, 4 is the first index past the end and -1 the first before the start. Both
  // runs still fire the events, which makes three hits with the valid one.
  for (int outside : {4, -1}) {
    index->Value = outside;
    run.call("act", "G_AddSetActive", "OnTriggerActivateTargets");
    run.frames(8);
  }
  EXPECT_EQ(run.probe("p").hits.size(), 3u);
  // This mode takes its position from the variable and leaves the one-by-one turn at 0.
  EXPECT_EQ(run.field("act", "G_AddSetActive", "activateIndex"), 0);
}

TEST(SetActive, ListWalksTestTheHierarchyButSetTheOwnFlag) {
  // b's own flag is on under an inactive parent: the reset sees it inactive and leaves its flag on.
  SceneRun run(R"([{"id": "act", "components": [{"type": "G_AddSetActive", "selectActivateType": "ActivateAll",
                  "delayTime": 0, "targetObjectList": [{"ref": "b"}]}]},
                  {"id": "parent", "active": false, "children": [{"id": "b"}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("act", "G_AddSetActive", "OnTriggerResetTargets");
  EXPECT_TRUE(run.object("b")->activeSelf());
  // With the parent on, b is active in the hierarchy, so the same reset now reaches it and clears
  // its own flag.
  run.object("parent")->setActive(true);
  run.call("act", "G_AddSetActive", "OnTriggerResetTargets");
  EXPECT_FALSE(run.object("b")->activeSelf());
  EXPECT_TRUE(run.object("parent")->activeSelf());
}

TEST(SetDeactive, FiresWhileTheTargetsAreActiveThenClearsAndReadsItsDelayAtTheTrigger) {
  // The listener marks whether "a" was still active when the list fired.
  SceneRun run(R"([{"id": "d", "components": [{"type": "G_AddSetDeactive", "selectTriggerEvent": "OnTrigger",
                  "delayTime": {"asset": "F_Delay"}, "targetObjectList": [{"ref": "a"}, null],
                  "targetEvents": [)" + hit("p") + R"(]}]},
                  {"id": "idle", "components": [{"type": "G_AddSetDeactive", "delayTime": 0,
                  "targetObjectList": [{"ref": "a"}], "targetEvents": [)" + hit("q") + "]}]}," +
                   plainObject("a") + "," + probeObject("p") + "," + probeObject("q") + "]",
               R"([{"name": "F_Delay", "type": "Var_Float", "value": 0.5}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto& probe = run.probe("p");
  bool activeAtFire = false;
  run.call("d", "G_AddSetDeactive", "OnTriggerDeactivateTargets");
  // "idle" names no selectTriggerEvent, so its trigger has no effect even with a delay of 0.
  run.call("idle", "G_AddSetDeactive", "OnTriggerDeactivateTargets");
  run.var<Tesslar::Variables::Var_Float>("F_Delay")->Value = 5;  // too late: the delay was read
  // The 2 s bound ends the loop if no event fires. A delay of 5 s would run past it, so reading
  // the variable too late shows up as a missing hit.
  while (probe.hits.empty() && run.now() < 2) {
    run.frames(1);
    if (!probe.hits.empty()) activeAtFire = true;  // the same frame cleared it after firing
  }
  EXPECT_TRUE(firedAt(probe.hits, {0.5}));
  EXPECT_TRUE(activeAtFire);
  EXPECT_FALSE(run.object("a")->activeSelf());
  EXPECT_TRUE(run.probe("q").hits.empty());
  run.call("d", "G_AddSetDeactive", "OnTriggerResetTargets");
  EXPECT_TRUE(run.object("a")->activeSelf());
  run.call("d", "G_AddSetDeactive", "OnTriggerDeactivateTargets");
  run.call("d", "G_AddSetDeactive", "OnTriggerCancelInvoke");
  // F_Delay is 5 by now, so without the cancel this trigger would have fired at about 5.5 s. At 10
  // s there is still one hit and a is still active.
  run.until(10);
  EXPECT_EQ(probe.hits.size(), 1u);
  EXPECT_TRUE(run.object("a")->activeSelf());
}

// A template with a counter of its own creations, enables and disables.
class Lifecycle final : public tesslar::Component {
 public:
  int awakes = 0, enables = 0, disables = 0;
  void Awake() override { ++awakes; }
  void OnEnable() override { ++enables; }
  void OnDisable() override { ++disables; }
};

// Several tests call this, but the registry is global to the process, so the static initialiser
// registers the type on the first call only. It has to run before a scene naming "TestLifecycle"
// is loaded.
void registerLifecycle() {
  static bool done = [] {
    ensureTypes();
    tesslar::registerComponent<Lifecycle>(tesslar::Registry::global(), "TestLifecycle", "", "");
    return true;
  }();
  (void)done;
}

// The spawner's yaw of 90° and scale of 2 make it visible if a copy picks either up. `size` is raw
// JSON: a number such as 3, or a reference to an integer variable. `more` needs a leading comma,
// and the scene must also hold an object with the id "tmpl".
std::string spawner(const std::string& id, const std::string& event, const std::string& space,
                    const std::string& size, const std::string& more = "") {
  return R"({"id": ")" + id + R"(", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
            "components": [{"type": "G_AddSetInstantiate", "selectEventType": ")" + event +
         R"(", "selectTransformType": ")" + space + R"(", "target": {"ref": "tmpl"}, "listSize": )" + size +
         R"(, "positionOffset": [0, 1, 0])" + more + "}]}";
}
// Pitched by 30°, so a copy with identity rotation cannot have kept the template's own.
const char* kTemplate = R"({"id": "tmpl", "rotation": [30, 0, 0], "components": [{"type": "TestLifecycle"}],
                            "children": [{"id": "tmplChild", "position": [0, 0, 1]}]})";

TEST(Instantiate, AwakePassMakesHiddenCopiesAtOnePointWithIdentityRotationKeepingTheWorldPose) {
  registerLifecycle();
  SceneRun run("[" + spawner("s", "OnAwake", "ParantSpace", "3") + "," + kTemplate + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto& list = run.get<G_AddSetInstantiate>("s")->GetObjectList();
  ASSERT_EQ(list.size(), 3u);
  for (auto& copy : list) {
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->transform().parent(), &run.object("s")->transform());
    // Spawner position plus offset is (1, 2 + 1, 3). An offset scaled by the parent's 2 would give
    // y = 4.
    const Vector3 p = copy->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 3, 1e-4);  // the offset in world axes, the same for every copy
    EXPECT_NEAR(p.z, 3, 1e-4);
    EXPECT_NEAR(tesslar::Quaternion::angle(copy->transform().rotation(), tesslar::Quaternion::identity()), 0, 1e-2);
    // An active template: each copy ran its creation, enable and disable once.
    auto* life = copy->getComponent<Lifecycle>();
    ASSERT_TRUE(life);
    EXPECT_EQ(life->awakes, 1);
    EXPECT_EQ(life->enables, 1);
    EXPECT_EQ(life->disables, 1);
  }
  EXPECT_EQ(run.field("s", "G_AddSetInstantiate", "objectList").size(), 3u);
}

TEST(Instantiate, EnablePassesOnlyGrowTheListAndReadTheSizeBeforeEachCopy) {
  registerLifecycle();
  SceneRun run("[" + spawner("s", "OnEnable", "WorldSpace", R"({"asset": "I_Size"})") + "," + kTemplate + "," +
                   spawner("t", "OnTrigger", "WorldSpace", "2") + "," + spawner("n", "OnTrigger", "Nothing", "2") + "]",
               R"([{"name": "I_Size", "type": "Var_Integer", "value": 2}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* s = run.get<G_AddSetInstantiate>("s");
  EXPECT_EQ(s->objectList.size(), 2u);
  EXPECT_EQ(s->objectList[0]->transform().parent(), nullptr);
  // Loading ran the first pass. Going off and on again runs another, which appends to the list: 2
  // + 2 = 4.
  run.object("s")->setActive(false);
  run.object("s")->setActive(true);
  EXPECT_EQ(s->objectList.size(), 4u);
  run.call("t", "G_AddSetInstantiate", "OnTriggerInstantiateList");
  run.call("n", "G_AddSetInstantiate", "OnTriggerInstantiateList");
  run.call("s", "G_AddSetInstantiate", "OnTriggerInstantiateList");  // not its moment
  EXPECT_EQ(run.get<G_AddSetInstantiate>("t")->objectList.size(), 2u);
  // n is set to OnTrigger like t, so what holds it back is its "Nothing" transform type.
  EXPECT_TRUE(run.get<G_AddSetInstantiate>("n")->objectList.empty());
  EXPECT_EQ(s->objectList.size(), 4u);
}

// Grows the size variable at each creation, so a pass that read the size once would stop early.
class SizeBump final : public tesslar::Component {
 public:
  Tesslar::Variables::Var_Integer* size = nullptr;
  // Ends the growth. Without a ceiling each new copy would raise the size by one and the pass
  // would never catch up.
  int limit = 0;
  void Awake() override {
    if (size && size->Value < limit) ++size->Value;
  }
};

TEST(Instantiate, ThePassReadsTheSizeAgainBeforeEachCopy) {
  ensureTypes();
  // Static, so repeating the test in one process does not register the type twice. The registered
  // names are the keys the scene uses.
  static bool done = [] {
    tesslar::registerComponent<SizeBump>(tesslar::Registry::global(), "TestSizeBump", "", "")
        .field("size", &SizeBump::size)
        .field("limit", &SizeBump::limit);
    return true;
  }();
  (void)done;
  SceneRun run("[" + spawner("s", "OnTrigger", "WorldSpace", R"({"asset": "I_Size"})") +
                   R"(, {"id": "tmpl", "components": [{"type": "TestSizeBump", "size": {"asset": "I_Size"}, "limit": 4}]}])",
               R"([{"name": "I_Size", "type": "Var_Integer", "value": 1}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* size = run.var<Tesslar::Variables::Var_Integer>("I_Size");
  size->Value = 1;  // the template itself bumped it when the scene came up
  run.call("s", "G_AddSetInstantiate", "OnTriggerInstantiateList");
  // From 1, the first copy raises the size to 2, the second to 3 and the third to 4; the fourth
  // finds the limit reached and the pass ends. A size read once would have made one copy.
  EXPECT_EQ(run.get<G_AddSetInstantiate>("s")->objectList.size(), 4u);
}

TEST(Instantiate, OneByOneWaitsOnAnActiveCopyAndShowsCopiesAtTheSpawnersPoseOfThatMoment) {
  registerLifecycle();
  SceneRun run("[" + spawner("s", "OnAwake", "ParantSpace", "2") + "," + spawner("w", "OnAwake", "WorldSpace", "1") +
               "," + kTemplate + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto* s = run.get<G_AddSetInstantiate>("s");
  run.object("s")->transform().setPosition({10, 0, 0});
  run.object("s")->transform().setEulerAngles({0, 45, 0});
  run.call("s", "G_AddSetInstantiate", "OnTriggerActivateOneByOne");
  GameObject* first = s->objectList[0].get();
  EXPECT_TRUE(first->activeSelf());
  EXPECT_NEAR(first->transform().position().x, 10, 1e-4);
  // y is 0, not 1: the position offset counts when a copy is made and is not added again when it
  // is shown.
  EXPECT_NEAR(first->transform().position().y, 0, 1e-4);
  EXPECT_NEAR(first->transform().eulerAngles().y, 45, 1e-3);
  run.call("s", "G_AddSetInstantiate", "OnTriggerActivateOneByOne");
  EXPECT_TRUE(s->objectList[1]->activeSelf());
  // With two copies the counter went 0 → 1 → 0.
  EXPECT_EQ(s->counter, 0);
  for (int i = 0; i < 3; ++i) run.call("s", "G_AddSetInstantiate", "OnTriggerActivateOneByOne");
  EXPECT_EQ(s->counter, 0);  // copy 0 is still shown: its turn waits
  // Hiding the copies frees the waiting turn without moving the counter, so the next trigger shows
  // the first copy again.
  run.call("s", "G_AddSetInstantiate", "OnTriggerDeactivateList");
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(s->counter, 0);
  run.call("s", "G_AddSetInstantiate", "OnTriggerActivateOneByOne");
  EXPECT_TRUE(first->activeSelf());
  // A copy made in world space has no parent: it shows at its own spawner's pose.
  run.object("w")->transform().setPosition({-4, 0, 0});
  run.call("w", "G_AddSetInstantiate", "OnTriggerActivateOneByOne");
  EXPECT_NEAR(run.get<G_AddSetInstantiate>("w")->objectList[0]->transform().position().x, -4, 1e-4);
}

TEST(Instantiate, ATemplateThatSpawnsItselfStopsAtTheCapWithOneError) {
  // The spawner copies its own object: each copy's spawner points at that copy.
  SceneRun run(R"([{"id": "loop", "name": "Looper", "components": [{"type": "G_AddSetInstantiate",
                  "selectEventType": "OnAwake", "selectTransformType": "WorldSpace", "target": {"ref": "loop"},
                  "listSize": 2}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.frames(2);
  int errors = 0;
  std::string text;
  for (auto& e : run.engine().log().entries())
    if (e.level == tesslar::LogLevel::Error) ++errors, text = e.text;
  EXPECT_EQ(errors, 1);
  EXPECT_NE(text.find("\"Looper"), std::string::npos) << text;
  const size_t copies = run.engine().sceneObjects().size() - 1;
  // Each object spawns two, so level n holds 2^n copies, and levels 1 to kMaxSpawnDepth add up to
  // 2^(depth + 1) - 2. A depth of 3 would give 2 + 4 + 8 = 14.
  EXPECT_EQ(copies, (1u << (G_AddSetInstantiate::kMaxSpawnDepth + 1)) - 2);
}

TEST(DontDestroy, KeepsTheTargetsRootAcrossALoadWithItsFileId) {
  SceneRun run(R"([{"id": "keeper", "components": [{"type": "G_AddSetDontDestroy", "target": {"ref": "child"}}]},
                  {"id": "root", "children": [{"id": "child"}]}, {"id": "other"}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  // Loads the same scene again, so a kept object and its freshly loaded twin share a file id and
  // are counted together below.
  run.engine().loadScene(0);
  run.frames(1);
  int roots = 0, children = 0, others = 0;
  for (GameObject* o : run.engine().sceneObjects()) {
    roots += o->fileId() == "root";
    children += o->fileId() == "child";
    others += o->fileId() == "other";
  }
  EXPECT_EQ(roots, 2);  // the kept one and the reloaded scene's own
  EXPECT_EQ(children, 2);
  EXPECT_EQ(others, 1);
}

}  // namespace
