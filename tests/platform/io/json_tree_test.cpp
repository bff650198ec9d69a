/*
 * Checks the tree that parse builds: where its nodes and keys say they stand in the text, how
 * pointers are written and resolved, what the typed accessors return, and how a tree converts to
 * ordered JSON. The central helper, checkTree, visits every node, turns its position back into a
 * byte offset with offsetOf and looks at the byte found there. It then resolves the node's own
 * pointer and expects to arrive at the same node. Because offsetOf counts lines and columns on its
 * own, a counting mistake in the parser cannot hide behind the same mistake here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io/json_doc.hpp"

namespace tesslar::json {
namespace {

// Byte offset of a line and column, counted independently of the parser (BOM skipped, "\n"
// breaks lines, UTF-8 continuation bytes take no column).
std::size_t offsetOf(std::string_view text, Position p) {
  // A text shorter than three bytes is no problem: substr returns what there is and the comparison
  // fails.
  std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  uint32_t line = 1, column = 1;
  for (; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Skipped before the comparison below, so a match is always the first byte of a character. For
    // é, the bytes C3 A9, C3 takes the column and A9 takes none.
    if ((c & 0xC0) == 0x80) continue;
    if (line == p.line && column == p.column) return i;
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  // The position lies beyond the last character; the end of the text itself is not found either.
  return std::string_view::npos;
}

// The byte a value of this kind must begin with in the text. Numbers have no single one, so they
// get a marker that checkTree handles apart.
char firstChar(const Node& n) {
  switch (n.kind()) {
    case Kind::Null: return 'n';
    case Kind::Bool: return *n.asBool() ? 't' : 'f';
    case Kind::String: return '"';
    case Kind::Array: return '[';
    case Kind::Object: return '{';
    default: return '#';  // a number: sign or digit
  }
}

// Every value and key of the tree starts where its position says, and its pointer leads back to it.
void checkTree(std::string_view text, const Document& doc) {
  // An explicit stack instead of recursion, so nesting depth costs no call stack. Nodes are held
  // by address, which works because the document stays unchanged during the walk.
  std::vector<const Node*> todo{&doc.root()};
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    std::size_t at = offsetOf(text, n->position());
    // On failure this leaves checkTree only; the calling test goes on with its next statement.
    ASSERT_NE(at, std::string_view::npos) << n->pointer();
    char want = firstChar(*n);
    if (want == '#') {
      EXPECT_TRUE(text[at] == '-' || (text[at] >= '0' && text[at] <= '9')) << n->pointer();
    } else {
      EXPECT_EQ(text[at], want) << n->pointer();
    }
    // Compares addresses: an equal value elsewhere in the tree would not do.
    EXPECT_EQ(resolvePointer(doc.root(), n->pointer()), n) << n->pointer();
    for (const Node& e : n->elements()) todo.push_back(&e);
    for (const Member& m : n->members()) {
      std::size_t k = offsetOf(text, m.keyPosition);
      ASSERT_NE(k, std::string_view::npos);
      // The two extra bytes are the quotes. The key is compared with the raw text, so texts given
      // to checkTree must write their keys without escapes.
      EXPECT_EQ(text.substr(k, m.key.size() + 2), "\"" + std::string(m.key) + "\"");
      EXPECT_EQ(m.value.parent(), n);
      todo.push_back(&m.value);
    }
  }
}

TEST(JsonTree, PositionsOfNestedValuesAndKeys) {
  // Mixes both line endings, a tab and a two-byte character, each of which could shift a column.
  // Changing any spacing here moves the numbers below.
  const std::string text =
      "{\r\n"
      "\t\"n\xC3\xA9v\": \"\xC3\xA9\",\r\n"
      "  \"list\": [1, [true,\n"
      "     null], {\"x~y/z\": -2.5}]\n"
      "}";
  Document doc = parse(text);
  ASSERT_TRUE(doc.ok());
  const Node& root = doc.root();
  EXPECT_EQ(root.position(), (Position{1, 1}));
  const Member* nev = root.findMember("n\xC3\xA9v");
  ASSERT_NE(nev, nullptr);
  EXPECT_EQ(nev->keyPosition, (Position{2, 2}));     // after the tab
  EXPECT_EQ(nev->value.position(), (Position{2, 9}));  // "é" is one column
  const Member& list = root.members()[1];
  EXPECT_EQ(list.keyPosition, (Position{3, 3}));
  EXPECT_EQ(list.value.position(), (Position{3, 11}));
  EXPECT_EQ(list.value.at(0)->position(), (Position{3, 12}));
  EXPECT_EQ(list.value.at(1)->at(1)->position(), (Position{4, 6}));
  const Node& obj = *list.value.at(2);
  EXPECT_EQ(obj.position(), (Position{4, 13}));
  EXPECT_EQ(obj.members()[0].keyPosition, (Position{4, 14}));
  // The key fills columns 14 to 20, then come the colon and a space; the number starts at its
  // minus sign.
  EXPECT_EQ(obj.members()[0].value.position(), (Position{4, 23}));
  checkTree(text, doc);
}

TEST(JsonTree, PositionsHoldAcrossShapes) {
  // The first text has a bracket and an escaped quote inside a string, which must not be taken for
  // structure, and the last has integers too large for 64 bits.
  const char* texts[] = {
      "\xEF\xBB\xBF  [0, -1, 2.5e3, \"\\\"]\\\\\", {\"\": []}]",
      "{\"a\":{\"b\":{\"c\":[[[\"d\"]]]}},\"e\":[{},{},[]],\"f\":-0.0}",
      "[\n\n\t1\n,\n\"\xE2\x82\xAC\xE2\x82\xAC\"\n,\"x\",\n{\"\xF0\x9F\x98\x80\":\t\"y\"}]",
      "[123456789012345678901234567890, 18446744073709551616, 1, true, false, null]",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Document doc = parse(text);
    ASSERT_TRUE(doc.ok()) << doc.errors()[0].message;
    checkTree(text, doc);
  }
}

TEST(JsonTree, PointersEscapeTildeAndSlash) {
  Document doc = parse(R"({"a/b": {"m~n": [0, {"~1": 1, "": 2, "/": 3}]}})");
  ASSERT_TRUE(doc.ok());
  const Node& inner = *doc.root().find("a/b")->find("m~n")->at(1);
  EXPECT_EQ(doc.root().pointer(), "");
  EXPECT_EQ(inner.pointer(), "/a~1b/m~0n/1");
  // The tilde of the key is escaped as ~0 and the 1 follows as it is. Decoding must not go on to
  // read the result ~1 as a slash.
  EXPECT_EQ(inner.find("~1")->pointer(), "/a~1b/m~0n/1/~01");
  // An empty key adds a slash with nothing after it, which differs from the pointer without that
  // slash.
  EXPECT_EQ(inner.find("")->pointer(), "/a~1b/m~0n/1/");
  EXPECT_EQ(inner.find("/")->pointer(), "/a~1b/m~0n/1/~1");
  EXPECT_EQ(escapePointerToken("~/~"), "~0~1~0");

  EXPECT_EQ(resolvePointer(doc.root(), "/a~1b/m~0n/1/~01"), inner.find("~1"));
  // In turn: no leading slash, an unknown escape, a tilde cut off at the end, an index with a
  // leading zero, the - token, an index past the end and a missing member. The 01 matters because
  // element 1 exists.
  for (const char* bad : {"a~1b", "/a~2b", "/a~", "/a~1b/m~0n/01", "/a~1b/m~0n/-", "/a~1b/m~0n/9", "/nope"}) {
    EXPECT_EQ(resolvePointer(doc.root(), bad), nullptr) << bad;
  }
}

TEST(JsonTree, AccessorsCheckTheKind) {
  Document doc = parse(R"({"b": true, "i": 7, "f": 1.5, "s": "hi", "n": null, "a": [1, 2], "o": {"k": 1}})");
  ASSERT_TRUE(doc.ok());
  const Node& r = doc.root();
  EXPECT_EQ(r.find("b")->asBool(), true);
  EXPECT_EQ(r.find("i")->asInt(), 7);
  // An integer can be read as a double, but a float cannot be read as an integer, as the check on
  // 1.5 below shows.
  EXPECT_EQ(r.find("i")->asDouble(), 7.0);
  EXPECT_EQ(r.find("f")->asDouble(), 1.5);
  EXPECT_EQ(r.find("s")->asString(), "hi");
  EXPECT_FALSE(r.find("f")->asInt());
  EXPECT_FALSE(r.find("s")->asBool());
  EXPECT_FALSE(r.find("i")->asString());
  EXPECT_FALSE(r.find("b")->asDouble());
  EXPECT_TRUE(r.find("n")->isNull());
  EXPECT_EQ(r.find("missing"), nullptr);
  // Asking the wrong kind of container gives null, just as a missing key or an index past the end
  // does, so lookups need no kind check first.
  EXPECT_EQ(r.find("a")->find("k"), nullptr);
  EXPECT_EQ(r.find("o")->at(0), nullptr);
  EXPECT_EQ(r.find("a")->at(2), nullptr);
  EXPECT_EQ(r.find("a")->size(), 2u);
  EXPECT_TRUE(r.find("s")->elements().empty());
  EXPECT_TRUE(r.find("s")->members().empty());

  std::vector<std::string> keys;
  for (const Member& m : r.members()) keys.emplace_back(m.key);
  // Members come in the order of the text, not sorted.
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "i", "f", "s", "n", "a", "o"}));

  // Scalars are described with their value, containers by their kind alone.
  EXPECT_EQ(r.find("b")->describe(), "true");
  EXPECT_EQ(r.find("i")->describe(), "the integer 7");
  EXPECT_EQ(r.find("f")->describe(), "the number 1.5");
  EXPECT_EQ(r.find("s")->describe(), "the string \"hi\"");
  EXPECT_EQ(r.find("n")->describe(), "null");
  EXPECT_EQ(r.find("a")->describe(), "an array");
  EXPECT_EQ(kindName(Kind::Object), "an object");
}

TEST(JsonTree, OrderedJsonKeepsFileOrder) {
  Document doc = parse(R"({"z": 1, "a": [true, null, "x"], "m": {"y": 2.5, "b": {}}})");
  ASSERT_TRUE(doc.ok());
  // Compared as text so that the order shows: a sorting map would write a, m, z.
  EXPECT_EQ(toOrderedJson(doc.root()).dump(), R"({"z":1,"a":[true,null,"x"],"m":{"y":2.5,"b":{}}})");
  EXPECT_EQ(toOrderedJson(*doc.root().find("m")).dump(), R"({"y":2.5,"b":{}})");
}

TEST(JsonTree, QuoteEscapesAndCuts) {
  EXPECT_EQ(quote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
  // The limit applies to the content; the dots come on top of it, inside the quotes.
  EXPECT_EQ(quote("abcdef", 3), "\"abc...\"");
  // The limit counts bytes: a takes one and é two, so a cut at 2 would split é and falls back to
  // just after a.
  EXPECT_EQ(quote("a\xC3\xA9", 2), "\"a...\"");  // never half a character
}

TEST(JsonTree, DocumentsMove) {
  Document a = parse("[[1], {\"k\": [2]}]");
  ASSERT_TRUE(a.ok());
  // The links between nodes must survive the move, since pointer() and parent() are used on the
  // new owner's tree below.
  Document b = std::move(a);
  const Node* two = resolvePointer(b.root(), "/1/k/0");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->pointer(), "/1/k/0");
  // Climbs from the number to the array under k, to the object, to the root, which must be the
  // root of b.
  EXPECT_EQ(two->parent()->parent()->parent(), &b.root());
}

}  // namespace
}  // namespace tesslar::json
