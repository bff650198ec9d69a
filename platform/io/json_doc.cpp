#include "platform/io/json_doc.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "platform/core/float_chars.hpp"
#include "platform/core/text.hpp"

namespace tesslar::json {

namespace {

constexpr std::size_t kIndexFrom = 16;  // objects this large get a hash index for duplicate checks
constexpr std::size_t kArrayRoom = 4;
constexpr std::size_t kObjectRoom = 8;

// The bytes that end a run of plain string characters: the quote, a backslash, and what the fast
// reader leaves to nlohmann (control characters, bytes above 0x7F).
constexpr auto kEndsRun = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = c == '"' || c == '\\' || c < 0x20 || c > 0x7F;
  return t;
}();

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

std::string indexText(std::size_t i) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  return {buf, r.ptr};
}

std::string hexByte(unsigned char c) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {'0', 'x', digits[c >> 4], digits[c & 15]};
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Whether a number's text has no digit but zeros before its exponent: only then is 0 its value.
bool onlyZeroDigits(const char* first, const char* last) {
  for (; first != last && *first != 'e' && *first != 'E'; ++first)
    if (*first >= '1' && *first <= '9') return false;
  return true;
}

// Turns byte offsets into line and column. Offsets are asked for in increasing order while
// parsing, so the walk is linear in the text; a step back restarts from the top.
class LineCursor {
 public:
  LineCursor(std::string_view text, std::size_t base) : text_(text), base_(base), offset_(base) {}

  Position at(std::size_t target) {
    target = std::min(target, text_.size());
    if (target < base_) return {1, 1};
    if (target < offset_) {
      offset_ = base_;
      line_ = 1;
      column_ = 1;
    }
    for (; offset_ < target; ++offset_) {
      auto c = static_cast<unsigned char>(text_[offset_]);
      if (c == '\n') {
        ++line_;
        column_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++column_;
      }
    }
    return {line_, column_};
  }

 private:
  std::string_view text_;
  std::size_t base_;
  std::size_t offset_;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
};

// Hands the text to nlohmann's lexer byte by byte and counts how many bytes it has taken, which
// is how the builder knows where each token ends.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* p, std::size_t* consumed) : p_(p), consumed_(consumed) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.p_ == b.p_; }

 private:
  const char* p_ = nullptr;
  std::size_t* consumed_ = nullptr;
};

}  // namespace

namespace detail {

// SAX handler that builds the tree. nlohmann calls each value's handler right after lexing the
// value's token, so the token ends where the lexer has read to (a number's lexer also reads the
// byte after it); it starts after the whitespace and at most one ',' or ':' that follow the
// previous token, which is where positions come from.
class Builder {
 public:
  Builder(std::string_view text, const Limits& limits) : text_(text), limits_(limits), cursor_(text, bomLength(text)) {
    lastEnd_ = bomLength(text);
  }

  Document run() {
    if (text_.size() > limits_.maxBytes) {
      fail(ErrorKind::TooLarge, {1, 1}, "",
           "the file is " + indexText(text_.size()) + " bytes, more than the limit of " + indexText(limits_.maxBytes));
    } else {
      const char* begin = text_.data();
      CountingIterator first(begin, &consumed_);
      CountingIterator last(begin + text_.size(), &consumed_);
      bool done = nlohmann::json::sax_parse(first, last, this);
      if (!done && doc_.errors_.empty()) fail(ErrorKind::Syntax, cursor_.at(consumed_), "", "cannot read the text");
    }
    return finish();
  }

