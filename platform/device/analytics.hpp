#pragma once
// The publisher's analytics: a report when a level starts and one when it finishes. The runner
// (RunRecords present) records them for the dump; a normal run appends one JSON object a line to
// a file under the user's data directory (see DeviceOutput).
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/device/output.hpp"

namespace tesslar {

class Analytics {
 public:
  explicit Analytics(Engine& engine);

  void gameStarted(const std::string& level);
  void gameFinished(bool completed, int32_t score, const std::string& level,
                    const std::map<std::string, std::string>& properties = {});

  // $XDG_DATA_HOME/tesslar/analytics.jsonl, else ~/.local/share/tesslar/analytics.jsonl.
  const std::filesystem::path& file() const { return file_; }
  void setFile(std::filesystem::path file) { file_ = std::move(file); }
  void setOutput(DeviceOutput output) { output_ = output; }

 private:
  void append(const std::string& line);
  Engine& engine_;
  std::filesystem::path file_;
  DeviceOutput output_ = DeviceOutput::Auto;
};

std::filesystem::path defaultAnalyticsPath();

// The engine's analytics, made on first use.
Analytics& analytics(Engine& engine);

}  // namespace tesslar
