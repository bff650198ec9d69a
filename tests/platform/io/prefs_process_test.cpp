// The SQLite store shared with other processes: a writer killed mid-write, and two writers at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include "platform/core/text.hpp"
#include "platform/core/prefs.hpp"
#include "prefs_test_support.hpp"

namespace tesslar {
namespace {

class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void closeRead() { closeFd(fds_[0]); }
  void closeWrite() { closeFd(fds_[1]); }

 private:
  static void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// A forked process running body, whose result is its exit code. Killed and reaped if the test ends first.
class Child {
 public:
  template <typename Body>
  explicit Child(Body&& body) : pid_(fork()) {
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      int code = 100;
      try {
        code = body();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
        code = 101;
      }
      _exit(code);  // no test framework or leak check teardown in the copy
    }
    if (pid_ < 0) throw std::runtime_error("fork failed");
  }
  ~Child() {
    if (!reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void killNow() const { kill(pid_, SIGKILL); }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

// Step n of the crash writer: key n % 5, with a kind that turns over every round of keys, so that
// kind changes are interrupted as well.
constexpr int64_t kCrashKeys = 5;

PrefEntry stepValue(int64_t step) {
  PrefEntry e;
  e.key = "key" + formatInt(step % kCrashKeys);
  switch ((step / kCrashKeys) % 3) {
    case 0:
      e.kind = PrefKind::Int;
      e.intValue = static_cast<int32_t>(step);
      break;
    case 1:
      e.kind = PrefKind::Float;
      e.floatValue = static_cast<float>(step) + 0.5f;
      break;
    default:
      e.kind = PrefKind::String;
      e.stringValue = "value " + formatInt(step) + std::string(static_cast<size_t>(step % 700), '.');
      break;
  }
  return e;
}

bool writeStep(PreferenceStore& store, int64_t step) {
  const PrefEntry e = stepValue(step);
  switch (e.kind) {
    case PrefKind::Int:
      return store.setInt(e.key, e.intValue);
    case PrefKind::Float:
      return store.setFloat(e.key, e.floatValue);
    case PrefKind::String:
      return store.setString(e.key, e.stringValue);
  }
  return false;
}

bool sameEntry(const PrefEntry& a, const PrefEntry& b) {
  return a.key == b.key && a.kind == b.kind && a.intValue == b.intValue &&
         std::bit_cast<uint32_t>(a.floatValue) == std::bit_cast<uint32_t>(b.floatValue) &&
         a.stringValue == b.stringValue;
}

bool readStep(int fd, int64_t& step, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeoutMs) != 1) return false;
  return read(fd, &step, sizeof step) == sizeof step;
}

// The writer acknowledges each step through a pipe once the store call has returned; it is killed at a
// random moment. Afterwards each key must hold its last acknowledged step, or the one still in flight.
TEST(PrefsProcesses, KilledWriterLosesNoAcknowledgedWrite) {
  const prefs_test::TempDir dir;
  const auto file = dir / "prefs.sqlite";
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int64_t next = 0;                      // the first step not yet acknowledged
  std::map<std::string, int64_t> acked;  // key -> its last acknowledged step
  int inFlightLanded = 0;

  for (int cycle = 0; cycle < 200; ++cycle) {
    SCOPED_TRACE(testing::Message() << "cycle " << cycle << ", step " << next);
    Pipe acks;
    const int64_t first = next;
    Child writer([&] {
      acks.closeRead();
      auto store = openSqliteStore(file);
      for (int64_t step = first;; ++step) {
        if (!writeStep(*store, step)) return 2;
        if (write(acks.writeEnd(), &step, sizeof step) != sizeof step) return 3;
      }
    });
    acks.closeWrite();

    int64_t step = -1;
    ASSERT_TRUE(readStep(acks.readEnd(), step, 20000)) << "the writer wrote nothing";
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    writer.killNow();
    const int status = writer.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped with code " << WEXITSTATUS(status);
    do {
      ASSERT_EQ(step, next);
      acked[stepValue(step).key] = step;
      ++next;
    } while (read(acks.readEnd(), &step, sizeof step) == sizeof step);

    const PrefEntry inFlight = stepValue(next);
    const auto store = openSqliteStore(file);
    const auto all = store->entries();
    ASSERT_LE(all.size(), static_cast<size_t>(kCrashKeys));
    std::map<std::string, PrefEntry> found;
    for (const PrefEntry& e : all) found[e.key] = e;
    for (int64_t k = 0; k < kCrashKeys; ++k) {
      const std::string key = "key" + formatInt(k);
      const auto it = found.find(key);
      const bool isInFlight = it != found.end() && sameEntry(it->second, inFlight);
      inFlightLanded += isInFlight ? 1 : 0;
      if (const auto last = acked.find(key); last != acked.end()) {
        ASSERT_TRUE(it != found.end()) << key << " lost step " << last->second;
        EXPECT_TRUE(sameEntry(it->second, stepValue(last->second)) || isInFlight)
            << key << " should hold step " << last->second;
      } else {
        EXPECT_TRUE(it == found.end() || isInFlight) << key << " holds a value never written";
      }
    }
  }
  std::puts(("[   info   ] " + formatInt(next) + " writes; " + formatInt(inFlightLanded) +
             " cycles ended with the unacknowledged write already in the file")
                .c_str());
}

// Both start on a missing file at the same moment, so creating the store races as well.
TEST(PrefsProcesses, TwoWritersAtOnceLoseNothing) {
  const prefs_test::TempDir dir;
  const auto file = dir / "prefs.sqlite";
  constexpr int kRounds = 100;
  Pipe start;
  auto writer = [&](int id) {
    return [&, id] {
      start.closeWrite();
      char c = 0;
      if (read(start.readEnd(), &c, 1) != 0) return 4;  // released by the pipe closing
      auto store = openSqliteStore(file);
      PreferenceStore& s = *store;
      for (int i = 0; i < kRounds; ++i) {
        if (!s.setInt("w" + formatInt(id) + "-" + formatInt(i), i)) return 2;
        if (!s.transaction([&] { return s.setInt("counter", s.getInt("counter") + 1); })) return 3;
      }
      return 0;
    };
  };
  Child first(writer(0));
  Child second(writer(1));
  start.closeWrite();
  const int a = first.wait();
  const int b = second.wait();
  ASSERT_TRUE(WIFEXITED(a) && WEXITSTATUS(a) == 0) << "first writer: " << a;
  ASSERT_TRUE(WIFEXITED(b) && WEXITSTATUS(b) == 0) << "second writer: " << b;

  const auto store = openSqliteStore(file);
  EXPECT_EQ(store->getInt("counter"), 2 * kRounds);
  for (int id = 0; id < 2; ++id) {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_EQ(store->getInt("w" + formatInt(id) + "-" + formatInt(i), -1), i) << id << " " << i;
    }
  }
  EXPECT_EQ(store->entries().size(), 2u * kRounds + 1);
}

}  // namespace
}  // namespace tesslar