  // The common case, about five times faster than nlohmann's lexer: well-formed text whose strings
  // are plain ASCII goes straight into the handlers below, called as nlohmann's parser calls them
  // (same order, same values, the same read position at each call). At anything else — an error,
  // a \u escape, a byte above 0x7F, an integer of 19 digits or more, a number strtod would round
  // to zero or infinity — it gives up, and the caller parses the text again with nlohmann, which
  // reads and reports it.
  bool runFast() {
    if (text_.size() > limits_.maxBytes) return false;
    const std::size_t n = text_.size();
    std::size_t i = bomLength(text_);
    std::vector<char> open;  // the closing bracket of each open container
    std::string scratch;
    // Newlines only come in whitespace here and every byte is ASCII, so a token's column is its
    // distance from the line's start: the handlers take positions from here, not from a cursor.
    fast_ = true;
    fastLineStart_ = i;
    auto skip = [&] {
      for (; i < n && isJsonSpace(text_[i]); ++i) {
        if (text_[i] == '\n') {
          ++fastLine_;
          fastLineStart_ = i + 1;
        }
      }
      fastStart_ = i;
    };
    auto readString = [&]() -> bool {
      scratch.clear();
      ++i;
      for (;;) {
        const std::size_t run = i;
        while (i < n && !kEndsRun[static_cast<unsigned char>(text_[i])]) ++i;
        scratch.append(text_.data() + run, i - run);
        if (i >= n) return false;
        char c = text_[i];
        if (c == '"') {
          consumed_ = ++i;
          return true;
        }
        if (c != '\\') return false;
        if (++i >= n) return false;
        switch (text_[i]) {
          case '"': c = '"'; break;
          case '\\': c = '\\'; break;
          case '/': c = '/'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          default: return false;
        }
        scratch += c;
        ++i;
      }
    };
    auto isDigit = [&](std::size_t at) { return at < n && text_[at] >= '0' && text_[at] <= '9'; };
    auto readNumber = [&]() -> bool {
      const std::size_t start = i;
      const bool negative = text_[i] == '-';
      if (negative) ++i;
      if (!isDigit(i)) return false;
      if (text_[i] == '0') {
        if (isDigit(++i)) return false;
      } else {
        while (isDigit(i)) ++i;
      }
      const std::size_t digits = i - start - (negative ? 1 : 0);
      bool isFloat = false;
      if (i < n && text_[i] == '.') {
        isFloat = true;
        if (!isDigit(++i)) return false;
        while (isDigit(i)) ++i;
      }
      if (i < n && (text_[i] == 'e' || text_[i] == 'E')) {
        isFloat = true;
        ++i;
        if (i < n && (text_[i] == '+' || text_[i] == '-')) ++i;
        if (!isDigit(i)) return false;
        while (isDigit(i)) ++i;
      }
      consumed_ = i < n ? i + 1 : i;  // nlohmann's lexer reads the byte after a number
      const char* first = text_.data() + start;
      const char* last = text_.data() + i;
      if (!isFloat) {
        if (digits > 18) return false;
        uint64_t magnitude = 0;
        for (const char* d = first + (negative ? 1 : 0); d != last; ++d) magnitude = magnitude * 10 + static_cast<uint64_t>(*d - '0');
        if (negative) return number_integer(-static_cast<int64_t>(magnitude));
        return number_unsigned(magnitude);
      }
      double v = 0;
      auto [end, ec] = floatFromChars(first, last, v);
      if (ec != std::errc() || end != last || !std::isfinite(v) || (v == 0 && !onlyZeroDigits(first, last)))
        return false;
      return numberFloat(v, std::string_view(first, static_cast<std::size_t>(last - first)));
    };
    auto literal = [&](std::string_view word) {
      if (text_.substr(i, word.size()) != word) return false;
      i += word.size();
      consumed_ = i;
      return true;
    };
    auto readKey = [&]() -> bool {
      skip();
      if (i >= n || text_[i] != '"' || !readString() || !key(scratch)) return false;
      skip();
      if (i >= n || text_[i] != ':') return false;
      consumed_ = ++i;
      return true;
    };

    bool expectValue = true;
    for (;;) {
      skip();
      if (expectValue) {
        if (i >= n) return false;
        const char c = text_[i];
        if (c == '{' || c == '[') {
          const char closer = c == '{' ? '}' : ']';
          consumed_ = ++i;
          if (!(c == '{' ? start_object(0) : start_array(0))) return false;
          skip();
          if (i < n && text_[i] == closer) {
            consumed_ = ++i;
            if (!(c == '{' ? end_object() : end_array())) return false;
            expectValue = false;
            continue;
          }
          open.push_back(closer);
          if (c == '{' && !readKey()) return false;
          continue;
        }
        bool ok = false;
        if (c == '"') {
          ok = readString() && string(scratch);
        } else if (c == 't') {
          ok = literal("true") && boolean(true);
        } else if (c == 'f') {
          ok = literal("false") && boolean(false);
        } else if (c == 'n') {
          ok = literal("null") && null();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
          ok = readNumber();
        }
        if (!ok) return false;
        expectValue = false;
        continue;
      }
      if (open.empty()) break;
      if (i >= n) return false;
      const char c = text_[i];
      if (c == ',') {
        consumed_ = ++i;
        if (open.back() == '}' && !readKey()) return false;
        expectValue = true;
      } else if (c == open.back()) {
        consumed_ = ++i;
        if (!(c == '}' ? end_object() : end_array())) return false;
        open.pop_back();
      } else {
        return false;
      }
    }
    return i == n && root_ && doc_.errors_.empty();
  }

