#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

#include "platform/io/reflect.hpp"

namespace tesslar {
namespace {

// The rule the dump states for a float: its own shortest text, read as a whole number when that
// text has neither a point nor an exponent, else as a double.
DumpNumber byItsText(float v) {
  char buf[32];
  const std::string_view text(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
  if (text.find_first_of(".eE") == std::string_view::npos) return {DumpNumber::Integer, static_cast<int64_t>(v), 0, {}};
  return {DumpNumber::Double, 0, std::strtod(std::string(text).c_str(), nullptr), {}};
}

void expectSame(float v) {
  DumpNumber got = dumpNumber(v), want = byItsText(v);
  ASSERT_EQ(got.kind, want.kind) << v;
  ASSERT_EQ(got.integer, want.integer) << v;
  ASSERT_EQ(got.real, want.real) << v;
}

// Whole numbers take a quicker way; both ways agree, on the edges where an exponent is the
// shorter text (1000000 is "1e+06") and across random floats of every size.
TEST(DumpNumber, FloatsReadAsTheirShortestText) {
  for (int i = -20000; i <= 20000; ++i) expectSame(static_cast<float>(i));
  for (int64_t p = 1; p < (int64_t{1} << 24); p *= 10)
    for (int64_t m : {1, 2, 9, 10, 11, 12, 99, 100, 101, 123, 1000, 1200}) {
      if (m * p >= (int64_t{1} << 24)) continue;
      expectSame(static_cast<float>(m * p));
      expectSame(-static_cast<float>(m * p));
    }
  expectSame(16777215.0f);
  expectSame(16777216.0f);
  expectSame(1e10f);
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    uint32_t bits = static_cast<uint32_t>(rng());
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v) && !(v == 0 && std::signbit(v))) expectSame(v);
  }
  for (float v : {0.1f, 0.45f, -2.5f, 1e-7f, 3.4028235e38f, 1.17549435e-38f}) expectSame(v);

  EXPECT_EQ(dumpNumber(-0.0f).kind, DumpNumber::Double);
  EXPECT_TRUE(std::signbit(dumpNumber(-0.0f).real));
  EXPECT_EQ(dumpNumber(std::numeric_limits<float>::quiet_NaN()).text, "NaN");
  EXPECT_EQ(dumpNumber(-std::numeric_limits<float>::infinity()).text, "-Infinity");
  EXPECT_EQ(dumpNumber(std::numeric_limits<double>::infinity()).text, "Infinity");
  EXPECT_EQ(dumpNumber(4.0).kind, DumpNumber::Integer);
  EXPECT_EQ(dumpNumber(4.5).real, 4.5);
}

}  // namespace
}  // namespace tesslar
