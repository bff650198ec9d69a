#pragma once
// The JSON documents that project, scene, prefab, asset and input files are read through: a tree
// in which every value and key knows where it was written, so a loader can name the place of each
// problem it finds.
//
// Positions are 1-based line and column of the first character of a value or key (the opening
// quote of a string, the bracket of an array, the sign or first digit of a number). Lines break at
// "\n" only ("\r\n" ends a line too; a lone "\r" does not). Columns count Unicode characters, i.e.
// every byte that is not a UTF-8 continuation byte, so a tab is one column and "é" is one column;
// a UTF-8 byte order mark at the start is skipped and not counted. Within those rules they are
// exact for every value and key.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesslar::json {

struct Position {
  uint32_t line = 0;    // 0: not known (a problem with the whole file)
  uint32_t column = 0;
  bool known() const { return line != 0; }
  friend bool operator==(const Position&, const Position&) = default;
};

enum class Kind : uint8_t { Null, Bool, Integer, Float, String, Array, Object };

// "null", "a boolean", "an integer", "a number", "a string", "an array", "an object": for messages.
std::string_view kindName(Kind kind);

struct Member;
namespace detail {
class Builder;
}
class Document;

// One value of a document. Nodes live inside their Document and are handed out by const reference;
// they are neither copied nor moved by users.
//
// A node is 32 bytes and owns nothing: a container's children sit side by side in the document's
// blocks, and a string's bytes (and every key's) in the same blocks, so an empty container or a
// number costs its node alone and a tree stays within a few times its text.
class Node {
 public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  Node(Node&&) noexcept = default;
  Node& operator=(Node&&) = delete;
  ~Node() = default;

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isBool() const { return kind_ == Kind::Bool; }
  bool isInteger() const { return kind_ == Kind::Integer; }
  bool isFloat() const { return kind_ == Kind::Float; }
  bool isNumber() const { return kind_ == Kind::Integer || kind_ == Kind::Float; }
  bool isString() const { return kind_ == Kind::String; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isObject() const { return kind_ == Kind::Object; }

  Position position() const { return position_; }
  // The array or object that holds this value; nullptr for the root.
  const Node* parent() const { return parent_; }
  // Index in the parent's elements or members.
  std::size_t indexInParent() const;
  // RFC 6901 pointer from the document root ("" for the root itself, "/objects/0/name" ...).
  std::string pointer() const;

  // Checked reads: nullopt when the kind differs.
  std::optional<bool> asBool() const;
  // An integer that fits in int64; nullopt for floats (even 2.0) and for integerOutOfRange().
  std::optional<int64_t> asInt() const;
  // Any number; an integer out of int64 range reads as its nearest double.
  std::optional<double> asDouble() const;
  std::optional<std::string_view> asString() const;
  // An integer literal beyond int64 (such as 9223372036854775808 or 1e30 written out in digits):
  // kept as Kind::Integer so loaders can call it out of range rather than silently rounding it.
  bool integerOutOfRange() const { return outOfRange_; }
  // The literal as written, for integerOutOfRange() values; empty otherwise.
  std::string_view integerText() const;

  // Element or member count; 0 for scalars.
  std::size_t size() const { return kind_ == Kind::Array || kind_ == Kind::Object ? size_ : 0; }
  bool empty() const { return size() == 0; }
  // Empty unless an array / an object.
  std::span<const Node> elements() const;
  std::span<const Member> members() const;
  // Element i of an array; nullptr when out of range or not an array.
  const Node* at(std::size_t i) const;
  // Member by key (linear search, first match); nullptr when absent or not an object.
  const Node* find(std::string_view key) const;
  const Member* findMember(std::string_view key) const;

  // "a string", "the number 1.5", "an array" ...: what was found, for "expected X, found Y".
  std::string describe() const;

 private:
  friend class detail::Builder;
  friend class Document;
  Node() = default;
  Node(Kind kind, Position position) : kind_(kind), position_(position) {}

  Kind kind_ = Kind::Null;
  bool outOfRange_ = false;
  uint32_t size_ = 0;  // bytes of a string or an out-of-range integer's text; elements or members
  Position position_;
  const Node* parent_ = nullptr;
  union {
    int64_t int_ = 0;        // Bool (0/1) and Integer
    double double_;          // Float
    const char* text_;       // String; an out-of-range integer's digits, its nearest double before them
    const Node* elements_;   // Array
    const Member* members_;  // Object
  };
};

struct Member {
  Member(std::string_view k, Position at, Node&& v) : key(k), keyPosition(at), value(std::move(v)) {}

  std::string_view key;  // held by the document, like the values
  Position keyPosition;
  Node value;
};

enum class ErrorKind : uint8_t {
  Syntax,            // not JSON (truncated, bad escape, trailing comma ...)
  DuplicateKey,
  TooDeep,
  NumberOutOfRange,  // a number literal beyond double (1e999)
  TooLarge,          // more bytes than Limits::maxBytes
  TooManyValues,
};

struct ParseError {
  ErrorKind kind = ErrorKind::Syntax;
  // The start of the offending token (or of the comma, for a trailing one), the offending byte
  // inside a string or number, or the end of the text when it is cut short.
  Position position;
  std::string pointer;  // where in the tree the problem is, as far as the tree was read
  std::string message;
};

struct Limits {
  std::size_t maxDepth = 256;  // arrays and objects nested in each other; the root one is depth 1
  std::size_t maxBytes = std::size_t{16} << 20;
  std::size_t maxValues = 1'000'000;  // every value counts, containers included; keys do not
};

// A parsed text: the tree when ok(), the problems otherwise. Either all of it or none of it.
class Document {
 public:
  Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  bool ok() const { return errors_.empty(); }
  // The root value; a null node when !ok().
  const Node& root() const;
  const std::vector<ParseError>& errors() const { return errors_; }

 private:
  friend class detail::Builder;
  // Nodes, members and text, in blocks that never move; the root is one of them.
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  const Node* root_ = nullptr;
  std::vector<ParseError> errors_;
};

// Syntax errors stop the parse (only the first is known); duplicate keys are all reported.
Document parse(std::string_view text, const Limits& limits = {});

namespace detail {
// The same through nlohmann's lexer alone: what `parse` falls back to when its own quick reading
// of plain, well-formed text gives up. For tests that hold the two to one result.
Document parseThroughNlohmann(std::string_view text, const Limits& limits = {});
// Everything a document holds, one line a value or problem (positions, kinds, exact numbers), so
// that two parses compare as text.
std::string describeDocument(const Document& doc);
}  // namespace detail

// A JSON string literal of `text` for messages: quotes, backslashes and control characters escaped,
// cut after about maxBytes bytes with "...".
std::string quote(std::string_view text, std::size_t maxBytes = 64);

// "~" -> "~0", "/" -> "~1".
std::string escapePointerToken(std::string_view token);
// The node an RFC 6901 pointer names under `root`; nullptr when there is none.
const Node* resolvePointer(const Node& root, std::string_view pointer);

// The same value as nlohmann's ordered_json, members in file order. Integers beyond int64 become
// unsigned when they fit in 64 bits, else the nearest double.
nlohmann::ordered_json toOrderedJson(const Node& node);

}  // namespace tesslar::json
