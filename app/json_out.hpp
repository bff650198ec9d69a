#pragma once
// JSON written as it is made, into a string, in exactly the form nlohmann's dump(2, ' ', false,
// replace) gives the same tree: two-space indents, "key": value, "{}" and "[]" for empty
// containers, numbers in the library's shortest form, invalid UTF-8 replaced. The dump is made
// this way so that no whole tree of it is ever held.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tesslar {

class JsonOut {
 public:
  // `depth`: how deep the first value sits in a text written elsewhere (its lines are indented as
  // there), so that a part made earlier can be spliced in with raw().
  explicit JsonOut(std::string& out, int depth = 0) : out_(out), base_(depth) {}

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
  void value(const nlohmann::ordered_json& v);
  // A value already written at this place's depth (by a JsonOut made with that depth).
  void raw(std::string_view text);

  // Depth of the next value, for a part to be written elsewhere and spliced in here.
  int depth() const { return base_ + static_cast<int>(open_.size()); }

 private:
  struct Open {
    bool object;
    bool empty;
  };
  void beforeValue();
  void newline(int depth);
  void begin(bool object, char bracket);
  void end(char bracket);

  std::string& out_;
  int base_;
  std::vector<Open> open_;
};

}  // namespace tesslar
