#include "platform/io/json_doc.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "platform/core/float_chars.hpp"
#include "platform/core/text.hpp"

namespace tesslar::json {

namespace {

constexpr std::size_t kIndexFrom = 16;  // objects this large get a hash index for duplicate checks

static_assert(sizeof(Node) == 32, "a node is four words: kind and size, position, parent, value");

// The bytes the quick reader skips between tokens.
constexpr auto kSpace = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r'}) t[c] = true;
  return t;
}();

// The first byte from `p` on that ends a run of plain string characters: the quote, a backslash,
// or what the quick reader leaves to nlohmann (control characters, bytes above 0x7F). Eight bytes
// at a time: a byte is flagged when it is zero after an xor with '"' or '\\', below 0x20, or has
// its top bit set; a borrow can only flag bytes above a flagged one, so the lowest is exact.
inline const char* plainRun(const char* p, const char* end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kTops = 0x8080808080808080u;
    for (; end - p >= 8; p += 8) {
      uint64_t w = 0;
      std::memcpy(&w, p, sizeof w);
      const uint64_t quote = w ^ (kOnes * '"');
      const uint64_t slash = w ^ (kOnes * '\\');
      const uint64_t hit = (((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash) | (w - kOnes * 0x20) | w) & kTops;
      if (hit != 0) return p + std::countr_zero(hit) / 8;
    }
  }
  for (; p != end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c > 0x7F) break;
  }
  return p;
}

bool isJsonSpace(char c) { return kSpace[static_cast<unsigned char>(c)]; }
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

  // The common case, several times faster than nlohmann's lexer: well-formed text whose strings
  // are plain ASCII goes straight into the tree, with the same values and positions. At anything
  // else — an error, a duplicate key, a limit, a \u escape, a byte above 0x7F, an integer of 19
  // digits or more, a number strtod would round to zero or infinity — it gives up, and the caller
  // parses the text again with nlohmann, which reads and reports it.
  bool runFast() {
    if (text_.size() > limits_.maxBytes) return false;
    const char* const end = text_.data() + text_.size();
    const char* p = text_.data() + bomLength(text_);
    // Newlines only come in whitespace here and every byte is ASCII, so a column is the distance
    // from the line's start.
    const char* lineStart = p;
    uint32_t line = 1;
    std::string scratch;  // a string with escapes, unescaped
    // The readers below work on the cursor in place: inlined, it stays in a register.
#define TESSLAR_INLINE __attribute__((always_inline))
    auto at = [&](const char* q) TESSLAR_INLINE { return Position{line, static_cast<uint32_t>(q - lineStart + 1)}; };
    auto skip = [&]() TESSLAR_INLINE {
      for (; p != end && isJsonSpace(*p); ++p) {
        if (*p == '\n') {
          ++line;
          lineStart = p + 1;
        }
      }
    };
    // From the opening quote; the text is kept in the document.
    auto readString = [&](std::string_view& out) TESSLAR_INLINE -> bool {
      consumed_ = static_cast<std::size_t>(p - text_.data());
      const char* first = ++p;
      p = plainRun(p, end);
      if (p != end && *p == '"') {
        const auto size = static_cast<std::size_t>(p++ - first);
        out = {keep({first, size}), size};
        return true;
      }
      scratch.assign(first, p);
      for (;;) {
        if (p == end || *p != '\\' || ++p == end) return false;  // a control character, a byte above 0x7F, the end
        switch (*p) {
          case '"': scratch += '"'; break;
          case '\\': scratch += '\\'; break;
          case '/': scratch += '/'; break;
          case 'b': scratch += '\b'; break;
          case 'f': scratch += '\f'; break;
          case 'n': scratch += '\n'; break;
          case 'r': scratch += '\r'; break;
          case 't': scratch += '\t'; break;
          default: return false;
        }
        const char* run = ++p;
        p = plainRun(p, end);
        scratch.append(run, p);
        if (p != end && *p == '"') {
          ++p;
          out = {keep(scratch), scratch.size()};
          return true;
        }
      }
    };
    auto isDigit = [&](const char* q) TESSLAR_INLINE { return q != end && *q >= '0' && *q <= '9'; };
    auto readNumber = [&](Position pos) TESSLAR_INLINE -> bool {
      const char* first = p;
      const bool negative = *p == '-';
      if (negative) ++p;
      if (!isDigit(p)) return false;
      const char* digits = p;
      uint64_t magnitude = 0;  // wraps past 19 digits, which are left to nlohmann
      if (*p == '0') {
        if (isDigit(++p)) return false;
      } else {
        for (; isDigit(p); ++p) magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
      }
      const auto count = static_cast<std::size_t>(p - digits);
      bool isFloat = false;
      if (p != end && *p == '.') {
        isFloat = true;
        if (!isDigit(++p)) return false;
        while (isDigit(p)) ++p;
      }
      if (p != end && (*p == 'e' || *p == 'E')) {
        isFloat = true;
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (!isDigit(p)) return false;
        while (isDigit(p)) ++p;
      }
      if (!isFloat) {
        if (count > 18) return false;
        Node n(Kind::Integer, pos);
        n.int_ = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        return place(std::move(n));
      }
      double v = 0;
      auto [last, ec] = floatFromChars(first, p, v);
      if (ec != std::errc() || last != p || !std::isfinite(v) || (v == 0 && !onlyZeroDigits(first, p))) return false;
      Node n(Kind::Float, pos);
      n.double_ = v;
      return place(std::move(n));
    };
    auto literal = [&](std::string_view word) TESSLAR_INLINE {
      if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) return false;
      p += word.size();
      return true;
    };
    auto readKey = [&]() TESSLAR_INLINE -> bool {
      skip();
      if (p == end || *p != '"') return false;
      const Position keyAt = at(p);
      std::string_view name;
      if (!readString(name) || !noteKey(name, keyAt)) return false;
      skip();
      if (p == end || *p != ':') return false;
      ++p;
      return true;
    };

