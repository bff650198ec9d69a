/*
 * Collects problems found in JSON files, holds on to the ones that sort first and turns them into
 * printable lines. A Reporter ties one file name to a shared Diagnostics and supplies the position
 * and pointer of the node at fault; its typed reads report a mismatch and return nothing. Reports
 * go through Diagnostics::add, which counts them and stores them in a bounded heap ordered by
 * file, line, column and arrival; format sorts that heap and gives the rest as a number. The
 * spelling part scores candidates by edit distance, so that a message about an unknown name can
 * offer the closest one.
 */
#include "platform/io/diagnostics.hpp"

#include <algorithm>
#include <unordered_map>

#include "platform/core/text.hpp"

namespace tesslar::json {

namespace {
// A pointer deep in a nested document keeps its first and last steps; the line and column say where.
std::string shortPointer(const std::string& pointer) {
  // Pointers of up to 96 characters stay whole, since cutting them would save little once the
  // replacement text is added.
  constexpr size_t kKeep = 40;
  if (pointer.size() <= 2 * kKeep + 16) return pointer;
  // Both cuts fall on a slash, so no step is split, and at least 40 characters survive on each
  // side. For "/a" repeated 60 times (120 characters) head is 40 and tail is 80, and the 20
  // slashes between them give "/... 20 steps ...".
  size_t head = pointer.find('/', kKeep);
  size_t tail = pointer.rfind('/', pointer.size() - kKeep);
  // One very long key can leave no slash between the two cuts; such a pointer is returned whole.
  if (head == std::string::npos || tail == std::string::npos || tail <= head) return pointer;
  size_t steps = 0;
  for (size_t i = head; i < tail; ++i)
    if (pointer[i] == '/') ++steps;
  return pointer.substr(0, head) + "/... " + formatInt(static_cast<int64_t>(steps)) + " steps ..." +
         pointer.substr(tail);
}
}  // namespace

std::string formatDiagnostic(const Diagnostic& d) {
  std::string out = d.file;
  if (d.position.known()) {
    out += ':' + formatInt(d.position.line) + ':' + formatInt(d.position.column) + ": ";
    out += d.pointer.empty() ? "/" : shortPointer(d.pointer);
    out += ": ";
  } else {
    out += ": ";
    if (!d.pointer.empty()) out += shortPointer(d.pointer) + ": ";
  }
  if (d.severity == Severity::Warning) out += "warning: ";
  out += d.message;
  // Every part may hold text from the files (a key in the pointer, a name in the message, the
  // path itself): none of it may end the line or speak to the terminal.
  return printable(out);
}

// --- Diagnostics ---

namespace {
bool keyLess(const auto& x, const auto& y) { return x.key < y.key; }
}  // namespace

// A file not seen yet gets the rank it would receive if it were added now, after all known files.
// The running report number comes last in the key, so no two stored keys are equal and, at the
// same place, the earlier report sorts first.
Diagnostics::Key Diagnostics::keyFor(std::string_view file, Position at) const {
  auto it = fileRank_.find(file);
  std::size_t rank = it != fileRank_.end() ? it->second : fileRank_.size();
  return {rank, static_cast<int64_t>(at.line), static_cast<int64_t>(at.column), reported_};
}

bool Diagnostics::wouldKeep(std::string_view file, Position at) const {
  return kept_.size() < kPrintLimit || keyFor(file, at) < kept_.front().key;
}

void Diagnostics::add(Diagnostic d) {
  (d.severity == Severity::Error ? errors_ : warnings_)++;
  // The key has to be taken before reported_ goes up, so that wouldKeep, asked just before, judges
  // by the same key.
  Key key = keyFor(d.file, d.position);
  // The file gets its rank even when this problem is then dropped, which keeps the file order that
  // of first report.
  if (key.file == fileRank_.size()) fileRank_.emplace(d.file, key.file);
  ++reported_;
  if (kept_.size() >= kPrintLimit) {
    if (!(key < kept_.front().key)) return;
    std::pop_heap(kept_.begin(), kept_.end(), keyLess<Kept, Kept>);
    kept_.pop_back();
  }
  kept_.push_back({key, std::move(d)});
  std::push_heap(kept_.begin(), kept_.end(), keyLess<Kept, Kept>);
}

void Diagnostics::error(std::string file, Position at, std::string pointer, std::string message) {
  add({Severity::Error, std::move(file), at, std::move(pointer), std::move(message)});
}

void Diagnostics::warning(std::string file, Position at, std::string pointer, std::string message) {
  add({Severity::Warning, std::move(file), at, std::move(pointer), std::move(message)});
}

bool Diagnostics::addParseErrors(std::string_view file, const Document& doc) {
  for (const ParseError& e : doc.errors()) error(std::string(file), e.position, e.pointer, e.message);
  return doc.ok();
}

void Diagnostics::append(const Diagnostics& other) {
  std::vector<Kept> theirs = other.kept_;
  // add builds new keys from this object's own ranks and counter, so the copies must go in by
  // their old report order to keep ties and newly seen files in sequence.
  std::sort(theirs.begin(), theirs.end(), [](const Kept& x, const Kept& y) { return x.key.order < y.key.order; });
  for (Kept& k : theirs) add(std::move(k.d));
  // What they dropped was already past their limit, so it is past ours too; only the counts carry.
  std::size_t theirErrors = other.errors_, theirWarnings = other.warnings_;
  // add has already counted the stored ones, so they are taken off the totals. With 130 errors of
  // which 100 were stored, 30 remain to be added here.
  for (const Kept& k : other.kept_) (k.d.severity == Severity::Error ? theirErrors : theirWarnings)--;
  errors_ += theirErrors;
  warnings_ += theirWarnings;
  reported_ += theirErrors + theirWarnings;
}

std::vector<Diagnostic> Diagnostics::entries() const {
  std::vector<const Kept*> order;
  for (const Kept& k : kept_) order.push_back(&k);
  std::sort(order.begin(), order.end(), [](const Kept* x, const Kept* y) { return x->key.order < y->key.order; });
  std::vector<Diagnostic> out;
  out.reserve(order.size());
  for (const Kept* k : order) out.push_back(k->d);
  return out;
}

std::vector<Diagnostic> Diagnostics::sorted() const {
  std::vector<const Kept*> order;
  for (const Kept& k : kept_) order.push_back(&k);
  std::sort(order.begin(), order.end(), [](const Kept* x, const Kept* y) { return x->key < y->key; });
  std::vector<Diagnostic> out;
  out.reserve(order.size());
  for (const Kept* k : order) out.push_back(k->d);
  return out;
}

std::string Diagnostics::format(std::size_t limit) const {
  std::vector<Diagnostic> all = sorted();
  std::string out;
  std::size_t shown = std::min(limit, all.size());
  for (std::size_t i = 0; i < shown; ++i) {
    out += formatDiagnostic(all[i]);
    out += '\n';
  }
  // size() also counts problems that were not stored, so the remainder covers both those and the
  // ones cut by limit. With 250 reported and a limit of 100, the last line says 150 more.
  if (size() > shown) {
    std::size_t more = size() - shown;
    out += "... and " + formatInt(static_cast<int64_t>(more)) + (more == 1 ? " more problem\n" : " more problems\n");
  }
  return out;
}

// --- Reporter ---

void Reporter::error(const Node& at, std::string message) {
  sink_.error(file_, at.position(), at.pointer(), std::move(message));
}

void Reporter::warning(const Node& at, std::string message) {
  sink_.warning(file_, at.position(), at.pointer(), std::move(message));
}

void Reporter::errorAtKey(const Member& member, std::string message) {
  sink_.error(file_, member.keyPosition, member.value.pointer(), std::move(message));
}

void Reporter::warningAtKey(const Member& member, std::string message) {
  sink_.warning(file_, member.keyPosition, member.value.pointer(), std::move(message));
}

void Reporter::expected(const Node& n, std::string_view what) {
  error(n, "expected " + std::string(what) + ", found " + n.describe());
}

std::optional<bool> Reporter::getBool(const Node& n) {
  auto v = n.asBool();
  if (!v) expected(n, "true or false");
  return v;
}

std::optional<int64_t> Reporter::getInt(const Node& n) {
  // Checked before asInt so that the message can quote the number as written instead of calling it
  // something other than an integer.
  if (n.integerOutOfRange()) {
    error(n, "integer " + std::string(n.integerText()) + " is out of range");
    return std::nullopt;
  }
  auto v = n.asInt();
  if (!v) expected(n, "an integer");
  return v;
}

// Both bounds are allowed values. A wrong kind, a number beyond int64 and one outside the bounds
// all give the same message, which names the range.
std::optional<int64_t> Reporter::getInt(const Node& n, int64_t min, int64_t max) {
  std::string range = "an integer from " + formatInt(min) + " to " + formatInt(max);
  if (n.integerOutOfRange()) {
    expected(n, range);
    return std::nullopt;
  }
  auto v = n.asInt();
  if (!v || *v < min || *v > max) {
    expected(n, range);
    return std::nullopt;
  }
  return v;
}

std::optional<double> Reporter::getDouble(const Node& n) {
  auto v = n.asDouble();
  if (!v) expected(n, "a number");
  return v;
}

std::optional<std::string_view> Reporter::getString(const Node& n) {
  auto v = n.asString();
  if (!v) expected(n, "a string");
  return v;
}

const Node* Reporter::getArray(const Node& n) {
  if (n.isArray()) return &n;
  expected(n, "an array");
  return nullptr;
}

const Node* Reporter::getObject(const Node& n) {
  if (n.isObject()) return &n;
  expected(n, "an object");
  return nullptr;
}

const Node* Reporter::require(const Node& object, std::string_view key) {
  // A node of the wrong kind is reported as such, not as an object lacking the member.
  if (!object.isObject()) {
    expected(object, "an object");
    return nullptr;
  }
  const Node* v = object.find(key);
  if (v == nullptr) error(object, "missing member " + quote(key));
  return v;
}

std::size_t Reporter::rejectUnknownMembers(const Node& object, std::span<const std::string_view> known,
                                           std::string_view what) {
  std::size_t count = 0;
  for (const Member& m : object.members()) {
    if (std::any_of(known.begin(), known.end(), [&](std::string_view k) { return sameName(k, m.key); })) continue;
    // showsKey runs before errorAtKey adds anything, so its answer matches what add will decide,
    // and the costly search is skipped for a message that would be dropped.
    errorAtKey(m, "unknown " + std::string(what) + " " + quote(m.key) + (showsKey(m) ? didYouMean(m.key, known) : ""));
    ++count;
  }
  return count;
}

// --- suggestions ---

namespace {
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr std::size_t kLongestWord = 256;  // longer words are not names; skip the quadratic work
}  // namespace

std::size_t editDistance(std::string_view a, std::string_view b, bool ignoreCase) {
  auto same = [ignoreCase](char x, char y) { return ignoreCase ? fold(x) == fold(y) : x == y; };
  // Three rows of the dynamic-programming table: two back for transpositions.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  // Row zero: building the first j characters of b from nothing takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
      std::size_t d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // A swap of neighbours costs one edit on top of the row two back. For "naem" and "name" the
      // last cell takes before[2], which is 0 for "na" against "na", plus 1; without this step the
      // result would be 2.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) d = std::min(d, before[j - 2] + 1);
      current[j] = d;
    }
    // The rows rotate: previous becomes before, current becomes previous, and the oldest row is
    // reused as scratch. The finished row is therefore in previous after the loop, also when a is
    // empty.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

namespace detail {

// Two edits turn any very short word into many others, so those get one.
Suggester::Suggester(std::string_view word) : word_(word), limit_(limitFor(word.size())) {}

void Suggester::offer(std::string_view candidate) {
  // This comes ahead of the filters so that a match counts even for an empty or overlong word.
  // Once set, it silences the suggestion whatever else is offered.
  if (candidate == word_) exact_ = true;
  if (exact_ || candidate.empty() || word_.size() > kLongestWord || candidate.size() > kLongestWord) return;
  std::size_t lengthGap = candidate.size() > word_.size() ? candidate.size() - word_.size() : word_.size() - candidate.size();
  // Each missing or extra character costs at least one edit, so a larger length gap rules the
  // candidate out without filling the table.
  if (lengthGap > limit_) return;
  std::size_t folded = editDistance(word_, candidate, true);
  // The second test refuses a full rewrite: "a" and "b" are one edit apart, within the limit, yet
  // share nothing.
  if (folded > limit_ || folded >= std::max(word_.size(), candidate.size())) return;
  std::size_t exact = editDistance(word_, candidate, false);
  // The distance ignoring case decides first, then the one counting case; an equal score leaves
  // the earlier candidate in place.
  if (found_ && (folded > bestFolded_ || (folded == bestFolded_ && exact >= bestExact_))) return;
  found_ = true;
  best_ = std::string(candidate);
  bestFolded_ = folded;
  bestExact_ = exact;
}

std::optional<std::string> Suggester::best() const {
  if (!found_ || exact_) return std::nullopt;
  return best_;
}

}  // namespace detail

void NameIndex::add(std::string_view name) { byLength_[name.size()].emplace_back(name); }

std::optional<std::string> NameIndex::suggest(std::string_view word) const {
  detail::Suggester s(word);
  std::size_t limit = detail::Suggester::limitFor(word.size());
  // The guard keeps the unsigned subtraction from wrapping on an empty word. A word of 9 letters
  // has a limit of 3, so lengths 6 to 12 are searched; its own length is included, so an exact
  // match is still noticed. Shorter names are offered first and thus win ties.
  std::size_t from = word.size() > limit ? word.size() - limit : 0;
  for (auto it = byLength_.lower_bound(from); it != byLength_.end() && it->first <= word.size() + limit; ++it)
    for (const std::string& name : it->second) s.offer(name);
  return s.best();
}

}  // namespace tesslar::json
