#pragma once
// Problems found while loading files, each printed as
//   file:line:column: /json/pointer: message
// The document root prints as "/" (an empty pointer would leave a bare ": :"); a member whose key
// is "" directly under the root prints the same, which is accepted as a rare ambiguity. A problem
// with no position (a file that cannot be read) prints as "file: message".
// Warnings print with "warning: " before the message and do not fail a load.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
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

// Keeps only the problems that can be shown (the first kPrintLimit in sorted order) and counts the
// rest, so a hostile file with a million wrong entries costs no more memory than a short one.
class Diagnostics {
 public:
  static constexpr std::size_t kPrintLimit = 100;

  void add(Diagnostic d);
  void error(std::string file, Position at, std::string pointer, std::string message);
  void warning(std::string file, Position at, std::string pointer, std::string message);
  // Every parse error of `doc`; returns doc.ok().
  bool addParseErrors(std::string_view file, const Document& doc);
  void append(const Diagnostics& other);
  void clear() { *this = Diagnostics(); }

  // Whether a problem reported now at this place would be kept; costly extras of a message
  // (suggestions) are only worth computing then.
  bool wouldKeep(std::string_view file, Position at) const;

  bool hasErrors() const { return errors_ > 0; }
  std::size_t errorCount() const { return errors_; }
  std::size_t warningCount() const { return warnings_; }
  // Every problem reported, kept or not.
  std::size_t size() const { return errors_ + warnings_; }
  bool empty() const { return size() == 0; }
  // Reported but not kept.
  std::size_t dropped() const { return size() - kept_.size(); }

  // The kept problems in the order reported.
  std::vector<Diagnostic> entries() const;
  // Files in the order they were first reported; within a file by line, then column, then the
  // order reported (stable), errors and warnings together.
  std::vector<Diagnostic> sorted() const;
  // sorted(), one line each ending in "\n"; past `limit` lines (or past what was kept) one more
  // says "... and 17 more problems".
  std::string format(std::size_t limit = kPrintLimit) const;

 private:
  struct Key {
    std::size_t file = 0;
    int64_t line = 0;
    int64_t column = 0;
    std::size_t order = 0;
    auto operator<=>(const Key&) const = default;
  };
  struct Kept {
    Key key;
    Diagnostic d;
  };
  Key keyFor(std::string_view file, Position at) const;
  std::vector<Kept> kept_;  // a max-heap on key: the first to go is at the front
  std::map<std::string, std::size_t, std::less<>> fileRank_;
  std::size_t errors_ = 0;
  std::size_t warnings_ = 0;
  std::size_t reported_ = 0;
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
  // Whether a problem here would be kept (and so shown): suggestions are computed only then.
  bool shows(const Node& at) const { return sink_.wouldKeep(file_, at.position()); }
  bool showsKey(const Member& member) const { return sink_.wouldKeep(file_, member.keyPosition); }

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
  // How many edits a word of this length may be from its suggestion.
  static std::size_t limitFor(std::size_t length) { return length <= 3 ? 1 : std::max<std::size_t>(2, length / 3); }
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

// Names by length, so a suggestion looks only at names of a length it could be (a file's ids can
// number tens of thousands).
class NameIndex {
 public:
  void add(std::string_view name);
  std::optional<std::string> suggest(std::string_view word) const;

 private:
  std::map<std::size_t, std::vector<std::string>> byLength_;
};

// ` (did you mean "Foo"?)`, or "" when nothing is close: to append to "unknown ..." messages.
template <class Range>
std::string didYouMean(std::string_view word, const Range& candidates) {
  auto s = suggest(word, candidates);
  return s ? " (did you mean " + quote(*s) + "?)" : std::string();
}
inline std::string didYouMean(std::string_view word, const NameIndex& index) {
  auto s = index.suggest(word);
  return s ? " (did you mean " + quote(*s) + "?)" : std::string();
}
inline std::string didYouMean(std::string_view word, std::initializer_list<std::string_view> candidates) {
  return didYouMean<std::initializer_list<std::string_view>>(word, candidates);
}

}  // namespace tesslar::json