  Document finish() {
    if (doc_.ok()) {
      doc_.root_ = std::move(root_);
      linkParents(*doc_.root_);
    }
    return std::move(doc_);
  }

  // --- nlohmann SAX interface ---
  bool null() { return scalar(Node(Kind::Null, valueStart()), consumed_); }
  bool boolean(bool v) {
    Node n(Kind::Bool, valueStart());
    n.int_ = v ? 1 : 0;
    return scalar(std::move(n), consumed_);
  }
  bool number_integer(int64_t v) {
    std::size_t start = tokenStart();
    Node n(Kind::Integer, positionAt(start));
    n.int_ = v;
    n.double_ = static_cast<double>(v);
    // The text is the sign and the digits of the value: JSON has no "+" and no leading zeros.
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::size_t sign = start < text_.size() && text_[start] == '-' ? 1 : 0;
    return scalar(std::move(n), start + sign + digitCount(magnitude));
  }
  bool number_unsigned(uint64_t v) {
    std::size_t start = tokenStart();
    Node n(Kind::Integer, positionAt(start));
    std::size_t end = start + digitCount(v);
    n.double_ = static_cast<double>(v);
    if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      n.int_ = static_cast<int64_t>(v);
    } else {
      n.int_ = std::numeric_limits<int64_t>::max();
      n.outOfRange_ = true;
      n.heap_ = std::string(text_.substr(start, end - start));
    }
    return scalar(std::move(n), end);
  }
  bool number_float(double v, const std::string& raw) { return numberFloat(v, raw); }
  bool numberFloat(double v, std::string_view raw) {
    std::size_t start = tokenStart();
    Node n(Kind::Float, positionAt(start));
    n.double_ = v;
    if (raw.find_first_of(".eE") == std::string::npos) {
      // Digits only, yet too large for 64 bits: an integer out of range, not a float.
      n.kind_ = Kind::Integer;
      n.outOfRange_ = true;
      n.int_ = v < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
      n.heap_ = std::string(raw);
    }
    return scalar(std::move(n), start + raw.size());  // raw holds every character of the number
  }
  bool string(std::string& v) {
    Node n(Kind::String, valueStart());
    n.heap_ = std::move(v);
    return scalar(std::move(n), consumed_);
  }
  bool binary(nlohmann::json::binary_t&) { return false; }  // not produced by the text format

