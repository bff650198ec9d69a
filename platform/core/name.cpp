/*
 * Interns texts in one process-wide table, so that equal texts get equal ids and an id is the
 * index of its text.
 */
#include "platform/core/name.hpp"

#include <deque>
#include <unordered_map>

namespace tesslar {

namespace {
struct NameTable {
  // A deque keeps its elements in place as it grows at the end, so the views used as keys in ids
  // stay valid.
  std::deque<std::string> texts{std::string()};
  std::unordered_map<std::string_view, uint32_t> ids;
};
NameTable& table() {
  static NameTable t;
  return t;
}
}  // namespace

Name::Name(std::string_view text) {
  if (text.empty()) return;
  auto& t = table();
  auto it = t.ids.find(text);
  if (it != t.ids.end()) {
    id_ = it->second;
    return;
  }
  t.texts.emplace_back(text);
  id_ = static_cast<uint32_t>(t.texts.size() - 1);
  t.ids.emplace(t.texts.back(), id_);
}

const std::string& Name::str() const { return table().texts[id_]; }

}  // namespace tesslar
