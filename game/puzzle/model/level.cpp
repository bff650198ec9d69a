/*
 * Reads a level text into board data, or into a list of errors placed by line and column, and
 * turns directions, seeds, errors and paths into text. parseLevel hands the text to a Parser,
 * whose run cuts it into lines: key lines fill the options until 'board:' is met, and after that
 * each non-blank line is stored as a row. The rows are turned into squares only at the end,
 * because z counts up from the bottom row and so needs the full height. Errors gather in one list
 * while parsing goes on, and a level is handed out only if that list stays empty.
 */
#include "game/puzzle/model/level.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace game::puzzle {

char dirLetter(Dir d) {
  switch (d) {
    case Dir::Forward:
      return 'U';
    case Dir::Back:
      return 'D';
    case Dir::Right:
      return 'R';
    case Dir::Left:
      return 'L';
  }
  // Reached only by a value outside the enum, such as a bad cast. With no default case in the
  // switch, compilers can warn when a direction is added.
  return '?';
}

std::string_view seedName(Seed s) {
  switch (s) {
    case Seed::Nothing:
      return "nothing";
    case Seed::Forward:
      return "forward";
    case Seed::Back:
      return "back";
    case Seed::Right:
      return "right";
    case Seed::Left:
      return "left";
  }
  return "nothing";
}

// A new obstacle square needs a case here as well as in isObstacle: the default would quietly give
// it layer 0.
int obstacleLayer(Square s) {
  switch (s) {
    case Square::Rock:
      return 8;
    case Square::Fence:
      return 10;
    case Square::Bush:
      return 13;
    default:
      return 0;
  }
}

