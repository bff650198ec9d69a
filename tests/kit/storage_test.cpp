/*
 * Checks components that keep values under string keys in the engine's preferences, delete them
 * again, or read the hour of the clock. Scenes are put together from JSON snippets, and trigger
 * methods move values between a component's variable and the store. Components that name the same
 * key see the same entry, and a store backed by a file carries its entries from one run to the
 * next. Starting values are picked so that a read that changed nothing would show.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "kit/core/variables.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/prefs.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;

namespace {

// Builds one object with one storage component. The id and type are quoted here, but key and
// variable are inserted as raw JSON, so a caller passes either a quoted literal or an asset
// reference.
std::string db(const std::string& id, const std::string& type, const std::string& key, const std::string& variable) {
  return R"({"id": ")" + id + R"(", "components": [{"type": ")" + type + R"(", "targetKey": )" + key +
         R"(, "targetVariable": )" + variable + "}]}";
}

// The result variables start at -1 and "x", so a missing key that reads as 0 or an empty string is
// seen as a real write.
const char* kVars = R"([{"name": "S_Key", "type": "Var_String", "value": "a"}, {"name": "I_Got", "type": "Var_Integer", "value": -1},
                        {"name": "F_Got", "type": "Var_Float", "value": -1}, {"name": "S_Got", "type": "Var_String", "value": "x"}])";

TEST(StoredValues, ShareKeysAcrossComponentsAndReadMissingKeysAsZero) {
  // "set" finds its key through S_Key, which holds "a", while "get" has the literal "a". Both must
  // reach the same entry.
  SceneRun run("[" + db("set", "G_AddDBInteger", R"({"asset": "S_Key"})", "7") + "," +
                   db("get", "G_AddDBInteger", R"("a")", R"({"asset": "I_Got"})") + "," +
                   db("f", "G_AddDBFloat", R"("never")", R"({"asset": "F_Got"})") + "," +
                   db("s", "G_AddDBString", R"("never")", R"({"asset": "S_Got"})") + "]",
               kVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  run.call("f", "G_AddDBFloat", "OnTriggerGetValue");
  run.call("s", "G_AddDBString", "OnTriggerGetValue");
  EXPECT_EQ(run.var<Var_Float>("F_Got")->Value, 0.0f);
  EXPECT_EQ(run.var<Var_String>("S_Got")->Value, "");
  run.call("get", "G_AddDBInteger", "OnTriggerGetValue");
  EXPECT_EQ(run.var<Var_Integer>("I_Got")->Value, 0);
  run.call("set", "G_AddDBInteger", "OnTriggerSetValue");
  run.call("get", "G_AddDBInteger", "OnTriggerGetValue");
  EXPECT_EQ(run.var<Var_Integer>("I_Got")->Value, 7);
  // The key is read at every call.
  run.var<Var_String>("S_Key")->Value = "b";
  // S_Key now says "b", where nothing is stored, so the read replaces the component's constant 7
  // with 0. The 7 stored under "a" stays.
  run.call("set", "G_AddDBInteger", "OnTriggerGetValue");
  EXPECT_EQ(run.field("set", "G_AddDBInteger", "targetVariable")["constantValue"], 0);
  EXPECT_EQ(run.engine().prefs().getInt("a"), 7);
}

// Deleting does what the fields name; the counter's clear button stays without effect.
TEST(StoredValues, DeleteValueDeletesTheKeyOrEverything) {
  // "one" removes a single key and "all" clears the store. "none" names a key but no delete type,
  // so it must leave "b" alone.
  SceneRun run(R"([{"id": "one", "components": [{"type": "G_AddDBDeleteValue", "selectDeleteType": "DeleteKey", "targetKey": "a"}]},
                   {"id": "none", "components": [{"type": "G_AddDBDeleteValue", "targetKey": "b"}]},
                   {"id": "all", "components": [{"type": "G_AddDBDeleteValue", "selectDeleteType": "DeketeAll"}]},)" +
               db("i", "G_AddDBInteger", R"("b")", "1") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto& prefs = run.engine().prefs();
  prefs.setInt("a", 1);
  prefs.setString("b", "keep");
  prefs.setFloat("c", 2);
  run.call("none", "G_AddDBDeleteValue", "OnTriggerDeleteValue");
  run.call("i", "G_AddDBInteger", "OnTriggerClearDB");
  // All three entries, one of each stored type, survive both the component without a delete type
  // and the counter's OnTriggerClearDB.
  EXPECT_EQ(prefs.entries().size(), 3u);
  run.call("one", "G_AddDBDeleteValue", "OnTriggerDeleteValue");
  EXPECT_FALSE(prefs.hasKey("a"));
  EXPECT_EQ(prefs.entries().size(), 2u);
  run.call("all", "G_AddDBDeleteValue", "OnTriggerDeleteValue");
  EXPECT_TRUE(prefs.entries().empty());
}

TEST(StoredValues, SurviveARestartWithAStoreFile) {
  // The process id in the name keeps parallel test runs apart, and the removal clears a file left
  // by an earlier run with the same id.
  const auto file = std::filesystem::temp_directory_path() / ("kit-prefs-" + tesslar::formatInt(getpid()) + ".sqlite");
  std::filesystem::remove(file);
  // Both runs use the same objects and the same starting variables, so the second can only get
  // 12.5 and "ada" from the file.
  const std::string objects = "[" + db("best", "G_AddDBFloat", R"("Best")", R"({"asset": "F_Got"})") + "," +
                              db("name", "G_AddDBString", R"("Name")", R"({"asset": "S_Got"})") + "]";
  {
    // The inner block destroys the first run, and with it its hold on the store, before the second
    // opens the same file.
    SceneRun first(objects, kVars, "[]", tesslar::openSqliteStore(file));
    ASSERT_TRUE(first.loaded()) << first.problems();
    first.var<Var_Float>("F_Got")->Value = 12.5f;
    first.var<Var_String>("S_Got")->Value = "ada";
    first.call("best", "G_AddDBFloat", "OnTriggerSetValue");
    first.call("name", "G_AddDBString", "OnTriggerSetValue");
  }
  SceneRun second(objects, kVars, "[]", tesslar::openSqliteStore(file));
  ASSERT_TRUE(second.loaded()) << second.problems();
  second.call("best", "G_AddDBFloat", "OnTriggerGetValue");
  second.call("name", "G_AddDBString", "OnTriggerGetValue");
  EXPECT_EQ(second.var<Var_Float>("F_Got")->Value, 12.5f);
  EXPECT_EQ(second.var<Var_String>("S_Got")->Value, "ada");
  std::filesystem::remove(file);
}

TEST(RealTime, HoldsAndLogsTheHourOfTheDeviceClockOnTheFirstFrame) {
  SceneRun run(R"([{"id": "c", "components": [{"type": "G_AddGetRealTime"}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto start = tesslar::parseIsoDateTime("2026-12-23T14:05:00");
  ASSERT_TRUE(start);
  // The clock has to be replaced before the first frame, since that is when the hour is taken. It
  // gets a pointer to the engine's unscaled time, so it must not be used after the engine is gone.
  run.engine().setClock(std::make_shared<tesslar::FixedClock>(*start, &run.engine().time().unscaledTime));
  EXPECT_EQ(run.field("c", "G_AddGetRealTime", "ReatTime"), 0);
  run.frames(2);
  EXPECT_EQ(run.field("c", "G_AddGetRealTime", "ReatTime"), 14);
  // Two frames ran but one line was logged, so the component reports once and not per frame. Of
  // 14:05 only the hour, 14, is kept.
  EXPECT_EQ(run.infoLines(), std::vector<std::string>{"ReatTime: 14"});
}

}  // namespace
