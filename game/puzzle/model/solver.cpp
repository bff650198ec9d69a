/*
 * Searches for a shortest win with A* and converts move lists to text and back. A table of lower
 * bounds is built once per solve; after that each state is packed into bytes that serve as its
 * key, and the state table keeps one node per distinct key with its best known cost and parent.
 * The main loop takes the entry with the lowest estimate, unpacks its state, tries each direction
 * for both characters through stepToward, and queues results that are new or cheaper. Nodes refer
 * to each other by index, so a win is read back by following parents to the root.
 */
#include "game/puzzle/model/solver.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <queue>

namespace game::puzzle {

namespace {

// A quarter of the range, so that two unreachable distances added together, 16383 + 16383 = 32766,
// still fit in 16 bits.
constexpr uint16_t kFar = std::numeric_limits<uint16_t>::max() / 4;

// Lower bound on the steps left: both characters walking the tile graph (ignoring trails, starts
// and crates) until they stand on two neighbouring tiles.
class Heuristic {
 public:
  // Builds the bound in three passes: tile-to-tile distances, the distance from b to the nearest
  // neighbour of x, then the best meeting tile x for each pair (a, b). The last pass takes time
  // cubic in the number of tiles, but each later lookup is a single read.
  explicit Heuristic(const Board& board) {
    int n = board.cellCount();
    slot_.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i)
      if (board.isTile(i)) {
        slot_[static_cast<size_t>(i)] = static_cast<int>(tiles_.size());
        tiles_.push_back(i);
      }
    size_t t = tiles_.size();
    std::vector<uint16_t> dist(t * t, kFar);
    // A breadth-first search from each tile; every step costs one, so the first distance written
    // for a tile is its shortest and needs no revision.
    for (size_t s = 0; s < t; ++s) {
      std::deque<int> queue{tiles_[s]};
      dist[s * t + s] = 0;
      while (!queue.empty()) {
        int i = queue.front();
        queue.pop_front();
        uint16_t di = dist[s * t + static_cast<size_t>(slot_[static_cast<size_t>(i)])];
        for (Dir d : kDirs) {
          int j = board.step(i, d);
          // Neighbours of the same kind are skipped because the rules refuse that step; allowing
          // it would only loosen the bound.
          if (j < 0 || !board.isTile(j) || board.kind(j) == board.kind(i)) continue;
          uint16_t& dj = dist[s * t + static_cast<size_t>(slot_[static_cast<size_t>(j)])];
          if (dj != kFar) continue;
          dj = static_cast<uint16_t>(di + 1);
          queue.push_back(j);
        }
      }
    }
    // near[x][b]: from b to some tile beside x.
    std::vector<uint16_t> nearTo(t * t, kFar);
    for (size_t x = 0; x < t; ++x)
      for (Dir d : kDirs) {
        int y = board.step(tiles_[x], d);
        // The kinds of x and y are not compared: the bound asks only that the two final tiles be
        // neighbours.
        if (y < 0 || !board.isTile(y)) continue;
        size_t ys = static_cast<size_t>(slot_[static_cast<size_t>(y)]);
        for (size_t b = 0; b < t; ++b) nearTo[x * t + b] = std::min(nearTo[x * t + b], dist[b * t + ys]);
      }
    bound_.assign(t * t, kFar);
    for (size_t a = 0; a < t; ++a)
      for (size_t x = 0; x < t; ++x) {
        uint16_t ax = dist[a * t + x];
        if (ax == kFar) continue;
        // In a row of five tiles with alternating kinds, a at 0 and b at 4 give 3: a walks 1 step
        // to x = 1 and b walks 2 steps to tile 2 beside it.
        for (size_t b = 0; b < t; ++b)
          bound_[a * t + b] =
              std::min<uint16_t>(bound_[a * t + b], static_cast<uint16_t>(ax + nearTo[x * t + b]));
      }
  }

