#include "platform/device/analytics.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/clock.hpp"
#include "platform/core/prefs.hpp"

namespace tesslar {

std::filesystem::path defaultAnalyticsPath() { return defaultStorePath().parent_path() / "analytics.jsonl"; }

void AnalyticsFile::gameStarted(const std::string& level) {
  nlohmann::ordered_json j;
  j["time"] = formatIsoDateTime(engine_.clock().now());
  j["report"] = "game_started";
  j["level"] = level;
  append(j.dump());
}

void AnalyticsFile::gameFinished(bool completed, int32_t score, const std::string& level,
                                 const AnalyticsProperties& properties) {
  nlohmann::ordered_json j;
  j["time"] = formatIsoDateTime(engine_.clock().now());
  j["report"] = "game_finished";
  j["level"] = level;
  j["completed"] = completed;
  j["score"] = score;
  j["properties"] = nlohmann::ordered_json::object();
  for (const auto& [k, v] : properties) j["properties"][k] = v;
  append(j.dump());
}

void AnalyticsFile::append(const std::string& line) {
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  if (!(out && (out << line << '\n') && out.flush()))
    engine_.log().error("analytics: cannot append to " + file_.string());
}

void RecordedAnalytics::gameStarted(const std::string& level) {
  records_->analytics.push_back({time_.frameCount, "game_started", level, false, 0});
}

void RecordedAnalytics::gameFinished(bool completed, int32_t score, const std::string& level,
                                     const AnalyticsProperties&) {
  records_->analytics.push_back({time_.frameCount, "game_finished", level, completed, score});
}

Analytics& analytics(Engine& engine) {
  if (auto* a = engine.service<Analytics>()) return *a;
  return engine.setService(std::make_shared<Analytics>(std::make_shared<AnalyticsFile>(engine)));
}

}  // namespace tesslar
