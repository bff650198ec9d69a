/*
 * Checks the order in which the engine calls component callbacks: a Recorder appends a line to a
 * log for each one, and the test compares that log with an expected list. The fixture owns the
 * engine and the log. A test builds objects, drives them with setActive, destroy, scene loads or
 * step, then calls take, which empties the log so that the next comparison covers only what came
 * after. A hook must be set before its callback can run, which is why several tests start with an
 * inactive or deferred object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"

using namespace tesslar;

namespace {

// SetUp points this at the running test's log; addComponent constructs the recorders without
// arguments, so add cannot hand the log to them.
std::vector<std::string>* gLog = nullptr;
std::string gNextTag = "r";  // so that Awake, which runs inside addComponent, already has its tag

// Records every callback as "name.Callback"; hooks let a case act from inside a callback.
class Recorder : public Component {
 public:
  std::string tag = gNextTag;
  std::function<void(Recorder&)> onAwake, onEnable, onStart, onUpdate, onDisable;
  void Awake() override { rec("Awake", onAwake); }
  void OnEnable() override { rec("OnEnable", onEnable); }
  void Start() override { rec("Start", onStart); }
  void Update() override { rec("Update", onUpdate); }
  void LateUpdate() override { rec("LateUpdate", nullptr); }
  void FixedUpdate() override { rec("FixedUpdate", nullptr); }
  void OnDisable() override { rec("OnDisable", onDisable); }
  void OnDestroy() override { rec("OnDestroy", nullptr); }

 private:
  // The line is logged before the hook runs, so callbacks that the hook sets off land after their
  // cause: a component disabled in its own OnEnable reads a.OnEnable, then a.OnDisable.
  void rec(const char* what, const std::function<void(Recorder&)>& hook) {
    gLog->push_back(tag + "." + what);
    if (hook) hook(*this);
  }
};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log; }
  void TearDown() override { gLog = nullptr; }
  // The tag goes in first because addComponent on an active object runs Awake and OnEnable before
  // it returns. A hook set on the returned pointer is therefore too late for those two, unless the
  // object is inactive or deferred.
  Recorder* add(GameObject* o, std::string tag) {
    gNextTag = std::move(tag);
    return o->addComponent<Recorder>();
  }
  std::vector<std::string> take() {
    auto out = log;
    log.clear();
    return out;
  }
  using V = std::vector<std::string>;
  Engine e;
  std::vector<std::string> log;
};

TEST_F(Lifecycle, ActiveObjectAwakesEnablesThenStartsBeforeFirstUpdate) {
  add(e.createObject("o"), "a");
  EXPECT_EQ(take(), (V{"a.Awake", "a.OnEnable"}));
  e.time().fixedDeltaTime = 1.0;  // no physics step in a short frame
  e.step(0.016);
  EXPECT_EQ(take(), (V{"a.Start", "a.Update", "a.LateUpdate"}));
  e.step(0.016);
  EXPECT_EQ(take(), (V{"a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, FrameOrderWithPhysicsSteps) {
  add(e.createObject("o"), "a");
  e.time().fixedDeltaTime = 0.01;
  e.step(0.016);
  take();
  // 0.006 left over + 0.024 = three steps; the first frame's step ran before Start, so without it.
  e.step(0.024);
  EXPECT_EQ(take(), (V{"a.FixedUpdate", "a.FixedUpdate", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectWaitsUntilFirstActivated) {
  GameObject* o = e.createObject("o");
  o->setActive(false);
  add(o, "a");
  EXPECT_TRUE(take().empty());
  e.step(0.016);
  EXPECT_TRUE(take().empty());
  o->setActive(true);
  EXPECT_EQ(take(), (V{"a.Awake", "a.OnEnable"}));
  o->setActive(false);
  EXPECT_EQ(take(), (V{"a.OnDisable"}));
  o->setActive(true);
  EXPECT_EQ(take(), (V{"a.OnEnable"}));  // Awake runs once
}

TEST_F(Lifecycle, DisabledComponentAwakesButDoesNotEnableOrStart) {
  GameObject* o = e.createObject("o");
  // Inactive first, so that the component can be disabled before its Awake; on an active object
  // add would already have logged a.OnEnable.
  o->setActive(false);
  Recorder* r = add(o, "a");
  r->setEnabled(false);
  o->setActive(true);
  EXPECT_EQ(take(), (V{"a.Awake"}));
  e.stepFrames(2, 0.016);
  EXPECT_TRUE(take().empty());
  r->setEnabled(true);
  EXPECT_EQ(take(), (V{"a.OnEnable"}));
  // Start was still owed after the two idle frames and comes in the first frame that finds the
  // component enabled.
  e.step(0.016);
  EXPECT_EQ(take(), (V{"a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DeactivatingParentDisablesChildrenAndReactivatingEnablesThem) {
  GameObject* p = e.createObject("p");
  GameObject* c = e.createObject("c", &p->transform());
  add(p, "p");
  add(c, "c");
  take();
  p->setActive(false);
  EXPECT_FALSE(c->activeInHierarchy());
  EXPECT_TRUE(c->activeSelf());
  EXPECT_EQ(take(), (V{"p.OnDisable", "c.OnDisable"}));
  // Turning the child off under an inactive parent logs nothing, as it is already disabled. Its
  // own flag is now false, so reactivating the parent enables p alone.
  c->setActive(false);
  p->setActive(true);
  EXPECT_EQ(take(), (V{"p.OnEnable"}));
}

TEST_F(Lifecycle, DestroyRunsAtEndOfFrameWithDisableThenDestroy) {
  GameObject* p = e.createObject("p");
  GameObject* c = e.createObject("c", &p->transform());
  // The destroy is requested in the middle of the Update pass, yet c still gets its Update and
  // both get LateUpdate. Teardown then goes through the tree twice: OnDisable for p and c, then
  // OnDestroy for p and c.
  add(p, "p")->onUpdate = [&](Recorder&) { e.destroy(p); };
  add(c, "c");
  // The handles are taken while both objects live, as the raw pointers p and c must not be used
  // after the step.
  Ref<GameObject> pr(p), cr(c);
  e.step(0.016);
  EXPECT_EQ(take(), (V{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable", "p.Start", "c.Start", "p.Update", "c.Update",
                       "p.LateUpdate", "c.LateUpdate", "p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
  EXPECT_FALSE(pr);
  EXPECT_FALSE(cr);
}

TEST_F(Lifecycle, ObjectCreatedInsideUpdateStartsNextFrame) {
  e.time().fixedDeltaTime = 1.0;
  GameObject* spawned = nullptr;
  add(e.createObject("o"), "a")->onUpdate = [&](Recorder&) {
    if (!spawned) {
      spawned = e.createObject("s");
      add(spawned, "s");
    }
  };
  e.step(0.016);
  // s wakes and enables inside a's Update, but neither its Start, Update nor LateUpdate follows
  // before the frame ends.
  EXPECT_EQ(take(), (V{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "s.Awake", "s.OnEnable", "a.LateUpdate"}));
  e.step(0.016);
  // s.Start comes before a.Update, so pending starts run ahead of the whole Update pass.
  EXPECT_EQ(take(), (V{"s.Start", "a.Update", "s.Update", "a.LateUpdate", "s.LateUpdate"}));
}

TEST_F(Lifecycle, DeactivatingFromAwakeStopsEnable) {
  GameObject* o = e.createObject("o");
  o->setActive(false);
  // setActive(false) is called here from within the outer setActive(true), which must notice the
  // change: a gets no OnEnable and b no Awake.
  add(o, "a")->onAwake = [&](Recorder&) { o->setActive(false); };
  add(o, "b");
  // Activating: a wakes and deactivates its object, so nothing else runs until it is active again.
  o->setActive(true);
  EXPECT_EQ(take(), (V{"a.Awake"}));
}

TEST_F(Lifecycle, ComponentDisabledInOwnOnEnableIsDisabled) {
  GameObject* o = e.createObject("o");
  o->setActive(false);
  add(o, "a")->onEnable = [&](Recorder& r) { r.setEnabled(false); };
  o->setActive(true);
  EXPECT_EQ(take(), (V{"a.Awake", "a.OnEnable", "a.OnDisable"}));
  e.step(0.016);
  EXPECT_TRUE(take().empty());
}

TEST_F(Lifecycle, DestroyedComponentHandleReadsEmpty) {
  GameObject* o = e.createObject("o");
  Recorder* r = add(o, "a");
  Ref<Recorder> ref(r);
  e.destroy(r);  // outside a frame: at once
  EXPECT_FALSE(ref);
  EXPECT_EQ(o->getComponent<Recorder>(), nullptr);
  EXPECT_EQ(take(), (V{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(Lifecycle, DeferredConstructionLetsAwakeSeeSiblings) {
  GameObject* o = e.createObjectDeferred("o", nullptr, nullptr);
  Recorder* a = add(o, "a");
  add(o, "b");
  size_t seen = 0;
  // Awake has not run yet on the deferred object, so the hook can still be set after both adds; it
  // counts two recorders, a itself included.
  a->onAwake = [&](Recorder& self) { seen = self.gameObject().getComponents<Recorder>().size(); };
  EXPECT_TRUE(take().empty());
  e.finishConstruction(*o);
  EXPECT_EQ(seen, 2u);
  // Each component gets its Awake and OnEnable together before the next one wakes, rather than all
  // Awakes coming first.
  EXPECT_EQ(take(), (V{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
}

TEST_F(Lifecycle, InstantiateCopiesTreeAndRunsLifecycle) {
  GameObject* t = e.createTemplateObject("tmpl", nullptr);
  add(t, "t");
  e.createTemplateObject("child", &t->transform());
  EXPECT_TRUE(take().empty());
  GameObject* copy = e.instantiate(*t, Vector3{1, 2, 3}, Quaternion::euler(0, 90, 0));
  EXPECT_EQ(take(), (V{"t.Awake", "t.OnEnable"}));
  EXPECT_EQ(copy->name(), "tmpl(Clone)");
  EXPECT_EQ(copy->transform().childCount(), 1);
  EXPECT_EQ(copy->transform().position(), (Vector3{1, 2, 3}));
  // The search returns the copy's recorder, so the template's own one stays out of it.
  EXPECT_EQ(e.findObjectOfType<Recorder>(), copy->getComponent<Recorder>());
}

TEST_F(Lifecycle, SingleLoadDestroysAllButKeptObjectsAndMakesSceneActiveFirst) {
  std::vector<std::string> activeAtBuild;
  e.setBuild({{"boot", "b"}, {"one", "o"}}, [&](Engine& eng, int index, Scene& s) {
    // Notes the active scene at the moment of building: "one" as the second entry shows that the
    // new scene is already active while its objects are made.
    activeAtBuild.push_back(eng.activeScene().name());
    GameObject* o = eng.createObjectDeferred("obj" + std::to_string(index), nullptr, &s);
    add(o, "s" + std::to_string(index));
    eng.finishConstruction(*o);
    return true;
  });
  ASSERT_TRUE(e.loadSceneNow(0));
  GameObject* kept = e.createObject("kept");
  add(kept, "k");
  e.dontDestroyOnLoad(kept);
  take();
  e.loadScene(1);
  e.step(0.016);
  auto got = take();
  EXPECT_EQ(activeAtBuild, (V{"boot", "one"}));
  EXPECT_NE(std::find(got.begin(), got.end(), "s0.OnDestroy"), got.end());
  EXPECT_EQ(std::find(got.begin(), got.end(), "k.OnDestroy"), got.end());
  EXPECT_EQ(e.activeScene().buildIndex(), 1);
  EXPECT_NE(e.find("kept"), nullptr);
  EXPECT_EQ(e.find("obj0"), nullptr);
  // Out of the build: an error naming the index and the size; the scene stays.
  e.loadScene(7);
  e.step(0.016);
  EXPECT_EQ(e.activeScene().buildIndex(), 1);
  ASSERT_FALSE(e.log().entries().empty());
  EXPECT_EQ(e.log().entries().back().text, "Cannot load scene 7: the build has 2 scenes (valid indices 0 to 1)");
}

// Reloading outside a frame, as start-up and tools do: every object of the old scene goes, with
// its callbacks, however many there are and however often it happens; kept objects stay.
TEST_F(Lifecycle, SingleLoadOutsideAFrameReplacesEveryObject) {
  constexpr int kObjects = 200;
  e.setBuild({{"big", "b"}}, [&](Engine& eng, int, Scene& s) {
    for (int i = 0; i < kObjects; ++i) {
      GameObject* o = eng.createObjectDeferred("o", nullptr, &s);
      add(eng.createObjectDeferred("child", &o->transform(), &s), "r");
      eng.finishConstruction(*o);
    }
    return true;
  });
  GameObject* kept = e.createObject("kept");
  e.dontDestroyOnLoad(kept);
  // The baseline is taken with kept alive but before the first load, so kept drops out of the
  // difference at the end.
  const size_t before = ObjectTable::liveCount();
  for (int load = 0; load < 100; ++load) {
    ASSERT_TRUE(e.loadSceneNow(0));
    // 200 rounds of two objects plus kept make 401, and the number must not grow from load to
    // load.
    ASSERT_EQ(e.sceneObjects().size(), 2u * kObjects + 1) << "after load " << load;
  }
  for (GameObject* o : e.sceneObjects()) EXPECT_EQ(o == kept ? &e.dontDestroyOnLoadScene() : &e.activeScene(), o->scene());
  take();
  ASSERT_TRUE(e.loadSceneNow(0));
  auto got = take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "r.OnDestroy"), kObjects);
  // Objects, transforms and components: the same number alive as after the first load.
  EXPECT_EQ(ObjectTable::liveCount(), before + static_cast<size_t>(kObjects) * 5);
}

TEST_F(Lifecycle, AdditiveLoadKeepsActiveSceneAndTwoRequestsInOneFrame) {
  int built = 0;
  e.setBuild({{"a", ""}, {"b", ""}, {"c", ""}}, [&](Engine&, int, Scene&) {
    ++built;
    return true;
  });
  e.loadSceneNow(0);
  e.loadScene(1, LoadSceneMode::Additive);
  e.step(0.016);
  EXPECT_EQ(e.activeScene().buildIndex(), 0);
  EXPECT_EQ(e.loadedScenes().size(), 2u);
  // The counter restarts so that it covers only the two requests below: one build, of scene 2,
  // means that scene 1 was never built.
  built = 0;
  e.loadScene(1);
  e.loadScene(2);  // the later single load replaces the earlier request
  e.step(0.016);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(e.activeScene().buildIndex(), 2);
}

}  // namespace
