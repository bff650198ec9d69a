#pragma once
// std::to_chars and std::from_chars for floating point. The desktop's standard library has them;
// the browser build's (emscripten's libc++) does not, and float_chars_web.cpp writes them on the
// C library with the same results: shortest round-trip text, fixed or scientific, whichever is
// shorter (fixed on a tie).
#include <charconv>

namespace tesslar {

#if defined(__EMSCRIPTEN__)
std::to_chars_result floatToChars(char* first, char* last, float v);
std::to_chars_result floatToChars(char* first, char* last, double v);
std::to_chars_result floatToChars(char* first, char* last, double v, std::chars_format format, int precision);
std::from_chars_result floatFromChars(const char* first, const char* last, float& v);
std::from_chars_result floatFromChars(const char* first, const char* last, double& v);
#else
inline std::to_chars_result floatToChars(char* first, char* last, float v) { return std::to_chars(first, last, v); }
inline std::to_chars_result floatToChars(char* first, char* last, double v) { return std::to_chars(first, last, v); }
inline std::to_chars_result floatToChars(char* first, char* last, double v, std::chars_format format, int precision) {
  return std::to_chars(first, last, v, format, precision);
}
inline std::from_chars_result floatFromChars(const char* first, const char* last, float& v) {
  return std::from_chars(first, last, v);
}
inline std::from_chars_result floatFromChars(const char* first, const char* last, double& v) {
  return std::from_chars(first, last, v);
}
#endif

}  // namespace tesslar
