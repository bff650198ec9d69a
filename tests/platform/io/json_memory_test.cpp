// What a parsed tree costs on the heap, counted by replacing the global allocator of this test
// binary (it only counts, and only while a test asks it to).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/json_doc.hpp"

namespace {

struct Counts {
  bool on = false;
  std::size_t live = 0;
  std::size_t peak = 0;
  std::size_t allocations = 0;
};
thread_local Counts counts;

// Every block carries its size in front, so a free knows what it gives back.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedNew(std::size_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
  if (p == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(p) = n;
  if (counts.on) {
    counts.live += n;
    counts.peak = std::max(counts.peak, counts.live);
    ++counts.allocations;
  }
  return p + kHeader;
}

void countedDelete(void* q) noexcept {
  if (q == nullptr) return;
  auto* p = static_cast<unsigned char*>(q) - kHeader;
  if (counts.on) counts.live -= std::min(counts.live, *reinterpret_cast<std::size_t*>(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return countedNew(n); }
void* operator new[](std::size_t n) { return countedNew(n); }
void operator delete(void* p) noexcept { countedDelete(p); }
void operator delete[](void* p) noexcept { countedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { countedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { countedDelete(p); }

namespace tesslar::json {
namespace {

struct Cost {
  std::size_t tree = 0;  // live after the parse
  std::size_t peak = 0;
  std::size_t allocations = 0;
};

// `doc` is empty: what it held before would be freed while counting.
Cost parseCost(const std::string& text, Document& doc) {
  Limits limits;
  limits.maxBytes = std::size_t{64} << 20;
  counts = Counts{};
  counts.on = true;
  doc = parse(text, limits);
  Cost c{counts.live, counts.peak, counts.allocations};
  counts.on = false;
  return c;
}

std::string repeated(std::string_view item, std::size_t n) {
  std::string out = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ',';
    out += item;
  }
  return out + "]";
}

// 100,000 values of one shape: a handful of allocations for all of them. A value is a 32-byte
// node; a member adds its key (a view and a position, 24 bytes) and the key's text.
TEST(JsonMemory, SmallValuesAndEmptyContainersCostTheirNodeAlone) {
  constexpr std::size_t kCount = 100'000;
  struct Case {
    std::string_view item;
    std::size_t values, members;
  };
  for (Case c : {Case{"{}", 1, 0}, {"[]", 1, 0}, {"1", 1, 0}, {"-2.5", 1, 0}, {"true", 1, 0}, {"null", 1, 0},
                 {"\"ab\"", 1, 0}, {"{\"k\":[]}", 2, 1}, {"[[{}]]", 3, 0}}) {
    Document doc;
    Cost cost = parseCost(repeated(c.item, kCount), doc);
    ASSERT_TRUE(doc.ok()) << c.item;
    EXPECT_LT(cost.allocations, 100u) << c.item;
    EXPECT_LE(cost.tree, kCount * (40 * c.values + 24 * c.members) + 4096) << c.item;
    // The waiting children and the block they move into, with a vector's growth.
    EXPECT_LE(cost.peak, 3 * cost.tree) << c.item;
  }
}

nlohmann::ordered_json kitObjects(int count) {
  auto objects = nlohmann::ordered_json::array();
  for (int i = 0; i < count; ++i) {
    std::string id = "o" + std::to_string(i);
    objects.push_back(
        {{"id", id},
         {"name", "Mover " + std::to_string(i)},
         {"position", {i % 100, 0, i / 100}},
         {"components",
          {{{"type", "G_MoveTween"}, {"duration", 1.5}, {"ease", "InOutSine"}, {"offset", {0, 1, 0}}},
           {{"type", "BoxCollider"}, {"size", {1, 1, 1}}, {"isTrigger", false}},
           {{"type", "TextMesh"}, {"text", "label " + std::to_string(i)}, {"fontSize", 32}, {"color", {1, 1, 1, 1}}},
           {{"type", "OnStart"}, {"events", {{{"target", {{"ref", id}}}, {"method", "Play"}}}}}}}});
  }
  return {{"objects", objects}};
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Scene files as the project's tools write them stay within four times their text: every bundled
// one of some size, and a large one indented as the dump is.
TEST(JsonMemory, SceneTreesStayWithinFourTimesTheirText) {
  const std::string indented = kitObjects(3000).dump(2);
  Document doc;
  Cost c = parseCost(indented, doc);
  ASSERT_TRUE(doc.ok());
  EXPECT_LE(c.tree, 4 * indented.size());
  EXPECT_LT(c.allocations, 200u);

  // On one line the text is denser (some 7 bytes a value) and the tree about 5.7 times it; it
  // still costs its nodes, its members' keys and its text, nothing more.
  const std::string oneLine = kitObjects(3000).dump();
  Document dense;
  c = parseCost(oneLine, dense);
  ASSERT_TRUE(dense.ok());
  std::size_t values = 0, members = 0;
  std::vector<const Node*> todo{&dense.root()};
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    ++values;
    for (const Node& e : n->elements()) todo.push_back(&e);
    for (const Member& m : n->members()) {
      ++members;
      todo.push_back(&m.value);
    }
  }
  EXPECT_LE(c.tree, 32 * values + 24 * members + oneLine.size());

  int checked = 0;
  for (const char* dir : {"assets", "examples"}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(TESSLAR_SOURCE_DIR) / dir)) {
      if (!e.path().string().ends_with(".scene.json") || e.file_size() < 2048) continue;
      const std::string text = fileText(e.path());
      Document file;
      Cost fc = parseCost(text, file);
      ASSERT_TRUE(file.ok()) << e.path();
      // The examples write a component a line, denser text (about 4.5 times for the tree).
      EXPECT_LE(fc.tree, (std::string_view(dir) == "assets" ? 4 : 5) * text.size()) << e.path();
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
}

// A document that fails keeps nothing of what it had read.
TEST(JsonMemory, AFailedParseKeepsNoTree) {
  Document doc;
  Cost c = parseCost(repeated("{\"a\": [1, 2, 3]}", 10'000) + ",", doc);
  EXPECT_FALSE(doc.ok());
  EXPECT_LE(c.tree, 4096u);
}

}  // namespace
}  // namespace tesslar::json
