/*
 * Turns level start and finish reports into JSON lines in a file or into entries in the run
 * records. The file output builds each object and hands its text to one append function, which
 * opens and closes the file for each report, so no descriptor is held between calls. The accessor
 * at the end installs the file output when the engine has no analytics service yet.
 */
#include "platform/device/analytics.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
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
  // Set before the loop so that a report without properties still carries an empty object rather
  // than lacking the key.
  j["properties"] = nlohmann::ordered_json::object();
  for (const auto& [k, v] : properties) j["properties"][k] = v;
  append(j.dump());
}

void AnalyticsFile::append(const std::string& line) {
  std::error_code ec;
  // The error code is not looked at here: if the folder could not be made, the open below fails
  // and that is logged.
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  // Appended with one write, never through a link (a link planted at the name would point the
  // reports at another file), and never to anything but a regular file.
  std::string text = line + '\n';
  // With O_NONBLOCK, opening a pipe that has no reader fails at once instead of hanging the game.
  int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  struct stat st{};
  // The type is checked on the open descriptor, not on the path, so the file checked is the file
  // written. A short write counts as a failure too, though the part written stays in the file.
  bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) ::close(fd);
  if (!ok) engine_.log().error("analytics: cannot append to " + file_.string());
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
