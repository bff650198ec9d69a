#pragma once
// Scene-wide single components: the persistent Singleton base and the per-scene Instance lookup.
#include "platform/core/engine.hpp"
#include "platform/io/reflect.hpp"

namespace game {

// The recorded instance of a scene-wide component; when none is recorded yet (its object has not
// been active since the scene loaded), the first one in the loaded scenes, active or not.
template <class T>
T* sceneInstance(tesslar::Ref<T>& recorded, tesslar::Engine& engine) {
  T* t = recorded.get();
  if (t && &t->engine() == &engine) return t;
  t = engine.findObjectOfType<T>(true);
  if (t) recorded = t;
  return t;
}

// One component of type T for the whole run: it survives scene loads, and a later copy destroys
// its own object. T names its object by T::kTypeName when Instance has to create it.
template <class T>
class Singleton : public tesslar::Component {
 public:
  // Finds or creates the single instance.
  static T& Instance(tesslar::Engine& engine) {
    T* t = recorded(engine);
    if (!t) {
      t = engine.findObjectOfType<T>();
      if (!t) {
        tesslar::GameObject* o = engine.createObject(T::kTypeName);
        const tesslar::Registry* reg = engine.registry();
        const tesslar::TypeInfo* info = reg ? reg->typeOf<T>() : nullptr;
        t = static_cast<T*>(info ? o->addComponent(info->createComponent()) : o->addComponent<T>());
      }
      instance_ = t;
    }
    return *t;
  }

  void Awake() override {
    engine().dontDestroyOnLoad(&gameObject());
    T* current = recorded(engine());
    if (!current)
      instance_ = static_cast<T*>(this);
    else if (current != this)
      engine().destroy(&gameObject());
  }

 private:
  // Tests run engines one after another in one process: another engine's instance is none here.
  static T* recorded(tesslar::Engine& engine) {
    T* t = instance_.get();
    return t && &t->engine() == &engine ? t : nullptr;
  }
  static inline tesslar::Ref<T> instance_;
};

}  // namespace game
