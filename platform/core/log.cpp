/*
 * Collapses a line that the same writer repeats over nearby frames into one entry with a count.
 * add() either extends a streak or writes the line and starts one, while setFrame() and
 * endRepeats() close streaks and send their summary to the sink. Entries are numbered from the
 * log's beginning, dropped_ plus position, so a streak still finds its entry after older ones have
 * gone.
 */
#include "platform/core/log.hpp"

#include <algorithm>

namespace tesslar {

void Log::add(LogLevel level, std::string text, const Object* from) {
  auto key = std::make_pair(static_cast<const void*>(from), text);
  auto it = streaks_.find(key);
  if (it != streaks_.end() && it->second.level == level && it->second.lastFrame < frame_ &&
      frame_ - it->second.lastFrame <= window_) {
    Streak& s = it->second;
    s.lastFrame = frame_;
    ++s.repeated;
    // The entry may already have been dropped; the first test also keeps the unsigned subtraction
    // from wrapping.
    if (s.entry >= dropped_ && s.entry - dropped_ < entries_.size()) entries_[s.entry - dropped_].repeated = s.repeated;
    return;
  }
  // The same line twice in one frame is no repeat: it is written again and its streak goes on.
  if (it != streaks_.end() && it->second.lastFrame != frame_) {
    report(it->second);
    streaks_.erase(it);
    it = streaks_.end();
  }
  // The number is taken before the trimming below, which leaves the sum unchanged: 10 dropped and
  // 5 kept give 15, and after one pop 11 and 4 still do.
  if (it == streaks_.end()) streaks_.emplace(key, Streak{level, text, frame_, 0, dropped_ + entries_.size()});
  if (capacity_ == 0) {
    if (sink_) sink_({frame_, level, std::move(text)});
    return;
  }
  while (entries_.size() >= capacity_) {
    entries_.pop_front();
    ++dropped_;
  }
  entries_.push_back({frame_, level, std::move(text)});
  if (sink_) sink_(entries_.back());
}

void Log::report(const Streak& s) {
  if (s.repeated == 0 || !sink_) return;
  sink_({s.lastFrame, s.level, s.text + " (repeated " + std::to_string(s.repeated) + " times)", 0});
}

void Log::setFrame(int64_t frame, int64_t window) {
  frame_ = frame;
  window_ = std::max<int64_t>(window, 1);
  for (auto it = streaks_.begin(); it != streaks_.end();) {
    // With a window of 1, a line last written in frame 5 survives frame 6 and is reported at frame
    // 7.
    if (frame_ - it->second.lastFrame > window_) {
      report(it->second);
      it = streaks_.erase(it);
    } else {
      ++it;
    }
  }
}

void Log::endRepeats() {
  for (auto& [key, s] : streaks_) report(s);
  streaks_.clear();
}

void Log::clear() {
  // Numbers are not reused after a clear. The streaks go without a report.
  dropped_ += entries_.size();
  entries_.clear();
  streaks_.clear();
}

void Log::setCapacity(size_t capacity) {
  capacity_ = capacity;
  while (entries_.size() > capacity_) {
    entries_.pop_front();
    ++dropped_;
  }
}

const char* logLevelName(LogLevel level) { return level == LogLevel::Error ? "error" : "info"; }

}  // namespace tesslar