  bool start_object(std::size_t) { return open(Kind::Object); }
  bool start_array(std::size_t) { return open(Kind::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    Position at = positionAt(tokenStart());
    lastEnd_ = consumed_;
    Frame& f = stack_.back();
    const auto& members = std::get<std::vector<Member>>(f.node->heap_);
    const Member* first = nullptr;
    if (f.index) {
      // Entered here, before the value is read: one hash a key. A duplicate keeps the first.
      auto [it, added] = f.index->try_emplace(k, static_cast<uint32_t>(members.size()));
      if (!added) first = &members[it->second];
    } else {
      for (const Member& m : members) {
        if (m.key == k) {
          first = &m;
          break;
        }
      }
    }
    if (first != nullptr) {
      fail(ErrorKind::DuplicateKey, at, location(false) + '/' + escapePointerToken(k),
           "duplicate key " + quote(k) + " (first at line " + indexText(first->keyPosition.line) + ")");
    }
    f.key = std::move(k);
    f.keyPosition = at;
    f.hasKey = true;
    return true;
  }

  bool parse_error(std::size_t errorEnd, const std::string& lastRead, const nlohmann::detail::exception& ex) {
    reportSyntax(errorEnd, lastRead, ex);
    return false;
  }

 private:
  struct Frame {
    Node* node = nullptr;
    std::string key;  // of the member whose value comes next
    Position keyPosition;
    bool hasKey = false;
    std::unique_ptr<std::unordered_map<std::string, uint32_t>> index;
  };

  static std::size_t bomLength(std::string_view text) { return startsWith(text, "\xEF\xBB\xBF") ? 3 : 0; }

  // First byte of the token the lexer has just read: past whitespace and one separator.
  std::size_t tokenStart() {
    if (fast_) return fastStart_;
    std::size_t i = lastEnd_;
    while (i < text_.size() && isJsonSpace(text_[i])) ++i;
    separator_ = std::string_view::npos;
    if (i < text_.size() && (text_[i] == ',' || text_[i] == ':')) {
      separator_ = i++;
      while (i < text_.size() && isJsonSpace(text_[i])) ++i;
    }
    return i;
  }
  Position valueStart() { return positionAt(tokenStart()); }
  Position positionAt(std::size_t offset) {
    if (fast_) return {fastLine_, static_cast<uint32_t>(offset - fastLineStart_ + 1)};
    return cursor_.at(offset);
  }

  // (The lexer reads one byte past a number, unless the number ends the text; so a number's end
  // comes from its own text, not from how far the lexer has read.)
  static std::size_t digitCount(uint64_t v) {
    std::size_t count = 1;
    for (; v >= 10; v /= 10) ++count;
    return count;
  }

  bool countValue(Position at) {
    if (++values_ <= limits_.maxValues) return true;
    fail(ErrorKind::TooManyValues, at, location(true), "more than " + indexText(limits_.maxValues) + " values");
    return false;
  }

  bool scalar(Node&& n, std::size_t end) {
    lastEnd_ = end;
    if (!countValue(n.position_)) return false;
    add(std::move(n));
    return true;
  }

  bool open(Kind kind) {
    Position at = valueStart();
    lastEnd_ = consumed_;
    if (stack_.size() >= limits_.maxDepth) {
      fail(ErrorKind::TooDeep, at, location(true), "nesting deeper than " + indexText(limits_.maxDepth) + " levels");
      return false;
    }
    if (!countValue(at)) return false;
    Node n(kind, at);
    // Most containers in these files are small (a vector, a component): starting with room for a
    // few spares the moves and allocations of growing from one.
    if (kind == Kind::Array) {
      n.heap_.emplace<std::vector<Node>>().reserve(kArrayRoom);
    } else {
      n.heap_.emplace<std::vector<Member>>().reserve(kObjectRoom);
    }
    Frame f;
    f.node = add(std::move(n));
    stack_.push_back(std::move(f));
    return true;
  }

  bool close() {
    lastEnd_ = consumed_;
    stack_.pop_back();
    return true;
  }

  // An open container is always the last child of the one around it, and only the innermost one
  // grows, so the Node* in each frame stays valid while it is open.
  Node* add(Node&& n) {
    if (stack_.empty()) {
      root_ = std::make_unique<Node>(std::move(n));
      return root_.get();
    }
    Frame& f = stack_.back();
    if (auto* elements = std::get_if<std::vector<Node>>(&f.node->heap_)) {
      n.index_ = static_cast<uint32_t>(elements->size());
      elements->push_back(std::move(n));
      return &elements->back();
    }
    auto& members = std::get<std::vector<Member>>(f.node->heap_);
    n.index_ = static_cast<uint32_t>(members.size());
    members.emplace_back(std::move(f.key), f.keyPosition, std::move(n));
    f.hasKey = false;
    if (!f.index && members.size() == kIndexFrom) {
      f.index = std::make_unique<std::unordered_map<std::string, uint32_t>>();
      for (uint32_t i = 0; i < members.size(); ++i) f.index->emplace(members[i].key, i);
    }
    return &members.back().value;
  }

  // Pointer of where the parse is: the innermost open container, and with `next` the element or
  // member that was being read in it.
  std::string location(bool next) const {
    std::string out;
    for (std::size_t i = 0; i < stack_.size(); ++i) {
      const Frame& f = stack_[i];
      bool innermost = i + 1 == stack_.size();
      if (const auto* elements = std::get_if<std::vector<Node>>(&f.node->heap_)) {
        if (!innermost) {
          out += '/' + indexText(elements->size() - 1);
        } else if (next) {
          out += '/' + indexText(elements->size());
        }
      } else {
        const auto& members = std::get<std::vector<Member>>(f.node->heap_);
        if (!innermost) {
          out += '/' + escapePointerToken(members.back().key);
        } else if (next && f.hasKey) {
          out += '/' + escapePointerToken(f.key);
        }
      }
    }
    return out;
  }

  void fail(ErrorKind kind, Position at, std::string pointer, std::string message) {
    doc_.errors_.push_back(ParseError{kind, at, std::move(pointer), std::move(message)});
  }

  // How a token looks in "unexpected ..." messages.
  std::string describeToken(std::size_t start, std::size_t end) const {
    char c = text_[start];
    std::string_view raw = text_.substr(start, end > start ? end - start : 1);
    switch (c) {
      case '"': {
        std::string shown(raw.substr(0, 40));
        if (raw.size() > 40) shown += "...";
        return "string " + shown;
      }
      case 't': case 'f': case 'n': return "'" + std::string(raw.substr(0, 5)) + "'";
      case '[': case ']': case '{': case '}': case ':': case ',': return {'\'', c, '\''};
      default: return "number " + std::string(raw.substr(0, 40)) + (raw.size() > 40 ? "..." : "");
    }
  }

  std::string describeBadByte(std::size_t at) const {
    auto c = static_cast<unsigned char>(text_[at]);
    if (c >= 0x20 && c < 0x7F) return "unexpected character " + quote(std::string_view(&text_[at], 1));
    return "unexpected byte " + hexByte(c);
  }

  std::string unclosedNote() const {
    if (stack_.empty()) return {};
    const Node& n = *stack_.back().node;
    Position p = n.position_;
    return std::string("; the ") + (n.kind_ == Kind::Array ? "array" : "object") + " at line " + indexText(p.line) +
           ", column " + indexText(p.column) + " is not closed";
  }

  // Rewrites nlohmann's error (lexer text, or "unexpected X; expected Y" with a context) into a
  // message that says what is wrong at a place a reader can find.
  void reportSyntax(std::size_t errorEnd, const std::string& lastRead, const nlohmann::detail::exception& ex) {
    const std::size_t n = text_.size();
    const std::size_t start = tokenStart();
    if (ex.id == 406) {  // number overflow
      std::string shown = lastRead.substr(0, 40) + (lastRead.size() > 40 ? "..." : "");
      fail(ErrorKind::NumberOutOfRange, cursor_.at(start), location(true), "number " + shown + " is out of range");
      return;
    }
    std::string_view what = ex.what();
    std::string_view context;
    std::string_view body = what;
    if (auto s = what.find("syntax error "); s != std::string_view::npos) {
      body = what.substr(s + 13);
      if (startsWith(body, "while parsing ")) {
        auto dash = body.find(" - ");
        context = body.substr(14, dash == std::string_view::npos ? 0 : dash - 14);
      }
      if (auto dash = body.find("- "); dash != std::string_view::npos) body = body.substr(dash + 2);
    }
    const auto lastReadAt = body.find("; last read: '");
    const bool lexical = lastReadAt != std::string_view::npos;
    std::string_view lexMessage = lexical ? body.substr(0, lastReadAt) : std::string_view{};
    const bool documentDone = root_ && stack_.empty();
    const std::size_t badByte = errorEnd > 0 ? errorEnd - 1 : 0;

    if (!lexical && start < n && start == lastEnd_ && start > 0 && text_[start - 1] == '0' && text_[start] >= '0' &&
        text_[start] <= '9') {
      // The lexer reads "01" as the numbers 0 and 1.
      std::size_t zero = start - 1;
      if (zero > 0 && text_[zero - 1] == '-') --zero;
      fail(ErrorKind::Syntax, cursor_.at(zero), location(false), "leading zeros are not allowed in numbers");
      return;
    }
    if (documentDone && start < n && (!lexical || lexMessage == "invalid literal")) {
      std::string what2 = lexical ? describeWord(start) : describeToken(start, errorEnd);
      fail(ErrorKind::Syntax, cursor_.at(start), "", "unexpected " + what2 + " after the end of the document");
      return;
    }
    if (start >= n || (lexical && badByte >= n)) {
      std::string message;
      if (!root_ && stack_.empty() && start >= n) {
        message = "the file is empty; expected a JSON value";
      } else {
        message = "unexpected end of file";
        if (startsWith(lexMessage, "invalid string")) message += " in a string";
        message += unclosedNote();
      }
      fail(ErrorKind::Syntax, cursor_.at(n), location(true), std::move(message));
      return;
    }
    if (!lexical) {
      char c = text_[start];
      if (separator_ != std::string_view::npos && text_[separator_] == ',' && (c == ']' || c == '}')) {
        fail(ErrorKind::Syntax, cursor_.at(separator_), location(false), std::string("trailing comma before '") + c + "'");
        return;
      }
      std::string message = "unexpected " + describeToken(start, errorEnd);
      if (context == "object key") {
        message += "; expected a string key";
      } else if (context == "object separator") {
        message += "; expected ':'";
      } else if (context == "array") {
        message += "; expected ',' or ']'";
      } else if (context == "object") {
        message += "; expected ',' or '}'";
      } else {
        message += "; expected a value";
      }
      fail(ErrorKind::Syntax, cursor_.at(start), location(true), std::move(message));
      return;
    }
    // Lexer errors point at the offending byte, or at the start of a bad word.
    std::size_t at = std::min(badByte, n - 1);
    std::string message;
    if (lexMessage == "invalid literal") {
      at = start;
      if (context == "object key") {
        message = "expected a string key in double quotes";
      } else {
        message = isWordChar(text_[start]) ? "invalid literal " + describeWord(start).substr(5) : describeBadByte(start);
        if (text_[start] == '/') message += " (comments are not allowed)";
      }
    } else if (lexMessage == "invalid string: forbidden character after backslash") {
      at = badByte > 0 ? badByte - 1 : 0;
      auto c = static_cast<unsigned char>(text_[badByte]);
      message = c >= 0x20 && c < 0x7F ? "invalid escape '\\" + std::string(1, static_cast<char>(c)) + "' in a string"
                                      : "invalid escape (backslash and byte " + hexByte(c) + ") in a string";
    } else {
      message = std::string(lexMessage);
    }
    fail(ErrorKind::Syntax, cursor_.at(at), location(true), std::move(message));
  }

  // A bad bare word ("tru", "abc") or a single stray byte.
  std::string describeWord(std::size_t start) const {
    std::size_t end = start;
    while (end < text_.size() && end - start < 40 && isWordChar(text_[end])) ++end;
    if (end == start) return describeBadByte(start).substr(11);  // "character ..." / "byte ..."
    return "word " + quote(text_.substr(start, end - start));
  }

  static void linkParents(Node& root) {
    std::vector<Node*> todo{&root};
    while (!todo.empty()) {
      Node* n = todo.back();
      todo.pop_back();
      auto visit = [&](Node& child) {
        child.parent_ = n;
        if (child.isArray() || child.isObject()) todo.push_back(&child);
      };
      if (auto* elements = std::get_if<std::vector<Node>>(&n->heap_)) {
        for (Node& e : *elements) visit(e);
      } else if (auto* members = std::get_if<std::vector<Member>>(&n->heap_)) {
        for (Member& m : *members) visit(m.value);
      }
    }
  }

  std::string_view text_;
  const Limits& limits_;
  LineCursor cursor_;
  std::size_t consumed_ = 0;
  std::size_t lastEnd_ = 0;
  std::size_t separator_ = std::string_view::npos;
  std::size_t values_ = 0;
  // Set while runFast reads: the start of the token being read and where its line begins.
  bool fast_ = false;
  std::size_t fastStart_ = 0;
  std::size_t fastLineStart_ = 0;
  uint32_t fastLine_ = 1;
  std::vector<Frame> stack_;
  std::unique_ptr<Node> root_;
  Document doc_;
};

}  // namespace detail

