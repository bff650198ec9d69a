/*
 * Stamps each line with the current frame, appends it to a bounded queue that sheds its oldest
 * entries first, then passes it to the sink; at capacity zero lines reach only the sink.
 */
#include "platform/core/log.hpp"

namespace tesslar {

void Log::add(LogLevel level, std::string text) {
  if (capacity_ == 0) {
    if (sink_) sink_({frame_, level, std::move(text)});
    return;
  }
  while (entries_.size() >= capacity_) entries_.pop_front();
  entries_.push_back({frame_, level, std::move(text)});
  if (sink_) sink_(entries_.back());
}

void Log::setCapacity(size_t capacity) {
  capacity_ = capacity;
  while (entries_.size() > capacity_) entries_.pop_front();
}

const char* logLevelName(LogLevel level) { return level == LogLevel::Error ? "error" : "info"; }

}  // namespace tesslar
