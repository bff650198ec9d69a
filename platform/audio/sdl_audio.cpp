#include "platform/audio/sdl_audio.hpp"

#include <dlfcn.h>

#include "platform/audio/audio.hpp"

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
  static const Loaded loaded = load();
  if (!loaded.failure.empty()) {
    why = loaded.failure;
    return nullptr;
  }
  return &loaded.functions;
}

bool decodeWav(const std::string& bytes, ClipSamples& out, std::string& why) {
  const SdlAudio* sdl = sdlAudio(why);
  if (!sdl) return false;
  SDL_RWops* rw = sdl->RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_AudioSpec wavFormat;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!rw || !sdl->LoadWAV_RW(rw, 1, &wavFormat, &buf, &len)) {
    why = std::string("not a WAV file SDL can read (") + sdl->GetError() + ")";
    return false;
  }
  SDL_AudioStream* stream = sdl->NewAudioStream(wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_F32SYS,
                                              ClipSamples::kChannels, ClipSamples::kRate);
  bool ok = stream && sdl->AudioStreamPut(stream, buf, static_cast<int>(len)) == 0 &&
            sdl->AudioStreamFlush(stream) == 0;
  if (ok) {
    out.data.resize(static_cast<size_t>(sdl->AudioStreamAvailable(stream)) / sizeof(float));
    int got = sdl->AudioStreamGet(stream, out.data.data(), static_cast<int>(out.data.size() * sizeof(float)));
    ok = got >= 0;
    if (ok) out.data.resize(static_cast<size_t>(got) / sizeof(float));
  }
  if (!ok) why = std::string("cannot convert the sound (") + sdl->GetError() + ")";
  if (stream) sdl->FreeAudioStream(stream);
  sdl->FreeWAV(buf);
  return ok;
}

}  // namespace tesslar
