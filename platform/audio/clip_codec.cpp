/*
 * Builds the engine's own sounds and writes samples out as WAV bytes, with no audio library or
 * device involved. synthesize adds one or more tones into a mono buffer, then clamps it and
 * doubles it to stereo. encodeWav accepts samples from any source, as long as they are in the
 * mixing format.
 */
#include <cmath>
#include <cstring>

#include "platform/audio/audio.hpp"

namespace tesslar {

namespace {

// A tone with an attack and an exponential fall, summed into the clip.
void tone(std::vector<float>& mono, double start, double length, double freqFrom, double freqTo, float gain,
          double decay) {
  const int rate = ClipSamples::kRate;
  size_t first = static_cast<size_t>(start * rate);
  size_t count = static_cast<size_t>(length * rate);
  // Only ever grows, filled with silence, so a later tone can overlap an earlier one and add to
  // it.
  if (mono.size() < first + count) mono.resize(first + count, 0.0f);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    double t = static_cast<double>(i) / rate;
    double f = freqFrom + (freqTo - freqFrom) * (t / length);
    // Summing the phase step by step keeps the wave continuous while the frequency glides.
    phase += 2 * 3.14159265358979 * f / rate;
    // The 4 ms rise (192 samples) starts the tone from zero without a click. With decay 60, a 0.08
    // s tone has fallen to about 0.008 by its end.
    double env = std::min(1.0, t / 0.004) * std::exp(-t * decay);
    double s = std::sin(phase) + 0.25 * std::sin(2 * phase);  // a little brightness
    mono[first + i] += static_cast<float>(gain * env * s);
  }
}

}  // namespace

ClipSamples synthesize(AudioClip::Synth kind) {
  std::vector<float> mono;
  switch (kind) {
    case AudioClip::Synth::Tap:
      tone(mono, 0, 0.08, 1400, 1000, 0.5f, 60);
      break;
    case AudioClip::Synth::Step:
      tone(mono, 0, 0.12, 520, 660, 0.45f, 30);
      break;
    case AudioClip::Synth::Win:  // a rising major arpeggio
      // Notes start 0.09 s apart but ring for 0.25 s, so they overlap; the last ends at 0.82 s.
      tone(mono, 0.00, 0.25, 523.25, 523.25, 0.35f, 9);
      tone(mono, 0.09, 0.25, 659.25, 659.25, 0.35f, 9);
      tone(mono, 0.18, 0.25, 783.99, 783.99, 0.35f, 9);
      tone(mono, 0.27, 0.55, 1046.5, 1046.5, 0.4f, 6);
      break;
    case AudioClip::Synth::Fail:
      tone(mono, 0.00, 0.22, 392, 370, 0.4f, 8);
      tone(mono, 0.18, 0.40, 311, 262, 0.4f, 6);
      break;
    case AudioClip::Synth::None:
      break;
  }
  ClipSamples out;
  out.data.reserve(mono.size() * 2);
  for (float s : mono) {
    float v = std::clamp(s, -1.0f, 1.0f);
    out.data.push_back(v);
    out.data.push_back(v);
  }
  return out;
}

std::string encodeWav(const ClipSamples& samples) {
  const uint32_t frames = static_cast<uint32_t>(samples.data.size() / ClipSamples::kChannels);
  const uint32_t dataBytes = frames * ClipSamples::kChannels * 2;
  std::string out;
  auto u32 = [&](uint32_t v) {
    // Low byte first, as WAV requires, whatever the host's byte order.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the data
  // header make 36.
  u32(36 + dataBytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(ClipSamples::kChannels);
  u32(ClipSamples::kRate);
  u32(ClipSamples::kRate * ClipSamples::kChannels * 2);
  u16(ClipSamples::kChannels * 2);
  u16(16);
  out += "data";
  u32(dataBytes);
  for (float s : samples.data) {
    // Scaling by 32767 keeps +1.0 inside int16_t, where 32768 would not fit.
    auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    u16(static_cast<uint16_t>(v));
  }
  return out;
}

}  // namespace tesslar
