// The SQLite store's file: lasting values, its format, refusing files that are not stores, and failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "platform/core/text.hpp"
#include "platform/core/prefs.hpp"
#include "prefs_test_support.hpp"

namespace tesslar {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Rows of a query on the raw file, each as its columns joined by '|'.
std::vector<std::string> rawQuery(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
    // Waits up to five seconds for a lock held by a store that is still open, where SQLite would
    // otherwise return busy at once.
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    // SQLite calls this once for each row; returning anything but 0 would abort the query. It
    // captures nothing so that it converts to a plain function pointer, which is why the list
    // comes in through the void pointer.
    const auto collect = [](void* out, int n, char** values, char**) {
      std::string row;
      // SQL NULL arrives as a null pointer, which std::string must not be built from. The columns
      // 3 and NULL become "3|NULL".
      for (int i = 0; i < n; ++i) row += (i > 0 ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
      static_cast<std::vector<std::string>*>(out)->push_back(row);
      return 0;
    };
    if (sqlite3_exec(db, sql.c_str(), collect, &rows, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
    }
    sqlite3_free(error);
  } else {
    ADD_FAILURE() << "cannot open " << file;
  }
  // Runs after a failed open as well, because SQLite normally hands back a handle even then, and
  // it has to be released.
  sqlite3_close(db);
  return rows;
}

// Stores opened through this fixture all report into errors_, so a test that opens two of them
// sees their errors mixed in one list. The handler holds the fixture's address, so a store must
// not outlive the test; the tests keep theirs in local variables.
class PrefsSqlite : public ::testing::Test {
 protected:
  std::unique_ptr<PreferenceStore> open(const fs::path& file) {
    auto store = openSqliteStore(file);
    // The handler goes in once the store exists, so it hears of later failures only. A failure to
    // open comes out of openSqliteStore as a StoreError.
    store->setErrorHandler([this](const std::string& message) { errors_.push_back(message); });
    return store;
  }
  std::unique_ptr<PreferenceStore> open() { return open(file_); }

  prefs_test::TempDir dir_;
  // Built from dir_, so it has to stay declared after it.
  fs::path file_ = dir_ / "prefs.sqlite";
  std::vector<std::string> errors_;
};

TEST_F(PrefsSqlite, ValuesSurviveReopeningAndFoldersAreCreated) {
  // Neither "a" nor "b" exists yet; opening the store has to create both.
  const fs::path file = dir_ / "a" / "b" / "prefs.sqlite";
  // A NaN with its quiet bit clear and a payload of its own. Passing it through arithmetic or a
  // wider float type could change the bits, so it shows whether the exact pattern is kept.
  const float nan = std::bit_cast<float>(0x7fa00001u);
  {
    auto s = open(file);
    ASSERT_TRUE(s->setInt("CurrentLevel", 12));
    ASSERT_TRUE(s->setFloat("volume", nan));
    ASSERT_TRUE(s->setFloat("zero", -0.0f));
    ASSERT_TRUE(s->setString("name", "Ada"));
    ASSERT_TRUE(s->setInt("gone", 1));
    ASSERT_TRUE(s->deleteKey("gone"));
    // The same key is written with two kinds. The second write must replace the first and not add
    // a row, which the entry count below depends on.
    ASSERT_TRUE(s->setInt("name2", 1));
    ASSERT_TRUE(s->setString("name2", "kind replaced"));
  }
  auto s = open(file);
  EXPECT_EQ(s->getInt("CurrentLevel"), 12);
  // NaN compares unequal to itself, so the bits are compared. Likewise -0.0f equals 0.0f, so the
  // next check looks at the sign bit.
  EXPECT_EQ(std::bit_cast<uint32_t>(s->getFloat("volume")), 0x7fa00001u);
  EXPECT_TRUE(std::signbit(s->getFloat("zero")));
  EXPECT_EQ(s->getString("name"), "Ada");
  EXPECT_FALSE(s->hasKey("gone"));
  EXPECT_EQ(s->getInt("name2", -1), -1);
  EXPECT_EQ(s->getString("name2"), "kind replaced");
  // CurrentLevel, volume, zero, name and name2; "gone" was deleted and name2 counts once.
  EXPECT_EQ(s->entries().size(), 5u);
  EXPECT_TRUE(errors_.empty());
}

// What docs/prefs.md promises about the file, as another tool sees it.
TEST_F(PrefsSqlite, FileIsOneTableOfTypedRowsInWalMode) {
  {
    auto s = open();
    ASSERT_TRUE(s->setInt("CurrentLevel", 3));
    ASSERT_TRUE(s->setFloat("speed", 1.0f));
    ASSERT_TRUE(s->setString("theme", "gray"));
  }
  // WAL mode is recorded in the file itself, so a fresh connection sees it after the store has
  // closed.
  EXPECT_THAT(rawQuery(file_, "PRAGMA journal_mode"), ::testing::ElementsAre("wal"));
  EXPECT_THAT(rawQuery(file_, "PRAGMA application_id; PRAGMA user_version"),
              ::testing::ElementsAre("1414745170", "1"));
  // A float is kept as the integer value of its bits: 1.0f is 0x3f800000, which is 1065353216.
  // That keeps NaN payloads and the sign of zero exact, and the kind column tells such a row from
  // an int.
  EXPECT_THAT(rawQuery(file_, "SELECT key, kind, value, typeof(value) FROM prefs ORDER BY key"),
              ::testing::ElementsAre("CurrentLevel|int|3|integer", "speed|float|1065353216|integer",
                                     "theme|string|gray|text"));
}

// Both stores stay open throughout, so a value that either one remembered from an earlier read
// would show up here as stale.
TEST_F(PrefsSqlite, WritesOfOneConnectionAreSeenByAnother) {
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a->setInt("CurrentLevel", 5));
  EXPECT_EQ(b->getInt("CurrentLevel"), 5);
  ASSERT_TRUE(b->setInt("CurrentLevel", 6));
  EXPECT_EQ(a->getInt("CurrentLevel"), 6);
  ASSERT_TRUE(b->setString("CurrentLevel", "six"));
  EXPECT_EQ(a->getInt("CurrentLevel", -1), -1);
  // A third connection changes the value behind both stores. The row's kind is already string from
  // the write before, so the new text fits it.
  rawQuery(file_, "UPDATE prefs SET value = 'seven' WHERE key = 'CurrentLevel'");
  EXPECT_EQ(a->getString("CurrentLevel"), "seven");
  ASSERT_TRUE(a->deleteAll());
  EXPECT_FALSE(b->hasKey("CurrentLevel"));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PrefsSqlite, WaitsForAnotherWriterInsteadOfFailing) {
  auto s = open();
  ASSERT_TRUE(s->setInt("n", 1));
  // Holds the main thread back until the other connection has the write lock. Without it setInt
  // could finish first and never have to wait.
  std::promise<void> locked;
  std::thread other([&] {
    sqlite3* db = nullptr;
    sqlite3_open(file_.c_str(), &db);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would put that off until
    // the first write.
    sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE prefs SET value = 2 WHERE key = 'n'", nullptr, nullptr,
                 nullptr);
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  });
  locked.get_future().wait();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(s->setInt("m", 5));
  // The lock is held for 300 ms, but the clock starts a little after it was taken. The bound of
  // 200 ms leaves room for that and still proves that the write waited.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  other.join();
  EXPECT_EQ(s->getInt("n"), 2);
  EXPECT_EQ(s->getInt("m"), 5);
  EXPECT_TRUE(errors_.empty());
}

