#pragma once
// The engine's debug log: information and error lines, kept for the state dump and echoed to a sink.
// A line that the same object writes again in the next frame (or fixed step) is counted, not
// written again: the sink sees it once, then the line with "(repeated N times)" once a frame (or
// fixed step) goes by without it or the run ends (endRepeats); the kept entry carries the count.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

namespace tesslar {

class Object;

enum class LogLevel { Info, Error };

struct LogEntry {
  int64_t frame = 0;
  LogLevel level = LogLevel::Info;
  std::string text;
  int64_t repeated = 0;  // the same line from the same object in the frames after this one
};

class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;
  void info(std::string text) { add(LogLevel::Info, std::move(text)); }
  void error(std::string text) { add(LogLevel::Error, std::move(text)); }
  // Lines from an object collapse by that object; lines without one by their text alone.
  void info(const Object* from, std::string text) { add(LogLevel::Info, std::move(text), from); }
  void error(const Object* from, std::string text) { add(LogLevel::Error, std::move(text), from); }
  void add(LogLevel level, std::string text, const Object* from = nullptr);
  const std::deque<LogEntry>& entries() const { return entries_; }
  void clear();
  // The sink sees each line as it is written (the command prints them); none by default.
  void setSink(Sink sink) { sink_ = std::move(sink); }
  // A new frame ends the streaks that have gone more than `window` frames without their line: 1,
  // or more where a fixed step (and what it writes) comes only every few frames.
  void setFrame(int64_t frame, int64_t window = 1);
  // Reports every streak still counting (the run ends).
  void endRepeats();
  // Keeps memory bounded on long runs: the oldest lines go first, each in constant time.
  void setCapacity(size_t capacity);

 private:
  struct Streak {
    LogLevel level = LogLevel::Info;
    std::string text;
    int64_t lastFrame = 0;
    int64_t repeated = 0;
    uint64_t entry = 0;  // the kept entry's number since the log began
  };
  void report(const Streak& s);

  std::deque<LogEntry> entries_;
  uint64_t dropped_ = 0;  // entries that went out of the front
  // The lines written in the last frame, by writer (an object, or none) and text.
  std::map<std::pair<const void*, std::string>, Streak> streaks_;
  Sink sink_;
  int64_t frame_ = 0;
  int64_t window_ = 1;
  size_t capacity_ = 100000;
};

const char* logLevelName(LogLevel level);

}  // namespace tesslar
