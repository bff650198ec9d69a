/*
 * Runs the haptics and analytics services against outputs that a test can read back. A test
 * installs a service in an engine, or relies on the default one, and makes calls through it; the
 * output behind it adds to shared RunRecords, to the engine's log or to a file, and the test
 * compares what arrived. Stepping the engine between calls advances the frame number that the
 * records carry.
 */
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

// Flattens the haptic records to "service kind" in the order recorded; for the vibrator, kind also
// holds the duration, as in "vibrator vibrate 40".
std::vector<std::string> kinds(const RunRecords& r) {
  std::vector<std::string> out;
  for (auto& h : r.haptics) out.push_back(h.service + " " + h.kind);
  return out;
}

TEST(Haptics, LibraryNumbersPluginCallsWhileItsFlagIsOnAndPositiveVibrations) {
  Engine engine;
  auto records = std::make_shared<RunRecords>();
  Haptics& h =
      engine.setService(std::make_shared<Haptics>(std::make_shared<RecordedHaptics>(records, engine.time())));
  EXPECT_EQ(&h, &haptics(engine));
  // Twelve calls leave ten records: 0 is selection and 9 is none, and the order of the list fixes
  // the numbers between.
  for (int32_t n = -1; n <= 10; ++n) h.playPattern(n);  // numbers outside 0…9 play nothing
  EXPECT_EQ(kinds(*records),
            (std::vector<std::string>{"library selection", "library success", "library warning",
                                      "library failure", "library light", "library medium", "library heavy",
                                      "library rigid", "library soft", "library none"}));
  // Empties the records and moves on to frame 1, which the later check on the first record's frame
  // relies on.
  records->haptics.clear();
  engine.step(1.0 / 60);
  EXPECT_TRUE(h.pluginOn());
  h.plugin(HapticFeedback::Heavy);
  h.setPluginOn(false);
  h.plugin(HapticFeedback::Success);
  h.vibrate(40);  // the vibrator is not the plugin's
  h.setPluginOn(true);
  h.plugin(HapticFeedback::Vibrate);
  h.vibrate(0);
  h.vibrate(-5);
  // Too large for 32 bits, so a narrower duration type on the way would change the recorded
  // number.
  h.vibrate(5000000000);
  EXPECT_EQ(kinds(*records), (std::vector<std::string>{"plugin heavy", "vibrator vibrate 40", "plugin vibrate",
                                                       "vibrator vibrate 5000000000"}));
  EXPECT_EQ(records->haptics[0].frame, 1);
  EXPECT_TRUE(engine.log().entries().empty());
}

TEST(Haptics, TheDesktopVibratorIsALogLineAndWhatAnEngineGetsUnasked) {
  Engine engine;
  // No service was set, so haptics(engine) supplies one whose output is the engine's log.
  haptics(engine).play(HapticPattern::Success);
  haptics(engine).plugin(HapticFeedback::Light);
  haptics(engine).vibrate(250);
  std::vector<std::string> lines;
  for (auto& e : engine.log().entries()) lines.push_back(e.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"haptics: library success", "haptics: plugin light",
                                             "haptics: vibrator vibrate 250"}));
}

TEST(Analytics, RecordedReportsCarryTheFrame) {
  Engine engine;
  auto records = std::make_shared<RunRecords>();
  engine.setService(std::make_shared<Analytics>(std::make_shared<RecordedAnalytics>(records, engine.time())));
  analytics(engine).gameStarted("7");
  engine.step(1.0 / 60);
  analytics(engine).gameFinished(true, 0, "7", {{"moves", "12"}});
  ASSERT_EQ(records->analytics.size(), 2u);
  EXPECT_EQ(records->analytics[0].report, "game_started");
  EXPECT_EQ(records->analytics[0].level, "7");
  EXPECT_EQ(records->analytics[0].frame, 0);
  EXPECT_EQ(records->analytics[1].report, "game_finished");
  EXPECT_EQ(records->analytics[1].frame, 1);
  EXPECT_TRUE(records->analytics[1].completed);
  EXPECT_EQ(records->analytics[1].score, 0);
}

TEST(Analytics, TheFileGetsOneJsonObjectALine) {
  fs::path dir = fs::temp_directory_path() / ("analytics-" + formatInt(getpid()));
  fs::remove_all(dir);
  Engine engine;
  // The engine is not stepped in this test, so unscaledTime stays put and the stamp reads
  // 14:05:00.
  engine.setClock(
      std::make_shared<FixedClock>(LocalDateTime{2026, 12, 23, 14, 5, 0, 0, 3}, &engine.time().unscaledTime));
  Analytics& a = engine.setService(
      std::make_shared<Analytics>(std::make_shared<AnalyticsFile>(engine, dir / "sub" / "events.jsonl")));
  a.gameStarted("1");  // the folders are made
  a.gameFinished(true, 0, "1", {{"moves", "12"}});
  // The file is read while the service still holds its output, so a report must have reached the
  // file by the time its call returns.
  std::ifstream in(dir / "sub" / "events.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 2u);
  // The whole object is compared, so a start report may carry no other keys, such as completed or
  // score.
  EXPECT_EQ(lines[0], nlohmann::json::parse(
                          R"({"time": "2026-12-23T14:05:00", "report": "game_started", "level": "1"})"));
  EXPECT_EQ(lines[1]["report"], "game_finished");
  EXPECT_EQ(lines[1]["completed"], true);
  EXPECT_EQ(lines[1]["score"], 0);
  EXPECT_EQ(lines[1]["properties"], nlohmann::json({{"moves", "12"}}));
  EXPECT_TRUE(engine.log().entries().empty());
  // A file that cannot be written loses the report and says so in the log.
  a.setOutput(std::make_shared<AnalyticsFile>(engine, dir / "sub"));  // a directory
  a.gameStarted("2");
  ASSERT_EQ(engine.log().entries().size(), 1u);
  EXPECT_EQ(engine.log().entries()[0].level, LogLevel::Error);
  // A link planted at the name is not followed: what it points at stays as it was.
  std::ofstream(dir / "victim") << "keep";
  fs::create_symlink(dir / "victim", dir / "linked");
  a.setOutput(std::make_shared<AnalyticsFile>(engine, dir / "linked"));
  a.gameStarted("3");
  // The refused link adds its own log entry to the one from the directory; 4 bytes in victim mean
  // it was neither emptied nor appended to.
  EXPECT_EQ(engine.log().entries().size(), 2u);
  EXPECT_EQ(fs::file_size(dir / "victim"), 4u);
  fs::remove_all(dir);
}

}  // namespace
