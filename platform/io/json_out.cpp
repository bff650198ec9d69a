#include "platform/io/json_out.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/core/float_chars.hpp"

namespace tesslar {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// 0: written as it is; 1: escaped; 2: above 0x7F.
constexpr auto kByteClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = c > 0x7F ? 2 : (c < 0x20 || c == '"' || c == '\\') ? 1 : 0;
  return t;
}();

// A comma, a line break and the indents of 64 levels: what comes before a value, in one copy.
constexpr std::size_t kIndents = 64;
constexpr auto kBreak = [] {
  std::array<char, 2 + 2 * kIndents> t{};
  t[0] = ',';
  t[1] = '\n';
  for (std::size_t i = 2; i < t.size(); ++i) t[i] = ' ';
  return t;
}();

}  // namespace

namespace {
DumpNumber nonFinite(bool nan, bool negative) {
  return {DumpNumber::Text, 0, 0, nan ? "NaN" : negative ? "-Infinity" : "Infinity"};
}
}  // namespace

DumpNumber dumpNumber(float v) {
  if (!std::isfinite(v)) return nonFinite(std::isnan(v), v < 0);
  if (v == 0 && std::signbit(v)) return {DumpNumber::Double, 0, -0.0, {}};  // the sign is kept: -0 and 0 behave differently
  if (std::fabs(v) < 16777216.0f && v == std::trunc(v)) {
    // A whole number that a float holds exactly: its shortest text is its digits, unless one with
    // an exponent is shorter ("1e+06" for 1000000), and that one is read back as a double below.
    const auto whole = static_cast<int64_t>(v);
    uint64_t rest = static_cast<uint64_t>(whole < 0 ? -whole : whole);
    int digits = 0, zeros = 0;
    for (bool tail = true; rest != 0; rest /= 10, ++digits) {
      if (tail && rest % 10 == 0) {
        ++zeros;
      } else {
        tail = false;
      }
    }
    const int mantissa = digits - zeros;
    if (whole == 0 || mantissa + (mantissa > 1 ? 1 : 0) + 4 >= digits) return {DumpNumber::Integer, whole, 0, {}};
    return {DumpNumber::Double, 0, static_cast<double>(v), {}};
  }
  // Through the float's own shortest text, so 0.1f is written 0.1 and not 0.10000000149011612.
  char buf[32];
  const std::string_view text(buf, static_cast<std::size_t>(tesslar::floatToChars(buf, buf + sizeof buf, v).ptr - buf));
  if (text.find_first_of(".eE") == std::string_view::npos && std::fabs(v) < 9.0e15f)
    return {DumpNumber::Integer, static_cast<int64_t>(v), 0, {}};
  double d = 0;
  tesslar::floatFromChars(text.data(), text.data() + text.size(), d);
  return {DumpNumber::Double, 0, d, {}};
}

DumpNumber dumpNumber(double v) {
  if (!std::isfinite(v)) return nonFinite(std::isnan(v), v < 0);
  if (v == 0 && std::signbit(v)) return {DumpNumber::Double, 0, -0.0, {}};
  if (v == std::floor(v) && std::fabs(v) < 9.0e15) return {DumpNumber::Integer, static_cast<int64_t>(v), 0, {}};
  return {DumpNumber::Double, 0, v, {}};
}

namespace {

// The kinds of float a dump has are few, each many times over (0.5, 0.45, -0.0 ... in
// positions and scales): the texts of the last few hundred are kept, as finding one again costs
// a small part of making it.
class FloatTexts {
 public:
  std::string_view of(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Slot& s = slots_[(bits * 2654435761u) >> 24];
    if (s.size == 0 || s.bits != bits) {
      const DumpNumber n = dumpNumber(v);
      char* end = s.text;
      switch (n.kind) {
        case DumpNumber::Integer: end = std::to_chars(s.text, s.text + sizeof s.text, n.integer).ptr; break;
        case DumpNumber::Double: end = nlohmann::detail::to_chars(s.text, s.text + sizeof s.text, n.real); break;
        case DumpNumber::Text:  // short and plain: "NaN", "Infinity", "-Infinity"
          *end++ = '"';
          end = std::copy(n.text.begin(), n.text.end(), end);
          *end++ = '"';
          break;
      }
      s.bits = bits;
      s.size = static_cast<uint8_t>(end - s.text);
    }
    return {s.text, s.size};
  }

 private:
  struct Slot {
    uint32_t bits = 0;
    uint8_t size = 0;  // 0: empty
    char text[32] = {};  // the longest a float's double takes, such as "-1.1754943508222875e-38"
  };
  std::array<Slot, 256> slots_{};
};

}  // namespace

void JsonOut::number(float v) {
  static thread_local FloatTexts texts;
  raw(texts.of(v));
}

void JsonOut::number(double v) {
  const DumpNumber n = dumpNumber(v);
  switch (n.kind) {
    case DumpNumber::Integer: integer(n.integer); break;
    case DumpNumber::Double: floating(n.real); break;
    case DumpNumber::Text: string(n.text); break;
  }
}

void JsonOut::numbers(std::initializer_list<float> values) {
  beginArray();
  for (float v : values) number(v);
  endArray();
}

