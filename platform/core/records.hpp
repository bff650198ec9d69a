#pragma once
// What a run records for the state dump: device calls that have no other visible effect headless.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.hpp"

namespace tesslar {

struct AnalyticsRecord {
  int64_t frame = 0;
  std::string report;  // "game_started", "game_finished"
  std::string level;   // the level number as decimal text
  bool completed = false;
  int32_t score = 0;
};

struct HapticsRecord {
  int64_t frame = 0;
  std::string service;  // "library" or "plugin"
  std::string kind;     // "heavy", "success", …
};

struct SoundRecord {
  int64_t frame = 0;
  std::string path;  // the audio source's object
  std::string clip;
  std::string event;  // "play" or "stop"
};

struct GuiLabelRecord {
  std::string text;
  float rect[4] = {0, 0, 0, 0};  // x, y, width, height in screen pixels
  float fontSize = 0;
  Color color;
  std::string alignment;
};

// Kept as an engine service; the device, audio and GUI layers append to it.
struct RunRecords {
  std::vector<AnalyticsRecord> analytics;
  std::vector<HapticsRecord> haptics;
  std::vector<SoundRecord> sounds;
  std::vector<GuiLabelRecord> gui;  // the labels of the last frame drawn
};

}  // namespace tesslar
