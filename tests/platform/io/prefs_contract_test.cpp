// The contract every preference store keeps, run against each backend.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <stdexcept>

#include "platform/core/prefs.hpp"
#include "prefs_test_support.hpp"

namespace tesslar {
namespace {

using namespace std::string_literals;

// Takes the folder only to match the other backend, so the fixture can open either the same way.
struct MemoryBackend {
  std::unique_ptr<PreferenceStore> open(const prefs_test::TempDir&) { return makeMemoryStore(); }
};
struct SqliteBackend {
  std::unique_ptr<PreferenceStore> open(const prefs_test::TempDir& dir) {
    return openSqliteStore(dir / "prefs.sqlite");
  }
};

// Members are built in declaration order, so dir_ exists before the store opens in it, and the
// store closes before dir_ is destroyed. Each test gets its own fixture and store. A reported
// error fails the test unless the test installs its own handler.
template <typename Backend>
class PrefsContract : public ::testing::Test {
 protected:
  PrefsContract() : store_(Backend().open(dir_)) {
    store_->setErrorHandler([](const std::string& message) { ADD_FAILURE() << message; });
  }
  PreferenceStore& store() { return *store_; }

 private:
  prefs_test::TempDir dir_;
  std::unique_ptr<PreferenceStore> store_;
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
TYPED_TEST_SUITE(PrefsContract, Backends);

// Float == treats 0.0 and -0.0 as equal and NaN as unequal to itself, so exact checks compare bit
// patterns.
uint32_t bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

TYPED_TEST(PrefsContract, MissingKeyReadsAsFallback) {
  PreferenceStore& s = this->store();
  EXPECT_FALSE(s.hasKey("CurrentLevel"));
  EXPECT_EQ(s.getInt("CurrentLevel"), 0);
  EXPECT_EQ(bits(s.getFloat("CurrentLevel")), bits(0.0f));
  EXPECT_EQ(s.getString("CurrentLevel"), "");
  EXPECT_EQ(s.getInt("CurrentLevel", 7), 7);
  EXPECT_EQ(s.getFloat("CurrentLevel", 2.5f), 2.5f);
  EXPECT_EQ(s.getString("CurrentLevel", "none"), "none");
  EXPECT_TRUE(s.entries().empty());
}

TYPED_TEST(PrefsContract, ValuesReadBackExactly) {
  PreferenceStore& s = this->store();
  const int32_t ints[] = {0, 1, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  // Values that a detour through text or arithmetic could alter: signed zero, a subnormal,
  // infinities and two NaNs with particular bits.
  const float floats[] = {0.0f,
                          -0.0f,
                          0.1f,
                          -3.4e38f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::bit_cast<float>(0x7fc12345u),
                          std::bit_cast<float>(0xff800001u)};
  // The s suffix keeps the bytes after the embedded null; a plain literal would end there. The
  // last string is not valid UTF-8 and must come back byte for byte.
  const std::string strings[] = {
      "", "level 12", "ünïcødé ✓", "nul\0inside"s, std::string(100000, 'x'), "\xff\xfe not utf-8"};
  for (const int32_t v : ints) {
    ASSERT_TRUE(s.setInt("i", v));
    // 42 is none of the written values, so a read that falls back cannot pass. The same key is
    // reused, so this also covers overwriting.
    EXPECT_EQ(s.getInt("i", 42), v);
  }
  for (const float v : floats) {
    ASSERT_TRUE(s.setFloat("f", v));
    EXPECT_EQ(bits(s.getFloat("f", 42.0f)), bits(v)) << std::hex << bits(v);
  }
  for (const std::string& v : strings) {
    ASSERT_TRUE(s.setString("s", v));
    EXPECT_EQ(s.getString("s", "fallback"), v);
  }
  EXPECT_TRUE(s.hasKey("s"));
}

// Writing another kind replaces the value; reading the old kind then gives the caller's fallback.
TYPED_TEST(PrefsContract, AnotherKindReplacesTheValue) {
  PreferenceStore& s = this->store();
  const PrefKind kinds[] = {PrefKind::Int, PrefKind::Float, PrefKind::String};
  auto write = [&](PrefKind kind) {
    switch (kind) {
      case PrefKind::Int:
        return s.setInt("k", 5);
      case PrefKind::Float:
        return s.setFloat("k", 5.5f);
      case PrefKind::String:
        return s.setString("k", "five");
    }
    return false;
  };
  for (const PrefKind first : kinds) {
    for (const PrefKind second : kinds) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(first) << " then " << static_cast<int>(second));
      // Starts each of the nine pairs from an empty store, so that only the first write can leave
      // traces.
      ASSERT_TRUE(s.deleteAll());
      ASSERT_TRUE(write(first));
      ASSERT_TRUE(write(second));
      // For Float then Int, the int reads 5 while the float and string reads return -9.0 and "-9".
      EXPECT_EQ(s.getInt("k", -9), second == PrefKind::Int ? 5 : -9);
      EXPECT_EQ(s.getFloat("k", -9.0f), second == PrefKind::Float ? 5.5f : -9.0f);
      EXPECT_EQ(s.getString("k", "-9"), second == PrefKind::String ? "five" : "-9");
      const auto all = s.entries();
      ASSERT_EQ(all.size(), 1u);
      EXPECT_EQ(all[0].kind, second);
    }
  }
}

TYPED_TEST(PrefsContract, KeysAreComparedAsExactBytes) {
  PreferenceStore& s = this->store();
  // Includes keys that merge under looser comparison: by case, by a trailing space, and a, a\0 and
  // a\0b, which look alike if cut at the first null. Quotes and ?1 must be taken as key text, not
  // as SQL.
  const std::string keys[] = {"",
                              "level",
                              "Level",
                              "level ",
                              "a",
                              "a\0"s,
                              "a\0b"s,
                              "x'); DROP TABLE prefs; --",
                              "?1",
                              "ключ",
                              std::string(5000, 'k')};
  // All keys are written before any is read: if level and Level were one key, reading level would
  // give 2 instead of 1.
  for (size_t i = 0; i < std::size(keys); ++i) ASSERT_TRUE(s.setInt(keys[i], static_cast<int32_t>(i)));
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(s.getInt(keys[i], -1), static_cast<int32_t>(i)) << "key #" << i;
  }
  EXPECT_EQ(s.entries().size(), std::size(keys));
}

TYPED_TEST(PrefsContract, DeleteRemovesOnlyWhatItNames) {
  PreferenceStore& s = this->store();
  ASSERT_TRUE(s.setInt("a", 1));
  ASSERT_TRUE(s.setFloat("b", 2.0f));
  ASSERT_TRUE(s.setString("c", "3"));
  EXPECT_TRUE(s.deleteKey("b"));
  EXPECT_TRUE(s.deleteKey("b"));  // already gone
  EXPECT_FALSE(s.hasKey("b"));
  EXPECT_EQ(s.getFloat("b", -1.0f), -1.0f);
  EXPECT_EQ(s.getInt("a"), 1);
  EXPECT_EQ(s.getString("c"), "3");
  EXPECT_TRUE(s.deleteAll());
  EXPECT_TRUE(s.entries().empty());
  EXPECT_FALSE(s.hasKey("a"));
  EXPECT_TRUE(s.setInt("a", 4));  // usable after clearing
  EXPECT_EQ(s.getInt("a"), 4);
}

TYPED_TEST(PrefsContract, EntriesAreSortedByKeyBytesWithTheirValues) {
  PreferenceStore& s = this->store();
  ASSERT_TRUE(s.setString("zeta", "last"));
  ASSERT_TRUE(s.setInt("CurrentLevel", 3));
  ASSERT_TRUE(s.setFloat("alpha", 0.25f));
  ASSERT_TRUE(s.setInt("\xc3\xa9t\xc3\xa9", 1));  // bytes above 0x7f sort after ASCII
  ASSERT_TRUE(s.setInt("Zeta", -2));
  const auto all = s.entries();
  // Byte order puts C (0x43) before Z (0x5A), a (0x61), z (0x7A) and 0xC3. Comparing signed chars
  // would move the 0xC3 key to the front.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].key, "CurrentLevel");
  EXPECT_EQ(all[0].kind, PrefKind::Int);
  EXPECT_EQ(all[0].intValue, 3);
  EXPECT_EQ(all[1].key, "Zeta");
  EXPECT_EQ(all[1].intValue, -2);
  EXPECT_EQ(all[2].key, "alpha");
  EXPECT_EQ(all[2].kind, PrefKind::Float);
  EXPECT_EQ(all[2].floatValue, 0.25f);
  EXPECT_EQ(all[3].key, "zeta");
  EXPECT_EQ(all[3].kind, PrefKind::String);
  EXPECT_EQ(all[3].stringValue, "last");
  EXPECT_EQ(all[4].key, "\xc3\xa9t\xc3\xa9");
}

TYPED_TEST(PrefsContract, TransactionKeepsOrUndoesAllItsWrites) {
  PreferenceStore& s = this->store();
  ASSERT_TRUE(s.setInt("count", 1));
  ASSERT_TRUE(s.setString("keep", "yes"));

  // The body's result decides: true keeps the writes, false undoes them, and an exception undoes
  // them and reaches the caller.
  EXPECT_TRUE(s.transaction([&] {
    const int32_t n = s.getInt("count");
    return s.setInt("count", n + 1) && s.setFloat("other", 1.5f);
  }));
  EXPECT_EQ(s.getInt("count"), 2);
  EXPECT_EQ(s.getFloat("other"), 1.5f);

  EXPECT_FALSE(s.transaction([&] {
    s.setInt("count", 100);
    s.deleteKey("keep");
    s.setString("new", "x");
    EXPECT_EQ(s.getInt("count"), 100);  // the body sees its own writes
    return false;
  }));
  // The return type is spelled out because a body that only throws would be deduced as void.
  EXPECT_THROW(s.transaction([&]() -> bool {
    s.deleteAll();
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_EQ(s.getInt("count"), 2);
  EXPECT_EQ(s.getString("keep"), "yes");
  EXPECT_FALSE(s.hasKey("new"));
  // count, keep and other remain; a leaked deleteAll would leave none, and the rejected body would
  // have dropped keep and added new.
  EXPECT_EQ(s.entries().size(), 3u);
}

TYPED_TEST(PrefsContract, NestedTransactionIsRefused) {
  PreferenceStore& s = this->store();
  std::vector<std::string> errors;
  // Replaces the fixture's handler, which would turn the expected report into a failure.
  s.setErrorHandler([&](const std::string& message) { errors.push_back(message); });
  // Starts as true so that the false checked below can only come from the refused call.
  bool inner = true;
  EXPECT_TRUE(s.transaction([&] {
    inner = s.transaction([&] { return s.setInt("inner", 1); });
    return s.setInt("outer", 1);
  }));
  EXPECT_FALSE(inner);
  EXPECT_FALSE(s.hasKey("inner"));
  EXPECT_EQ(s.getInt("outer"), 1);
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace tesslar
