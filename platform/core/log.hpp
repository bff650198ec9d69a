#pragma once
// The engine's debug log: information and error lines, kept for the state dump and echoed to a sink.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace tesslar {

enum class LogLevel { Info, Error };

struct LogEntry {
  int64_t frame = 0;
  LogLevel level = LogLevel::Info;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;
  void info(std::string text) { add(LogLevel::Info, std::move(text)); }
  void error(std::string text) { add(LogLevel::Error, std::move(text)); }
  void add(LogLevel level, std::string text);
  const std::deque<LogEntry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }
  // The sink sees each line as it is written (the command prints them); none by default.
  void setSink(Sink sink) { sink_ = std::move(sink); }
  void setFrame(int64_t frame) { frame_ = frame; }
  // Keeps memory bounded on long runs: the oldest lines go first, each in constant time.
  void setCapacity(size_t capacity);

 private:
  std::deque<LogEntry> entries_;
  Sink sink_;
  int64_t frame_ = 0;
  size_t capacity_ = 100000;
};

const char* logLevelName(LogLevel level);

}  // namespace tesslar
