/*
 * Supplies local date and time, either from the machine or from a fixed start plus elapsed
 * seconds, and reads and writes it as ISO text. Calculations go through one number, the
 * milliseconds from 1970-01-01 with no time zone applied. toMillis() makes that number;
 * fromMillis() splits it again, which carries overflow into minutes, days and years and works out
 * the day of the week. FixedClock and the parser both rely on this round trip.
 */
#include "platform/core/clock.hpp"

#include <chrono>
#include <ctime>

#include "platform/core/text.hpp"

namespace tesslar {

namespace {
// Days from 1970-01-01 of a civil date (Howard Hinnant's algorithm), and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last, so January and February belong to
  // the year before. 1970-01-01 becomes day 306 of 1969, and the result is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365: for 1970-01-01 doe is 135080, and (135080 - 92
  // + 3 - 0) / 365 gives 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
LocalDateTime fromMillis(int64_t ms) {
  LocalDateTime t;
  // Rounds down, so rest is never negative: -1 ms is day -1 with 86399999 ms left, which is
  // 23:59:59.999 on 1969-12-31.
  int64_t days = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
  int64_t rest = ms - days * 86400000;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  t.minute = static_cast<int>(rest / 60000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return t;
}
int64_t toMillis(const LocalDateTime& t) {
  return daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400000 +
         t.hour * 3600000LL + t.minute * 60000LL + t.second * 1000LL + t.millisecond;
}
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  // On failure out keeps its value; signs and spaces are refused like other non-digits.
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}
}  // namespace

LocalDateTime DeviceClock::now() const {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalDateTime out{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0, tm.tm_wday};
  return out;
}

LocalDateTime FixedClock::now() const {
  // Without a time pointer the clock stands at its start. A start of 23:59:59 and 1.5 s elapsed
  // give 00:00:00.500 on the next day.
  int64_t ms = toMillis(start_) + static_cast<int64_t>((elapsed_ ? *elapsed_ : 0.0) * 1000.0);
  return fromMillis(ms);
}

std::optional<LocalDateTime> parseIsoDateTime(std::string_view s) {
  LocalDateTime t;
  // The length test has to come before the first direct index into s; digits() checks its own
  // bounds.
  if (!digits(s, 0, 4, t.year) || s.size() < 16 || s[4] != '-' || !digits(s, 5, 2, t.month) || s[7] != '-' ||
      !digits(s, 8, 2, t.day) || (s[10] != 'T' && s[10] != ' ') || !digits(s, 11, 2, t.hour) || s[13] != ':' ||
      !digits(s, 14, 2, t.minute))
    return std::nullopt;
  size_t pos = 16;
  if (pos < s.size() && s[pos] == ':') {
    if (!digits(s, pos + 1, 2, t.second)) return std::nullopt;
    pos += 3;
    if (pos < s.size() && s[pos] == '.') {
      size_t end = pos + 1;
      while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
      if (end == pos + 1) return std::nullopt;
      int ms = 0;
      digits(s, pos + 1, std::min<size_t>(3, end - pos - 1), ms);
      // Scales a short fraction up to milliseconds, while digits past the third are cut off: ".5"
      // gives 500 and ".1234" gives 123.
      for (size_t k = end - pos - 1; k < 3; ++k) ms *= 10;
      t.millisecond = ms;
      pos = end;
    }
  }
  // Refuses trailing text, a zone suffix such as "Z" included.
  if (pos != s.size()) return std::nullopt;
  // February allows 29 here; the leap test below refuses it in years such as 1900.
  static const int monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > monthDays[t.month - 1] || t.hour > 23 || t.minute > 59 ||
      t.second > 59)
    return std::nullopt;
  bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  if (t.month == 2 && t.day == 29 && !leap) return std::nullopt;
  return fromMillis(toMillis(t));  // fills the day of the week
}

std::string formatIsoDateTime(const LocalDateTime& t) {
  auto two = [](int v) { return (v < 10 ? "0" : "") + formatInt(v); };
  return formatInt(t.year) + "-" + two(t.month) + "-" + two(t.day) + "T" + two(t.hour) + ":" + two(t.minute) + ":" +
         two(t.second);
}

}  // namespace tesslar
