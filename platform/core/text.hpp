#pragma once
// Numbers as text, with "." as the decimal separator whatever the machine's locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace tesslar {

std::string formatInt(int64_t v);
// Shortest text that reads back to the same value ("0.1" for 0.1f, "3" for 3.0f).
std::string formatFloat(float v);
std::string formatDouble(double v);
// Fixed number of decimals, rounded half away from zero as displays expect.
std::string formatFixed(double v, int decimals);
// Full-string parses; false on anything left over or out of range.
bool parseInt(std::string_view text, int32_t& out);
// Text that is valid UTF-8 as it stands; every byte outside a valid sequence becomes "\xNN", so
// arbitrary stored bytes can be shown and dumped.
std::string escapeInvalidUtf8(std::string_view text);
// Outside text (a name, key, path or value from a file, the command line or the store) as it is
// safe to print on one terminal line: as escapeInvalidUtf8, and every character a terminal would
// act on instead of showing (controls, escape sequences, line separators, reordering marks) as
// "\n", "\t", "\r", "\xNN" or "\uNNNN". Every message that prints such text passes it through here.
std::string printable(std::string_view text);
bool parseFloat(std::string_view text, float& out);

// Text padded with spaces to `width` characters, for columns: on the left (right-aligned) or the right.
std::string alignRight(const std::string& s, size_t width);
std::string alignLeft(const std::string& s, size_t width);

// Equal names, for the linear searches of keys and fields: most names differ in length or first
// letter, and those never reach a full comparison.
inline bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || a[0] == b[0]) && a == b;
}

// Hashes a std::string and a std::string_view alike, so that a map keyed by names is searched with
// a view and no copy (with std::equal_to<> as its comparison).
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

}  // namespace tesslar
