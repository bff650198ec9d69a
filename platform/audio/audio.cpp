/*
 * Loads or synthesizes a clip's samples once and plays them through whichever AudioOutput service
 * is installed. Each AudioSource keeps its own clock: Play takes the length from the samples, and
 * Update ends a sound that does not loop once that much unscaled time has passed. So isPlaying and
 * the recorded events work the same with no output at all. A voice id ties the source to the
 * output, with 0 for no voice.
 */
#include "platform/audio/audio.hpp"

#include "platform/core/records.hpp"
#include "platform/io/diagnostics.hpp"
#include "platform/io/file_util.hpp"
#include "platform/io/project.hpp"
#include "platform/io/reflect.hpp"

namespace tesslar {

std::shared_ptr<const ClipSamples> AudioClip::samples(Engine& engine) const {
  // A failure is remembered too, so a bad clip is read and logged once. Set file and synth before
  // the first call, since later changes are not looked at.
  if (cache_ || failed_) return cache_;
  auto out = std::make_shared<ClipSamples>();
  std::string why;
  bool ok = false;
  if (!file.empty()) {
    Project* project = engine.service<Project>();
    if (!project) why = "no project to find it in";
    // Opened beneath the project like its scene files, never by a path checked earlier.
    std::string bytes;
    // The && stops at a null project, which keeps the reason set above.
    ok = project && readBeneath(project->root, file, size_t{64} << 20, bytes, why) && decodeWav(bytes, *out, why);
  } else if (synth != Synth::None) {
    *out = synthesize(synth);
    ok = true;
  } else {
    why = "it names no file";
  }
  if (!ok) {
    failed_ = true;
    engine.log().error("audio clip " + name() + ": cannot play " + (file.empty() ? std::string("it") : file) +
                       ": " + why);
    // A sound the project names that cannot be read is a load error of the run, not only a line.
    if (auto* diags = engine.service<json::Diagnostics>(); diags && !file.empty())
      diags->error(file, {}, "", "audio clip " + name() + ": cannot play it: " + why);
    return nullptr;
  }
  cache_ = std::move(out);
  return cache_;
}

namespace {
void record(AudioSource& s, const char* event) {
  // The clip may have been cleared while it played, so a stop can carry an empty name.
  if (auto* rec = s.engine().service<RunRecords>())
    rec->sounds.push_back({s.engine().time().frameCount, s.gameObject().path(),
                           s.clip ? s.clip->name() : std::string(), event});
}
}  // namespace

void AudioSource::Play() {
  if (!clip) return;
  if (isPlaying) Stop();  // playing again starts from the beginning
  auto samples = clip->samples(engine());
  isPlaying = true;
  startedAt_ = engine().time().unscaledTime;
  // Without samples the length is 0: a source that does not loop ends at its next Update, a
  // looping one stays playing until Stop.
  length_ = samples ? samples->seconds() : 0;
  // Kept unclamped, because Update compares it with the raw volume; a clamped copy of 1.5 would
  // differ on every frame and be sent again each time.
  playingVolume_ = volume;
  record(*this, "play");
  if (auto* out = engine().service<AudioOutput>(); out && samples)
    voice_ = out->play(samples, mathf::clamp01(volume), loop);
}

void AudioSource::Stop() {
  // A sound that already ended by itself records no stop when its object is later disabled.
  if (!isPlaying) return;
  isPlaying = false;
  record(*this, "stop");
  if (auto* out = engine().service<AudioOutput>(); out && voice_) out->stop(voice_);
  voice_ = 0;
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::Update() {
  if (!isPlaying) return;
  if (volume != playingVolume_) {
    playingVolume_ = volume;
    if (auto* out = engine().service<AudioOutput>(); out && voice_)
      out->setVolume(voice_, mathf::clamp01(volume));
  }
  // A clip that is not looping ends by itself (in real time, as sound does).
  if (!loop && engine().time().unscaledTime - startedAt_ >= length_) {
    // A natural end records no stop and leaves the output alone, which drops finished voices
    // itself. A 0.08 s clip started at 2.00 ends at the first Update from 2.08 on.
    isPlaying = false;
    voice_ = 0;
  }
}

void registerAudioTypes(Registry& reg) {
  registerEnum<AudioClip::Synth>(reg, "AudioClip.Synth");
  registerAsset<AudioClip>(reg, "AudioClip", "", "", "New Audio Clip")
      .field("file", &AudioClip::file)
      .field("synth", &AudioClip::synth);
  registerComponent<AudioSource>(reg, "AudioSource", "", "Component/Audio/Audio Source")
      .summary(
          "Plays its clip when its object becomes active (playOnAwake) and stops when it is deactivated.")
      .field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .range(0, 1)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("isPlaying", &AudioSource::isPlaying)
      .runtime()
      .method("Play", &AudioSource::Play)
      .method("Stop", &AudioSource::Stop);
}

}  // namespace tesslar

TESSLAR_TYPES(platform_audio) { tesslar::registerAudioTypes(reg); }