// --- Node ---

namespace {
bool hasChildren(const std::variant<std::monostate, std::string, std::vector<Node>, std::vector<Member>>& heap) {
  if (const auto* e = std::get_if<std::vector<Node>>(&heap)) return !e->empty();
  if (const auto* m = std::get_if<std::vector<Member>>(&heap)) return !m->empty();
  return false;
}
}  // namespace

Node::Node() = default;
Node::Node(Kind kind, Position position) : kind_(kind), position_(position) {}

Node::~Node() {
  if (!hasChildren(heap_)) return;
  // Every child list is moved out of its node onto a list before the node dies, so no destructor
  // recurses; moving the lists, not the nodes, keeps it to three pointers each.
  std::vector<std::vector<Node>> arrays;
  std::vector<std::vector<Member>> objects;
  auto takeChildren = [&](Node& n) {
    if (auto* e = std::get_if<std::vector<Node>>(&n.heap_)) {
      if (!e->empty()) arrays.push_back(std::move(*e));
    } else if (auto* m = std::get_if<std::vector<Member>>(&n.heap_)) {
      if (!m->empty()) objects.push_back(std::move(*m));
    }
  };
  takeChildren(*this);
  while (!arrays.empty() || !objects.empty()) {
    if (!arrays.empty()) {
      std::vector<Node> children = std::move(arrays.back());
      arrays.pop_back();
      for (Node& c : children) takeChildren(c);
    } else {
      std::vector<Member> children = std::move(objects.back());
      objects.pop_back();
      for (Member& c : children) takeChildren(c.value);
    }
  }
}