namespace {

constexpr int kMaxSide = 16;
constexpr int kMaxBudget = 60;

// The result is a view into the same text, so it lives only as long as that text. Dropping '\r'
// makes lines with Windows endings read the same.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The longest 64-bit value takes 20 characters with its sign, so the buffer cannot run short.
// to_chars writes no terminator, hence the length taken from r.ptr.
std::string num(long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string quoted(std::string_view s) {
  return "'" + std::string(s) + "'";
}

// Counts the single-letter inserts, deletes and replacements that turn a into b, keeping one row
// of the usual table. After round i, row[j] is the distance from the first i letters of a to the
// first j of b; "hnt" to "hint" gives 1.
size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's row[j - 1], which the inner loop has overwritten by the time it
    // is needed.
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      // Here row[j] is still the previous round (delete a letter), row[j - 1] is already this
      // round (insert one), and diag is the pair before both letters (keep or replace).
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The nearest choice within two edits, as a tail for an error message, or an empty string if none
// is that near. "budgte" is two replacements from "budget" and gets the hint. On a tie the earlier
// choice wins, as the test is strict.
template <size_t N>
std::string suggestion(std::string_view word, const std::array<std::string_view, N>& choices) {
  std::string_view best;
  size_t bestDistance = 3;  // farther than two edits is no longer a misspelling
  for (auto c : choices) {
    size_t d = editDistance(word, c);
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best.empty() ? std::string() : " (did you mean " + quoted(best) + "?)";
}

// Joins with commas and a final "or": three names read "tap, hand or none", two read "yes or no".
template <size_t N>
std::string listOf(const std::array<std::string_view, N>& choices) {
  std::string out;
  for (size_t i = 0; i < N; ++i) {
    if (i) out += i + 1 == N ? " or " : ", ";
    out += choices[i];
  }
  return out;
}

// The order matters: seen is indexed by a key's place here, and run looks up 'budget' as seen[2].
// A key added without its own branch in header is read as yes or no.
constexpr std::array<std::string_view, 11> kKeys{"title",    "kind",         "budget",       "hint",
                                                 "tutorial", "level-number", "progress-bar", "end-panel",
                                                 "banner",   "background",   "board"};

// Holds the state of a single parse. Nothing resets it, so each text needs a fresh Parser.
struct Parser {
  std::string_view text;
  LevelParse out;
  LevelData level;
  bool seen[kKeys.size()] = {};
  bool hasBoard = false;
  // Set only by a valid budget, while seen also records one that was refused.
  bool hasBudget = false;
  int boardLine = 0;

  void error(int line, int column, std::string message) {
    out.errors.push_back({line, column, std::move(message)});
  }

  // Takes on/off and true/false too, though the message offers only yes and no. The match is
  // case-sensitive. On an error the caller leaves the option at its default.
  std::optional<bool> yesNo(int line, int column, std::string_view key, std::string_view value) {
    static constexpr std::array<std::string_view, 2> kYesNo{"yes", "no"};
    if (value == "yes" || value == "on" || value == "true") return true;
    if (value == "no" || value == "off" || value == "false") return false;
    error(line, column, quoted(key) + " is " + listOf(kYesNo) + ", not " + quoted(value));
    return std::nullopt;
  }

  // names and values are paired by index, so both arrays must keep the same order.
  template <class E, size_t N>
  std::optional<E> choice(int line, int column, std::string_view key, std::string_view value,
                          const std::array<std::string_view, N>& names, const std::array<E, N>& values) {
    for (size_t i = 0; i < N; ++i)
      if (value == names[i]) return values[i];
    error(line, column,
          quoted(key) + " is " + listOf(names) + ", not " + quoted(value) + suggestion(value, names));
    return std::nullopt;
  }

  // Reads one or two numbers: "10" gives both characters 10 steps, "12 8" gives player one 12 and
  // player two 8. The level is written only after the whole value has passed.
  void budget(int line, int column, std::string_view value) {
    int numbers[2] = {0, 0};
    int count = 0;
    std::string_view rest = value;
    while (!(rest = trim(rest)).empty()) {
      size_t end = rest.find_first_of(" \t");
      std::string_view word = rest.substr(0, end);
      int n = 0;
      auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
      // from_chars stops at the first character that is no digit, so the ptr test is what refuses
      // "12x" or "3.5". ec covers plain words and numbers too big for int, and "-3" parses but
      // falls below 1.
      if (ec != std::errc() || ptr != word.data() + word.size() || n < 1 || n > kMaxBudget) {
        error(line, column,
              "'budget' takes whole numbers from 1 to " + num(kMaxBudget) + ", not " + quoted(word));
        return;
      }
      // Tested before the store below, so a third number cannot write past numbers[1].
      if (count == 2) {
        error(line, column, "'budget' takes one number (both characters) or two (player one, player two)");
        return;
      }
      numbers[count++] = n;
      // The last word has no blank after it, and substr would throw if given npos as its start.
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    if (count == 0) {
      error(line, column, "'budget' needs a number of steps");
      return;
    }
    level.characters[0].budget = numbers[0];
    level.characters[1].budget = count == 2 ? numbers[1] : numbers[0];
    hasBudget = true;
  }

  // raw comes in trimmed, and indent is the number of characters cut from its front, which puts
  // reported columns back in terms of the full line.
  void header(int line, std::string_view raw, size_t indent) {
    // Only the first colon splits the line, so "title: One: Two" keeps "One: Two" as its value.
    size_t colon = raw.find(':');
    if (colon == std::string_view::npos) {
      error(line, static_cast<int>(indent) + 1, "expected 'key: value', got " + quoted(raw));
      return;
    }
    std::string_view key = trim(raw.substr(0, colon));
    std::string_view after = raw.substr(colon + 1);
    std::string_view value = trim(after);
    size_t lead = after.find_first_not_of(" \t");
    // For "  hint: hand", indent is 2, colon 4 and lead 1, so the value is at column 2 + 4 + 1 + 1
    // + 1 = 9. An empty value points just past the colon.
    int valueColumn = static_cast<int>(indent + colon + 1 + (lead == std::string_view::npos ? 0 : lead)) + 1;
    auto it = std::find(kKeys.begin(), kKeys.end(), key);
    if (it == kKeys.end()) {
      error(line, static_cast<int>(indent) + 1, "unknown key " + quoted(key) + suggestion(key, kKeys));
      return;
    }
    size_t k = static_cast<size_t>(it - kKeys.begin());
    if (seen[k]) {
      error(line, static_cast<int>(indent) + 1, quoted(key) + " is given twice");
      return;
    }
    // Marked before the value is checked: a key with a bad value still counts as given, so a
    // repeat is reported and run does not also call a bad budget missing.
    seen[k] = true;
    if (key == "title") {
      level.title = std::string(value);
    } else if (key == "kind") {
      if (auto v = choice<CharacterKind, 2>(line, valueColumn, key, value, {"drag", "swipe"},
                                            {CharacterKind::Drag, CharacterKind::Swipe}))
        level.kind = *v;
    } else if (key == "budget") {
      budget(line, valueColumn, value);
    } else if (key == "hint") {
      if (auto v = choice<StartHint, 3>(line, valueColumn, key, value, {"tap", "hand", "none"},
                                        {StartHint::Tap, StartHint::Hand, StartHint::None}))
        level.options.hint = *v;
    } else if (key == "end-panel") {
      if (auto v = choice<bool, 2>(line, valueColumn, key, value, {"text", "button"}, {true, false}))
        level.options.textLine = *v;
    } else if (key == "board") {
      // Text after the colon is an error, yet the board still opens; otherwise the rows below
      // would each be reported as a bad key line.
      if (!value.empty()) error(line, valueColumn, "the rows of the board go on the lines after 'board:'");
      hasBoard = true;
      boardLine = line;
    } else if (auto v = yesNo(line, valueColumn, key, value)) {
      if (key == "tutorial") level.options.tutorial = *v;
      if (key == "level-number") level.options.levelNumber = *v;
      if (key == "progress-bar") level.options.progressBar = *v;
      if (key == "banner") level.options.banner = *v;
      if (key == "background") level.options.background = *v;
    }
  }

  struct RowCell {
    char c;
    int column;
  };
  struct Row {
    int line;
    std::vector<RowCell> cells;
  };
  std::vector<Row> rows;

  // Blanks between cells are dropped, so ". . #" and "..#" make the same row. Each cell keeps its
  // own column for errors, 5 for the '#' in the spaced form.
  void row(int line, std::string_view raw) {
    Row r{line, {}};
    for (size_t i = 0; i < raw.size(); ++i)
      if (raw[i] != ' ' && raw[i] != '\t' && raw[i] != '\r')
        r.cells.push_back({raw[i], static_cast<int>(i) + 1});
    rows.push_back(std::move(r));
  }

  void board() {
    if (rows.empty()) {
      error(boardLine, 0, "the board has no rows");
      return;
    }
    level.height = static_cast<int>(rows.size());
    level.width = static_cast<int>(rows[0].cells.size());
    if (level.width > kMaxSide || level.height > kMaxSide)
      error(boardLine, 0,
            "the board is " + num(level.width) + " x " + num(level.height) + "; at most " + num(kMaxSide) +
                " x " + num(kMaxSide) + " fits the screen");
    // Counted after the size check, so an oversized board still has its cells checked. Uneven rows
    // do end the work, because the loops below index every row up to level.width.
    size_t before = out.errors.size();
    for (const Row& r : rows)
      if (static_cast<int>(r.cells.size()) != level.width)
        error(r.line, 0,
              "this row has " + num(r.cells.size()) + " cells, the first row has " + num(level.width) +
                  " (write '-' for a hole)");
    if (out.errors.size() != before) return;

    size_t n = static_cast<size_t>(level.width * level.height);
    level.squares.assign(n, Square::Hole);
    level.kinds.assign(n, TileKind::Dark);
    int found[2] = {0, 0};
    int firstLine[2] = {0, 0};
    for (size_t ri = 0; ri < rows.size(); ++ri) {
      // With 4 rows, row 0 gets z = 3 and row 3 gets z = 0.
      int z = level.height - 1 - static_cast<int>(ri);  // the first row is the far (forward) edge
      for (int x = 0; x < level.width; ++x) {
        const RowCell& rc = rows[ri].cells[static_cast<size_t>(x)];
        size_t i = static_cast<size_t>(z * level.width + x);
        bool even = (x + z) % 2 == 0;
        // Plain tiles form a checkerboard, so neighbours differ in kind, as pointerOver demands of
        // a step. ':' flips its tile: at x = 1, z = 2 the sum is odd, so Light becomes Dark and
        // plain tiles beside it can no longer be stepped to or from.
        level.kinds[i] = even ? TileKind::Dark : TileKind::Light;
        // Crates and characters leave this as it is, so there is floor beneath them.
        Square sq = Square::Tile;
        int who = -1;
        Seed seed = Seed::Nothing;
        switch (rc.c) {
          case '.':
            break;
          case ':':
            level.kinds[i] = even ? TileKind::Light : TileKind::Dark;
            break;
          case '-':
            sq = Square::Hole;
            break;
          case '#':
            sq = Square::Rock;
            break;
          case '=':
            sq = Square::Fence;
            break;
          case '*':
            sq = Square::Bush;
            break;
          case '$':
            level.crates.push_back({x, z});
            break;
          case 'A':
            who = 0;
            break;
          case 'N':
            who = 0, seed = Seed::Forward;
            break;
          case 'S':
            who = 0, seed = Seed::Back;
            break;
          case 'E':
            who = 0, seed = Seed::Right;
            break;
          case 'W':
            who = 0, seed = Seed::Left;
            break;
          case 'a':
            who = 1;
            break;
          case 'n':
            who = 1, seed = Seed::Forward;
            break;
          case 's':
            who = 1, seed = Seed::Back;
            break;
          case 'e':
            who = 1, seed = Seed::Right;
            break;
          case 'w':
            who = 1, seed = Seed::Left;
            break;
          default:
            error(rows[ri].line, rc.column,
                  "unknown cell " + quoted(std::string_view(&rc.c, 1)) +
                      "; cells are . : - $ # = * and the characters A N S E W (player one), a n s e w "
                      "(player two)");
            // Goes on to the next cell, leaving this one a Hole, so one pass reports all unknown
            // cells.
            continue;
        }
        level.squares[i] = sq;
        if (who >= 0) {
          // The count also rises for duplicates, but the first one found keeps its start and seed.
          // A count above 1 skips the distance test below.
          if (found[who]++ == 0) {
            level.characters[static_cast<size_t>(who)].start = {x, z};
            level.characters[static_cast<size_t>(who)].seed = seed;
            firstLine[who] = rows[ri].line;
          } else {
            error(rows[ri].line, rc.column,
                  std::string(who == 0 ? "player one" : "player two") + " is already on line " +
                      num(firstLine[who]));
          }
        }
      }
    }
    for (int who = 0; who < 2; ++who)
      if (found[who] == 0)
        error(boardLine, 0,
              std::string("the board has no ") +
                  (who == 0 ? "player one (A N S E W)" : "player two (a n s e w)"));
    if (found[0] == 1 && found[1] == 1) {
      Cell a = level.characters[0].start, b = level.characters[1].start;
      // A sum of 1 means the cells share an edge; diagonal starts give 2 and are allowed.
      if (std::abs(a.x - b.x) + std::abs(a.z - b.z) == 1)
        error(boardLine, 0, "the characters start next to each other; the meeting needs a step");
    }
  }

  void run() {
    int line = 0;
    size_t pos = 0;
    // pos never passes text.size(), so the loop ends at the break, and an empty text still makes
    // one pass.
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      std::string_view raw =
          text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
      ++line;
      size_t semi = raw.find(';');
      // A ';' starts a comment anywhere in a line, so a title cannot contain one.
      if (semi != std::string_view::npos) raw = raw.substr(0, semi);
      size_t indent = raw.find_first_not_of(" \t");
      std::string_view body = trim(raw);
      // Blank and comment-only lines are skipped among the rows too, and do not count towards the
      // height.
      if (!body.empty()) {
        if (hasBoard) {
          // Gets the untrimmed line, so its columns need no indent added. No keys are read from
          // here on, which makes 'board:' the last key.
          row(line, raw);
        } else {
          header(line, body, indent);
        }
      }
      if (end == std::string_view::npos) break;
      pos = end + 1;
    }
    if (!hasBoard)
      error(0, 0, "the level has no 'board:'");
    else
      board();
    if (!hasBudget && !seen[2]) error(0, 0, "the level has no 'budget:' (the steps each character may take)");
  }
};

}  // namespace

// An absent or empty title falls back to the name. The result holds its own strings, so text need
// not outlive the call.
LevelParse parseLevel(std::string_view text, std::string name) {
  Parser p;
  p.text = text;
  p.level.name = name;
  p.run();
  if (p.level.title.empty()) p.level.title = name;
  if (p.out.errors.empty()) p.out.level = std::move(p.level);
  // A return does not move from a member by itself; without std::move the level and errors would
  // be copied.
  return std::move(p.out);
}

std::string formatLevelError(std::string_view file, const LevelError& e) {
  std::string out(file);
  if (e.line > 0) {
    out += ":" + num(e.line);
    if (e.column > 0) out += ":" + num(e.column);
  }
  return out + ": " + e.message;
}

// Only '/' separates folders. Another extension stays in the name, and so does a bare ".level",
// since stripping it would leave nothing.
std::string levelNameFromPath(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (base.size() > kLevelExtension.size() && base.ends_with(kLevelExtension))
    base.remove_suffix(kLevelExtension.size());
  return std::string(base);
}

}  // namespace game::puzzle
