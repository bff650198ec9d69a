#pragma once
// SDL's sound functions, from the library opened on first use: a run that reads no WAV file and
// opens no device never loads SDL and the display and sound libraries below it.
#include <SDL.h>

#include <string>

namespace tesslar {

#define TESSLAR_SDL_AUDIO_FUNCTIONS(X)                                                                   \
  X(GetError) X(InitSubSystem) X(QuitSubSystem) X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice) \
  X(LockAudioDevice) X(UnlockAudioDevice) X(RWFromConstMem) X(LoadWAV_RW) X(FreeWAV) X(NewAudioStream)    \
  X(AudioStreamPut) X(AudioStreamFlush) X(AudioStreamAvailable) X(AudioStreamGet) X(FreeAudioStream)

struct SdlAudio {
#define TESSLAR_SDL_AUDIO_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  TESSLAR_SDL_AUDIO_FUNCTIONS(TESSLAR_SDL_AUDIO_MEMBER)
#undef TESSLAR_SDL_AUDIO_MEMBER
};

// The functions, or nullptr with the reason when the library cannot be opened (asked once).
const SdlAudio* sdlAudio(std::string& why);

}  // namespace tesslar
