/*
 * Decodes WAV bytes with SDL in two steps, first unpacking the file into a raw buffer, then
 * running that through an audio stream into the mixing format.
 */
#include <SDL.h>

#include "platform/audio/audio.hpp"

namespace tesslar {

bool decodeWav(const std::string& bytes, ClipSamples& out, std::string& why) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_AudioSpec wavFormat;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The 1 makes SDL close rw, on failure too, so nothing is left to free here.
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &wavFormat, &buf, &len)) {
    why = std::string("not a WAV file SDL can read (") + SDL_GetError() + ")";
    return false;
  }
  SDL_AudioStream* stream = SDL_NewAudioStream(wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_F32SYS,
                                              ClipSamples::kChannels, ClipSamples::kRate);
  // Without the flush, the stream may hold back the last samples while it waits for more input.
  bool ok = stream && SDL_AudioStreamPut(stream, buf, static_cast<int>(len)) == 0 &&
            SDL_AudioStreamFlush(stream) == 0;
  if (ok) {
    out.data.resize(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
    int got = SDL_AudioStreamGet(stream, out.data.data(), static_cast<int>(out.data.size() * sizeof(float)));
    ok = got >= 0;
    // Trims to what was really delivered; sizes from SDL are in bytes.
    if (ok) out.data.resize(static_cast<size_t>(got) / sizeof(float));
  }
  if (!ok) why = std::string("cannot convert the sound (") + SDL_GetError() + ")";
  if (stream) SDL_FreeAudioStream(stream);
  SDL_FreeWAV(buf);
  return ok;
}

}  // namespace tesslar
