// The browser's sound: voices are Web Audio buffer sources into one gain each. Browsers let a page
// start sound only from a user's gesture, so the audio context is made at the first touch, click
// or key; what plays before it stays silent (and plays on from then, when it loops).
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/audio/audio.hpp"

// clang-format off
EM_JS(void, tesslar_audio_arm, (), {
  if (Module.tesslarAudio) return;
  const a = Module.tesslarAudio = { ctx: null, voices: new Map(), next: 1 };
  const start = () => {
    if (!a.ctx) {
      // A browser may refuse a fixed rate. The default context still works, because each buffer
      // states its own 48 kHz and Web Audio resamples it.
      try { a.ctx = new AudioContext({ sampleRate: 48000 }); } catch (e) { a.ctx = new AudioContext(); }
    }
    if (a.ctx.state === "suspended") a.ctx.resume();
  };
  for (const type of ["pointerdown", "touchend", "keydown"])
    window.addEventListener(type, start, { capture: true, passive: true });
});

// Returns 0, the id for no voice, until the context is running; real ids start at 1. The check on
// frames comes first because createBuffer throws on an empty length.
EM_JS(int, tesslar_audio_play, (const float* data, int frames, float volume, int loop), {
  const a = Module.tesslarAudio;
  if (!a || !a.ctx || a.ctx.state !== "running" || frames <= 0) return 0;
  const buffer = a.ctx.createBuffer(2, frames, 48000);
  const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
  const base = data >> 2;
  for (let i = 0; i < frames; ++i) {
    // HEAPF32 is indexed in floats, hence the byte address shifted by 2 above. Frame 3 reads base
    // + 6 and base + 7. The samples are copied, so the caller's buffer need not outlive the call.
    left[i] = HEAPF32[base + 2 * i];
    right[i] = HEAPF32[base + 2 * i + 1];
  }
  const source = a.ctx.createBufferSource();
  const gain = a.ctx.createGain();
  source.buffer = buffer;
  source.loop = !!loop;
  gain.gain.value = volume;
  source.connect(gain).connect(a.ctx.destination);
  const id = a.next++;
  a.voices.set(id, { source, gain });
  source.onended = () => a.voices.delete(id);
  source.start();
  return id;
});

// The voice leaves the map at once, so it counts as stopped before the browser reports the end;
// the later onended then deletes nothing. Unknown ids, 0 included, are ignored.
EM_JS(void, tesslar_audio_stop, (int id), {
  const a = Module.tesslarAudio, v = a && a.voices.get(id);
  if (!v) return;
  a.voices.delete(id);
  try { v.source.stop(); } catch (e) {}
});

EM_JS(void, tesslar_audio_volume, (int id, float volume), {
  const a = Module.tesslarAudio, v = a && a.voices.get(id);
  if (v) v.gain.gain.value = volume;
});

// A voice is in the map from play until stop or its own end, so presence there is the whole test.
EM_JS(int, tesslar_audio_playing, (int id), {
  const a = Module.tesslarAudio;
  return a && a.voices.has(id) ? 1 : 0;
});
// clang-format on

