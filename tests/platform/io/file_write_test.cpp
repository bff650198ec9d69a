// The one way the command writes files: what happens to every kind of target.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <vector>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/io/file_util.hpp"

namespace {

namespace fs = std::filesystem;
using tesslar::writeFileSafely;

// Puts each kind of target in the way of writeFileSafely and then looks at the disk as well as at
// the result and the reason it gives. The tests run from plain replacement through devices, pipes
// and refused targets to leftovers, racing writers and killed ones. Each has a fresh folder named
// after the process id and the test, so counting the entries in it shows whether a write left a
// temporary behind. The helpers read and put go around the function under test, so it is never
// checked by itself.
class FileWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tesslar-writes-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run that had the same process id would upset the tests that
    // count entries.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A file that is missing or cannot be opened reads as empty text, the same as an empty file.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The stream is a temporary, so the file is flushed and closed by the end of the statement and
  // the next line can rely on its content.
  static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  fs::path dir_;
};

TEST_F(FileWrites, ARegularFileIsReplacedWholeAndKeepsItsMode) {
  fs::path f = dir_ / "out.json";
  put(f, "old");
  ::chmod(f.c_str(), 0600);
  std::string why;
  ASSERT_TRUE(writeFileSafely(f, "new text", why)) << why;
  EXPECT_EQ(read(f), "new text");
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // The mode was narrowed to 0600 beforehand, so a replacement made with the usual default of 0644
  // would show.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(dir_ / "out.json.tmp"));
  ASSERT_TRUE(writeFileSafely(dir_ / "fresh.json", "made", why)) << why;
  EXPECT_EQ(read(dir_ / "fresh.json"), "made");
}

TEST_F(FileWrites, ADeviceIsWrittenInPlaceAndStaysADevice) {
  std::string why;
  ASSERT_TRUE(writeFileSafely("/dev/null", "discarded", why)) << why;
  struct stat st {};
  // lstat looks at the name itself. Had a regular file been renamed over the device, the check for
  // a character device would fail.
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_FALSE(fs::exists("/dev/null.tmp"));
}

