/*
 * Appends JSON text straight to the caller's string, keeping only a stack of the containers still
 * open. Each value first passes through beforeValue, which places commas and line breaks in
 * arrays; in objects key does that, so each member needs a key call before its value. The begin
 * and end calls must pair up, since the stack's depth sets the indentation.
 */
#include "app/json_out.hpp"

#include <charconv>
#include <cmath>

namespace tesslar {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Plain ASCII is escaped here; text with any byte above 0x7F goes to the library, which checks
// the UTF-8 and replaces what is invalid.
void quoted(std::string& out, std::string_view s) {
  // The whole text is checked before anything is appended, because the library's result brings its
  // own quotes.
  for (char c : s) {
    if (static_cast<unsigned char>(c) > 0x7F) {
      out += nlohmann::ordered_json(std::string(s)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      return;
    }
  }
  out += '"';
  // Start of the stretch not yet copied. For a, newline, b: at the newline "a" is copied and run
  // becomes 2, then the escape is written, and the last append adds "b".
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char u[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(u, sizeof u);
      }
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

}  // namespace

void JsonOut::newline(int depth) {
  out_ += '\n';
  out_.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void JsonOut::beforeValue() {
  if (open_.empty() || open_.back().object) return;  // a member's key has placed it
  Open& o = open_.back();
  if (!o.empty) out_ += ',';
  o.empty = false;
  newline(depth());
}

// Needs an open object: with nothing open, back() has no element to return.
void JsonOut::key(std::string_view k) {
  Open& o = open_.back();
  if (!o.empty) out_ += ',';
  o.empty = false;
  newline(depth());
  quoted(out_, k);
  out_ += ": ";
}

void JsonOut::begin(bool object, char bracket) {
  beforeValue();
  out_ += bracket;
  // Pushed only after beforeValue has placed the bracket, which belongs to the parent's level.
  open_.push_back({object, true});
}

void JsonOut::end(char bracket) {
  // Read before the pop; after it, depth() is the parent's, which lines the closing bracket up
  // with the line that opened the container. An empty one closes on the same line.
  const bool empty = open_.back().empty;
  open_.pop_back();
  if (!empty) newline(depth());
  out_ += bracket;
}

void JsonOut::beginObject() { begin(true, '{'); }
void JsonOut::endObject() { end('}'); }
void JsonOut::beginArray() { begin(false, '['); }
void JsonOut::endArray() { end(']'); }

void JsonOut::null() {
  beforeValue();
  out_ += "null";
}

void JsonOut::boolean(bool v) {
  beforeValue();
  out_ += v ? "true" : "false";
}

void JsonOut::integer(int64_t v) {
  beforeValue();
  // The longest int64_t takes 20 characters with its sign, so the conversion always fits.
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void JsonOut::unsignedInteger(uint64_t v) {
  beforeValue();
  char buf[24];
  out_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void JsonOut::floating(double v) {
  beforeValue();
  // JSON has no infinity or NaN, and the library's to_chars accepts finite numbers only.
  if (!std::isfinite(v)) {
    out_ += "null";
    return;
  }
  char buf[64];
  out_.append(buf, nlohmann::detail::to_chars(buf, buf + sizeof buf, v));
}

void JsonOut::string(std::string_view v) {
  beforeValue();
  quoted(out_, v);
}

// Only the first line is placed here; further lines must already carry their indentation.
void JsonOut::raw(std::string_view text) {
  beforeValue();
  out_ += text;
}

// Walks the tree through the same public calls, recursing once per level, so a subtree can be
// written at whatever depth is open.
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
      for (const auto& [k, e] : v.items()) {
        key(k);
        value(e);
      }
      endObject();
      break;
    case T::binary:
    case T::discarded:
      // Never in a dump; written as the library would on one line.
      raw(v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
      break;
  }
}

}  // namespace tesslar
