#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/records.hpp"
#include "platform/core/text.hpp"
#include "platform/device/analytics.hpp"
#include "platform/device/haptics.hpp"

using namespace tesslar;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> kinds(const RunRecords& r) {
  std::vector<std::string> out;
  for (auto& h : r.haptics) out.push_back(h.service + " " + h.kind);
  return out;
}

TEST(Haptics, LibraryPatternsByNumberAndPluginCallsWhileItsFlagIsOn) {
  Engine engine;
  auto& records = engine.setService(std::make_shared<RunRecords>());
  Haptics& h = haptics(engine);
  EXPECT_EQ(&h, &haptics(engine));
  for (int32_t n = -1; n <= 10; ++n) h.playPattern(n);  // numbers outside 0…9 play nothing
  EXPECT_EQ(kinds(records), (std::vector<std::string>{"library selection", "library success", "library warning",
                                                      "library failure", "library light", "library medium",
                                                      "library heavy", "library rigid", "library soft", "library none"}));
  records.haptics.clear();
  engine.step(1.0 / 60);
  EXPECT_TRUE(h.pluginOn());
  h.plugin(HapticFeedback::Heavy);
  h.setPluginOn(false);
  h.plugin(HapticFeedback::Success);
  h.setPluginOn(true);
  h.plugin(HapticFeedback::Selection);
  h.plugin(HapticFeedback::Vibrate);
  EXPECT_EQ(kinds(records), (std::vector<std::string>{"plugin heavy", "plugin selection", "plugin vibrate"}));
  EXPECT_EQ(records.haptics[0].frame, 1);
  EXPECT_TRUE(engine.log().entries().empty());
}

TEST(Haptics, WithoutRecordsEachPulseIsALogLine) {
  Engine engine;
  haptics(engine).play(HapticPattern::Success);
  haptics(engine).plugin(HapticFeedback::Light);
  ASSERT_EQ(engine.log().entries().size(), 2u);
  EXPECT_EQ(engine.log().entries()[0].text, "haptics: library success");
  EXPECT_EQ(engine.log().entries()[1].text, "haptics: plugin light");
}

TEST(Haptics, DesktopOutputWritesTheLogEvenWithRecords) {
  Engine engine;
  auto& records = engine.setService(std::make_shared<RunRecords>());
  haptics(engine).setOutput(DeviceOutput::Desktop);
  haptics(engine).plugin(HapticFeedback::Heavy);
  EXPECT_TRUE(records.haptics.empty());
  ASSERT_EQ(engine.log().entries().size(), 1u);
  EXPECT_EQ(engine.log().entries()[0].text, "haptics: plugin heavy");
}

TEST(Analytics, TheRunnerRecordsTheReports) {
  Engine engine;
  auto& records = engine.setService(std::make_shared<RunRecords>());
  analytics(engine).gameStarted("7");
  analytics(engine).gameFinished(true, 0, "7");
  ASSERT_EQ(records.analytics.size(), 2u);
  EXPECT_EQ(records.analytics[0].report, "game_started");
  EXPECT_EQ(records.analytics[0].level, "7");
  EXPECT_EQ(records.analytics[1].report, "game_finished");
  EXPECT_TRUE(records.analytics[1].completed);
  EXPECT_EQ(records.analytics[1].score, 0);
}

TEST(Analytics, ANormalRunAppendsOneJsonObjectALine) {
  fs::path dir = fs::temp_directory_path() / ("analytics-" + formatInt(getpid()));
  fs::remove_all(dir);
  Engine engine;
  engine.setService(std::make_shared<RunRecords>());  // a window's overlay records, yet reports go out
  engine.setClock(std::make_shared<FixedClock>(LocalDateTime{2026, 12, 23, 14, 5, 0, 0, 3}, &engine.time().unscaledTime));
  Analytics& a = analytics(engine);
  a.setOutput(DeviceOutput::Desktop);
  EXPECT_EQ(a.file().filename(), "analytics.jsonl");
  a.setFile(dir / "sub" / "events.jsonl");  // the folders are made
  a.gameStarted("1");
  a.gameFinished(true, 0, "1", {{"moves", "12"}});
  std::ifstream in(dir / "sub" / "events.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"time": "2026-12-23T14:05:00", "report": "game_started", "level": "1"})"));
  EXPECT_EQ(lines[1]["report"], "game_finished");
  EXPECT_EQ(lines[1]["completed"], true);
  EXPECT_EQ(lines[1]["score"], 0);
  EXPECT_EQ(lines[1]["properties"], nlohmann::json({{"moves", "12"}}));
  EXPECT_TRUE(engine.log().entries().empty());
  // A file that cannot be written loses the report and says so in the log.
  a.setFile(dir / "sub");  // a directory
  a.gameStarted("2");
  ASSERT_EQ(engine.log().entries().size(), 1u);
  EXPECT_EQ(engine.log().entries()[0].level, LogLevel::Error);
  fs::remove_all(dir);
}

}  // namespace
