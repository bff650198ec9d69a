/*
 * Checks how problems found in JSON files are collected, ordered, capped and printed. The tests
 * fill a Diagnostics sink directly, from a failed Document, or through a Reporter tied to the sink
 * and a file name, and then mostly compare the printed text in full. Wording, positions and order
 * are therefore pinned here, and a changed message needs its expected string changed too. The
 * closing tests cover what a full sink keeps across append, and spelling suggestions drawn from a
 * NameIndex.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/io/diagnostics.hpp"

namespace tesslar::json {
namespace {

TEST(Diagnostics, FormatsEachForm) {
  EXPECT_EQ(formatDiagnostic({Severity::Error, "scenes/a.scene.json", {3, 7}, "/objects/0/layer", "bad layer"}),
            "scenes/a.scene.json:3:7: /objects/0/layer: bad layer");
  // An empty pointer stands for the document root and is printed as "/".
  EXPECT_EQ(formatDiagnostic({Severity::Error, "p.json", {1, 1}, "", "expected an object"}),
            "p.json:1:1: /: expected an object");
  EXPECT_EQ(formatDiagnostic({Severity::Warning, "p.json", {2, 4}, "/tags/0", "built-in tag"}),
            "p.json:2:4: /tags/0: warning: built-in tag");
  // A default Position means the file as a whole, so both the numbers and the pointer are left out
  // of the line.
  EXPECT_EQ(formatDiagnostic({Severity::Error, "p.json", {}, "", "cannot open the file"}), "p.json: cannot open the file");
}

TEST(Diagnostics, WarningsDoNotFail) {
  Diagnostics d;
  d.warning("a.json", {1, 1}, "", "w");
  EXPECT_FALSE(d.hasErrors());
  EXPECT_EQ(d.warningCount(), 1u);
  d.error("a.json", {1, 1}, "", "e");
  EXPECT_TRUE(d.hasErrors());
  EXPECT_EQ(d.errorCount(), 1u);
  EXPECT_EQ(d.size(), 2u);
}

// Files come out in the order they were first reported, so b.json precedes a.json. Position
// decides within a file, and the two entries at 2:9 tie and keep their report order whatever their
// severity.
TEST(Diagnostics, SortsByFileThenPositionStably) {
  Diagnostics d;
  d.error("b.json", {5, 1}, "", "b late");
  d.error("a.json", {2, 9}, "", "a second");
  d.error("b.json", {1, 3}, "", "b first");
  d.warning("a.json", {2, 9}, "", "a same place, reported later");
  d.error("a.json", {2, 1}, "", "a first");
  d.error("a.json", {}, "", "a whole file");
  EXPECT_EQ(d.format(),
            "b.json:1:3: /: b first\n"
            "b.json:5:1: /: b late\n"
            "a.json: a whole file\n"
            "a.json:2:1: /: a first\n"
            "a.json:2:9: /: a second\n"
            "a.json:2:9: /: warning: a same place, reported later\n");
  EXPECT_EQ(d.entries()[0].message, "b late");  // the report order is kept too
}

TEST(Diagnostics, PrintingStopsAfterOneHundred) {
  auto make = [](int count) {
    Diagnostics d;
    for (int i = 1; i <= count; ++i) d.error("f.json", {static_cast<uint32_t>(i), 1}, "", "p" + std::to_string(i));
    return d;
  };
  auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };

  std::string exact = make(100).format();
  EXPECT_EQ(lines(exact), 100);
  EXPECT_EQ(exact.find("more"), std::string::npos);

  std::string over = make(117).format();
  // 100 problems plus the closing line that counts the other 17.
  EXPECT_EQ(lines(over), 101);
  EXPECT_TRUE(over.ends_with("f.json:100:1: /: p100\n... and 17 more problems\n")) << over.substr(over.size() - 80);

  EXPECT_TRUE(make(101).format().ends_with("\n... and 1 more problem\n"));
  EXPECT_EQ(make(3).format(1), "f.json:1:1: /: p1\n... and 2 more problems\n");
}

TEST(Diagnostics, ParseErrorsCarryFileAndPlace) {
  Diagnostics d;
  Document doc = parse("{\n  \"a\": [1,,]\n}");
  EXPECT_FALSE(d.addParseErrors("scenes/x.scene.json", doc));
  EXPECT_EQ(d.format(), "scenes/x.scene.json:2:11: /a/1: unexpected ','; expected a value\n");
}

class ReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The line break and the 20 spaces inside the raw string are part of the JSON: "name" starts
    // at 2:21 and its value at 2:29. Reindenting this literal changes the columns expected below.
    doc = parse(R"({"flag": 1, "count": "3", "big": 99999999999999999999, "layer": 40, "speed": 2,
                    "name": [], "list": {}, "obj": 5, "ok": true})");
    // A fatal failure in SetUp makes gtest skip the test body, so at() is not used on a document
    // that failed to parse.
    ASSERT_TRUE(doc.ok());
  }
  // The key must be present in the fixture's text, because the result of find is dereferenced
  // without a check.
  const Node& at(const char* key) { return *doc.root().find(key); }
  std::string problems() { return sink.format(); }

  Document doc;
  Diagnostics sink;
  // Declared after sink, since members are initialised in declaration order and this one is built
  // from sink.
  Reporter r{sink, "s.json"};
};

TEST_F(ReporterTest, WrongKindsAreReportedAtTheValue) {
  EXPECT_FALSE(r.getBool(at("flag")));
  EXPECT_FALSE(r.getInt(at("count")));
  // This value is an integer, but beyond 64 bits, so it gets a range message and not a wrong-kind
  // one.
  EXPECT_FALSE(r.getInt(at("big")));
  EXPECT_FALSE(r.getInt(at("layer"), 0, 31));
  EXPECT_FALSE(r.getString(at("name")));
  EXPECT_FALSE(r.getArray(at("list")));
  EXPECT_FALSE(r.getObject(at("obj")));
  EXPECT_FALSE(r.getDouble(at("ok")));
  EXPECT_EQ(problems(),
            "s.json:1:10: /flag: expected true or false, found the integer 1\n"
            "s.json:1:22: /count: expected an integer, found the string \"3\"\n"
            "s.json:1:34: /big: integer 99999999999999999999 is out of range\n"
            "s.json:1:65: /layer: expected an integer from 0 to 31, found the integer 40\n"
            "s.json:2:29: /name: expected a string, found an array\n"
            "s.json:2:41: /list: expected an array, found an object\n"
            "s.json:2:52: /obj: expected an object, found the integer 5\n"
            "s.json:2:61: /ok: expected a number, found true\n");
}

TEST_F(ReporterTest, GoodValuesReadWithoutReports) {
  EXPECT_EQ(r.getBool(at("ok")), true);
  EXPECT_EQ(r.getInt(at("speed"), 0, 10), 2);
  // An integer is accepted where a double is wanted: 2 reads as 2.0.
  EXPECT_EQ(r.getDouble(at("speed")), 2.0);
  EXPECT_EQ(r.getString(*doc.root().find("count")), "3");
  EXPECT_EQ(r.getArray(at("name")), &at("name"));
  EXPECT_TRUE(sink.empty());
}

TEST_F(ReporterTest, MissingAndUnknownMembers) {
  EXPECT_EQ(r.require(doc.root(), "speed"), &at("speed"));
  EXPECT_EQ(r.require(doc.root(), "mass"), nullptr);
  const std::string_view known[] = {"flag", "count", "big", "layer", "speed", "names", "list", "obj"};
  // "name" and "ok" are missing from the known list, hence 2. Unknown members are reported at the
  // key (2:21), not at the value (2:29), and "names" is close enough to "name" to be suggested.
  EXPECT_EQ(r.rejectUnknownMembers(doc.root(), known, "field"), 2u);
  EXPECT_EQ(problems(),
            "s.json:1:1: /: missing member \"mass\"\n"
            "s.json:2:21: /name: unknown field \"name\" (did you mean \"names\"?)\n"
            "s.json:2:55: /ok: unknown field \"ok\"\n");
}

}  // namespace
}  // namespace tesslar::json

namespace tesslar::json {
namespace {

// Only what is shown is kept: reported back to front, the first lines in file order still win,
// and the counts, across an append too, cover every problem.
TEST(Diagnostics, KeepsTheFirstShownProblemsAndCountsTheRest) {
  Diagnostics d;
  for (uint32_t line = 300; line >= 1; --line) d.error("a.json", {line, 1}, "", "bad " + std::to_string(line));
  d.warning("a.json", {}, "", "whole file");
  Diagnostics all;
  all.error("first.json", {9, 9}, "", "earlier file");
  all.append(d);
  EXPECT_EQ(all.errorCount(), 301u);
  EXPECT_EQ(all.warningCount(), 1u);
  EXPECT_LE(all.entries().size(), Diagnostics::kPrintLimit);
  std::vector<Diagnostic> shown = all.sorted();
  ASSERT_EQ(shown.size(), Diagnostics::kPrintLimit);
  EXPECT_EQ(shown[0].message, "earlier file");
  EXPECT_EQ(shown[1].message, "whole file");  // no position sorts first within its file
  EXPECT_EQ(shown[2].message, "bad 1");
  EXPECT_EQ(shown.back().message, "bad 98");
  // 301 errors and 1 warning make 302 problems, less the 100 shown.
  EXPECT_NE(all.format().find("... and 202 more problems\n"), std::string::npos);
  EXPECT_FALSE(all.wouldKeep("a.json", {500, 1}));
  EXPECT_TRUE(all.wouldKeep("first.json", {1, 1}));
}

TEST(NameIndex, SuggestsOnlyFromNamesOfAPossibleLength) {
  NameIndex ids;
  for (int i = 0; i < 1000; ++i) ids.add("object" + std::to_string(i));
  ids.add("player");
  EXPECT_EQ(ids.suggest("playr"), "player");
  // object12 and object120 to object129 are all one edit away; the name added first is the one
  // expected.
  EXPECT_EQ(ids.suggest("object12x"), "object12");
  EXPECT_EQ(ids.suggest("player"), std::nullopt);  // itself a name
  // At 20 characters this is far longer than the longest name, which has 9.
  EXPECT_EQ(ids.suggest("zzzzzzzzzzzzzzzzzzzz"), std::nullopt);
}

}  // namespace
}  // namespace tesslar::json
