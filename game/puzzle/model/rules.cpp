/*
 * Plays the puzzle's moves: a character steps from tile to tile and leaves a trail, pushes rows of
 * crates, or walks back along its trail, until the two stand side by side. Board holds what stays
 * fixed in a level and State what changes; stepToward turns a direction into a cell, and
 * pointerOver judges the move and applies it. Cells are indices into a grid padded with holes
 * around the level, with -1 for anything beyond it. State's crate list must stay sorted, as
 * lookups and removals search it by halves.
 */
#include "game/puzzle/model/rules.hpp"

#include <algorithm>
#include <cstdlib>

namespace game::puzzle {

// The padding grows with the number of crates: a 5 x 4 level with 2 crates has margin 3 and a grid
// of 11 x 10. Padding cells stay holes, so a crate pushed over the edge finds no tile.
Board::Board(const LevelData& level) : level_(level) {
  margin_ = static_cast<int>(level.crates.size()) + 1;
  paddedWidth_ = level.width + 2 * margin_;
  paddedHeight_ = level.height + 2 * margin_;
  size_t n = static_cast<size_t>(paddedWidth_ * paddedHeight_);
  squares_.assign(n, Square::Hole);
  kinds_.assign(n, TileKind::Dark);
  for (int z = 0; z < level.height; ++z)
    for (int x = 0; x < level.width; ++x) {
      size_t i = static_cast<size_t>(index({x, z}));
      squares_[i] = level.square({x, z});
      kinds_[i] = level.kindAt({x, z});
    }
  for (size_t who = 0; who < 2; ++who) {
    start_[who] = index(level.characters[who].start);
    seed_[who] = level.characters[who].seed;
    capacity_[who] = level.characters[who].budget;
  }
  for (Cell c : level.crates) crates_.push_back(static_cast<uint16_t>(index(c)));
  // The level lists crates in reading order, top row first, while hasCrate and pushRow need
  // ascending indices.
  std::sort(crates_.begin(), crates_.end());
}

// Works in level coordinates, where padding is negative or past the far side: width 5 with margin
// 3 allows x from -3 to 7. The check must come before index, which would otherwise be given a cell
// outside the grid.
int Board::step(int i, Dir d) const {
  Cell c = cell(i);
  Cell n = neighbour(c, d);
  if (n.x < -margin_ || n.z < -margin_ || n.x >= paddedWidth_ - margin_ || n.z >= paddedHeight_ - margin_)
    return -1;
  return index(n);
}

bool Board::adjacent(int a, int b) const {
  Cell ca = cell(a), cb = cell(b);
  return std::abs(ca.x - cb.x) + std::abs(ca.z - cb.z) == 1;
}

State State::initial(const Board& board) {
  State s;
  for (int who = 0; who < 2; ++who)
    s.trails[static_cast<size_t>(who)] = {static_cast<uint16_t>(board.start(who))};
  s.crates = board.initialCrates();
  return s;
}

bool State::hasCrate(int i) const {
  return std::binary_search(crates.begin(), crates.end(), static_cast<uint16_t>(i));
}

std::string_view refusalName(Refusal r) {
  switch (r) {
    case Refusal::None:
      return "none";
    case Refusal::Completed:
      return "completed";
    case Refusal::NoTile:
      return "no tile";
    case Refusal::NotNeighbour:
      return "not a neighbour";
    case Refusal::SameKind:
      return "same kind";
    case Refusal::BackAtStart:
      return "back at start";
    case Refusal::TrailFull:
      return "trail full";
    case Refusal::CrateBlocked:
      return "crate blocked";
    case Refusal::Occupied:
      return "occupied";
    case Refusal::StartTile:
      return "starting tile";
    case Refusal::OwnTrail:
      return "own trail";
  }
  return "?";
}

namespace {

// Gives nothing if the cells are not neighbours, the same cell included.
std::optional<Dir> directionBetween(const Board& board, int from, int to) {
  for (Dir d : kDirs)
    if (board.step(from, d) == to) return d;
  return std::nullopt;
}

// A segment lies on every trail tile but the one the character stands on.
bool hasSegment(const State& s, int i) {
  for (const auto& trail : s.trails)
    for (size_t k = 0; k + 1 < trail.size(); ++k)
      if (trail[k] == i) return true;
  return false;
}

// Off the board nothing stops a crate: it falls, as it does into a hole.
bool stopsCrate(const Board& board, const State& s, int i) {
  return i >= 0 && (board.isObstacle(i) || s.at(0) == i || s.at(1) == i || hasSegment(s, i));
}

// The crates in a row from `first` along d, if the cell past the last one lets them all move.
int pushableRow(const Board& board, const State& s, int first, Dir d) {
  // Walks over the crates to the first cell without one. Returns 0 when that cell stops them, so a
  // row moves whole or not at all. With crates on 5 and 6 pushed right, cell 7 decides and the
  // count is 2.
  int count = 0;
  int i = first;
  while (i >= 0 && s.hasCrate(i)) {
    ++count;
    i = board.step(i, d);
  }
  return stopsCrate(board, s, i) ? 0 : count;
}

// A crate that lands in a hole or off the board drops out of play.
void pushRow(const Board& board, State& s, int first, Dir d, int count) {
  std::vector<uint16_t> moved;
  int i = first;
  for (int k = 0; k < count; ++k) {
    // Erases without checking that the crate exists, so first and count must come from pushableRow
    // on the same state.
    s.crates.erase(std::lower_bound(s.crates.begin(), s.crates.end(), static_cast<uint16_t>(i)));
    i = board.step(i, d);
    // Landing cells wait in moved, because adding them to the list at once would break the order
    // lower_bound relies on.
    if (i >= 0 && board.isTile(i)) moved.push_back(static_cast<uint16_t>(i));
  }
  s.crates.insert(s.crates.end(), moved.begin(), moved.end());
  std::sort(s.crates.begin(), s.crates.end());
}

}  // namespace

// Taken from the last two trail cells, so after a step back it is again the direction of the step
// before. Before the first step the level's seed stands in, and a seed of Nothing gives no
// direction.
std::optional<Dir> lastDirection(const Board& board, const State& state, int who) {
  const auto& trail = state.trails[static_cast<size_t>(who)];
  if (trail.size() >= 2) return directionBetween(board, trail[trail.size() - 2], trail.back());
  return seedDir(board.seed(who));
}

// The checks run in a fixed order and the first that fails names the refusal.
StepResult pointerOver(const Board& board, State& s, int who, int target) {
  StepResult r;
  auto refuse = [&](Refusal why) {
    r.refusal = why;
    return r;
  };
  if (s.completed) return refuse(Refusal::Completed);
  if (target < 0 || target >= board.cellCount() || !board.isTile(target)) return refuse(Refusal::NoTile);
  int here = s.at(who);
  int other = s.at(1 - who);
  if (target != here && !board.adjacent(here, target)) return refuse(Refusal::NotNeighbour);
  // Also catches target == here, which passes the neighbour test but always matches its own kind.
  // The dereference below therefore has two real neighbours to work with.
  if (board.kind(target) == board.kind(here)) return refuse(Refusal::SameKind);
  Dir d = *directionBetween(board, here, target);
  auto& trail = s.trails[static_cast<size_t>(who)];
  std::optional<Dir> last = lastDirection(board, s, who);

  // Against the last direction means walking back, which frees a step. With only the start in the
  // trail that direction is the seed, so a character seeded Right cannot open with Left.
  if (last && d == opposite(*last)) {
    if (trail.size() < 2) return refuse(Refusal::BackAtStart);
    if (other == target) return refuse(Refusal::Occupied);
    trail.pop_back();
    r.back = true;
  } else {
    if (s.steps(who) >= board.capacity(who)) return refuse(Refusal::TrailFull);
    if (s.hasCrate(target)) {
      int count = pushableRow(board, s, target, d);
      if (count == 0) return refuse(Refusal::CrateBlocked);
      pushRow(board, s, target, d, count);
      r.pushed = count;
    }
    // A pushed crate has left a tile that is free of characters, starts and trails, since those
    // stop crates; the checks below still run as the game runs them on the follow-up frame.
    if (other == target) return refuse(Refusal::Occupied);
    if (target == board.start(0) || target == board.start(1)) return refuse(Refusal::StartTile);
    // The search skips the first entry, since the start was tested just above.
    if (std::find(trail.begin() + 1, trail.end(), static_cast<uint16_t>(target)) != trail.end())
      return refuse(Refusal::OwnTrail);
    trail.push_back(static_cast<uint16_t>(target));
  }
  // Runs after steps back as well, so those can also bring about the meeting. Once completed is
  // set, every later move is refused.
  if (board.adjacent(s.at(who), other)) {
    s.completed = true;
    r.completed = true;
  }
  return r;
}

// A step past the padding gives -1, which pointerOver refuses as NoTile.
StepResult stepToward(const Board& board, State& s, int who, Dir d) {
  int target = board.step(s.at(who), d);
  return pointerOver(board, s, who, target);
}

// Draws the far row first, as level texts do, and leaves out the padding. Later marks cover
// earlier ones, so a character hides what lies beneath it. '+' for a trail is not a cell the
// parser knows, and flipped tiles show as plain '.', so the drawing is not a level text.
std::string drawState(const Board& board, const State& s) {
  const LevelData& level = board.level();
  std::string out;
  for (int z = level.height - 1; z >= 0; --z) {
    for (int x = 0; x < level.width; ++x) {
      int i = board.index({x, z});
      char c = '.';
      switch (level.square({x, z})) {
        case Square::Hole:
          c = '-';
          break;
        case Square::Rock:
          c = '#';
          break;
        case Square::Fence:
          c = '=';
          break;
        case Square::Bush:
          c = '*';
          break;
        case Square::Tile:
          c = '.';
          break;
      }
      if (hasSegment(s, i)) c = '+';
      if (s.hasCrate(i)) c = '$';
      if (s.at(0) == i) c = 'A';
      if (s.at(1) == i) c = 'a';
      out += c;
    }
    out += '\n';
  }
  return out;
}

}  // namespace game::puzzle
