#include "platform/core/log.hpp"

namespace tesslar {

void Log::add(LogLevel level, std::string text) {
  if (entries_.size() >= capacity_ && !entries_.empty()) entries_.erase(entries_.begin());
  entries_.push_back({frame_, level, std::move(text)});
  if (sink_) sink_(entries_.back());
}

const char* logLevelName(LogLevel level) { return level == LogLevel::Error ? "error" : "info"; }

}  // namespace tesslar