#undef TESSLAR_INLINE
    bool expectValue = true;
    for (;;) {
      skip();
      if (expectValue) {
        if (p == end) return false;
        const char c = *p;
        const Position pos = at(p);
        if (c == '{' || c == '[') {
          const Kind kind = c == '{' ? Kind::Object : Kind::Array;
          if (!openAt(kind, pos)) return false;
          ++p;
          skip();
          if (p != end && *p == (kind == Kind::Object ? '}' : ']')) {
            consumed_ = static_cast<std::size_t>(++p - text_.data());
            closeTop();
            expectValue = false;
          } else if (kind == Kind::Object && !readKey()) {
            return false;
          }
          continue;
        }
        bool ok = false;
        if (c == '"') {
          std::string_view s;
          if (readString(s)) {
            Node n(Kind::String, pos);
            n.text_ = s.data();
            n.size_ = static_cast<uint32_t>(s.size());
            ok = place(std::move(n));
          }
        } else if (c == 't' || c == 'f') {
          const bool v = c == 't';
          Node n(Kind::Bool, pos);
          n.int_ = v ? 1 : 0;
          ok = literal(v ? "true" : "false") && place(std::move(n));
        } else if (c == 'n') {
          ok = literal("null") && place(Node(Kind::Null, pos));
        } else if (c == '-' || (c >= '0' && c <= '9')) {
          ok = readNumber(pos);
        }
        if (!ok) return false;
        expectValue = false;
        continue;
      }
      if (stack_.empty()) break;
      if (p == end) return false;
      const bool inObject = stack_.back().kind == Kind::Object;
      if (*p == ',') {
        ++p;
        if (inObject && !readKey()) return false;
        expectValue = true;
      } else if (*p == (inObject ? '}' : ']')) {
        consumed_ = static_cast<std::size_t>(++p - text_.data());
        closeTop();
      } else {
        return false;
      }
    }
    return p == end && root_.has_value();
  }

  Document finish() {
    if (doc_.ok() && root_.has_value()) {
      Node* root = new (allocate(sizeof(Node), alignof(Node))) Node(std::move(*root_));
      linkChildren(*root);
      doc_.root_ = root;
    } else {
      doc_.blocks_.clear();
      doc_.root_ = nullptr;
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
    // The text is the sign and the digits of the value: JSON has no "+" and no leading zeros.
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    std::size_t sign = start < text_.size() && text_[start] == '-' ? 1 : 0;
    return scalar(std::move(n), start + sign + digitCount(magnitude));
  }
  bool number_unsigned(uint64_t v) {
    std::size_t start = tokenStart();
    Node n(Kind::Integer, positionAt(start));
    std::size_t end = start + digitCount(v);
    if (v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      n.int_ = static_cast<int64_t>(v);
    } else {
      setOutOfRange(n, static_cast<double>(v), text_.substr(start, end - start));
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
      setOutOfRange(n, v, raw);
    }
    return scalar(std::move(n), start + raw.size());  // raw holds every character of the number
  }
  bool string(std::string& v) {
    Node n(Kind::String, valueStart());
    n.text_ = keep(v);
    n.size_ = static_cast<uint32_t>(v.size());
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
    noteKey(std::string_view(keep(k), k.size()), at);
    return true;
  }

  bool parse_error(std::size_t errorEnd, const std::string& lastRead, const nlohmann::detail::exception& ex) {
    reportSyntax(errorEnd, lastRead, ex);
    return false;
  }

 private:
  // The key of the member whose value comes next, held by the document; false (with the problem
  // reported) when the object has it already.
  bool noteKey(std::string_view name, Position at) {
    Frame& f = stack_.back();
    const Member* members = members_.data() + f.start;
    const Member* first = nullptr;
    if (f.index) {
      // Entered here, before the value is read: one hash a key. A duplicate keeps the first.
      auto [it, added] = f.index->try_emplace(name, f.count);
      if (!added) first = &members[it->second];
    } else {
      for (uint32_t i = 0; i < f.count; ++i) {
        if (sameName(members[i].key, name)) {
          first = &members[i];
          break;
        }
      }
    }
    f.key = name;
    f.keyPosition = at;
    f.hasKey = true;
    if (first == nullptr) [[likely]]
      return true;
    duplicateKey(name, at, *first);
    return false;
  }
  [[gnu::cold]] void duplicateKey(std::string_view name, Position at, const Member& first) {
    fail(ErrorKind::DuplicateKey, at, location(false) + '/' + escapePointerToken(name),
         "duplicate key " + quote(name) + " (first at line " + indexText(first.keyPosition.line) + ")");
  }

  // An open container. Its finished children wait on elems_ or members_ from `start` on, and
  // move into the document, side by side, when it closes.
  struct Frame {
    Kind kind = Kind::Array;
    Position at;
    uint32_t start = 0;
    uint32_t count = 0;
    std::string_view key;  // of the member whose value comes next (or is being read)
    Position keyPosition;
    bool hasKey = false;
    std::unique_ptr<std::unordered_map<std::string_view, uint32_t>> index;
  };

  static std::size_t bomLength(std::string_view text) { return startsWith(text, "\xEF\xBB\xBF") ? 3 : 0; }

  // First byte of the token the lexer has just read: past whitespace and one separator.
  std::size_t tokenStart() {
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
    return cursor_.at(offset);
  }

  // (The lexer reads one byte past a number, unless the number ends the text; so a number's end
  // comes from its own text, not from how far the lexer has read.)
  static std::size_t digitCount(uint64_t v) {
    std::size_t count = 1;
    for (; v >= 10; v /= 10) ++count;
    return count;
  }

  // The failures are kept out of line, so that what every value passes through stays small.
  bool countValue(Position at) {
    if (++values_ <= limits_.maxValues) [[likely]]
      return true;
    tooManyValues(at);
    return false;
  }
  [[gnu::cold]] void tooManyValues(Position at) {
    fail(ErrorKind::TooManyValues, at, location(true), "more than " + indexText(limits_.maxValues) + " values");
  }

  bool scalar(Node&& n, std::size_t end) {
    lastEnd_ = end;
    return place(std::move(n));
  }

  // A finished scalar: the root or the next child of the innermost open container.
  bool place(Node&& n) {
    if (!countValue(n.position_)) return false;
    add(std::move(n));
    return true;
  }

  bool open(Kind kind) {
    Position at = valueStart();
    lastEnd_ = consumed_;
    return openAt(kind, at);
  }

  bool openAt(Kind kind, Position at) {
    if (stack_.size() >= limits_.maxDepth) [[unlikely]] {
      tooDeep(at);
      return false;
    }
    if (!countValue(at)) return false;
    Frame f;
    f.kind = kind;
    f.at = at;
    f.start = static_cast<uint32_t>(kind == Kind::Array ? elems_.size() : members_.size());
    stack_.push_back(std::move(f));
    return true;
  }

  [[gnu::cold]] void tooDeep(Position at) {
    fail(ErrorKind::TooDeep, at, location(true), "nesting deeper than " + indexText(limits_.maxDepth) + " levels");
  }

  // The children move into one block of the document, where they stay; the container becomes a
  // finished value of the one around it. Its children's own children learn their parent here,
  // now that it has its final place.
  bool close() {
    lastEnd_ = consumed_;
    closeTop();
    return true;
  }

  void closeTop() {
    Frame& f = stack_.back();
    Node n(f.kind, f.at);
    n.size_ = f.count;
    if (f.kind == Kind::Array) {
      Node* block = f.count ? static_cast<Node*>(allocate(sizeof(Node) * f.count, alignof(Node))) : nullptr;
      for (uint32_t i = 0; i < f.count; ++i) linkChildren(*new (block + i) Node(std::move(elems_[f.start + i])));
      for (uint32_t i = 0; i < f.count; ++i) elems_.pop_back();  // size() divides by the node's size
      n.elements_ = block;
    } else {
      Member* block = f.count ? static_cast<Member*>(allocate(sizeof(Member) * f.count, alignof(Member))) : nullptr;
      for (uint32_t i = 0; i < f.count; ++i) {
        Member& m = members_[f.start + i];
        Member* placed = new (block + i) Member(m.key, m.keyPosition, std::move(m.value));
        linkChildren(placed->value);
      }
      for (uint32_t i = 0; i < f.count; ++i) members_.pop_back();
      n.members_ = block;
    }
    stack_.pop_back();
    add(std::move(n));
  }

  // A finished value: the root, or the next child of the innermost open container.
  void add(Node&& n) {
    if (stack_.empty()) {
      root_.emplace(std::move(n));
      return;
    }
    Frame& f = stack_.back();
    if (f.kind == Kind::Array) {
      elems_.push_back(std::move(n));
    } else {
      members_.emplace_back(f.key, f.keyPosition, std::move(n));
      f.hasKey = false;
      if (f.count + 1 == kIndexFrom) [[unlikely]]
        makeIndex(f);
    }
    ++f.count;
  }

  [[gnu::cold]] void makeIndex(Frame& f) {
    f.index = std::make_unique<std::unordered_map<std::string_view, uint32_t>>();
    for (uint32_t i = 0; i < kIndexFrom; ++i) f.index->emplace(members_[f.start + i].key, i);
  }

  static void linkChildren(Node& n) {
    if (n.kind_ == Kind::Array) {
      for (uint32_t i = 0; i < n.size_; ++i) const_cast<Node&>(n.elements_[i]).parent_ = &n;
    } else if (n.kind_ == Kind::Object) {
      for (uint32_t i = 0; i < n.size_; ++i) const_cast<Member&>(n.members_[i]).value.parent_ = &n;
    }
  }

  // Room in the document's blocks. A new block is sized for what the rest of the text will
  // likely need at the rate so far (twice the text before anything is read), between 256 bytes
  // and 1 MB; a request larger than half of that gets a block of its own, so little is left unused.
  // How far the text has been read (consumed_) is what the rate is measured against.
  void* allocate(std::size_t bytes, std::size_t align) {
    const std::size_t pad = (align - reinterpret_cast<uintptr_t>(next_) % align) % align;
    if (next_ == nullptr || pad + bytes > left_) return allocateBlock(bytes);
    std::byte* p = next_ + pad;
    next_ = p + bytes;
    left_ -= pad + bytes;
    return p;
  }

  void* allocateBlock(std::size_t bytes) {
    const std::size_t rest = text_.size() - std::min(consumed_, text_.size());
    const double rate = consumed_ == 0 ? 2.0 : static_cast<double>(reserved_) / static_cast<double>(consumed_);
    const std::size_t size = std::clamp<std::size_t>(static_cast<std::size_t>(rate * static_cast<double>(rest)) + 256,
                                                     256, std::size_t{1} << 20);
    // Blocks left uninitialised, as make_unique_for_overwrite (which not every library has) leaves them.
    if (bytes > size / 2) {
      doc_.blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[bytes]));
      reserved_ += bytes;
      return doc_.blocks_.back().get();
    }
    doc_.blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));
    reserved_ += size;
    next_ = doc_.blocks_.back().get() + bytes;
    left_ = size - bytes;
    return doc_.blocks_.back().get();
  }

  const char* keep(std::string_view text) {
    if (text.empty()) return "";
    auto* p = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(p, text.data(), text.size());
    return p;
  }

  // The digits as written, and before them the nearest double, which is what asDouble reads.
  void setOutOfRange(Node& n, double nearest, std::string_view digits) {
    auto* p = static_cast<char*>(allocate(sizeof(double) + digits.size(), alignof(double)));
    std::memcpy(p, &nearest, sizeof nearest);
    std::memcpy(p + sizeof nearest, digits.data(), digits.size());
    n.outOfRange_ = true;
    n.text_ = p + sizeof nearest;
    n.size_ = static_cast<uint32_t>(digits.size());
  }

  // Pointer of where the parse is: the innermost open container, and with `next` the element or
  // member that was being read in it.
  std::string location(bool next) const {
    std::string out;
    for (std::size_t i = 0; i < stack_.size(); ++i) {
      const Frame& f = stack_[i];
      bool innermost = i + 1 == stack_.size();
      if (!innermost || next) {
        if (f.kind == Kind::Array) {
          out += '/' + indexText(f.count);
        } else if (!innermost || f.hasKey) {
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
    const Frame& f = stack_.back();
    Position p = f.at;
    return std::string("; the ") + (f.kind == Kind::Array ? "array" : "object") + " at line " + indexText(p.line) +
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
    const bool documentDone = root_.has_value() && stack_.empty();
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
      if (!root_.has_value() && stack_.empty() && start >= n) {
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

  std::string_view text_;
  const Limits& limits_;
  LineCursor cursor_;
  std::size_t consumed_ = 0;
  std::size_t lastEnd_ = 0;
  std::size_t separator_ = std::string_view::npos;
  std::size_t values_ = 0;
  std::vector<Frame> stack_;
  std::vector<Node> elems_;
  std::vector<Member> members_;
  std::optional<Node> root_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t reserved_ = 0;  // bytes of all blocks so far
  Document doc_;
};

}  // namespace detail

// --- Node ---

std::size_t Node::indexInParent() const {
  if (parent_ == nullptr) return 0;
  if (parent_->kind_ == Kind::Array) return static_cast<std::size_t>(this - parent_->elements_);
  // The value of one of the parent's members, which sit side by side.
  auto first = reinterpret_cast<uintptr_t>(&parent_->members_[0].value);
  return (reinterpret_cast<uintptr_t>(this) - first) / sizeof(Member);
}

std::string Node::pointer() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n->parent_ != nullptr; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Node& n = **it;
    out += '/';
    if (n.parent_->isArray()) {
      out += indexText(n.indexInParent());
    } else {
      out += escapePointerToken(n.parent_->members_[n.indexInParent()].key);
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
  if (kind_ == Kind::Float) return double_;
  if (kind_ != Kind::Integer) return std::nullopt;
  if (!outOfRange_) return static_cast<double>(int_);
  double nearest = 0;
  std::memcpy(&nearest, text_ - sizeof nearest, sizeof nearest);
  return nearest;
}

std::optional<std::string_view> Node::asString() const {
  if (kind_ != Kind::String) return std::nullopt;
  return std::string_view(text_, size_);
}

std::string_view Node::integerText() const {
  if (!outOfRange_) return {};
  return {text_, size_};
}

std::span<const Node> Node::elements() const {
  if (kind_ != Kind::Array || size_ == 0) return {};
  return {elements_, size_};
}

std::span<const Member> Node::members() const {
  if (kind_ != Kind::Object || size_ == 0) return {};
  return {members_, size_};
}

const Node* Node::at(std::size_t i) const {
  auto e = elements();
  return i < e.size() ? &e[i] : nullptr;
}

const Member* Node::findMember(std::string_view key) const {
  for (const Member& m : members()) {
    if (sameName(m.key, key)) return &m;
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
    case Kind::String: return "the string " + quote(*asString());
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
  static const Node null{};
  return root_ != nullptr ? *root_ : null;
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