  uint16_t operator()(const State& s) const {
    if (s.completed) return 0;
    size_t t = tiles_.size();
    // Both characters must stand on tiles, since slot_ holds -1 for other cells.
    return bound_[static_cast<size_t>(slot_[s.at(0)]) * t + static_cast<size_t>(slot_[s.at(1)])];
  }

 private:
  std::vector<int> slot_;
  std::vector<int> tiles_;
  std::vector<uint16_t> bound_;
};

// States packed as bytes: trail lengths, the steps two bits each, the completed flag, the crates.
void encode(const Board& board, const State& s, std::vector<uint8_t>& out) {
  out.clear();
  out.push_back(static_cast<uint8_t>(s.steps(0)));
  out.push_back(static_cast<uint8_t>(s.steps(1)));
  out.push_back(s.completed ? 1 : 0);
  uint8_t acc = 0;
  int bits = 0;
  // Both trails share one bit stream, so the second may begin in the middle of a byte. Steps +x,
  // -z, -x pack as 2 | 1 << 2 | 3 << 4 = 54.
  for (const auto& trail : s.trails)
    for (size_t k = 1; k < trail.size(); ++k) {
      Cell a = board.cell(trail[k - 1]), b = board.cell(trail[k]);
      // These codes must match the numeric values of Dir, because decode casts them straight back.
      uint8_t d = b.z > a.z ? 0 : b.z < a.z ? 1 : b.x > a.x ? 2 : 3;
      acc = static_cast<uint8_t>(acc | (d << bits));
      bits += 2;
      if (bits == 8) {
        out.push_back(acc);
        acc = 0;
        bits = 0;
      }
    }
  if (bits) out.push_back(acc);
  // Low byte first. The list has to be sorted, or the same set of crates would produce different
  // keys.
  for (uint16_t c : s.crates) {
    out.push_back(static_cast<uint8_t>(c & 0xff));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

// Replays the packed steps from each character's start tile, which is not stored because the board
// knows it. The crate count is not stored either: whatever follows the steps, up to size, is
// crates, so size must be the exact key length.
State decode(const Board& board, const uint8_t* p, size_t size) {
  State s;
  int len[2] = {p[0], p[1]};
  s.completed = p[2] != 0;
  size_t pos = 3;
  int bits = 0;
  for (int who = 0; who < 2; ++who) {
    auto& trail = s.trails[static_cast<size_t>(who)];
    trail.reserve(static_cast<size_t>(len[who]) + 1);
    trail.push_back(static_cast<uint16_t>(board.start(who)));
    for (int k = 0; k < len[who]; ++k) {
      Dir d = static_cast<Dir>((p[pos] >> bits) & 3);
      trail.push_back(static_cast<uint16_t>(board.step(trail.back(), d)));
      bits += 2;
      if (bits == 8) {
        ++pos;
        bits = 0;
      }
    }
  }
  // Skips the rest of a partly used byte, as encode starts the crates on a fresh one.
  if (bits) ++pos;
  for (; pos + 1 < size; pos += 2) s.crates.push_back(static_cast<uint16_t>(p[pos] | (p[pos + 1] << 8)));
  return s;
}

uint64_t hashBytes(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  // Folds high bits into the low ones, which are the bits the table's mask keeps.
  return h ^ (h >> 29);
}

// One distinct state: where its key lies in the arena, the cheapest known step count g, and the
// parent and move that reached it. The root has kEmpty as its parent.
struct Node {
  uint64_t keyOffset;
  uint32_t parent;
  uint16_t keyLength;
  uint16_t g;
  uint8_t move;  // who << 2 | dir
  bool expanded;
};

// An open-addressing hash table with linear probing. Slots hold node indices, and the keys lie end
// to end in one arena. Indices stay valid as the table grows, but references into nodes do not
// survive an insert.
class StateTable {
 public:
  StateTable() { slots_.assign(1u << 16, kEmpty); }

  // The node holding this key, or kEmpty.
  uint32_t find(const std::vector<uint8_t>& key, uint64_t hash) const {
    size_t mask = slots_.size() - 1;
    // The hash only picks the first slot; the key bytes decide. The loop ends because insert keeps
    // at least half the slots empty.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      uint32_t id = slots_[i];
      if (id == kEmpty) return kEmpty;
      const Node& n = nodes[id];
      if (n.keyLength == key.size() &&
          std::equal(key.begin(), key.end(), arena.begin() + static_cast<std::ptrdiff_t>(n.keyOffset)))
        return id;
    }
  }

  // Does not look for duplicates, so call find first. The key offset and length in the passed node
  // are overwritten here.
  uint32_t insert(const std::vector<uint8_t>& key, uint64_t hash, Node node) {
    // With 65536 slots, the 32769th node triggers the doubling. Sizes stay powers of two, which
    // the mask depends on.
    if ((nodes.size() + 1) * 2 > slots_.size()) grow();
    node.keyOffset = arena.size();
    node.keyLength = static_cast<uint16_t>(key.size());
    arena.insert(arena.end(), key.begin(), key.end());
    uint32_t id = static_cast<uint32_t>(nodes.size());
    nodes.push_back(node);
    hashes_.push_back(hash);
    place(id, hash);
    return id;
  }

  State state(const Board& board, uint32_t id) const {
    const Node& n = nodes[id];
    return decode(board, arena.data() + n.keyOffset, n.keyLength);
  }

  static constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();
  std::vector<Node> nodes;
  std::vector<uint8_t> arena;

 private:
  void place(uint32_t id, uint64_t hash) {
    size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i] != kEmpty) i = (i + 1) & mask;
    slots_[i] = id;
  }
  void grow() {
    slots_.assign(slots_.size() * 2, kEmpty);
    // Uses the saved hashes, so no key has to be read again.
    for (uint32_t id = 0; id < nodes.size(); ++id) place(id, hashes_[id]);
  }
  std::vector<uint32_t> slots_;
  std::vector<uint64_t> hashes_;
};