std::string Node::pointer() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n->parent_ != nullptr; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Node& n = **it;
    out += '/';
    if (n.parent_->isArray()) {
      out += indexText(n.index_);
    } else {
      out += escapePointerToken(n.parent_->members()[n.index_].key);
    }
  }
  return out;
}

std::optional<bool> Node::asBool() const {
  if (kind_ != Kind::Bool) return std::nullopt;
  return int_ != 0;
}

std::optional<int64_t> Node::asInt() const {
  if (kind_ != Kind::Integer || outOfRange_) return std::nullopt;
  return int_;
}

std::optional<double> Node::asDouble() const {
  if (!isNumber()) return std::nullopt;
  return double_;
}

std::optional<std::string_view> Node::asString() const {
  if (kind_ != Kind::String) return std::nullopt;
  return std::string_view(std::get<std::string>(heap_));
}

std::string_view Node::integerText() const {
  if (!outOfRange_) return {};
  return std::get<std::string>(heap_);
}

std::size_t Node::size() const {
  if (const auto* e = std::get_if<std::vector<Node>>(&heap_)) return e->size();
  if (const auto* m = std::get_if<std::vector<Member>>(&heap_)) return m->size();
  return 0;
}

std::span<const Node> Node::elements() const {
  if (const auto* e = std::get_if<std::vector<Node>>(&heap_)) return *e;
  return {};
}

