#pragma once
// The window tests' virtual X display (one Xvfb server for the whole test binary, skipped cleanly
// when Xvfb is missing) and scoped environment variables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tesslar {

// An Xvfb server on a free display for the whole suite, large enough for a phone's window at full
// size; skipped cleanly when Xvfb is missing.
class VirtualDisplay : public ::testing::Environment {
 public:
  static inline std::string display;
  static inline std::string missing;
  void SetUp() override {
    const char* xvfb = "/usr/bin/Xvfb";
    if (access(xvfb, X_OK) != 0) {
      missing = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 2);
      execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x2560x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number it took once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      missing = "Xvfb did not start";
      return;
    }
    display = ":" + number;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

// Inline: every test file of the binary shares the one server.
[[maybe_unused]] inline const auto* const kVirtualDisplay = ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

// Sets (or, with nullptr, unsets) an environment variable for the scope; the old value comes back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (saved_)
      setenv(name_.c_str(), saved_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace tesslar