struct QueueEntry {
  uint32_t f;
  uint32_t g;
  uint32_t id;
};
// Lowest f first; among equals the deepest (it is closest to a win), then the oldest.
struct Later {
  // std::priority_queue puts its greatest element on top, so this returns true when a should come
  // out after b. With f equal at 9, an entry with g = 6 comes out before one with g = 4.
  bool operator()(const QueueEntry& a, const QueueEntry& b) const {
    if (a.f != b.f) return a.f > b.f;
    if (a.g != b.g) return a.g < b.g;
    return a.id > b.id;
  }
};

}  // namespace

Solution solve(const Board& board, const SolveOptions& options) {
  Solution out;
  Heuristic h(board);
  StateTable table;
  std::priority_queue<QueueEntry, std::vector<QueueEntry>, Later> queue;
  std::vector<uint8_t> key;

  State start = State::initial(board);
  encode(board, start, key);
  uint32_t root =
      table.insert(key, hashBytes(key.data(), key.size()), Node{0, StateTable::kEmpty, 0, 0, 0, false});
  uint16_t h0 = h(start);
  if (h0 >= kFar) {
    out.distinct = 1;
    return out;  // the two can never stand side by side
  }
  queue.push({h0, 0, root});

  // If the queue runs dry, the status keeps its default, Unwinnable.
  while (!queue.empty()) {
    QueueEntry e = queue.top();
    queue.pop();
    Node& node = table.nodes[e.id];
    // A state can be queued several times as cheaper ways to it turn up; entries whose g no longer
    // matches the node are outdated and dropped.
    if (node.expanded || node.g != e.g) continue;
    State s = table.state(board, e.id);
    // The win is tested when a state leaves the queue, not when it is found, because a cheaper
    // route may still be waiting at that point.
    if (s.completed) {
      out.status = Solution::Status::Won;
      // Collects moves from the win back to the root, which has no move of its own, hence the
      // reversal. A move byte of 6 is 1 << 2 | 2: character 1, direction 2.
      for (uint32_t id = e.id; table.nodes[id].parent != StateTable::kEmpty; id = table.nodes[id].parent) {
        uint8_t m = table.nodes[id].move;
        out.moves.push_back({static_cast<uint8_t>(m >> 2), static_cast<Dir>(m & 3)});
      }
      std::reverse(out.moves.begin(), out.moves.end());
      break;
    }
    // Must be set before the loop below: an insert there can reallocate the nodes and leave this
    // reference dangling.
    node.expanded = true;
    // With maxStates = 1 the root is still expanded, and the next unfinished state ends the search
    // with explored at 2.
    if (++out.explored > options.maxStates) {
      out.status = Solution::Status::GaveUp;
      break;
    }
    if (options.progress && options.progressEvery && out.explored % options.progressEvery == 0)
      options.progress(out.explored, static_cast<int>(e.f));
    uint32_t g = e.g + 1;
    for (uint8_t who = 0; who < 2; ++who)
      for (Dir d : kDirs) {
        State next = s;
        if (!stepToward(board, next, who, d).ok()) continue;
        encode(board, next, key);
        uint64_t hash = hashBytes(key.data(), key.size());
        uint32_t id = table.find(key, hash);
        uint8_t move = static_cast<uint8_t>(who << 2 | static_cast<uint8_t>(d));
        if (id == StateTable::kEmpty) {
          id = table.insert(key, hash, Node{0, e.id, 0, static_cast<uint16_t>(g), move, false});
        } else {
          Node& seen = table.nodes[id];
          // Expanded states are not reopened, which relies on the bound falling by at most one per
          // step.
          if (seen.expanded || seen.g <= g) continue;
          seen.g = static_cast<uint16_t>(g);
          seen.parent = e.id;
          seen.move = move;
        }
        // An improved state gets a second entry, since the queue cannot update the first.
        queue.push({g + h(next), g, id});
      }
  }
  out.distinct = table.nodes.size();
  return out;
}