namespace tesslar {

namespace {

class WebAudioOutput final : public AudioOutput {
 public:
  int play(std::shared_ptr<const ClipSamples> samples, float volume, bool loop) override {
    if (!samples) return 0;
    return tesslar_audio_play(samples->data.data(), static_cast<int>(samples->data.size() / ClipSamples::kChannels),
                              volume, loop ? 1 : 0);
  }
  void stop(int voice) override { tesslar_audio_stop(voice); }
  void setVolume(int voice, float volume) override { tesslar_audio_volume(voice, volume); }
  bool isPlaying(int voice) const override { return tesslar_audio_playing(voice) != 0; }
};

// Reads a little-endian number of up to 4 bytes; the caller makes sure they lie inside b. The
// bytes 44 AC 00 00 give 44100. Without the unsigned char cast, a byte from 0x80 up would
// sign-extend and spoil the higher bits.
uint32_t le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

}  // namespace

void installAudioDevice(Engine& engine) {
  if (engine.service<AudioOutput>()) return;
  // Only hooks the page's input events; the output can be installed right away, and its play
  // returns 0 until a gesture has started the context.
  tesslar_audio_arm();
  engine.setService<AudioOutput>(std::make_shared<WebAudioOutput>());
}

// PCM WAV files (8, 16 or 32-bit integers, or 32-bit floats, any rate and up to two channels),
// resampled linearly to the mixing format.
bool decodeWav(const std::string& bytes, ClipSamples& out, std::string& why) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    why = "not a WAV file (no RIFF/WAVE header)";
    return false;
  }
  uint32_t format = 0, channels = 0, rate = 0, bits = 0;
  size_t dataAt = 0, dataSize = 0;
  // Walks the chunks, each an 8-byte header and a body, skipping unknown ones. The walk ends at
  // data, so fmt must come before it; otherwise the fields stay 0 and the file is refused below.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size = le(bytes, at + 4, 4);
    size_t body = at + 8;
    if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16 && body + 16 <= bytes.size()) {
      format = le(bytes, body, 2);
      channels = le(bytes, body + 2, 2);
      rate = le(bytes, body + 4, 4);
      bits = le(bytes, body + 14, 2);
      // The extensible format keeps the real format code in the first two bytes of its sub-format,
      // 24 bytes into the body.
      if (format == 0xFFFE && size >= 26 && body + 26 <= bytes.size()) format = le(bytes, body + 24, 2);
    } else if (bytes.compare(at, 4, "data") == 0) {
      dataAt = body;
      // A file cut short plays as far as its bytes go.
      dataSize = std::min<size_t>(size, bytes.size() - body);
      break;
    }
    // Chunks are padded to an even length: a body of 5 bytes at 20 puts the next header at 26.
    at = body + size + (size & 1);
  }
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 32);
  bool flt = format == 3 && bits == 32;
  // dataAt can stand for "no data chunk" when 0, since a found body starts at 20 or later.
  if (!(pcm || flt) || channels < 1 || channels > 2 || rate == 0 || !dataAt) {
    why = "not a WAV file the browser build reads (PCM or float, mono or stereo)";
    return false;
  }
  const size_t step = bits / 8 * channels;
  // Rounds down, so a partial frame at the end is dropped.
  const size_t frames = dataSize / step;
  auto sample = [&](size_t frame, uint32_t channel) -> float {
    size_t at = dataAt + frame * step + channel * (bits / 8);
    uint32_t v = le(bytes, at, static_cast<int>(bits / 8));
    if (flt) {
      float f;
      std::memcpy(&f, &v, sizeof f);
      return f;
    }
    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -1 and 128 becomes 0; the
    // wider integers are signed.
    if (bits == 8) return (static_cast<float>(v) - 128.0f) / 128.0f;
    if (bits == 16) return static_cast<float>(static_cast<int16_t>(v)) / 32768.0f;
    return static_cast<float>(static_cast<int32_t>(v)) / 2147483648.0f;
  };
  const size_t outFrames = frames * ClipSamples::kRate / rate;
  out.data.resize(outFrames * ClipSamples::kChannels);
  for (size_t i = 0; i < outFrames; ++i) {
    // Where output frame i falls in the source. At 24000 Hz, frame 3 falls at 1.5 and blends
    // source frames 1 and 2 half and half.
    double pos = static_cast<double>(i) * rate / ClipSamples::kRate;
    size_t a = static_cast<size_t>(pos);
    // The last source frame has no successor and blends with itself.
    size_t b = std::min(a + 1, frames - 1);
    float t = static_cast<float>(pos - static_cast<double>(a));
    for (uint32_t c = 0; c < 2; ++c) {
      // Mono feeds both output channels from channel 0.
      uint32_t from = channels == 2 ? c : 0;
      out.data[i * 2 + c] = sample(a, from) * (1 - t) + sample(b, from) * t;
    }
  }
  return true;
}

}  // namespace tesslar
