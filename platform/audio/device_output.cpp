// The audio device: SDL mixes the playing voices on its own thread; the engine's thread changes
// them only while holding SDL's device lock.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <SDL.h>

#include "platform/audio/audio.hpp"

namespace tesslar {

namespace {

// The sound backends below SDL (ALSA, PulseAudio, JACK) write their complaints straight to the
// process's standard error; while the device opens they are caught here, so that a machine without
// sound says so in one short log line.
class StderrCatcher {
 public:
  // Flushes first so that text already buffered still reaches the real standard error. If a step
  // fails, saved_ ends as -1, standard error stays as it was and release() returns an empty
  // string.
  StderrCatcher() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = file_ ? ::dup(STDERR_FILENO) : -1;
    if (saved_ >= 0 && ::dup2(::fileno(file_), STDERR_FILENO) < 0) {
      ::close(saved_);
      saved_ = -1;
    }
  }
  ~StderrCatcher() { release(); }
  StderrCatcher(const StderrCatcher&) = delete;
  StderrCatcher& operator=(const StderrCatcher&) = delete;

  // What was written meanwhile, its lines joined by "; ".
  std::string release() {
    // The first call puts standard error back and resets saved_ and file_, so the destructor's
    // later call does nothing.
    std::string text;
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
      // The duplicated descriptor shares its file position with file_, which now stands after the
      // last write.
      std::rewind(file_);
      std::string line;
      for (int c; (c = std::fgetc(file_)) != EOF;) {
        if (c != '\n') {
          line += static_cast<char>(c);
          continue;
        }
        // Empty lines are dropped: a line "a", an empty line and a line "b" give "a; b".
        if (!line.empty()) text += (text.empty() ? "" : "; ") + line;
        line.clear();
      }
      if (!line.empty()) text += (text.empty() ? "" : "; ") + line;
    }
    if (file_) std::fclose(file_);
    file_ = nullptr;
    return text;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

class DeviceOutput final : public AudioOutput {
 public:
  ~DeviceOutput() override {
    if (device_) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool open(std::string& why) {
    StderrCatcher catcher;
    bool ok = openDevice(why);
    std::string said = catcher.release();
    // The backends' own lines run to hundreds of characters of configuration paths: SDL's reason
    // is enough, and theirs is used only when SDL gives none.
    if (!ok && why.empty()) why = said.substr(0, said.find("; "));
    return ok;
  }

  bool openDevice(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      why = SDL_GetError();
      return false;
    }
    initialised_ = true;
    SDL_AudioSpec want{};
    want.freq = ClipSamples::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = ClipSamples::kChannels;
    want.samples = 1024;
    want.callback = &DeviceOutput::callback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);  // SDL converts to the device
    if (!device_) {
      why = SDL_GetError();
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  int play(std::shared_ptr<const ClipSamples> samples, float volume, bool loop) override {
    SDL_LockAudioDevice(device_);
    int id = ++nextId_;
    voices_.push_back({id, std::move(samples), 0, volume, loop});
    SDL_UnlockAudioDevice(device_);
    return id;
  }
  void stop(int voice) override {
    SDL_LockAudioDevice(device_);
    voices_.erase(
        std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; }),
        voices_.end());
    SDL_UnlockAudioDevice(device_);
  }
  void setVolume(int voice, float volume) override {
    SDL_LockAudioDevice(device_);
    for (Voice& v : voices_)
      if (v.id == voice) v.volume = volume;
    SDL_UnlockAudioDevice(device_);
  }
  bool isPlaying(int voice) const override {
    SDL_LockAudioDevice(device_);
    bool found = std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
    SDL_UnlockAudioDevice(device_);
    return found;
  }

 private:
  struct Voice {
    int id;
    // Keeps the clip alive while it plays. It must not be null, since mix() reads through it.
    std::shared_ptr<const ClipSamples> samples;
    size_t position;
    float volume;
    bool loop;
  };

  static void callback(void* self, Uint8* stream, int len) {
    static_cast<DeviceOutput*>(self)->mix(stream, len);
  }

  void mix(Uint8* stream, int len) {
    auto* out = reinterpret_cast<float*>(stream);
    const size_t n = static_cast<size_t>(len) / sizeof(float);
    std::fill(out, out + n, 0.0f);
    for (Voice& v : voices_) {
      const std::vector<float>& d = v.samples->data;
      // An empty clip has nothing at index 0, so it is skipped even when it loops.
      for (size_t i = 0; i < n && !d.empty(); ++i) {
        if (v.position >= d.size()) {
          if (!v.loop) break;
          v.position = 0;
        }
        out[i] += d[v.position++] * v.volume;
      }
    }
    // Clamped after the sum, since voices at 0.7 and 0.6 add up to 1.3.
    for (size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // SDL holds the device lock around the callback, so the list may change here. A voice whose
    // last sample went into this buffer is removed now and isPlaying() turns false; a looping one
    // stays until stop().
    voices_.erase(
        std::remove_if(voices_.begin(), voices_.end(),
                       [](const Voice& v) { return !v.loop && v.position >= v.samples->data.size(); }),
        voices_.end());
  }

  SDL_AudioDeviceID device_ = 0;
  bool initialised_ = false;
  int nextId_ = 0;
  std::vector<Voice> voices_;
};

}  // namespace

void installAudioDevice(Engine& engine) {
  if (engine.service<AudioOutput>()) return;
  auto out = std::make_shared<DeviceOutput>();
  std::string why;
  // On failure out is freed on return, and its destructor shuts down whatever part of SDL had been
  // started.
  if (!out->open(why)) {
    engine.log().info("No audio device (" + why + "); playing silently");
    return;
  }
  engine.setService<AudioOutput>(out);
}

}  // namespace tesslar