void JsonOut::grow(std::size_t n) {
  if (used_ > 0) {
    full_.emplace_back(std::move(buf_), used_);
    fullBytes_ += used_;
  }
  capacity_ = std::max(n, full_.empty() ? std::size_t{16} << 10 : std::size_t{64} << 10);
  buf_ = std::unique_ptr<char[]>(new char[capacity_]);  // uninitialised, as make_unique_for_overwrite (not in every library)
  used_ = 0;
}

void JsonOut::put(const char* p, std::size_t n) {
  std::memcpy(room(n), p, n);
  used_ += n;
}

std::string JsonOut::take() {
  std::string text;
  text.reserve(fullBytes_ + used_);
  for (const auto& [chunk, size] : full_) text.append(chunk.get(), size);
  text.append(buf_.get(), used_);
  full_.clear();
  fullBytes_ = 0;
  used_ = 0;
  return text;
}

// Plain ASCII is escaped here; text with any byte above 0x7F goes to the library, which checks
// the UTF-8 and replaces what is invalid.
void JsonOut::quoted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && kByteClass[static_cast<unsigned char>(s[i])] == 0) ++i;
  if (i == s.size()) {
    char* p = room(s.size() + 2);
    p[0] = '"';
    std::memcpy(p + 1, s.data(), s.size());
    p[s.size() + 1] = '"';
    used_ += s.size() + 2;
    return;
  }
  for (std::size_t k = i; k < s.size(); ++k) {
    if (kByteClass[static_cast<unsigned char>(s[k])] == 2) {
      const std::string text =
          nlohmann::ordered_json(std::string(s)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      put(text.data(), text.size());
      return;
    }
  }
  put('"');
  std::size_t run = 0;
  for (; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (kByteClass[c] == 0) continue;
    put(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': put("\\\"", 2); break;
      case '\\': put("\\\\", 2); break;
      case '\b': put("\\b", 2); break;
      case '\f': put("\\f", 2); break;
      case '\n': put("\\n", 2); break;
      case '\r': put("\\r", 2); break;
      case '\t': put("\\t", 2); break;
      default: {
        const char u[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        put(u, sizeof u);
      }
    }
  }
  put(s.data() + run, s.size() - run);
  put('"');
}

void JsonOut::newline(bool comma, int depth) {
  const auto indent = static_cast<std::size_t>(depth) * 2;
  if (depth <= static_cast<int>(kIndents)) {
    put(kBreak.data() + (comma ? 0 : 1), (comma ? 2 : 1) + indent);
    return;
  }
  if (comma) put(',');
  put('\n');
  std::memset(room(indent), ' ', indent);
  used_ += indent;
}

void JsonOut::beforeValue() {
  if (open_.empty() || open_.back().object) return;  // a member's key has placed it
  Open& o = open_.back();
  newline(!o.empty, depth());
  o.empty = false;
}

void JsonOut::key(std::string_view k) {
  Open& o = open_.back();
  newline(!o.empty, depth());
  o.empty = false;
  quoted(k);
  put(": ", 2);
}

void JsonOut::begin(bool object, char bracket) {
  beforeValue();
  put(bracket);
  open_.push_back({object, true});
}

void JsonOut::end(char bracket) {
  const bool empty = open_.back().empty;
  open_.pop_back();
  if (!empty) newline(false, depth());
  put(bracket);
}

void JsonOut::beginObject() { begin(true, '{'); }
void JsonOut::endObject() { end('}'); }
void JsonOut::beginArray() { begin(false, '['); }
void JsonOut::endArray() { end(']'); }

void JsonOut::null() {
  beforeValue();
  put("null", 4);
}

void JsonOut::boolean(bool v) {
  beforeValue();
  if (v) {
    put("true", 4);
  } else {
    put("false", 5);
  }
}

void JsonOut::integer(int64_t v) {
  beforeValue();
  char* p = room(24);
  used_ += static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - p);
}

void JsonOut::unsignedInteger(uint64_t v) {
  beforeValue();
  char* p = room(24);
  used_ += static_cast<std::size_t>(std::to_chars(p, p + 24, v).ptr - p);
}

void JsonOut::floating(double v) {
  beforeValue();
  if (!std::isfinite(v)) {
    put("null", 4);
    return;
  }
  char* p = room(64);
  used_ += static_cast<std::size_t>(nlohmann::detail::to_chars(p, p + 64, v) - p);
}

void JsonOut::string(std::string_view v) {
  beforeValue();
  quoted(v);
}

void JsonOut::raw(std::string_view text) {
  beforeValue();
  put(text.data(), text.size());
}

void JsonOut::value(const nlohmann::ordered_json& v) {
  using T = nlohmann::ordered_json::value_t;
  switch (v.type()) {
    case T::null: null(); break;
    case T::boolean: boolean(v.get<bool>()); break;
    case T::number_integer: integer(v.get<int64_t>()); break;
    case T::number_unsigned: unsignedInteger(v.get<uint64_t>()); break;
    case T::number_float: floating(v.get<double>()); break;
    case T::string: string(v.get_ref<const std::string&>()); break;
    case T::array:
      beginArray();
      for (const auto& e : v) value(e);
      endArray();
      break;
    case T::object:
      beginObject();
      for (auto it = v.begin(); it != v.end(); ++it) {
        key(it.key());
        value(it.value());
      }
      endObject();
      break;
    case T::binary:
    case T::discarded: {
      // Never in a dump; written as the library would, on one line.
      const std::string text = v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      raw(text);
      break;
    }
  }
}

}  // namespace tesslar
