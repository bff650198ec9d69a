/*
 * Converts floats and doubles to text and back with the C library's snprintf, strtof and strtod.
 * Both shortest-form writers share one template that searches for the digits, while the precision
 * overload formats directly; either way a finished string goes through one bounds-checked copy
 * into the caller's range. Reading goes through a second template that screens out what strtod
 * would accept but from_chars must not. No state is kept between calls.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/core/float_chars.hpp"

namespace tesslar {

namespace {

std::to_chars_result put(char* first, char* last, const std::string& s) {
  // All or nothing: a range that is too small is left unwritten, and no terminator is added on
  // success.
  if (static_cast<size_t>(last - first) < s.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, s.data(), s.size());
  return {first + s.size(), std::errc()};
}

// The shortest digits that read back as v, then the shorter of the fixed and scientific forms.
template <class T>
std::string shortest(T v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // 9 significant digits always identify a float and 17 a double, so the loop may end at that
  // precision without testing it.
  const int most = sizeof(T) == 4 ? 9 : 17;
  char buf[64];
  int p = 1;
  for (; p < most; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(v));
    T back = sizeof(T) == 4 ? static_cast<T>(std::strtof(buf, nullptr)) : static_cast<T>(std::strtod(buf, nullptr));
    if (back == v) break;
  }
  // Needed when the loop ran out: buf then still holds the text with one digit fewer.
  std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(v));
  std::string e = buf;  // [-]d[.ddd]e±XX
  std::string sign = e[0] == '-' ? "-" : "";
  if (!sign.empty()) e.erase(0, 1);
  size_t ePos = e.find('e');
  std::string digits = e.substr(0, 1) + (ePos > 1 ? e.substr(2, ePos - 2) : "");
  int exp = std::atoi(e.c_str() + ePos + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int n = static_cast<int>(digits.size());
  std::string sci = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + "e" + (exp < 0 ? "-" : "+") +
                    (std::abs(exp) < 10 ? "0" : "") + std::to_string(std::abs(exp));
  std::string fixed;
  // With digits "1", exponent 4 gives "10000" against "1e+04", a tie that stays fixed; exponent 5
  // gives "100000" against "1e+05", so scientific wins.
  if (exp >= n - 1) fixed = digits + std::string(static_cast<size_t>(exp - n + 1), '0');
  else if (exp >= 0) fixed = digits.substr(0, static_cast<size_t>(exp + 1)) + "." + digits.substr(static_cast<size_t>(exp + 1));
  else fixed = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  return sign + (fixed.size() <= sci.size() ? fixed : sci);
}

template <class T>
std::from_chars_result parse(const char* first, const char* last, T& out) {
  // from_chars takes no leading space or '+', and no hexadecimal without being asked.
  if (first == last || std::isspace(static_cast<unsigned char>(*first)) || *first == '+')
    return {first, std::errc::invalid_argument};
  // strtod needs a terminator, which the caller's range may lack.
  std::string text(first, last);
  const char* body = text.c_str() + (text[0] == '-' ? 1 : 0);
  // Cut after the zero, so "0x1F" reads as 0 and the returned pointer stops at the 'x'.
  if (body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) text.resize(static_cast<size_t>(body - text.c_str() + 1));
  errno = 0;
  char* end = nullptr;
  T v = sizeof(T) == 4 ? static_cast<T>(std::strtof(text.c_str(), &end)) : static_cast<T>(std::strtod(text.c_str(), &end));
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  // ERANGE may also accompany a subnormal result, which is kept; only overflow and underflow to
  // zero fail, leaving out untouched.
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {ptr, std::errc::result_out_of_range};
  out = v;
  return {ptr, std::errc()};
}

}  // namespace

std::to_chars_result floatToChars(char* first, char* last, float v) { return put(first, last, shortest(v)); }
std::to_chars_result floatToChars(char* first, char* last, double v) { return put(first, last, shortest(v)); }

std::to_chars_result floatToChars(char* first, char* last, double v, std::chars_format format, int precision) {
  const char* pattern = format == std::chars_format::fixed ? "%.*f" : format == std::chars_format::scientific ? "%.*e" : "%.*g";
  // The first pass only measures the length.
  int n = std::snprintf(nullptr, 0, pattern, precision, v);
  std::string s(static_cast<size_t>(n), '\0');
  std::snprintf(s.data(), s.size() + 1, pattern, precision, v);
  return put(first, last, s);
}

std::from_chars_result floatFromChars(const char* first, const char* last, float& v) { return parse(first, last, v); }
std::from_chars_result floatFromChars(const char* first, const char* last, double& v) { return parse(first, last, v); }

}  // namespace tesslar
