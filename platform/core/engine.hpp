#pragma once
// The engine: owns scene objects and scenes, runs the frame, keeps time, delayed calls and services.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.hpp"
#include "platform/core/game_object.hpp"
#include "platform/core/log.hpp"
#include "platform/core/registry.hpp"
#include "platform/core/random.hpp"
#include "platform/core/scheduler.hpp"

namespace tesslar {

class PreferenceStore;

struct Time {
  // Shortest physics step and most steps in one frame: no setting can hang or flood the loop.
  static constexpr double kMinFixedDeltaTime = 0.0005;
  static constexpr int kMaxStepsPerFrame = 50;

  double deltaTime = 0;          // scaled, this frame
  double unscaledDeltaTime = 0;  // real, this frame
  double time = 0;               // scaled seconds since start
  double unscaledTime = 0;       // real seconds since start
  double fixedTime = 0;          // scaled time of the last physics step
  double timeScale = 1;
  double fixedDeltaTime = 0.02;
  double maximumDeltaTime = 1.0 / 3.0;  // scaled time one frame may add to the physics clock
  double sceneLoadTime = 0;             // scaled time when the active scene was loaded
  int64_t frameCount = 0;
  int targetFrameRate = -1;  // stored; the window honours it
  bool inFixedStep = false;

  // The frame time a component sees: the fixed step inside a physics step.
  float dt() const { return static_cast<float>(inFixedStep ? fixedDeltaTime : deltaTime); }
  double timeSinceLevelLoad() const { return time - sceneLoadTime; }
  void setTimeScale(double scale) { timeScale = scale < 0 ? 0 : scale; }
  void setFixedDeltaTime(double step) { fixedDeltaTime = step < kMinFixedDeltaTime ? kMinFixedDeltaTime : step; }
};

class Scene {
 public:
  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  bool isLoaded() const { return loaded_; }
  std::vector<GameObject*> rootObjects() const;
  int handle() const { return handle_; }

 private:
  friend class Engine;
  int buildIndex_ = -1;
  int handle_ = 0;
  std::string name_;
  std::string path_;
  bool loaded_ = true;
  Engine* engine_ = nullptr;
};

enum class LoadSceneMode { Single, Additive };

struct BuildScene {
  std::string name;  // "level01"
  std::string path;  // "scenes/level01.scene.json"
};

// Builds the objects of a build scene into the scene given (which is already active for a single
// load). Returns false, having logged why, when it cannot; nothing of a failed scene may remain.
using SceneBuilder = std::function<bool(Engine&, int buildIndex, Scene&)>;

struct SceneLoadRecord {
  int64_t frame;
  int index;
  LoadSceneMode mode;
};

// A subsystem that runs in its phases of the frame (physics, input, tweens, drawing).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void beginFrame() {}     // after time advances, before physics (scripted input lands here)
  virtual void prePhysicsStep() {}   // push changed transforms into the world
  virtual void physicsStep(double) {}  // after FixedUpdate: step, pull bodies back, deliver contacts
  virtual void input() {}           // sample input, deliver pointer callbacks
  virtual void tweens() {}          // after delayed calls
  virtual void draw() {}            // after LateUpdate
  virtual void endFrame() {}        // after destruction and scene loads
  virtual void sceneLoaded(Scene&) {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // ---- services
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  Scheduler& scheduler() { return scheduler_; }
  PreferenceStore& prefs();
  void setPrefs(std::shared_ptr<PreferenceStore> store) { prefs_ = std::move(store); }
  // The device's local date and time (the runner fixes it).
  const DeviceClock& clock() const { return *clock_; }
  void setClock(std::shared_ptr<DeviceClock> clock) { clock_ = std::move(clock); }
  // The registry the running project was loaded with (nullptr for a bare engine), for code that
  // adds registered components at run time.
  const Registry* registry() const { return registry_; }
  void setRegistry(const Registry* registry) { registry_ = registry; }
  Vector2 screenSize() const { return screen_; }
  void setScreenSize(Vector2 size) { screen_ = size; }
  // Any other service by type (physics world, input state, haptics, analytics, clock …). Each type
  // has a slot of its own, numbered on first use: a look-up is an index, not a hash of the type.
  template <class S>
  S* service() const {
    const size_t slot = serviceSlot<S>();
    return slot < services_.size() ? static_cast<S*>(services_[slot].get()) : nullptr;
  }
  template <class S>
  S& setService(std::shared_ptr<S> s) {
    S& ref = *s;
    putService(serviceSlot<S>(), std::move(s));
    return ref;
  }
  // Systems run in the order added; `first` puts one before all others (the runner's script).
  EngineSystem& addSystem(std::unique_ptr<EngineSystem> system, bool first = false);
  template <class S>
  S* system() const {
    // Asked for at every tween started or cancelled: found once, then kept by type.
    const size_t slot = serviceSlot<S>();
    if (slot < systemByType_.size() && systemByType_[slot]) return static_cast<S*>(systemByType_[slot]);
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<S*>(s.get())) {
        if (slot >= systemByType_.size()) systemByType_.resize(slot + 1);
        systemByType_[slot] = t;
        return t;
      }
    return nullptr;
  }

