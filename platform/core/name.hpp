#pragma once
// Interned names: compared as integers at run time, spelled as text for people.
#include <cstdint>
#include <string>
#include <string_view>

namespace tesslar {

class Name {
 public:
  Name() = default;
  explicit Name(std::string_view text);  // interns
  Name(const char* text) : Name(std::string_view(text)) {}  // NOLINT: names are written as literals
  uint32_t id() const { return id_; }
  static Name fromId(uint32_t id) {
    Name n;
    n.id_ = id;
    return n;
  }
  const std::string& str() const;
  bool operator==(const Name&) const = default;
  bool operator<(const Name& o) const { return id_ < o.id_; }
  bool empty() const { return id_ == 0; }

 private:
  uint32_t id_ = 0;  // 0 is the empty name
};

}  // namespace tesslar
