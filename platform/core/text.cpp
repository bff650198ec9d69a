/*
 * Turns numbers into text and back, and makes arbitrary bytes fit to show. Numbers go through
 * to_chars-style calls into stack buffers, and non-finite values share one set of spellings. The
 * parsers succeed only when the whole text was consumed. Both escaping functions walk the text by
 * the sequence length that utf8Length reports, and 0 there means one bad byte to escape. Nothing
 * here keeps state between calls.
 */
#include "platform/core/text.hpp"

#include <charconv>
#include <cmath>

#include "platform/core/float_chars.hpp"

namespace tesslar {

// The longest value, -9223372036854775808, takes 20 characters, so the buffer cannot run out and
// the error code needs no check.
std::string formatInt(int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return {buf, r.ptr};
}

namespace {
template <class T>
std::string shortest(T v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Zero is handled apart so that its sign survives: -0.0 gives "-0".
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  auto r = floatToChars(buf, buf + sizeof buf, v);
  return {buf, r.ptr};
}
}  // namespace

std::string formatFloat(float v) { return shortest(v); }
std::string formatDouble(double v) { return shortest(v); }

std::string formatFixed(double v, int decimals) {
  if (!std::isfinite(v)) return shortest(v);
  // The largest double has 309 digits before the point, so with sign and point there is still room
  // for 89 decimals; a result that does not fit falls back to the shortest form.
  char buf[400];
  auto r = floatToChars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return shortest(v);
  return {buf, r.ptr};
}

bool parseInt(std::string_view text, int32_t& out) {
  // from_chars takes a leading minus but no plus. A lone "+" becomes empty here and is refused.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // `out` can change even when the result is false: "12x" stores 12 and then fails on the
  // leftover.
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

bool parseFloat(std::string_view text, float& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto r = floatFromChars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

namespace {

// The length of the valid UTF-8 sequence at text[i], or 0.
size_t utf8Length(std::string_view text, size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  size_t len = 0;
  if (c < 0x80) len = 1;
  else if (c >= 0xC2 && c <= 0xDF) len = 2;
  else if (c >= 0xE0 && c <= 0xEF) len = 3;
  else if (c >= 0xF0 && c <= 0xF4) len = 4;
  // Lead bytes that matched no range keep len 0, skip this loop and return 0.
  for (size_t k = 1; k < len; ++k)
    if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  if (len == 3) {
    auto c1 = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return 0;  // overlong, surrogates
  }
  // Refuses overlong forms below U+10000 and values above U+10FFFF.
  if (len == 4) {
    auto c1 = static_cast<unsigned char>(text[i + 1]);
    if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return 0;
  }
  return len;
}

void appendHex(std::string& out, const char* prefix, unsigned v, int digits) {
  static const char* hex = "0123456789ABCDEF";
  out += prefix;
  for (int d = digits - 1; d >= 0; --d) out += hex[(v >> (4 * d)) & 15];
}

// Needs one whole sequence that utf8Length accepted, as nothing is checked here: E2 80 A8 gives
// 0x2028.
uint32_t codePoint(std::string_view seq) {
  auto b = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(seq[k])); };
  switch (seq.size()) {
    case 1: return b(0);
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

// What a terminal acts on instead of showing: controls, line and paragraph separators, and the
// marks that reorder the text around them.
bool actsOnTerminal(uint32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

}  // namespace

std::string escapeInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (size_t len = utf8Length(text, i)) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      // Steps over one byte only, so the next is judged afresh: E2 41 becomes "\xE2A".
      appendHex(out, "\\x", static_cast<unsigned char>(text[i++]), 2);
    }
  }
  return out;
}

std::string alignRight(const std::string& s, size_t width) {
  // Comparing first keeps the unsigned subtraction from wrapping; longer text is returned uncut.
  return std::string(s.size() < width ? width - s.size() : 0, ' ') + s;
}

std::string alignLeft(const std::string& s, size_t width) {
  return s + std::string(s.size() < width ? width - s.size() : 0, ' ');
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t len = utf8Length(text, i);
    if (len == 0) {
      appendHex(out, "\\x", static_cast<unsigned char>(text[i++]), 2);
      continue;
    }
    const std::string_view seq = text.substr(i, len);
    i += len;
    const uint32_t cp = codePoint(seq);
    if (!actsOnTerminal(cp)) out.append(seq);
    else if (cp == '\n') out += "\\n";
    else if (cp == '\t') out += "\\t";
    else if (cp == '\r') out += "\\r";
    else if (cp < 0x80) appendHex(out, "\\x", cp, 2);
    else appendHex(out, "\\u", cp, 4);
  }
  return out;
}

}  // namespace tesslar
