#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/io/json_out.hpp"

using namespace tesslar;
using OJ = nlohmann::ordered_json;

namespace {

std::string library(const OJ& v) { return v.dump(2, ' ', false, OJ::error_handler_t::replace); }

std::string ours(const OJ& v, int depth = 0) {
  JsonOut w(depth);
  w.value(v);
  return w.take();
}

// The writer gives the library's text for every kind of value the dump holds and the ones it
// could: escapes, bytes that are not UTF-8, numbers at the edges, empty and nested containers.
TEST(JsonOut, WritesWhatTheLibraryWrites) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<OJ> values = {
      nullptr, true, false, 0, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<uint64_t>::max(),
      0.0, -0.0, 1.0, 0.1, 1.0 / 3, 1e15, 1e16, 1e-4, 1e-5, 123456.789, -2.5e-300, 1.7976931348623157e308,
      std::nan(""), inf, -inf, "", "plain", "quote \" backslash \\ slash /", "\b\f\n\r\t\x01\x1f\x7f",
      "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "bad \xFF byte", "cut \xC3", std::string("nul \0 inside", 12),
      OJ::array(), OJ::object(), OJ::array({OJ::array(), OJ::object(), 1}),
      OJ{{"k", OJ::object()}, {"", OJ::array({1, 2})}, {"\xE2\x82\xAC \x02", {{"deep", {{"er", nullptr}}}}}},
  };
  for (const OJ& v : values) {
    EXPECT_EQ(ours(v), library(v)) << library(v);
    // As the only element of an array: the indents of a nested place.
    OJ wrapped = OJ::array({v});
    EXPECT_EQ(ours(wrapped), library(wrapped)) << library(v);
  }
}

// A part written at the depth it will have is spliced in as if written in place.
TEST(JsonOut, PartsWrittenEarlierSpliceIn) {
  const OJ part = {{"label", "a"}, {"objects", OJ::array({{{"x", 1}}, OJ::object()})}};
  JsonOut w;
  w.beginObject();
  w.key("snapshots");
  w.beginArray();
  const std::string early = ours(part, w.depth());
  w.raw(early);
  w.raw(early);
  w.endArray();
  w.key("empty");
  w.beginArray();
  w.endArray();
  w.endObject();
  EXPECT_EQ(w.take(), library({{"snapshots", OJ::array({part, part})}, {"empty", OJ::array()}}));
}

}  // namespace