std::span<const Member> Node::members() const {
  if (const auto* m = std::get_if<std::vector<Member>>(&heap_)) return *m;
  return {};
}

const Node* Node::at(std::size_t i) const {
  auto e = elements();
  return i < e.size() ? &e[i] : nullptr;
}

const Member* Node::findMember(std::string_view key) const {
  for (const Member& m : members()) {
    if (m.key == key) return &m;
  }
  return nullptr;
}

const Node* Node::find(std::string_view key) const {
  const Member* m = findMember(key);
  return m != nullptr ? &m->value : nullptr;
}

std::string Node::describe() const {
  switch (kind_) {
    case Kind::Null: return "null";
    case Kind::Bool: return int_ != 0 ? "true" : "false";
    case Kind::Integer: return "the integer " + (outOfRange_ ? std::string(integerText()) : formatInt(int_));
    case Kind::Float: return "the number " + formatDouble(double_);
    case Kind::String: return "the string " + quote(std::get<std::string>(heap_));
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
  }
  return {};
}

std::string_view kindName(Kind kind) {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return "a boolean";
    case Kind::Integer: return "an integer";
    case Kind::Float: return "a number";
    case Kind::String: return "a string";
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
  }
  return "a value";
}

// --- Document ---

Document::Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

const Node& Document::root() const {
  static const Node null;
  return root_ ? *root_ : null;
}

Document parse(std::string_view text, const Limits& limits) {
  if (detail::Builder fast(text, limits); fast.runFast()) return fast.finish();
  return detail::Builder(text, limits).run();
}

Document detail::parseThroughNlohmann(std::string_view text, const Limits& limits) {
  return detail::Builder(text, limits).run();
}

