#pragma once
// Problems found while loading files, each printed as
//   file:line:column: /json/pointer: message
// The document root prints as "/" (an empty pointer would leave a bare ": :"); a member whose key
// is "" directly under the root prints the same, which is accepted as a rare ambiguity. A problem
// with no position (a file that cannot be read) prints as "file: message".
// Warnings print with "warning: " before the message and do not fail a load.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/json_doc.hpp"

namespace tesslar::json {

enum class Severity : uint8_t { Error, Warning };

struct Diagnostic {
  Severity severity = Severity::Error;
  std::string file;
  Position position;
  std::string pointer;  // "" for the document root
  std::string message;
};

// One line, without the line break.
std::string formatDiagnostic(const Diagnostic& d);

class Diagnostics {
 public:
  static constexpr std::size_t kPrintLimit = 100;

  void add(Diagnostic d);
  void error(std::string file, Position at, std::string pointer, std::string message);
  void warning(std::string file, Position at, std::string pointer, std::string message);
  // Every parse error of `doc`; returns doc.ok().
  bool addParseErrors(std::string_view file, const Document& doc);
  void append(const Diagnostics& other);
  void clear() { entries_.clear(); }

  bool hasErrors() const { return errorCount() > 0; }
  std::size_t errorCount() const;
  std::size_t warningCount() const { return entries_.size() - errorCount(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // In the order reported.
  const std::vector<Diagnostic>& entries() const { return entries_; }
  // Files in the order they were first reported; within a file by line, then column, then the
  // order reported (stable), errors and warnings together.
  std::vector<Diagnostic> sorted() const;
  // sorted(), one line each ending in "\n"; past `limit` lines one more says
  // "... and 17 more problems".
  std::string format(std::size_t limit = kPrintLimit) const;

 private:
  std::vector<Diagnostic> entries_;
};

// Reports problems of one file into a Diagnostics, at the place of a node. The typed reads
// report a value of the wrong kind ("expected an integer, found the string \"3\"") and return
// nothing, so a loader can go on and find the file's other problems.
class Reporter {
 public:
  Reporter(Diagnostics& sink, std::string file) : sink_(sink), file_(std::move(file)) {}

  const std::string& file() const { return file_; }
  Diagnostics& diagnostics() { return sink_; }

  void error(const Node& at, std::string message);
  void warning(const Node& at, std::string message);
  // At the member's key (for unknown or misplaced keys); the pointer names the member.
  void errorAtKey(const Member& member, std::string message);
  void warningAtKey(const Member& member, std::string message);
  bool addParseErrors(const Document& doc) { return sink_.addParseErrors(file_, doc); }

  std::optional<bool> getBool(const Node& n);
  std::optional<int64_t> getInt(const Node& n);                            // reports out of int64 too
  std::optional<int64_t> getInt(const Node& n, int64_t min, int64_t max);  // "expected an integer from 0 to 31, found 40"
  std::optional<double> getDouble(const Node& n);                          // integers are numbers too
  std::optional<std::string_view> getString(const Node& n);
  const Node* getArray(const Node& n);
  const Node* getObject(const Node& n);

  // The member's value; reports "missing member \"key\"" at the object when absent.
  const Node* require(const Node& object, std::string_view key);
  // Reports every member whose key is not in `known`, e.g. `unknown field "sise" (did you mean
  // "size"?)` with what = "field". Returns how many it reported.
  std::size_t rejectUnknownMembers(const Node& object, std::span<const std::string_view> known,
                                   std::string_view what = "member");

 private:
  void expected(const Node& n, std::string_view what);
  Diagnostics& sink_;
  std::string file_;
};

// Edit distance with adjacent transpositions (optimal string alignment); ASCII letters compare
// case-insensitively when ignoreCase.
std::size_t editDistance(std::string_view a, std::string_view b, bool ignoreCase = false);

namespace detail {
class Suggester {
 public:
  explicit Suggester(std::string_view word);
  void offer(std::string_view candidate);
  std::optional<std::string> best() const;

 private:
  std::string_view word_;
  std::size_t limit_;
  std::string best_;
  std::size_t bestFolded_ = 0;
  std::size_t bestExact_ = 0;
  bool found_ = false;
  bool exact_ = false;
};
}  // namespace detail

// The candidate closest to `word`, when it is close enough to be a likely misspelling: at most
// max(2, length / 3) edits (1 for words of up to 3 letters), ignoring case, and not a complete
// rewrite. Ties go to fewer edits
// counting case, then to the earlier candidate. A word that is itself a candidate gets nothing.
template <class Range>
std::optional<std::string> suggest(std::string_view word, const Range& candidates) {
  detail::Suggester s(word);
  for (const auto& c : candidates) s.offer(std::string_view(c));
  return s.best();
}
inline std::optional<std::string> suggest(std::string_view word, std::initializer_list<std::string_view> candidates) {
  return suggest<std::initializer_list<std::string_view>>(word, candidates);
}

// ` (did you mean "Foo"?)`, or "" when nothing is close: to append to "unknown ..." messages.
template <class Range>
std::string didYouMean(std::string_view word, const Range& candidates) {
  auto s = suggest(word, candidates);
  return s ? " (did you mean " + quote(*s) + "?)" : std::string();
}
inline std::string didYouMean(std::string_view word, std::initializer_list<std::string_view> candidates) {
  return didYouMean<std::initializer_list<std::string_view>>(word, candidates);
}

}  // namespace tesslar::json
