// Fuzzes json::parse: it must never crash, hang or leak, must agree with nlohmann on what is JSON,
// and every position and pointer it hands out must lead back to the value it belongs to.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/io/diagnostics.hpp"
#include "platform/io/json_doc.hpp"

namespace json = tesslar::json;

namespace {

// Parses each input with json::parse and compares the outcome with nlohmann's. Accepted text has
// its tree compared and then walked by checkTree, which uses offsetOf and startsValue to tie nodes
// back to the bytes. Refused text has its errors examined instead. Any broken expectation ends in
// check, whose abort makes the fuzzer keep the input.
void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "json_fuzz: %s\n", what);
    std::abort();
  }
}

// Offset of a line and column counted independently of the parser; text.size() for the end.
std::size_t offsetOf(std::string_view text, json::Position p) {
  std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  uint32_t line = 1, column = 1;
  for (; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // UTF-8 continuation bytes do not count, so columns are code points. In {"é":1} the digit is
    // at column 6, and at byte offset 6 although é takes two bytes, because offsets start at 0.
    if ((c & 0xC0) == 0x80) continue;
    if (line == p.line && column == p.column) return i;
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return line == p.line && column == p.column ? text.size() : std::string_view::npos;
}

bool startsValue(const json::Node& n, char c) {
  switch (n.kind()) {
    case json::Kind::Null: return c == 'n';
    case json::Kind::Bool: return c == (*n.asBool() ? 't' : 'f');
    case json::Kind::String: return c == '"';
    case json::Kind::Array: return c == '[';
    case json::Kind::Object: return c == '{';
    // What remains is numbers, which open with a minus sign or a digit.
    default: return c == '-' || (c >= '0' && c <= '9');
  }
}

void checkTree(std::string_view text, const json::Document& doc) {
  // An explicit stack instead of recursion, so deep nesting does not use up the call stack here.
  std::vector<const json::Node*> todo{&doc.root()};
  std::vector<std::string_view> keys;
  while (!todo.empty()) {
    const json::Node* n = todo.back();
    todo.pop_back();
    std::size_t at = offsetOf(text, n->position());
    // The bound is tested first because offsetOf may return the text's size or npos, neither of
    // which can be indexed.
    check(at < text.size() && startsValue(*n, text[at]), "a value's position is not where it starts");
    // Compares addresses, so an equal value elsewhere in the tree does not pass.
    check(json::resolvePointer(doc.root(), n->pointer()) == n, "a pointer does not lead back to its value");
    for (const json::Node& e : n->elements()) todo.push_back(&e);
    keys.clear();
    for (const json::Member& m : n->members()) {
      std::size_t k = offsetOf(text, m.keyPosition);
      check(k < text.size() && text[k] == '"', "a key's position is not its opening quote");
      check(m.value.parent() == n, "a member's parent link is wrong");
      keys.push_back(m.key);
      todo.push_back(&m.value);
    }
    // The result is ignored; the call only exercises suggest with arbitrary keys, the first as the
    // name sought and the others as candidates.
    if (keys.size() > 1) (void)json::suggest(keys.front(), std::span(keys).subspan(1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The loader's own limits, so the fuzzer sees the depths and counts files may have.
  json::Document doc = json::parse(text, json::Limits{});
  const bool valid = nlohmann::json::accept(text);
  // Runs before the split below, so refused texts are compared as well as accepted ones.
  check(json::detail::describeDocument(doc) ==
            json::detail::describeDocument(json::detail::parseThroughNlohmann(text, json::Limits{})),
        "the quick reading differs from nlohmann's lexer");

  if (doc.ok()) {
    check(valid, "accepted a text that is not JSON");
    // Ordered JSON keeps members in sequence, so a difference in key order fails too.
    check(json::toOrderedJson(doc.root()) == nlohmann::ordered_json::parse(text), "the tree differs from nlohmann's");
    checkTree(text, doc);
    return 0;
  }

  const json::ParseError& first = doc.errors().front();
  // Only these two kinds mean that nlohmann must refuse as well, as it does for 1e999. Other kinds
  // may arise on valid JSON, so nothing is concluded from them.
  if (first.kind == json::ErrorKind::Syntax || first.kind == json::ErrorKind::NumberOutOfRange) {
    check(!valid, "rejected valid JSON as malformed");
    check(doc.errors().size() == 1, "more than one syntax error");
  }
  for (const json::ParseError& e : doc.errors()) {
    check(!e.message.empty(), "an error without a message");
    // The end of the text is allowed, since input can stop too early; only npos fails.
    check(offsetOf(text, e.position) != std::string_view::npos, "an error position outside the text");
  }
  json::Diagnostics diagnostics;
  diagnostics.addParseErrors("fuzz.json", doc);
  check(!diagnostics.format(10).empty(), "no text for the errors");
  return 0;
}