std::string formatMoves(const std::vector<Move>& moves) {
  std::string out;
  for (size_t i = 0; i < moves.size(); ++i) {
    // A new heading starts only when the character changes, so A right, A right, B left becomes
    // "A:RR B:L".
    if (i == 0 || moves[i].who != moves[i - 1].who) {
      if (i) out += ' ';
      out += moves[i].who == 0 ? "A:" : "B:";
    }
    out += dirLetter(moves[i].dir);
  }
  return out;
}

// A heading stays in force until the next one and spaces are skipped, so "A:R R" is two moves of
// A. Empty text is a valid empty list. On failure, out keeps the moves read so far.
bool parseMoves(std::string_view text, std::vector<Move>& out) {
  out.clear();
  int who = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ') continue;
    if ((c == 'A' || c == 'B') && i + 1 < text.size() && text[i + 1] == ':') {
      who = c == 'A' ? 0 : 1;
      ++i;
      continue;
    }
    if (who < 0) return false;
    Dir d;
    switch (c) {
      case 'U':
        d = Dir::Forward;
        break;
      case 'D':
        d = Dir::Back;
        break;
      case 'R':
        d = Dir::Right;
        break;
      case 'L':
        d = Dir::Left;
        break;
      default:
        return false;
    }
    out.push_back({static_cast<uint8_t>(who), d});
  }
  return true;
}

// True means only that each step was accepted; whether the level is won is in out.completed.
// failedAt is written only on failure.
bool replay(const Board& board, const std::vector<Move>& moves, State& out, size_t* failedAt) {
  out = State::initial(board);
  for (size_t i = 0; i < moves.size(); ++i) {
    if (!stepToward(board, out, moves[i].who, moves[i].dir).ok()) {
      if (failedAt) *failedAt = i;
      return false;
    }
  }
  return true;
}

}  // namespace game::puzzle
