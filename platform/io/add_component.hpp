#pragma once
// Adding a component in code so that it is the registered type: the dump, the inspector and
// copies see its fields as if a scene file had added it.
#include <typeindex>

#include "platform/core/engine.hpp"

namespace tesslar {

template <class T>
T* addRegisteredComponent(GameObject& object) {
  if (const Registry* reg = object.engine().registry())
    if (const TypeInfo* info = reg->findType(std::type_index(typeid(T))); info && info->createComponent)
      if (auto* c = dynamic_cast<T*>(object.addComponent(info->createComponent()))) return c;
  return object.addComponent<T>();
}

// The component of type T on the object, added when it has none.
template <class T>
T* getOrAddComponent(GameObject& object) {
  if (T* c = object.getComponent<T>()) return c;
  return addRegisteredComponent<T>(object);
}

}  // namespace tesslar