  // ---- objects
  // A new active object in the active scene (or under the parent, in its scene).
  GameObject* createObject(std::string name, Transform* parent = nullptr);
  // For loaders: the object's components wait for finishConstruction on the tree's root.
  GameObject* createObjectDeferred(std::string name, Transform* parent, Scene* scene);
  void finishConstruction(GameObject& root);
  // Throws away a tree whose construction was never finished, without any callback.
  void discardConstructed(GameObject& root);
  // Copies a tree; references inside it are remapped to the copy. Lifecycle runs as for a new object.
  GameObject* instantiate(const GameObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
  GameObject* instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  // Carried out at the end of the frame (or after `delay` seconds of scaled time).
  void destroy(GameObject* object, double delay = 0);
  void destroy(Component* component, double delay = 0);
  void dontDestroyOnLoad(GameObject* object);
  // Template trees (prefabs) are kept outside every scene and never run.
  GameObject* createTemplateObject(std::string name, Transform* parent);

  template <class T>
  T* findObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag) const;
  GameObject* find(std::string_view nameOrPath) const;
  // Every live object of the loaded scenes in creation order (the dump walks this).
  std::vector<GameObject*> sceneObjects() const;

  // ---- scenes
  void setBuild(std::vector<BuildScene> build, SceneBuilder builder);
  const std::vector<BuildScene>& build() const { return build_; }
  int sceneCountInBuildSettings() const { return static_cast<int>(build_.size()); }
  // Carried out at the end of the frame. Requests are kept in order; a single-mode request drops
  // those made before it in the same frame, since it would replace them anyway.
  void loadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  // Loads now (start-up, tests); false when the index is outside the build or the builder failed.
  bool loadSceneNow(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  Scene& activeScene() { return *activeScene_; }
  const Scene& activeScene() const { return *activeScene_; }
  std::vector<Scene*> loadedScenes() const;
  Scene& dontDestroyOnLoadScene() { return *ddolScene_; }
  const std::vector<SceneLoadRecord>& sceneLoads() const { return sceneLoads_; }

  // ---- frames
  void step(double dt);
  void stepFrames(int frames, double dt);

  // Lifecycle entry points used by GameObject and Component.
  void activateComponent(Component& c);
  void deactivateComponent(Component& c);
  void refreshHierarchy(GameObject& object);

 private:
  friend class GameObject;
  friend class Component;
  enum List { kUpdate = 0, kLate = 1, kFixed = 2 };
  void addToLists(Component& c);
  void removeFromLists(Component& c);
  template <List L>
  void runList();
  void compactList(List list);
  void runStarts();
  void processDestroys();
  void destroyNow(GameObject& object);
  void destroyComponentNow(Component& c);
  void processSceneLoads();
  bool performLoad(int buildIndex, LoadSceneMode mode);
  GameObject* newObject(std::string name, Transform* parent, Scene* scene, bool deferred);
  GameObject* cloneTree(const GameObject& src, Transform* parent, RefRemap& map,
                        std::vector<Component*>& copies, bool isRoot);
  void compactObjects(bool force = false);
  void releaseSlot(GameObject& o);
  void runPhysics();

  Time time_;
  Log log_;
  Random random_;
  Scheduler scheduler_;
  std::shared_ptr<PreferenceStore> prefs_;
  std::shared_ptr<DeviceClock> clock_ = std::make_shared<DeviceClock>();
  Vector2 screen_{1080, 1920};
  const Registry* registry_ = nullptr;
  template <class S>
  static size_t serviceSlot() {
    static const size_t slot = newServiceSlot();
    return slot;
  }
  static size_t newServiceSlot();
  void putService(size_t slot, std::shared_ptr<void> s);
  std::vector<std::shared_ptr<void>> services_;  // by slot
  std::vector<size_t> serviceOrder_;             // slots in the order first set, undone in reverse
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  mutable std::vector<void*> systemByType_;  // what system<S>() found, by S's slot; cleared when systems_ changes

  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order; holes until compacted
  std::vector<std::unique_ptr<GameObject>> templates_;
  size_t objectHoles_ = 0, templateHoles_ = 0;
  // Holes in the lists point here: never started, so a pass skips them with the check it makes anyway.
  Component listHole_;
  std::vector<Component*> lists_[3];
  bool iterating_[3] = {false, false, false};
  size_t holes_[3] = {0, 0, 0};
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  struct TimedDestroy {
    double due;
    Ref<GameObject> object;
    Ref<Component> component;
  };
  std::vector<TimedDestroy> timedDestroys_;

  std::vector<BuildScene> build_;
  SceneBuilder builder_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> ddolScene_;
  Scene* activeScene_ = nullptr;
  int nextSceneHandle_ = 1;
  struct LoadRequest {
    int index;
    LoadSceneMode mode;
  };
  std::vector<LoadRequest> loadRequests_;
  std::vector<SceneLoadRecord> sceneLoads_;
  double physicsAccumulator_ = 0;
  bool inFrame_ = false;
};

// ---- templates -------------------------------------------------------------------------------

template <class T>
T* Engine::findObjectOfType(bool includeInactive) const {
  for (auto& o : objects_) {
    if (!o || o->markedForDestroy_ || !o->scene_) continue;
    if (!includeInactive && !o->activeInHierarchy_) continue;
    if (T* t = o->getComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Engine::findObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (auto& o : objects_) {
    if (!o || o->markedForDestroy_ || !o->scene_) continue;
    if (!includeInactive && !o->activeInHierarchy_) continue;
    for (T* t : o->getComponents<T>()) out.push_back(t);
  }
  return out;
}

}  // namespace tesslar
