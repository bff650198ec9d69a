#pragma once
// Enumerations written once: the member list is both the C++ enumeration and the names the
// registry, the files and the dump use.
//
//   TESSLAR_ENUM(GameState, LevelStarted = 0, LevelFailed = 1, LevelCompleted = 2)
//   class G_AddSetTimer ... { public: TESSLAR_MEMBER_ENUM(TimerEvent, Nothing = 0, OnEnable = 1) ... };
//
// Members take an integer literal or follow the one before (the first is 0), as in C++.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#define TESSLAR_ENUM(Name, ...)            \
  enum class Name : int32_t { __VA_ARGS__ }; \
  [[maybe_unused]] constexpr std::string_view tesslarEnumText(Name) { return #__VA_ARGS__; }

// Inside a class: the text is a friend so that lookup by the enumeration finds it.
#define TESSLAR_MEMBER_ENUM(Name, ...)     \
  enum class Name : int32_t { __VA_ARGS__ }; \
  friend constexpr std::string_view tesslarEnumText(Name) { return #__VA_ARGS__; }

namespace tesslar {

template <class E>
concept TableEnum = requires(E e) {
  { tesslarEnumText(e) } -> std::convertible_to<std::string_view>;
};

namespace detail {
// Throws std::invalid_argument on a member that is neither a name nor a name = integer.
std::vector<std::pair<std::string, int32_t>> parseEnumText(std::string_view text);

constexpr int countEnumMembers(std::string_view text) {
  int n = text.empty() ? 0 : 1;
  for (char c : text)
    if (c == ',') ++n;
  // A trailing comma adds no member.
  size_t end = text.find_last_not_of(" \t\n");
  if (end != std::string_view::npos && text[end] == ',') --n;
  return n;
}
}  // namespace detail

// Names and values of a table enumeration, in declaration order.
template <TableEnum E>
std::vector<std::pair<std::string, int32_t>> enumMembers() {
  return detail::parseEnumText(tesslarEnumText(E{}));
}

template <TableEnum E>
constexpr int enumCount() {
  return detail::countEnumMembers(tesslarEnumText(E{}));
}

}  // namespace tesslar
