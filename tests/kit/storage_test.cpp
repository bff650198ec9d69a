/*
 * Checks components that move values between variable assets and the preference store, and one
 * that reads the device clock. A test loads a scene, calls a component method by name, as an event
 * list would, and then looks at the variable or at the store itself. Set copies the variable into
 * the store under the component's key, and get copies it back. Where a store file is used,
 * separate runs, or a second process, open the same path, so what they share passes through that
 * file.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "kit/core/variables.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/prefs.hpp"
#include "tests/kit/kit_scene.hpp"

using namespace kittest;
using namespace Tesslar::Variables;

namespace {

// `key` and `variable` are pasted in as raw JSON, so a literal string must bring its own quotes
// and an asset is passed as an object. `id` and `type` get their quotes here.
std::string db(const std::string& id, const std::string& type, const std::string& key, const std::string& variable) {
  return R"({"id": ")" + id + R"(", "components": [{"type": ")" + type + R"(", "targetKey": )" + key +
         R"(, "targetVariable": )" + variable + "}]}";
}

// The starting values differ from what a missing key yields, so a get that wrote nothing cannot
// pass for one that read zero.
const char* kVars = R"([{"name": "S_Key", "type": "Var_String", "value": "a"}, {"name": "I_Got", "type": "Var_Integer", "value": -1},
                        {"name": "F_Got", "type": "Var_Float", "value": -1}, {"name": "S_Got", "type": "Var_String", "value": "x"}])";

TEST(StoredValues, ShareKeysAcrossComponentsAndReadMissingKeysAsZero) {
  SceneRun run("[" + db("set", "G_AddDBInteger", R"({"asset": "S_Key"})", "7") + "," +
                   db("get", "G_AddDBInteger", R"("a")", R"({"asset": "I_Got"})") + "," +
                   db("f", "G_AddDBFloat", R"("never")", R"({"asset": "F_Got"})") + "," +
                   db("s", "G_AddDBString", R"("never")", R"({"asset": "S_Got"})") + "]",
               kVars);
  ASSERT_TRUE(run.loaded()) << run.problems();
  // A missing key does not leave the variable alone: F_Got goes from -1 to 0.
  run.call("f", "G_AddDBFloat", "OnTriggerGetValue");
  run.call("s", "G_AddDBString", "OnTriggerGetValue");
  EXPECT_EQ(run.var<Var_Float>("F_Got")->Value, 0.0f);
  EXPECT_EQ(run.var<Var_String>("S_Got")->Value, "");
  run.call("get", "G_AddDBInteger", "OnTriggerGetValue");
  EXPECT_EQ(run.var<Var_Integer>("I_Got")->Value, 0);
  // One component takes its key from S_Key, the other has it written out; both mean "a", so the 7
  // set by one is read by the other.
  run.call("set", "G_AddDBInteger", "OnTriggerSetValue");
  run.call("get", "G_AddDBInteger", "OnTriggerGetValue");
  EXPECT_EQ(run.var<Var_Integer>("I_Got")->Value, 7);
  // The key is read at every call.
  run.var<Var_String>("S_Key")->Value = "b";
  // S_Key now names "b", which was never stored, so the component's own constant drops from 7 to 0
  // while the entry under "a" stays.
  run.call("set", "G_AddDBInteger", "OnTriggerGetValue");
  EXPECT_EQ(run.field("set", "G_AddDBInteger", "targetVariable")["constantValue"], 0);
  EXPECT_EQ(run.engine().prefs().getInt("a"), 7);
}

// Deleting does what the fields name; the counter's clear button stays without effect.
TEST(StoredValues, DeleteValueDeletesTheKeyOrEverything) {
  SceneRun run(R"([{"id": "one", "components": [{"type": "G_AddDBDeleteValue", "selectDeleteType": "DeleteKey", "targetKey": "a"}]},
                   {"id": "none", "components": [{"type": "G_AddDBDeleteValue", "targetKey": "b"}]},
                   {"id": "all", "components": [{"type": "G_AddDBDeleteValue", "selectDeleteType": "DeketeAll"}]},)" +
               db("i", "G_AddDBInteger", R"("b")", "1") + "]");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto& prefs = run.engine().prefs();
  prefs.setInt("a", 1);
  prefs.setString("b", "keep");
  prefs.setFloat("c", 2);
  // This component names a key but no delete type, and that must delete nothing.
  run.call("none", "G_AddDBDeleteValue", "OnTriggerDeleteValue");
  run.call("i", "G_AddDBInteger", "OnTriggerClearDB");
  EXPECT_EQ(prefs.entries().size(), 3u);
  run.call("one", "G_AddDBDeleteValue", "OnTriggerDeleteValue");
  EXPECT_FALSE(prefs.hasKey("a"));
  EXPECT_EQ(prefs.entries().size(), 2u);
  run.call("all", "G_AddDBDeleteValue", "OnTriggerDeleteValue");
  EXPECT_TRUE(prefs.entries().empty());
}

TEST(StoredValues, SurviveARestartWithAStoreFile) {
  // The process id keeps test runs going on at the same time apart; the remove clears what an
  // earlier process with the same id may have left.
  const auto file = std::filesystem::temp_directory_path() / ("kit-prefs-" + tesslar::formatInt(getpid()) + ".sqlite");
  std::filesystem::remove(file);
  const std::string objects = "[" + db("best", "G_AddDBFloat", R"("Best")", R"({"asset": "F_Got"})") + "," +
                              db("name", "G_AddDBString", R"("Name")", R"({"asset": "S_Got"})") + "]";
  {
    // The block ends the first run before the second one opens the file, as a restart would.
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
  // The second run loads its assets afresh with F_Got at -1, so 12.5 can only have come from the
  // file. The value is exact in binary, so comparing for equality is sound.
  EXPECT_EQ(second.var<Var_Float>("F_Got")->Value, 12.5f);
  EXPECT_EQ(second.var<Var_String>("S_Got")->Value, "ada");
  std::filesystem::remove(file);
}

// Another process holds the store past the busy timeout when a list that reads, adds and writes a
// value fires: none of its calls run, outside the transaction either, so the other's commit stays.
TEST(StoredValues, AListThatCannotHaveTheStoreToItselfRunsNoneOfItsCalls) {
#if defined(__EMSCRIPTEN__)
  GTEST_SKIP() << "the browser build has no second process to hold the store";
#endif
  const auto file = std::filesystem::temp_directory_path() / ("kit-held-" + tesslar::formatInt(getpid()) + ".sqlite");
  std::filesystem::remove(file);
  tesslar::openSqliteStore(file)->setInt("Visits", 1);
  // The list would turn a stored 1 into 2. Its delay of 0.1 s keeps it from firing before the
  // other process has the store.
  const std::string objects = R"([{"id": "visits", "components": [
      {"type": "G_AddDBInteger", "targetKey": "Visits", "targetVariable": {"asset": "I_Got"}},
      {"type": "G_AddSetCounterInteger", "selectCounterType": "Increment", "selectUseVariable": "UseReference",
       "targetVariable": {"asset": "I_Got"}, "targetValue": 1},
      {"type": "G_AddOnStart", "delayTime": 0.1,
       "targetEvents": [{"target": {"ref": "visits"}, "component": "G_AddDBInteger", "method": "OnTriggerGetValue"},
                        {"target": {"ref": "visits"}, "component": "G_AddSetCounterInteger", "method": "OnTriggerSetCounter"},
                        {"target": {"ref": "visits"}, "component": "G_AddDBInteger", "method": "OnTriggerSetValue"}]}]}])";
  // The short timeout lets the list give up after a tenth of a second.
  SceneRun run(objects, kVars, "[]", tesslar::openSqliteStore(file, std::chrono::milliseconds(100)));
  ASSERT_TRUE(run.loaded()) << run.problems();

  // One pipe for each direction: through `held` the child says that it has the store, through
  // `release` the parent lets it commit. Index 0 is the reading end, 1 the writing end.
  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The child opens its own store, because an SQLite connection must not be carried across a
    // fork.
    auto store = tesslar::openSqliteStore(file);
    store->transaction([&] {
      // The write comes before the signal, so the parent starts stepping when the value is already
      // changed but not yet committed. The read below then blocks and keeps the transaction open.
      store->setInt("Visits", store->getInt("Visits") + 1000);
      char c = 0;
      if (write(held[1], &c, 1) != 1 || read(release[0], &c, 1) != 1) return false;
      return true;
    });
    // Leaves without running destructors or exit handlers, which belong to the test process the
    // child was copied from.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(held[0], &c, 1), 1);
  // The moment the list gives up, the holder commits: a write made after that would overwrite it.
  std::vector<std::string> errors;
  run.engine().prefs().setErrorHandler([&](const std::string& m) {
    errors.push_back(m);
    // Writes the byte on the first error only, since the child waits for a single one.
    if (errors.size() == 1 && write(release[1], &c, 1) != 1) ADD_FAILURE() << "cannot release the holder";
  });
  run.until(0.3);
  int status = 0;
  // Waits until the child has committed and ended, so that the final read of the file sees its
  // value.
  waitpid(holder, &status, 0);
  for (int fd : {held[0], held[1], release[0], release[1]}) close(fd);
  // One error for the whole list, not one for each of its three calls.
  ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
  EXPECT_NE(errors[0].find("could not start a transaction"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("nothing that would have run in it was run"), std::string::npos) << errors[0];
  EXPECT_EQ(run.var<Var_Integer>("I_Got")->Value, -1) << "the value was read";
  // 1 + 1000 from the child. A list that ran late would have left 1002, and one that had read the
  // old value 2.
  EXPECT_EQ(tesslar::openSqliteStore(file)->getInt("Visits"), 1001);
  std::filesystem::remove(file);
}

TEST(RealTime, HoldsAndLogsTheHourOfTheDeviceClockOnTheFirstFrame) {
  SceneRun run(R"([{"id": "c", "components": [{"type": "G_AddGetRealTime"}]}])");
  ASSERT_TRUE(run.loaded()) << run.problems();
  auto start = tesslar::parseIsoDateTime("2026-12-23T14:05:00");
  ASSERT_TRUE(start);
  // The clock is put in after loading and before the first frame, and advances with the engine's
  // unscaled time. Two frames after 14:05 the hour is still 14.
  run.engine().setClock(std::make_shared<tesslar::FixedClock>(*start, &run.engine().time().unscaledTime));
  EXPECT_EQ(run.field("c", "G_AddGetRealTime", "ReatTime"), 0);
  run.frames(2);
  EXPECT_EQ(run.field("c", "G_AddGetRealTime", "ReatTime"), 14);
  // One line after two frames: the hour is logged once, not per frame.
  EXPECT_EQ(run.infoLines(), std::vector<std::string>{"ReatTime: 14"});
}

}  // namespace
