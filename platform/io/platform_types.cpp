/*
 * Registers GameObject with one callable method, SetActive, whose lambda passes a bool argument on
 * to setActive.
 */
#include "platform/io/platform_types.hpp"

#include "platform/core/game_object.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

void registerCoreTypes(Registry& registry) {
  TypeInfo go;
  go.name = "GameObject";
  go.summary = "A scene object; event lists may call its SetActive.";
  go.methods.push_back({"SetActive", ArgKind::Bool, [](Reflected& r, const CallArg& a) {
                          // The cast is unchecked, so the object passed must be a GameObject.
                          static_cast<GameObject&>(r).setActive(a.asBool());
                        }});
  registry.addType(std::move(go));
}

}  // namespace tesslar

TESSLAR_TYPES(platform_io) { tesslar::registerCoreTypes(reg); }
