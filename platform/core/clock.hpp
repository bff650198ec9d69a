#pragma once
// The device's local date and time. The runner fixes it so that runs repeat.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesslar {

struct LocalDateTime {
  int year = 1970, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 4;  // 0 Sunday … 6 Saturday
};

class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  virtual LocalDateTime now() const;  // the machine's local time
};

// A clock that starts at a given moment and moves on with the engine's real (unscaled) time.
class FixedClock : public DeviceClock {
 public:
  FixedClock(LocalDateTime start, const double* unscaledTime) : start_(start), elapsed_(unscaledTime) {}
  LocalDateTime now() const override;

 private:
  LocalDateTime start_;
  const double* elapsed_;
};

// "2026-12-23T14:05:00" (seconds and a fraction optional); nullopt when not such a date and time.
std::optional<LocalDateTime> parseIsoDateTime(std::string_view text);
std::string formatIsoDateTime(const LocalDateTime& t);

}  // namespace tesslar
