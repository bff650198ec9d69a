#include "platform/device/analytics.hpp"

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/clock.hpp"
#include "platform/core/prefs.hpp"

namespace tesslar {

std::filesystem::path defaultAnalyticsPath() { return defaultStorePath().parent_path() / "analytics.jsonl"; }

Analytics::Analytics(Engine& engine) : engine_(engine), file_(defaultAnalyticsPath()) {}

void Analytics::gameStarted(const std::string& level) {
  if (auto* records = recordsFor(engine_, output_)) {
    records->analytics.push_back({engine_.time().frameCount, "game_started", level, false, 0});
    return;
  }
  nlohmann::ordered_json j;
  j["time"] = formatIsoDateTime(engine_.clock().now());
  j["report"] = "game_started";
  j["level"] = level;
  append(j.dump());
}

void Analytics::gameFinished(bool completed, int32_t score, const std::string& level,
                             const std::map<std::string, std::string>& properties) {
  if (auto* records = recordsFor(engine_, output_)) {
    records->analytics.push_back({engine_.time().frameCount, "game_finished", level, completed, score});
    return;
  }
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

void Analytics::append(const std::string& line) {
  // A report that cannot be written is lost, as a phone without network loses it; the log says so.
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  if (!(out && (out << line << '\n') && out.flush()))
    engine_.log().error("analytics: cannot append to " + file_.string());
}

Analytics& analytics(Engine& engine) {
  if (auto* a = engine.service<Analytics>()) return *a;
  return engine.setService(std::make_shared<Analytics>(engine));
}

}  // namespace tesslar
