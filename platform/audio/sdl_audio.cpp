/*
 * Opens the SDL2 library at run time and fills a table of function pointers, once per process;
 * later calls of sdlAudio() return the same table or the same reason for failure.
 */
#include "platform/audio/sdl_audio.hpp"

#include <dlfcn.h>

namespace tesslar {

namespace {

struct Loaded {
  SdlAudio functions;
  std::string failure;
};

Loaded load() {
  Loaded l;
  // The name the build links against; a process that has SDL already (the window) gets that copy.
  void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    // Read once into e, because dlerror() clears the message it returns.
    const char* e = dlerror();
    l.failure = std::string("cannot load the SDL2 library (") + (e ? e : "libSDL2-2.0.so.0") + ")";
    return l;
  }
#define TESSLAR_SDL_AUDIO_RESOLVE(name)                                                            \
  l.functions.name = reinterpret_cast<decltype(l.functions.name)>(dlsym(lib, "SDL_" #name));      \
  if (!l.functions.name && l.failure.empty()) l.failure = "the SDL2 library has no SDL_" #name;
  TESSLAR_SDL_AUDIO_FUNCTIONS(TESSLAR_SDL_AUDIO_RESOLVE)
#undef TESSLAR_SDL_AUDIO_RESOLVE
  return l;
}

}  // namespace

const SdlAudio* sdlAudio(std::string& why) {
  // A failed load is kept too and not tried again. The library is not closed, so the pointers stay
  // valid.
  static const Loaded loaded = load();
  if (!loaded.failure.empty()) {
    why = loaded.failure;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace tesslar
