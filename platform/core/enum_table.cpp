/*
 * Turns an enumeration's member text into name and value pairs in declaration order. One pass cuts
 * the text at commas, trims each item, splits it at an equals sign if there is one, and keeps a
 * running value for items without. The first bad item throws, so no partial list is returned.
 */
#include "platform/core/enum_table.hpp"

#include <stdexcept>

#include "platform/core/text.hpp"

namespace tesslar::detail {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Every table is trimmed at start-up: a plain loop, not find_first_not_of's set search.
std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}
bool isIdentifier(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}
}  // namespace

std::vector<std::pair<std::string, int32_t>> parseEnumText(std::string_view text) {
  std::vector<std::pair<std::string, int32_t>> out;
  out.reserve(static_cast<std::size_t>(countEnumMembers(text)));
  // Wider than the stored values, so stepping past INT32_MAX cannot overflow; that is refused only
  // if another member needs the value.
  int64_t next = 0;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view item = trim(text.substr(0, comma));
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // Blank text ends here with an empty list, while "A,,B" throws at the gap.
    if (item.empty()) {
      if (text.empty()) break;  // trailing comma
      throw std::invalid_argument("an empty enumeration member");
    }
    std::string_view name = item;
    size_t eq = item.find('=');
    if (eq != std::string_view::npos) {
      name = trim(item.substr(0, eq));
      int32_t v = 0;
      if (!parseInt(trim(item.substr(eq + 1)), v))
        throw std::invalid_argument("enumeration member " + std::string(name) + ": its value is not an integer literal");
      // An explicit value restarts the count: "A, B = 5, C" gives 0, 5 and 6.
      next = v;
    }
    if (!isIdentifier(name)) throw std::invalid_argument("not an enumeration member: " + std::string(item));
    if (next > INT32_MAX) throw std::invalid_argument("enumeration member " + std::string(name) + " is out of range");
    out.emplace_back(std::string(name), static_cast<int32_t>(next));
    ++next;
  }
  return out;
}

}  // namespace tesslar::detail
