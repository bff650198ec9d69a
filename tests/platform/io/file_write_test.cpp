// The one way the command writes files: what happens to every kind of target.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/io/file_util.hpp"

namespace {

namespace fs = std::filesystem;
using tesslar::writeFileSafely;

// Gives each test its own scratch folder. The process id and the test name are both in the
// folder's name, so tests running in parallel processes do not share files.
class FileWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tesslar-writes-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  fs::path dir_;
};

TEST_F(FileWrites, ARegularFileIsReplacedWholeAndKeepsItsMode) {
  fs::path f = dir_ / "out.json";
  // The mode is narrowed to 0600 after this, so a replacement created with ordinary default
  // permissions would show up in the check below.
  put(f, "old");
  ::chmod(f.c_str(), 0600);
  std::string why;
  ASSERT_TRUE(writeFileSafely(f, "new text", why)) << why;
  EXPECT_EQ(read(f), "new text");
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(dir_ / "out.json.tmp"));
  ASSERT_TRUE(writeFileSafely(dir_ / "fresh.json", "made", why)) << why;
  EXPECT_EQ(read(dir_ / "fresh.json"), "made");
}

TEST_F(FileWrites, ADeviceIsWrittenInPlaceAndStaysADevice) {
  std::string why;
  ASSERT_TRUE(writeFileSafely("/dev/null", "discarded", why)) << why;
  struct stat st {};
  // lstat looks at the entry itself, so a link or a regular file put in the device's place would
  // be noticed.
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_FALSE(fs::exists("/dev/null.tmp"));
}

TEST_F(FileWrites, AFifoIsWrittenInPlace) {
  fs::path fifo = dir_ / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // Opening a fifo for writing normally waits for a reader, so the reader needs its own thread.
  // Its read ends once the writer closes the pipe.
  std::thread reader([&] { got = read(fifo); });
  std::string why;
  // EXPECT and not ASSERT: returning before join would destroy a running std::thread, which
  // terminates the program.
  EXPECT_TRUE(writeFileSafely(fifo, "through the pipe", why)) << why;
  reader.join();
  EXPECT_EQ(got, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

// Links are never followed: neither the target's nor one planted as the temporary.
TEST_F(FileWrites, LinksAndFoldersAreRefusedAndNothingIsOverwritten) {
  fs::path victim = dir_ / "victim";
  put(victim, "precious");
  struct Case {
    const char* name;
    fs::path target;
    const char* expect;
  };
  fs::create_symlink(victim, dir_ / "link.json");
  // Occupies the temporary name for planted.json, which is the target's name plus ".tmp"; the
  // target itself does not exist.
  fs::create_symlink(victim, dir_ / "planted.json.tmp");
  fs::create_directories(dir_ / "folder.json");
  const Case cases[] = {
      {"link as target", dir_ / "link.json", "it is a symbolic link"},
      {"link as temporary", dir_ / "planted.json", "its temporary file"},
      {"folder", dir_ / "folder.json", "it is a folder"},
      {"unwritable place", "/proc/tesslar-no-such-dir/out.json", "cannot write /proc/tesslar-no-such-dir/out.json"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(writeFileSafely(c.target, "attack", why)) << c.name;
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.name << ": " << why;
    // Read after each case, since writing through either link would change this file.
    EXPECT_EQ(read(victim), "precious") << c.name;
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_FALSE(fs::exists(dir_ / "planted.json"));
}

}  // namespace
