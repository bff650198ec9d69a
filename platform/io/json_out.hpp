#pragma once
// JSON written as it is made, in exactly the form nlohmann's dump(2, ' ', false, replace) gives
// the same tree: two-space indents, "key": value, "{}" and "[]" for empty containers, numbers in
// the library's shortest form, invalid UTF-8 replaced. The dump is made this way so that no whole
// tree of it is ever held.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesslar {

// How the dump writes a number: a float through its own shortest text (0.1f is 0.1, not
// 0.10000000149011612), as a whole number when that text has no point or exponent; a double as
// itself, whole numbers as integers; -0 keeps its sign; what JSON has no number for as the text
// "NaN", "Infinity" or "-Infinity".
struct DumpNumber {
  enum Kind : uint8_t { Integer, Double, Text } kind = Integer;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;
};
DumpNumber dumpNumber(float v);
DumpNumber dumpNumber(double v);

class JsonOut {
 public:
  // `depth`: how deep the first value sits in a text written elsewhere (its lines are indented as
  // there), so that a part made earlier can be spliced in with raw().
  explicit JsonOut(int depth = 0) : base_(depth) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The key of the next member of the open object.
  void key(std::string_view k);

  void null();
  void boolean(bool v);
  void integer(int64_t v);
  void unsignedInteger(uint64_t v);
  // As the library writes a double: shortest round trip, "1.0" for whole numbers, null if not finite.
  void floating(double v);
  void string(std::string_view v);
  // As dumpNumber says.
  void number(float v);
  void number(double v);
  void numbers(std::initializer_list<float> values);  // an array of them
  void value(const nlohmann::ordered_json& v);
  // A value already written at this place's depth (by a JsonOut made with depth()).
  void raw(std::string_view text);

  // Depth of the next value, for a part to be written elsewhere and spliced in here.
  int depth() const { return base_ + static_cast<int>(open_.size()); }
  // The text written; the writer is done with.
  std::string take();

 private:
  struct Open {
    bool object;
    bool empty;
  };
  // Room for n more bytes at the end of the text: the writes go straight into the chunk.
  char* room(std::size_t n) {
    if (used_ + n > capacity_) grow(n);
    return buf_.get() + used_;
  }
  void grow(std::size_t n);
  void put(const char* p, std::size_t n);
  void put(char c) { *room(1) = c, ++used_; }
  void beforeValue();
  void newline(bool comma, int depth);
  void quoted(std::string_view s);
  void begin(bool object, char bracket);
  void end(char bracket);

  // The text is the full chunks, then the first used_ bytes of buf_: a chunk is never copied
  // to grow, only once into the taken text.
  std::vector<std::pair<std::unique_ptr<char[]>, std::size_t>> full_;
  std::size_t fullBytes_ = 0;
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  int base_;
  std::vector<Open> open_;
};

}  // namespace tesslar