TEST_F(FileWrites, AFifoIsWrittenInPlace) {
  fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // Opening a pipe for reading blocks until a writer opens it, so the reader needs its own thread.
  // Its read ends when the writer closes the pipe.
  std::thread reader([&] { got = read(fifo); });
  std::string why;
  EXPECT_TRUE(writeFileSafely(fifo, "through the pipe", why)) << why;
  // The join must come before got is looked at, as the other thread fills it.
  reader.join();
  EXPECT_EQ(got, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

// Links are never followed, and what its owner made read-only stays as it is.
TEST_F(FileWrites, LinksFoldersAndReadOnlyFilesAreRefusedAndNothingIsOverwritten) {
  fs::path victim = dir_ / "victim";
  put(victim, "precious");
  struct Case {
    const char* name;
    fs::path target;
    const char* expect;
  };
  fs::create_symlink(victim, dir_ / "link.json");
  // Writing through this link would create "nowhere", which is checked to be absent at the end.
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling.json");
  fs::create_directories(dir_ / "folder.json");
  put(dir_ / "read-only.json", "kept");
  ::chmod((dir_ / "read-only.json").c_str(), 0444);
  const Case cases[] = {
      {"link as target", dir_ / "link.json", "it is a symbolic link"},
      {"dangling link", dir_ / "dangling.json", "it is a symbolic link"},
      {"folder", dir_ / "folder.json", "it is a folder"},
      {"read-only file", dir_ / "read-only.json", "it is read-only"},
      {"missing folder", dir_ / "missing" / "out.json", "its folder does not exist"},
      {"unwritable place", "/proc/tesslar-no-such-dir/out.json", "cannot write /proc/tesslar-no-such-dir/out.json"},
      {"full device", "/dev/full", "no space left on device"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(writeFileSafely(c.target, "attack", why)) << c.name;
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.name << ": " << why;
    // Checked after every case, so a failure names the target that let the write through.
    EXPECT_EQ(read(victim), "precious") << c.name;
  }
  EXPECT_EQ(read(dir_ / "read-only.json"), "kept");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// What a killed or racing writer leaves under temporary-looking names never blocks a write, and a
// link planted under such a name is never written through.
TEST_F(FileWrites, StaleTemporariesNeitherBlockNorLeak) {
  fs::path victim = dir_ / "victim";
  put(victim, "precious");
  put(dir_ / "out.json.tmp", "stale");
  fs::create_symlink(victim, dir_ / "out.json.tmp.aaaaaa");
  std::string why;
  ASSERT_TRUE(writeFileSafely(dir_ / "out.json", "first", why)) << why;
  ASSERT_TRUE(writeFileSafely(dir_ / "out.json", "second", why)) << why;
  EXPECT_EQ(read(dir_ / "out.json"), "second");
  EXPECT_EQ(read(victim), "precious");
  size_t names = 0;
  for (const auto& e : fs::directory_iterator(dir_)) names += e.path().filename().string().starts_with("out.json");
  // The three are out.json itself, the stale out.json.tmp and the link. A fourth would be a
  // temporary that one of the two writes did not remove.
  EXPECT_EQ(names, 3u) << "the write left a name of its own behind";
}

// A name as long as the file system allows: the temporary's name is cut to fit, not the target's.
TEST_F(FileWrites, ANameOfTheLongestLengthIsWritten) {
  // 250 letters and the five of ".json" make 255, so any suffix added to the whole name would be
  // too long.
  const std::string longName = std::string(250, 'n') + ".json";
  ASSERT_EQ(longName.size(), 255u);
  std::string why;
  ASSERT_TRUE(writeFileSafely(dir_ / longName, "long", why)) << why;
  ASSERT_TRUE(writeFileSafely(dir_ / longName, "longer", why)) << why;
  EXPECT_EQ(read(dir_ / longName), "longer");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileWrites, AFifoThatNobodyReadsIsRefusedInsteadOfWaitedFor) {
  fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string why;
  // An ordinary blocking open would wait here for a reader that never comes, so it matters that
  // the call returns at all.
  EXPECT_FALSE(writeFileSafely(fifo, "nobody hears", why));
  EXPECT_NE(why.find("a FIFO that nobody reads"), std::string::npos) << why;
}

// Writers at once to one target: every one succeeds, and the file is one of them whole.
TEST_F(FileWrites, ConcurrentWritersAllSucceedAndOneWins) {
  fs::path f = dir_ / "shared.json";
  std::vector<std::string> texts;
  // Each text repeats its own letter, so a file mixed from two writers, or cut short, equals none
  // of them.
  for (int i = 0; i < 10; ++i) texts.push_back(std::string(100000, static_cast<char>('a' + i)));
  // Ints rather than bools, because vector<bool> packs its elements into shared words and threads
  // writing neighbouring ones would race.
  std::vector<int> ok(texts.size(), 0);
  std::vector<std::thread> writers;
  for (size_t i = 0; i < texts.size(); ++i)
    writers.emplace_back([&, i] {
      std::string why;
      ok[i] = writeFileSafely(f, texts[i], why);
    });
  for (auto& w : writers) w.join();
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_TRUE(ok[i]) << "writer " << i;
  EXPECT_NE(std::find(texts.begin(), texts.end(), read(f)), texts.end());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A writer killed at random moments of large writes: the target is always an old or a new content
// whole, and the next write succeeds.
TEST_F(FileWrites, KillsDuringWritesLeaveNothingThatBlocksTheNext) {
  fs::path f = dir_ / "dump.json";
  // At 8 MiB a write takes long enough for a kill to land in the middle of it.
  const std::string a(8 << 20, 'a'), b(8 << 20, 'b');
  std::string why;
  ASSERT_TRUE(writeFileSafely(f, a, why)) << why;
  // The fixed seed repeats the same delays in each run, though where a kill lands still depends on
  // the machine.
  std::mt19937 random(31);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  for (int cycle = 0; cycle < 30; ++cycle) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string childWhy;
      // The child never leaves this loop, so it cannot return into the test framework and run the
      // remaining tests twice. It starts with b, as the parent left a in the file.
      for (int i = 0;; ++i) writeFileSafely(f, i % 2 ? a : b, childWhy);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been killed and reaped by now, so nobody is writing while the file is read.
    const std::string now = read(f);
    EXPECT_TRUE(now == a || now == b) << "cycle " << cycle << ": " << now.size() << " bytes";
    ASSERT_TRUE(writeFileSafely(f, a, why)) << "cycle " << cycle << ": " << why;
  }
}

}  // namespace
