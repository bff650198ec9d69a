/*
 * Feeds JSON texts to parse and checks the Document that comes back: its errors by kind, message,
 * position and pointer, or its tree against what nlohmann makes of the same text. Broken texts sit
 * in a table that one loop walks. A differential test runs handwritten, generated and on-disk
 * texts through both parse and detail::parseThroughNlohmann, under default and tight limits. The
 * remaining tests cover repeated keys, integers outside 64 bits, the Limits fields and very deep
 * or wide input. Many expected positions are literal line and column numbers, so changing a text
 * means counting them again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/io/json_doc.hpp"

namespace tesslar::json {
namespace {

// One text with everything its single error must say; the message is compared word for word, so
// rewording one in the parser means changing it here too.
struct BadText {
  std::string text;
  ErrorKind kind;
  // Line and column both count from 1. An error at the end of the text stands one column past the
  // last character: the 8 characters of {"a": "b give column 9.
  Position at;
  // A JSON Pointer to the place of the error, empty for the root. It can name a value that was
  // never read: a text cut off after the comma of "a": [1, gives /a/1, the element that was due.
  std::string pointer;
  std::string message;
};

TEST(JsonParse, BadTextsGetOneExactError) {
  // A number ends at the first character that cannot continue it, and the rest is judged as the
  // next token. So [1-2] reads 1 and then meets -2 at column 3, where a comma was due, and 2e5e
  // reads 2e5 and reports the word e at column 4.
  const BadText cases[] = {
      // truncated
      {"", ErrorKind::Syntax, {1, 1}, "", "the file is empty; expected a JSON value"},
      {" \n ", ErrorKind::Syntax, {2, 2}, "", "the file is empty; expected a JSON value"},
      {"{\n  \"a\": [1,\n", ErrorKind::Syntax, {3, 1}, "/a/1",
       "unexpected end of file; the array at line 2, column 8 is not closed"},
      {"{\"a\": \"b", ErrorKind::Syntax, {1, 9}, "/a",
       "unexpected end of file in a string; the object at line 1, column 1 is not closed"},
      {"[tr", ErrorKind::Syntax, {1, 4}, "/0", "unexpected end of file; the array at line 1, column 1 is not closed"},
      {"{\"a\"", ErrorKind::Syntax, {1, 5}, "/a", "unexpected end of file; the object at line 1, column 1 is not closed"},
      // duplicates name the key and the first line
      {"{\"id\": 1,\n \"id\": 2}", ErrorKind::DuplicateKey, {2, 2}, "/id", "duplicate key \"id\" (first at line 1)"},
      {"{\"o\": {\"a/b\": 1, \"a/b\": 2}}", ErrorKind::DuplicateKey, {1, 18}, "/o/a~1b",
       "duplicate key \"a/b\" (first at line 1)"},
      // numbers beyond double
      {"1e999", ErrorKind::NumberOutOfRange, {1, 1}, "", "number 1e999 is out of range"},
      {"{\"x\": [0, -1e400]}", ErrorKind::NumberOutOfRange, {1, 11}, "/x/1", "number -1e400 is out of range"},
      // trailing commas point at the comma
      {"[1, 2,]", ErrorKind::Syntax, {1, 6}, "", "trailing comma before ']'"},
      {"{\"a\": {\"b\": 1,\n}}", ErrorKind::Syntax, {1, 14}, "/a", "trailing comma before '}'"},
      // escapes and other lexical faults point at the bad byte
      {"[\"x\\qy\"]", ErrorKind::Syntax, {1, 4}, "/0", "invalid escape '\\q' in a string"},
      {"[\"\\u12\"]", ErrorKind::Syntax, {1, 7}, "/0", "invalid string: '\\u' must be followed by 4 hex digits"},
      {"[\"a\nb\"]", ErrorKind::Syntax, {1, 4}, "/0",
       "invalid string: control character U+000A (LF) must be escaped to \\u000A or \\n"},
      {"{\"k\": [1, {\"x\": nul}]}", ErrorKind::Syntax, {1, 17}, "/k/1/x", "invalid literal \"nul\""},
      {"[@]", ErrorKind::Syntax, {1, 2}, "/0", "unexpected character \"@\""},
      {"[// note\n1]", ErrorKind::Syntax, {1, 2}, "/0", "unexpected character \"/\" (comments are not allowed)"},
      {"{a: 1}", ErrorKind::Syntax, {1, 2}, "", "expected a string key in double quotes"},
      // misplaced tokens point at the token
      {"[1 2]", ErrorKind::Syntax, {1, 4}, "/1", "unexpected number 2; expected ',' or ']'"},
      {"[1-2]", ErrorKind::Syntax, {1, 3}, "/1", "unexpected number -2; expected ',' or ']'"},
      {"{\"a\" 1}", ErrorKind::Syntax, {1, 6}, "/a", "unexpected number 1; expected ':'"},
      {"{\"a\": 1 \"b\": 2}", ErrorKind::Syntax, {1, 9}, "", "unexpected string \"b\"; expected ',' or '}'"},
      {"{1: 2}", ErrorKind::Syntax, {1, 2}, "", "unexpected number 1; expected a string key"},
      {"{\"a\":}", ErrorKind::Syntax, {1, 6}, "/a", "unexpected '}'; expected a value"},
      {"]", ErrorKind::Syntax, {1, 1}, "", "unexpected ']'; expected a value"},
      {"{}\n{}", ErrorKind::Syntax, {2, 1}, "", "unexpected '{' after the end of the document"},
      {"[] true", ErrorKind::Syntax, {1, 4}, "", "unexpected 'true' after the end of the document"},
      // numbers that end the text or run into another token
      {"2e5e", ErrorKind::Syntax, {1, 4}, "", "unexpected word \"e\" after the end of the document"},
      {"-12 3", ErrorKind::Syntax, {1, 5}, "", "unexpected number 3 after the end of the document"},
      {"01", ErrorKind::Syntax, {1, 1}, "", "leading zeros are not allowed in numbers"},
      {"[1, -01]", ErrorKind::Syntax, {1, 5}, "", "leading zeros are not allowed in numbers"},
      {"[1.5.3]", ErrorKind::Syntax, {1, 5}, "/1", "unexpected character \".\""},
      {"-", ErrorKind::Syntax, {1, 2}, "", "unexpected end of file"},
  };
  for (const BadText& c : cases) {
    // Quoted, so that line breaks and control characters in the text show up as escapes in the
    // failure output.
    SCOPED_TRACE(quote(c.text));
    Document doc = parse(c.text);
    ASSERT_FALSE(doc.ok());
    // An ASSERT, since the next line reads the first error and must not run on an empty list.
    ASSERT_EQ(doc.errors().size(), 1u);
    const ParseError& e = doc.errors()[0];
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.position, c.at) << e.position.line << ":" << e.position.column;
    EXPECT_EQ(e.pointer, c.pointer);
    // A failed parse exposes no partial tree. This holds for duplicate keys as well, where the
    // text is otherwise well formed.
    EXPECT_TRUE(doc.root().isNull());
  }
}

// A repeated key does not stop the parse, so one run lists each repeat in text order. Every member
// here takes 8 columns from column 2 on, which puts the third "a" at 2 + 4 * 8 = 34.
TEST(JsonParse, EveryDuplicateKeyIsReported) {
  Document doc = parse(R"({"a": 1, "b": 2, "a": 3, "b": 4, "a": 5})");
  ASSERT_EQ(doc.errors().size(), 3u);
  EXPECT_EQ(doc.errors()[0].message, "duplicate key \"a\" (first at line 1)");
  EXPECT_EQ(doc.errors()[1].message, "duplicate key \"b\" (first at line 1)");
  EXPECT_EQ(doc.errors()[2].position, (Position{1, 34}));
}

TEST(JsonParse, DuplicatesInLargeObjectsAreFound) {
  // Past a few members the check switches to a hash index; the first occurrence must still win.
  std::string text = "{";
  for (int i = 0; i < 40; ++i) text += "\n\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
  text += "\n\"k3\": 0, \"k39\": 1}";
  Document doc = parse(text);
  ASSERT_EQ(doc.errors().size(), 2u);
  EXPECT_EQ(doc.errors()[0].message, "duplicate key \"k3\" (first at line 5)");
  EXPECT_EQ(doc.errors()[1].message, "duplicate key \"k39\" (first at line 41)");
  EXPECT_EQ(doc.errors()[1].position, (Position{42, 10}));
}

TEST(JsonParse, GoodTextsMatchNlohmann) {
  const char* texts[] = {
      "null", "true", " false ", "0", "-0", "12.5e-3", "\"\"", "\"a\\u00e9\\n\\\"\"", "[]", "{}",
      "[[], {}, [[]], {\"\": {}}]", "\xEF\xBB\xBF{\"bom\": 1}",
      R"({"name": "Path Puzzle", "scenes": ["scenes/startup.scene.json"], "layers": {"7": "Ground"},
          "settings": {"fixedTimestep": 0.02, "gravity": [0, -9.81, 0], "screen": [1080, 1920]}})",
      "[9223372036854775807, -9223372036854775808, 18446744073709551615, 1e308]",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Document doc = parse(text);
    // The streamed message is evaluated only when the assertion fails, so errors()[0] is not
    // touched on a good document.
    ASSERT_TRUE(doc.ok()) << doc.errors()[0].message;
    EXPECT_EQ(toOrderedJson(doc.root()), nlohmann::ordered_json::parse(text));
  }
}

// parse reads plain, well-formed text itself and hands anything else to nlohmann's lexer: both
// must give the same tree, positions and problems for every text.
TEST(JsonParse, QuickReadingAgreesWithNlohmann) {
  // The numbers sit around the edges where a fast reader could differ: a negative zero, results
  // too small or too large for a double, 18 and 19 digits, and one more than the largest unsigned
  // 64-bit value.
  std::vector<std::string> texts = {
      "0", "-0", "0.0", "-0.0", "0e5", "1E+2", "2.5e-3", "1e-400", "4e-320", "1e308", "1e309", "-1e400",
      "123456789012345678", "-123456789012345678", "1234567890123456789", "-1234567890123456789",
      "18446744073709551616", "01", "-", "-a", "1.", ".5", "1e", "1e+", "+1", "[1 2]", "[1,]", "{\"a\":1,}",
      "{\"a\" 1}", "{\"a\":}", "{,}", "{\"a\":1}}", "[1]]", "tru", "nul", "falsey", "true false", "\"\"",
      "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u00e9\\ud83d\\ude00\"", "\"\\ud800\"", "\"\\x\"", "\"caf\xC3\xA9\"",
      "\"\xC3\"", "\"a\x01\"", "\"del\x7F\"", "\"open", "\xEF\xBB\xBF[1]", "\xEF\xBB[1]", "", " \n\t\r ",
      "{\"k\": 1, \"k\": 2, \"k\": 3}", "[[[[]]]]", "{\"a\": {\"b\": [1, {\"c\": null}]}, \"d\": \"\"}",
      "\n\n  {\"x\":\n\t[\r\n1.5, -2, true ]}\n", "[\"\xE2\x80\xA6\", 1]"};
  // Strings are scanned eight bytes at a time: every byte that ends a plain run, at every place
  // in and around a word, and strings cut off at the end of the text.
  for (const char* special : {"\\\"", "\\n", "\x01", "\x1F", "\x7F", "\xC3\xA9", "\"", "\\u0041"})
    for (std::size_t length = 0; length <= 18; ++length)
      for (std::size_t at = 0; at <= length; ++at) {
        // Lengths 0 to 18 span two eight-byte words and a little more, and at == length puts the
        // special bytes last. That makes 190 places for each of the 8 specials.
        std::string word(length, 'a');
        word.insert(at, special);
        // The same word is tried as a value, as a key and, below, without its closing quote. The
        // special that is itself a quote ends the string early, which makes these texts malformed
        // on purpose.
        texts.push_back("[\"" + word + "\", 1]");
        texts.push_back("{\"" + word + "\": 1}");
        texts.push_back("\"" + word);
      }
  // With an error code the iterator becomes the end iterator instead of throwing, so a directory
  // that cannot be opened is passed over.
  std::error_code ec;
  for (const char* dir : {"assets", "examples", "tests", "fuzz/corpus/json"})
    for (auto it = std::filesystem::recursive_directory_iterator(std::filesystem::path(TESSLAR_SOURCE_DIR) / dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      // Files directly inside a folder named json count whatever their extension, which takes in
      // corpus entries that have none.
      if (it->path().extension() != ".json" && it->path().parent_path().filename() != "json") continue;
      std::ifstream in(it->path(), std::ios::binary);
      // Binary mode keeps the bytes as they are on disk, so carriage returns and malformed UTF-8
      // reach both readers unchanged.
      texts.push_back({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
  ASSERT_GT(texts.size(), 100u);
  // Small enough for short texts to hit: [[[[]]]] is four levels deep, one over the limit. Both
  // routes must then stop at the same place with the same error.
  Limits tight;
  tight.maxDepth = 3;
  tight.maxValues = 6;
  for (const std::string& text : texts) {
    // Cut to 200 bytes, because some texts are whole files.
    SCOPED_TRACE(text.substr(0, 200));
    EXPECT_EQ(detail::describeDocument(parse(text)), detail::describeDocument(detail::parseThroughNlohmann(text)));
    EXPECT_EQ(detail::describeDocument(parse(text, tight)),
              detail::describeDocument(detail::parseThroughNlohmann(text, tight)));
  }
}

// The second and fourth numbers lie just outside the signed 64-bit range, one above its top and
// one below its bottom. Such a value remains an integer and keeps its digits as text; asInt gives
// nothing, while asDouble still gives a value. A literal written 2.0 is a float, although its
// value is whole.
TEST(JsonParse, IntegersBeyond64BitsAreFlaggedNotRounded) {
  Document doc = parse("[9223372036854775807, 9223372036854775808, 99999999999999999999, -9223372036854775809, 2.0]");
  ASSERT_TRUE(doc.ok());
  auto e = doc.root().elements();
  EXPECT_EQ(e[0].asInt(), INT64_MAX);
  EXPECT_FALSE(e[0].integerOutOfRange());
  for (std::size_t i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(e[i].isInteger());
    EXPECT_TRUE(e[i].integerOutOfRange());
    EXPECT_FALSE(e[i].asInt());
    EXPECT_TRUE(e[i].asDouble());
  }
  EXPECT_EQ(e[2].integerText(), "99999999999999999999");
  EXPECT_EQ(e[3].integerText(), "-9223372036854775809");
  EXPECT_TRUE(e[4].isFloat());
  EXPECT_FALSE(e[4].asInt());
  // 2^63 is too big for asInt but fits an unsigned 64-bit integer, and the converted value must
  // equal it.
  EXPECT_EQ(toOrderedJson(e[1]), nlohmann::ordered_json(9223372036854775808ull));
}

TEST(JsonParse, SizeLimits) {
  Limits limits;
  limits.maxBytes = 10;
  // 12 bytes against a limit of 10; the 9 bytes of [1, 2, 3] further down pass.
  Document big = parse("[1, 2, 3, 4]", limits);
  ASSERT_EQ(big.errors().size(), 1u);
  EXPECT_EQ(big.errors()[0].kind, ErrorKind::TooLarge);
  EXPECT_EQ(big.errors()[0].message, "the file is 12 bytes, more than the limit of 10");
  EXPECT_TRUE(parse("[1, 2, 3]", limits).ok());

  // Start again from the defaults: the 16-byte text below would otherwise be refused for its size
  // before its values were counted.
  limits = Limits{};
  limits.maxValues = 4;  // the array and three numbers
  EXPECT_TRUE(parse("[1, 2, 3]", limits).ok());
  // Containers count as values and keys do not: the array, 1, 2 and the object make four, so the 3
  // at column 14 is the fifth and is reported.
  Document many = parse("[1, 2, {\"a\": 3}]", limits);
  ASSERT_EQ(many.errors().size(), 1u);
  EXPECT_EQ(many.errors()[0].kind, ErrorKind::TooManyValues);
  EXPECT_EQ(many.errors()[0].message, "more than 4 values");
  EXPECT_EQ(many.errors()[0].position, (Position{1, 14}));
  EXPECT_EQ(many.errors()[0].pointer, "/2/a");
}

TEST(JsonParse, DepthLimitCountsContainers) {
  Limits limits;
  limits.maxDepth = 3;
  // Array, object, array: three levels. The number inside adds none, so this is exactly at the
  // limit.
  EXPECT_TRUE(parse("[{\"a\": [1]}]", limits).ok());
  Document doc = parse("[{\"a\": [[1]]}]", limits);
  ASSERT_EQ(doc.errors().size(), 1u);
  EXPECT_EQ(doc.errors()[0].kind, ErrorKind::TooDeep);
  EXPECT_EQ(doc.errors()[0].message, "nesting deeper than 3 levels");
  // The fourth container to open is the one reported, here the inner bracket at column 9.
  EXPECT_EQ(doc.errors()[0].position, (Position{1, 9}));
  EXPECT_EQ(doc.errors()[0].pointer, "/0/a/0");
}

TEST(JsonParse, HundredThousandNestedArraysFailFastAndCleanly) {
  const std::size_t depth = 100'000;
  std::string text(depth, '[');
  text += std::string(depth, ']');
  Document doc = parse(text);
  ASSERT_EQ(doc.errors().size(), 1u);
  EXPECT_EQ(doc.errors()[0].message, "nesting deeper than 256 levels");
  // The default limit lets 256 brackets open, so the error is at the 257th.
  EXPECT_EQ(doc.errors()[0].position, (Position{1, 257}));

  // Allowed that deep, the tree is built, linked, converted and destroyed without recursion.
  Limits deep;
  deep.maxDepth = depth;
  Document ok = parse(text, deep);
  ASSERT_TRUE(ok.ok());
  const Node* n = &ok.root();
  while (!n->empty()) n = n->at(0);
  // The loop stops at the innermost, empty array, whose bracket is the last of the opening ones.
  EXPECT_EQ(n->position(), (Position{1, static_cast<uint32_t>(depth)}));
  // Each level below the root adds the two characters /0 to the pointer.
  EXPECT_EQ(n->pointer().size(), 2 * (depth - 1));
  nlohmann::ordered_json copy = toOrderedJson(ok.root());
  EXPECT_TRUE(copy.is_array());
}

TEST(JsonParse, WideObjectOnOneLine) {
  // A wide object exercises the duplicate index; a long line exercises the column counting.
  // (Speed is measured in the benchmarks, not asserted here.)
  std::string text = "{";
  for (int i = 0; i < 50'000; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":[" + std::to_string(i) + "]";
  text += "}";
  Document doc = parse(text);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc.root().size(), 50'000u);
  const Member& last = doc.root().members().back();
  // The values are bare numbers, so the quoted text occurs only as the key. The line is pure
  // ASCII, so a column is the byte offset plus one.
  EXPECT_EQ(last.keyPosition.column, text.rfind("\"49999\"") + 1);
}

}  // namespace
}  // namespace tesslar::json
