// The browser build's own pieces under node: floating-point text as the desktop's library writes
// it, the localStorage store (on a stand-in storage), the vibrator's patterns.
#include <emscripten.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/float_chars.hpp"
#include "platform/web/local_storage_store.hpp"
#include "platform/web/vibrator.hpp"

using namespace tesslar;

namespace {

// T picks the overload, so a float is written with the shortest digits that identify it as a
// float: 0.1f gives "0.1", not the long digits of its double value. The string is built from the
// range ending at r.ptr, so buf needs no terminator.
template <class T>
std::string text(T v) {
  char buf[64];
  auto r = floatToChars(buf, buf + sizeof buf, v);
  return {buf, r.ptr};
}

// The texts are what std::to_chars gives on the desktop (GCC 12).
TEST(FloatChars, WriteTheShortestTextInTheShorterForm) {
  // The shorter of plain and exponent form wins: 1e15 takes 5 characters as "1e+15" against 16
  // written out, while 100 stays "100". A tie goes to the plain form, as with "0.001" against
  // "1e-03". Exponents have at least two digits.
  const std::pair<double, const char*> doubles[] = {
      {0.1, "0.1"},         {1e20, "1e+20"},      {123456789.0, "123456789"}, {1.5e-7, "1.5e-07"},
      {100.0, "100"},       {0.001, "0.001"},     {5e-324, "5e-324"},         {1e-5, "1e-05"},
      {123456.789, "123456.789"}, {1e15, "1e+15"}, {-2.5, "-2.5"}, {1.7976931348623157e308, "1.7976931348623157e+308"}};
  for (auto [v, want] : doubles) EXPECT_EQ(text(v), want) << v;
  const std::pair<float, const char*> floats[] = {{0.1f, "0.1"},       {16777216.0f, "16777216"}, {3.4028235e38f, "3.4028235e+38"},
                                                  {1e-7f, "1e-07"},    {2.0f, "2"},              {0.3f, "0.3"}};
  for (auto [v, want] : floats) EXPECT_EQ(text(v), want) << v;
  char small[3];
  // "0.125" needs five characters and gets three, so the call must report an error rather than cut
  // the text.
  EXPECT_EQ(floatToChars(small, small + sizeof small, 0.125).ec, std::errc::value_too_large);
}

TEST(FloatChars, ReadOnlyWhatFromCharsTakes) {
  struct Case {
    const char* in;
    std::errc ec;
    // Characters consumed, measured from r.ptr; 0 when no number could be read.
    size_t used;
    double value;
  };
  // Parsing stops at the first character that doesn't fit, so "0x10" reads as 0 and uses one
  // character. "1e400" is out of range but is still consumed whole.
  const Case cases[] = {{"1.5", std::errc(), 3, 1.5},          {"1.5abc", std::errc(), 3, 1.5},
                        {"-0.25", std::errc(), 5, -0.25},       {"+1", std::errc::invalid_argument, 0, 0},
                        {" 1", std::errc::invalid_argument, 0, 0}, {"0x10", std::errc(), 1, 0},
                        {"1e400", std::errc::result_out_of_range, 5, 0}, {"x", std::errc::invalid_argument, 0, 0}};
  for (const Case& c : cases) {
    double v = 0;
    const std::string in = c.in;
    auto r = floatFromChars(in.data(), in.data() + in.size(), v);
    EXPECT_EQ(r.ec, c.ec) << c.in;
    EXPECT_EQ(static_cast<size_t>(r.ptr - in.data()), c.used) << c.in;
    // The value column counts only for successful cases; the zeros in the failing rows are not
    // checked.
    if (c.ec == std::errc()) EXPECT_EQ(v, c.value) << c.in;
  }
}

// A stand-in for the browser's localStorage; `refuse` makes every write throw as a full quota does.
// clang-format off
EM_JS(void, installStorage, (int refuse), {
  const items = new Map();
  globalThis.localStorage = {
    get length() { return items.size; },
    key(i) { const keys = [...items.keys()]; return i < keys.length ? keys[i] : null; },
    getItem(k) { return items.has(k) ? items.get(k) : null; },
    setItem(k, v) {
      // Throwing before the map is touched leaves the item absent, so later reads see the old
      // state.
      if (refuse) throw new Error("QuotaExceededError");
      items.set(k, String(v));
    },
    removeItem(k) { items.delete(k); },
  };
});

// An absent key comes back as "(none)", which lets a test tell it from an empty text.
EM_JS(void, storedItem, (const char* key, char* out, int size), {
  const v = globalThis.localStorage.getItem(UTF8ToString(key));
  stringToUTF8(v === null ? "(none)" : v, out, size);
});

// Writes past the store, to plant texts it did not produce itself.
EM_JS(void, putItem, (const char* key, const char* value), {
  globalThis.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
});
// clang-format on

std::string item(const char* key) {
  char buf[256];
  storedItem(key, buf, sizeof buf);
  return buf;
}

TEST(LocalStorageStore, KeepsEachKeyAsItsJsonTextAndReadsItBack) {
  installStorage(0);
  {
    // The scope ends this store before the texts are checked, and the values are later read
    // through a second one.
    auto store = openLocalStorageStore();
    EXPECT_TRUE(store->setInt("CurrentLevel", 2));
    EXPECT_TRUE(store->setFloat("Volume", 2.0f));
    EXPECT_TRUE(store->setFloat("Speed", 0.25f));
    EXPECT_TRUE(store->setString("Name", "a \"b\"\n"));
  }
  EXPECT_EQ(item("tesslar:CurrentLevel"), "2");
  EXPECT_EQ(item("tesslar:Volume"), "2.0");
  EXPECT_EQ(item("tesslar:Speed"), "0.25");
  // The outer quotes are part of the stored text, and the inner quotes and the newline are
  // escaped.
  EXPECT_EQ(item("tesslar:Name"), "\"a \\\"b\\\"\\n\"");
  putItem("tesslar:Broken", "{not json");
  putItem("other:CurrentLevel", "9");
  auto again = openLocalStorageStore();
  EXPECT_EQ(again->getInt("CurrentLevel"), 2);
  EXPECT_EQ(again->getFloat("Volume"), 2.0f);  // a float, not the int 2
  EXPECT_EQ(again->getInt("Volume", -1), -1);
  EXPECT_EQ(again->getString("Name"), "a \"b\"\n");
  EXPECT_FALSE(again->hasKey("Broken"));
  // CurrentLevel, Volume, Speed and Name; the unreadable item and the one under the other prefix
  // don't count.
  EXPECT_EQ(again->entries().size(), 4u);
  EXPECT_TRUE(again->deleteAll());
  EXPECT_EQ(item("tesslar:CurrentLevel"), "(none)");
  EXPECT_EQ(item("tesslar:Broken"), "{not json");  // not ours to remove
  EXPECT_EQ(item("other:CurrentLevel"), "9");
}

TEST(LocalStorageStore, WritesATransactionOnlyWhenItIsKept) {
  installStorage(0);
  auto store = openLocalStorageStore();
  // The write runs first, then `&& false` makes the callback fail, so A must be gone from both the
  // storage and the store's own view.
  EXPECT_FALSE(store->transaction([&] { return store->setInt("A", 1) && false; }));
  EXPECT_EQ(item("tesslar:A"), "(none)");
  EXPECT_FALSE(store->hasKey("A"));
  EXPECT_TRUE(store->transaction([&] { return store->setInt("A", 1) && store->setInt("B", 2); }));
  EXPECT_EQ(item("tesslar:A"), "1");
  EXPECT_EQ(item("tesslar:B"), "2");
}

TEST(LocalStorageStore, PlaysOnWhenTheStorageRefusesWrites) {
  installStorage(1);
  auto store = openLocalStorageStore();
  EXPECT_FALSE(store->setInt("CurrentLevel", 3)) << "not durable";
  EXPECT_EQ(store->getInt("CurrentLevel"), 3);  // the visit goes on with it
  // False again, but unlike the abandoned transaction in the test above, the value stays readable
  // in this store.
  EXPECT_FALSE(store->transaction([&] { return store->setInt("Coins", 5); }));
  EXPECT_EQ(store->getInt("Coins"), 5);
  EXPECT_EQ(item("tesslar:CurrentLevel"), "(none)");
  // A new store sees only what reached the storage, so it falls back to the default 1 instead of
  // 3.
  EXPECT_EQ(openLocalStorageStore()->getInt("CurrentLevel", 1), 1);
}

TEST(BrowserVibrator, TurnsTheVibratorsCallsIntoTheBrowsersPattern) {
  EXPECT_EQ(vibrationOf(std::string("vibrate 250")), std::vector<int>({250}));
  // The bracketed list starts with a wait, the browser's with a pulse. A zero wait is dropped: 100
  // on, 50 off, 100 on.
  EXPECT_EQ(vibrationOf(std::string("vibrate [0 100 50 100] repeat -1")), std::vector<int>({100, 50, 100}));
  // A real wait of 200 has to stay, so a pulse of length 0 goes in front of it.
  EXPECT_EQ(vibrationOf(std::string("vibrate [200 100]")), std::vector<int>({0, 200, 100}));
  // An empty pattern is a valid result that stops the vibration, whereas nullopt below marks a
  // call that can't be understood.
  EXPECT_EQ(vibrationOf(std::string("cancel")), std::vector<int>{});
  EXPECT_EQ(vibrationOf(std::string("vibrate -5")), std::nullopt);
  EXPECT_EQ(vibrationOf(std::string("buzz")), std::nullopt);
  EXPECT_TRUE(vibrationOf(HapticPattern::None).empty());
  EXPECT_FALSE(vibrationOf(HapticFeedback::Success).empty());
}

}  // namespace
