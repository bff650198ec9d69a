/*
 * Opens a session on the toggle project under different plans and checks what each plan touches:
 * when the store file appears, and where haptic and analytics calls end up. The types are
 * registered before a session opens, and each test gets an empty temp folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/session.hpp"
#include "platform/io/type_groups.hpp"
#include "platform/core/prefs.hpp"
#include "platform/device/analytics.hpp"
#include "platform/device/haptics.hpp"

using namespace tesslar;
namespace fs = std::filesystem;

namespace {

const std::string kProject = std::string(TESSLAR_TEST_DIR) + "/projects/toggle";

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration comes before any open, because loading a project looks its component types up
    // by name.
    ensureAllTypesRegistered();
    dir = fs::temp_directory_path() / ("session-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Session, TheStoreFileIsOpenedOnlyWhenTheCommandAsksOrStarts) {
  SessionPlan plan;
  plan.storeFile = dir / "store" / "prefs.sqlite";
  AppSession s;
  ASSERT_TRUE(s.open(kProject, plan)) << s.diagnostics().format();
  // open() must not even create the parent folder; start() creates both the folder and the store.
  EXPECT_FALSE(fs::exists(dir / "store")) << "nothing is written before the command knows it can run";
  ASSERT_TRUE(s.start(0));
  EXPECT_TRUE(fs::exists(dir / "store" / "prefs.sqlite"));
  EXPECT_TRUE(s.engine().prefs().setInt("CurrentLevel", 3));
}

TEST_F(Session, ThePlanChoosesWhereHapticsAndAnalyticsGo) {
  // A default plan keeps device calls as in-memory records and leaves the log empty.
  SessionPlan records;
  AppSession r;
  ASSERT_TRUE(r.open(kProject, records));
  haptics(r.engine()).plugin(HapticFeedback::Light);
  analytics(r.engine()).gameStarted("4");
  ASSERT_EQ(r.records().haptics.size(), 1u);
  EXPECT_EQ(r.records().haptics[0].kind, "light");
  ASSERT_EQ(r.records().analytics.size(), 1u);
  EXPECT_TRUE(r.engine().log().entries().empty());

  SessionPlan desktop;
  // With this choice the haptic call becomes a log entry and the analytics event a line in the
  // file, while the records stay empty.
  desktop.device = DeviceBackends::Desktop;
  desktop.analyticsFile = dir / "analytics.jsonl";
  AppSession d;
  ASSERT_TRUE(d.open(kProject, desktop));
  haptics(d.engine()).plugin(HapticFeedback::Light);
  analytics(d.engine()).gameStarted("4");
  EXPECT_TRUE(d.records().haptics.empty());
  EXPECT_TRUE(d.records().analytics.empty());
  ASSERT_EQ(d.engine().log().entries().size(), 1u);
  EXPECT_EQ(d.engine().log().entries()[0].text, "haptics: plugin light");
  std::ifstream in(dir / "analytics.jsonl");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find("\"game_started\""), std::string::npos) << line;
}

}  // namespace
