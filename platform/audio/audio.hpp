#pragma once
// Audio: clips (WAV files of the project, or small sounds the engine makes itself) and audio
// sources that play when their object becomes active and stop when it is deactivated. Plays and
// stops are recorded for the state dump; the sound itself goes to the engine's AudioOutput, which
// is silent unless the window opened a device.
#include "platform/core/enum_table.hpp"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.hpp"
#include "platform/core/registry.hpp"

namespace tesslar {

// Samples at the mixing format: 32-bit float, stereo interleaved, 48 kHz.
struct ClipSamples {
  static constexpr int kRate = 48000;
  static constexpr int kChannels = 2;
  std::vector<float> data;
  double seconds() const { return static_cast<double>(data.size()) / (kRate * kChannels); }
};

class AudioClip : public Asset {
 public:
  // A sound the engine makes itself, for projects that ship no sound files.
  TESSLAR_MEMBER_ENUM(Synth, None, Tap, Step, Win, Fail)
  std::string file;  // project-relative WAV file; wins over `synth`
  Synth synth = Synth::None;

  // Decoded on first use; nullptr (reported once in the log) when the file cannot be read.
  std::shared_ptr<const ClipSamples> samples(Engine& engine) const;

 private:
  mutable std::shared_ptr<const ClipSamples> cache_;
  mutable bool failed_ = false;
};

// Where sound goes. The default is silence; the window installs a device.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts a voice; returns its id (0 when nothing plays).
  virtual int play(std::shared_ptr<const ClipSamples> samples, float volume, bool loop) = 0;
  virtual void stop(int voice) = 0;
  virtual void setVolume(int voice, float volume) = 0;
  virtual bool isPlaying(int voice) const = 0;
};

class AudioSource final : public Component {
 public:
  AudioClip* clip = nullptr;
  float volume = 1;  // 0…1
  bool loop = false;
  bool playOnAwake = true;  // play whenever the object becomes active
  bool isPlaying = false;   // run time

  AudioSource() = default;
  // A copy (an instantiated template) takes the settings; it has not started playing.
  AudioSource(const AudioSource& o)
      : Component(o), clip(o.clip), volume(o.volume), loop(o.loop), playOnAwake(o.playOnAwake) {}

  void Play();
  void Stop();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  int voice_ = 0;
  double startedAt_ = 0;  // unscaled seconds
  double length_ = 0;
  float playingVolume_ = 1;
};

// Opens the system's audio device for the engine (SDL); the output stays silent, with one log
// line, when there is none. Headless runs do not call it.
void installAudioDevice(Engine& engine);

// A built-in sound as samples and as a 16-bit PCM WAV file's bytes.
ClipSamples synthesize(AudioClip::Synth kind);
std::string encodeWav(const ClipSamples& samples);
// Reads WAV bytes (any format SDL reads) into the mixing format; false with `why`.
bool decodeWav(const std::string& bytes, ClipSamples& out, std::string& why);

void registerAudioTypes(Registry& registry);

}  // namespace tesslar