// Another tool can still put a row in that the store never writes; it reads as missing and is reported.
TEST_F(PrefsSqlite, RowOfTheWrongShapeReadsAsMissingAndIsReported) {
  auto s = open();
  ASSERT_TRUE(s->setInt("good", 1));
  rawQuery(file_,
           "PRAGMA ignore_check_constraints = ON;"
           "INSERT INTO prefs (key, kind, value) VALUES ('bad', 'int', 'not a number')");
  EXPECT_EQ(s->getInt("bad", -1), -1);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_THAT(errors_[0], HasSubstr(file_.string()));
  EXPECT_THAT(errors_[0], HasSubstr("\"bad\""));
  // Listing skips the bad row but keeps the good one, and reports the bad row again, which brings
  // the errors from one to two.
  const auto all = s->entries();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].key, "good");
  EXPECT_EQ(errors_.size(), 2u);
}

// Lowers the largest file this process may write, as a full disk would.
class FileSizeLimit {
 public:
  // The limit holds for the whole process, so anything else that writes files during this scope is
  // bound by it too.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process when a write passes the limit. With it ignored the write
    // fails with an error, which is what the store has to handle.
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit goes down. An unprivileged process cannot raise a lowered hard limit, so
    // the destructor could not restore it.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    // The limit goes back up before the signal handler returns; in the other order a write in
    // between could end the process.
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(PrefsSqlite, FailedWriteReportsAndKeepsTheEarlierValue) {
  auto s = open();
  ASSERT_TRUE(s->setString("save", "before"));
  // One MiB, sixteen times the 64 KiB limit below, so writing it cannot succeed under that limit.
  const std::string big(1 << 20, 'x');
  {
    const FileSizeLimit full(64 * 1024);
    EXPECT_FALSE(s->setString("save", big));
    // The small value would fit by itself. It must vanish together with the big one, since a
    // transaction is kept whole or not at all.
    EXPECT_FALSE(s->transaction([&] { return s->setInt("small", 1) && s->setString("big", big); }));
  }
  // One error for each failed call at least; a call may report more than once.
  ASSERT_GE(errors_.size(), 2u);
  for (const std::string& e : errors_) EXPECT_THAT(e, HasSubstr(file_.string()));
  EXPECT_THAT(errors_[0], HasSubstr("\"save\""));
  EXPECT_EQ(s->getString("save"), "before");
  EXPECT_FALSE(s->hasKey("small"));
  EXPECT_TRUE(s->setInt("after", 1));  // usable again once there is room

  // The new store is opened before the assignment destroys the old one, so both are open for a
  // moment. What is read next comes through a fresh connection.
  s = open();
  EXPECT_EQ(s->getString("save"), "before");
  EXPECT_EQ(s->getInt("after"), 1);
  EXPECT_EQ(s->entries().size(), 2u);
}

// One way to spoil a path: make builds it, says is a piece of text the refusal must contain, and
// name labels the failure output.
struct BadFile {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* says;
};

// The store closes when this returns, and SQLite then folds its log into the main file. Callers
// can therefore cut, link or edit that file knowing it holds everything.
void makeStore(const fs::path& file, int values) {
  auto s = openSqliteStore(file);
  for (int i = 0; i < values; ++i) s->setString("key" + formatInt(i), std::string(200, 'v'));
}

TEST_F(PrefsSqlite, FilesThatAreNotUsableStoresAreRefusedAndLeftAlone) {
  const BadFile cases[] = {
      {"text file", [](const fs::path& f) { prefs_test::writeFile(f, "CurrentLevel=3\n"); },
       "not a preference store"},
      {"truncated store",
       [](const fs::path& f) {
         // 300 values of 200 characters come to 60,000 bytes, enough to fill many pages, so
         // halving the file loses whole pages while its header stays intact.
         makeStore(f, 300);
         fs::resize_file(f, fs::file_size(f) / 2);
       },
       "damaged"},
      {"store cut inside its header",
       [](const fs::path& f) {
         // SQLite's header is 100 bytes long, so at 60 bytes the file still begins like a database
         // but cannot be read as one.
         makeStore(f, 1);
         fs::resize_file(f, 60);
       },
       "damaged"},
      {"read-only store",
       [](const fs::path& f) {
         makeStore(f, 1);
         fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "read-only"},
      {"folder", [](const fs::path& f) { fs::create_directory(f); }, "folder"},
      {"database of another program",
       [](const fs::path& f) { rawQuery(f, "CREATE TABLE scores (name TEXT, score INTEGER)"); },
       "not a preference store"},
      {"store table of another shape",
       [](const fs::path& f) {
         makeStore(f, 1);
         rawQuery(f, "DROP TABLE prefs; CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER)");
       },
       "another shape"},
      {"store from a newer version",
       [](const fs::path& f) {
         makeStore(f, 1);
         rawQuery(f, "PRAGMA user_version = 2");
       },
       "newer version"},
      // Each name would get its own write-ahead log, and the writes through one are lost to the other.
      {"second name of a store (hard link)",
       [](const fs::path& f) {
         makeStore(f.string() + ".first", 1);
         fs::create_hard_link(f.string() + ".first", f);
       },
       "hard links"},
      {"link to a store",
       [](const fs::path& f) {
         makeStore(f.string() + ".target", 1);
         fs::create_symlink(f.string() + ".target", f);
       },
       "symbolic link"},
      {"link to nothing", [](const fs::path& f) { fs::create_symlink(f.string() + ".target", f); }, "symbolic link"},
  };
  int n = 0;
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / ("bad" + formatInt(n++) + ".sqlite");
    c.make(file);
    const bool folder = fs::is_directory(file);
    const std::string before = folder ? "" : prefs_test::readFile(file);
    // Stays empty if nothing is thrown, which tells a store that opened from one refused with an
    // empty message.
    std::optional<std::string> message;
    try {
      openSqliteStore(file);
    } catch (const StoreError& e) {
      message = e.what();
    }
    ASSERT_TRUE(message.has_value()) << "opened";
    EXPECT_THAT(*message, HasSubstr(file.string()));
    EXPECT_THAT(*message, HasSubstr(c.says));
    // The message has to fit on one line, whatever SQLite's own text contains.
    EXPECT_EQ(message->find('\n'), std::string::npos) << *message;
    if (folder) {
      EXPECT_TRUE(fs::is_empty(file));
    } else {
      EXPECT_EQ(prefs_test::readFile(file), before) << "the file was changed";
    }
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
  }
  // "bad10" is the last case, numbered from 0; adding or moving cases means changing this name.
  // symlink_status looks at the path itself, without following a link there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "bad10.sqlite.target"))) << "a store was made at the link's target";
}

// A starting store is only read: its bytes stay, nothing is made beside it, read-only serves.
TEST_F(PrefsSqlite, AStoreFileIsReadWithoutTouchingIt) {
  {
    auto s = open();
    ASSERT_TRUE(s->setInt("Visits", 7));
    ASSERT_TRUE(s->setString("Name", "ada"));
  }
  ::chmod(file_.c_str(), 0444);
  const std::string before = prefs_test::readFile(file_);
  // Bytes 18 and 19 of an SQLite file are its write and read format versions, and 2 in both means
  // WAL. An ordinary connection to such a file would want to create log files beside it, which is
  // what makes this case hard.
  ASSERT_EQ(before.substr(18, 2), std::string("\2\2", 2)) << "the store is in WAL mode";
  const std::vector<PrefEntry> got = readStoreFile(file_);
  ASSERT_EQ(got.size(), 2u);
  // "Visits" was written first, so this also checks that entries come back ordered by key.
  EXPECT_EQ(got[0].key, "Name");
  EXPECT_EQ(got[0].stringValue, "ada");
  EXPECT_EQ(got[1].intValue, 7);
  EXPECT_EQ(prefs_test::readFile(file_), before);
  // One entry in the folder is the store itself; a leftover "-wal" or "-shm" file would raise the
  // count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(PrefsSqlite, AStoreFileThatCannotBeReadWholeIsRefused) {
  prefs_test::writeFile(dir_ / "text", "CurrentLevel=3\n");
  // This store has to stay open to the end of the test. Closing it would fold the log into the
  // file, and the last case would then have nothing to refuse.
  auto s = open();
  ASSERT_TRUE(s->setInt("Visits", 7));  // open: its log holds what the file does not yet
  prefs_test::writeFile(dir_ / "empty", "");
  // An empty file is no error here: it reads as a store without entries.
  EXPECT_TRUE(readStoreFile(dir_ / "empty").empty());
  // The device is an endless source of bytes, so it must be refused by its type and not after an
  // attempt to read it whole.
  const std::pair<fs::path, const char*> cases[] = {
      {dir_ / "text", "not a preference store"},
      {dir_ / "missing", "does not exist"},
      {dir_.path(), "folder"},
      {"/dev/zero", "not a regular file"},
      {file_, "write-ahead log"},
  };
  for (const auto& [file, says] : cases) {
    try {
      readStoreFile(file);
      ADD_FAILURE() << file << " was read";
    } catch (const StoreError& e) {
      EXPECT_THAT(e.what(), HasSubstr(says)) << file;
    }
  }
}

// Zero bytes hold nothing to lose, and are what a first start cut short leaves behind.
TEST_F(PrefsSqlite, EmptyFileBecomesAStore) {
  prefs_test::writeFile(file_, "");
  // The temporary store is destroyed at the end of this statement, so the next line reads the
  // value through a reopened file.
  ASSERT_TRUE(open()->setInt("CurrentLevel", 1));
  EXPECT_EQ(open()->getInt("CurrentLevel"), 1);
}

TEST_F(PrefsSqlite, UncreatableFolderIsAStoreError) {
  // A regular file sits where the parent folder should be, so creating that folder must fail. The
  // failure has to arrive as a StoreError and not as a filesystem exception.
  prefs_test::writeFile(dir_ / "plain", "x");
  const fs::path file = dir_ / "plain" / "prefs.sqlite";
  try {
    openSqliteStore(file);
    ADD_FAILURE() << "opened";
  } catch (const StoreError& e) {
    EXPECT_THAT(e.what(), HasSubstr(file.string()));
  }
}

// Sets an environment variable for one scope (unset when value is null).
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied, because the pointer from getenv may no longer hold once the
    // variable is changed.
    if (const char* old = std::getenv(name)) saved_ = old;
    set(value);
  }
  ~EnvVar() { set(saved_ ? saved_->c_str() : nullptr); }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  void set(const char* value) {
    if (value != nullptr) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  std::string name_;
  // Empty means the variable was not set before, which differs from set to "": the destructor
  // unsets it in the first case and restores "" in the second.
  std::optional<std::string> saved_;
};

TEST(PrefsDefaultPath, FollowsXdgDataHomeElseHome) {
  struct Case {
    const char* xdg;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/user", "/data/user/tesslar/prefs.sqlite"},
      {nullptr, "/home/ada/.local/share/tesslar/prefs.sqlite"},
      {"", "/home/ada/.local/share/tesslar/prefs.sqlite"},
      {"relative/dir", "/home/ada/.local/share/tesslar/prefs.sqlite"},
  };
  // HOME is pinned so that the expected paths do not depend on who runs the test.
  const EnvVar home("HOME", "/home/ada");
  for (const Case& c : cases) {
    // Restored at the end of each round, so no case sees the value of the one before.
    const EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(defaultStorePath(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
}

}  // namespace
}  // namespace tesslar
