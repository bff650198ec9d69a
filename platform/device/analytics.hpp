#pragma once
// The publisher's analytics: a report when a level starts and one when it finishes. Game code
// calls the engine's Analytics; where the reports go (a file, the run records, a phone's SDK) is
// the AnalyticsOutput the app installs.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/core/engine.hpp"
#include "platform/core/records.hpp"

namespace tesslar {

using AnalyticsProperties = std::map<std::string, std::string>;

// Where reports go.
class AnalyticsOutput {
 public:
  virtual ~AnalyticsOutput() = default;
  virtual void gameStarted(const std::string& level) = 0;
  virtual void gameFinished(bool completed, int32_t score, const std::string& level,
                            const AnalyticsProperties& properties) = 0;
};

// $XDG_DATA_HOME/tesslar/analytics.jsonl, else ~/.local/share/tesslar/analytics.jsonl.
std::filesystem::path defaultAnalyticsPath();

// One JSON object a line, appended, with the device clock's time. The folders are made on the
// first report; a report that cannot be written is lost, as a phone without network loses it,
// and the log says so.
class AnalyticsFile final : public AnalyticsOutput {
 public:
  explicit AnalyticsFile(Engine& engine, std::filesystem::path file = defaultAnalyticsPath())
      : engine_(engine), file_(std::move(file)) {}
  void gameStarted(const std::string& level) override;
  void gameFinished(bool completed, int32_t score, const std::string& level,
                    const AnalyticsProperties& properties) override;
  const std::filesystem::path& file() const { return file_; }

 private:
  void append(const std::string& line);
  Engine& engine_;
  std::filesystem::path file_;
};

// Into the run records for the dump's "analytics" (the properties are not recorded).
class RecordedAnalytics final : public AnalyticsOutput {
 public:
  RecordedAnalytics(std::shared_ptr<RunRecords> records, const Time& time)
      : records_(std::move(records)), time_(time) {}
  void gameStarted(const std::string& level) override;
  void gameFinished(bool completed, int32_t score, const std::string& level,
                    const AnalyticsProperties& properties) override;

 private:
  std::shared_ptr<RunRecords> records_;
  const Time& time_;
};

class Analytics {
 public:
  explicit Analytics(std::shared_ptr<AnalyticsOutput> output) : output_(std::move(output)) {}

  void gameStarted(const std::string& level) { output_->gameStarted(level); }
  void gameFinished(bool completed, int32_t score, const std::string& level,
                    const AnalyticsProperties& properties = {}) {
    output_->gameFinished(completed, score, level, properties);
  }

  void setOutput(std::shared_ptr<AnalyticsOutput> output) { output_ = std::move(output); }

 private:
  std::shared_ptr<AnalyticsOutput> output_;
};

// The engine's analytics, made on first use with an AnalyticsFile at the default path.
Analytics& analytics(Engine& engine);

}  // namespace tesslar