namespace {
void describeNode(const Node& n, int depth, std::string& out) {
  char number[64];
  std::snprintf(number, sizeof number, " %lld %a", static_cast<long long>(n.asInt().value_or(0)), n.asDouble().value_or(0));
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + indexText(n.position().line) + ":" +
         indexText(n.position().column) + " " + std::string(kindName(n.kind())) + number +
         (n.integerOutOfRange() ? " out of range " + std::string(n.integerText()) : "") +
         (n.asString() ? " " + quote(*n.asString(), std::string::npos) : "") + (n.asBool() == true ? " true" : "") + "\n";
  for (const Node& e : n.elements()) describeNode(e, depth + 1, out);
  for (const Member& m : n.members()) {
    out += std::string(static_cast<std::size_t>(depth + 1) * 2, ' ') + quote(m.key, std::string::npos) + " at " +
           indexText(m.keyPosition.line) + ":" + indexText(m.keyPosition.column) + "\n";
    describeNode(m.value, depth + 2, out);
  }
}
}  // namespace

std::string detail::describeDocument(const Document& doc) {
  std::string out;
  for (const ParseError& e : doc.errors())
    out += "error " + indexText(static_cast<std::size_t>(e.kind)) + " " + indexText(e.position.line) + ":" +
           indexText(e.position.column) + " " + e.pointer + " " + e.message + "\n";
  if (doc.ok()) describeNode(doc.root(), 0, out);
  return out;
}

// --- pointers and text ---

std::string quote(std::string_view text, std::size_t maxBytes) {
  std::string out = "\"";
  std::size_t i = 0;
  for (; i < text.size() && i < maxBytes; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hexByte(c).substr(2);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  if (i < text.size()) {
    // Do not leave half a UTF-8 character before the ellipsis.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    out += "...";
  }
  out += '"';
  return out;
}

std::string escapePointerToken(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (char c : token) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

const Node* resolvePointer(const Node& root, std::string_view pointer) {
  const Node* n = &root;
  while (!pointer.empty()) {
    if (pointer.front() != '/') return nullptr;
    pointer.remove_prefix(1);
    std::size_t end = std::min(pointer.find('/'), pointer.size());
    std::string_view raw = pointer.substr(0, end);
    pointer.remove_prefix(end);
    std::string token;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '~') {
        token += raw[i];
      } else if (i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
        token += raw[++i] == '0' ? '~' : '/';
      } else {
        return nullptr;
      }
    }
    if (n->isArray()) {
      if (token.empty() || (token.size() > 1 && token[0] == '0')) return nullptr;
      std::size_t i = 0;
      auto r = std::from_chars(token.data(), token.data() + token.size(), i);
      if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return nullptr;
      n = n->at(i);
    } else {
      n = n->find(token);
    }
    if (n == nullptr) return nullptr;
  }
  return n;
}

nlohmann::ordered_json toOrderedJson(const Node& node) {
  using Json = nlohmann::ordered_json;
  using Pairs = Json::object_t::Container;
  Json out;
  struct Item {
    const Node* from;
    Json* to;
  };
  std::vector<Item> todo{{&node, &out}};
  while (!todo.empty()) {
    auto [from, to] = todo.back();
    todo.pop_back();
    switch (from->kind()) {
      case Kind::Null: *to = nullptr; break;
      case Kind::Bool: *to = *from->asBool(); break;
      case Kind::Float: *to = *from->asDouble(); break;
      case Kind::String: *to = std::string(*from->asString()); break;
      case Kind::Integer: {
        if (!from->integerOutOfRange()) {
          *to = *from->asInt();
          break;
        }
        std::string_view digits = from->integerText();
        uint64_t u = 0;
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), u);
        if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) {
          *to = u;
        } else {
          *to = *from->asDouble();
        }
        break;
      }
      case Kind::Array: {
        *to = Json::array();
        auto& array = to->get_ref<Json::array_t&>();
        array.resize(from->size());
        for (std::size_t i = 0; i < array.size(); ++i) todo.push_back({&from->elements()[i], &array[i]});
        break;
      }
      case Kind::Object: {
        *to = Json::object();
        // Keys are unique, so skip ordered_map's linear duplicate search.
        auto& pairs = static_cast<Pairs&>(to->get_ref<Json::object_t&>());
        pairs.reserve(from->size());
        for (const Member& m : from->members()) pairs.emplace_back(m.key, nullptr);
        for (std::size_t i = 0; i < pairs.size(); ++i) todo.push_back({&from->members()[i].value, &pairs[i].second});
        break;
      }
    }
  }
  return out;
}

}  // namespace tesslar::json
