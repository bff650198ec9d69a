// Rich text, line breaking and alignment in DejaVu.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "platform/draw/font_atlas.hpp"
#include "platform/draw/text_layout.hpp"
#include "platform/io/file_util.hpp"

namespace tesslar {
namespace {

// Follows text through its stages: bytes to code points, tags to styled runs, runs to measured and
// broken lines, lines to placed glyph quads, and last the atlas those quads draw from. The layout
// tests take their expected sizes from measure() with the same style, so they hold without fixed
// glyph widths. They share one set of fonts, fetched through this helper, which throws the reason
// when the fonts cannot be had, so that a test fails with a message instead of using a null
// pointer.
const Fonts& fonts() {
  std::string why;
  const Fonts* f = Fonts::shared(&why);
  if (!f) throw std::runtime_error(why);
  return *f;
}

TEST(RichText, TagsStyleTheirRunsAndAnythingElseStaysText) {
  TextStyle base;
  base.fontSize = 20;
  auto runs = parseRichText("level <b>1</b> <color=#ff0000>red</color><size=40>big</size>", base);
  // The runs are "level ", "1", the single space, "red" and "big". The space is a run of its own
  // because its style differs from both neighbours.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, "level ");
  EXPECT_TRUE(runs[1].bold);
  EXPECT_EQ(runs[1].text, "1");
  EXPECT_FALSE(runs[2].bold);
  EXPECT_EQ(runs[3].color, Color::red());
  EXPECT_EQ(runs[4].size, 40);

  struct Case {
    const char* text;
    const char* shown;
  };
  // An unknown tag, a closing tag with nothing open and a value that does not parse are shown as
  // typed. A valid tag left open still vanishes from the text.
  for (const Case& c : {Case{"a<q>b", "a<q>b"}, Case{"a</b>b", "a</b>b"}, Case{"<size=x>a", "<size=x>a"},
                        Case{"<color=nope>a", "<color=nope>a"}, Case{"1 < 2", "1 < 2"},
                        Case{"<b>open", "open"}, Case{"<color=red>r</color>", "r"}}) {
    std::string shown;
    for (auto& r : parseRichText(c.text, base)) shown += r.text;
    EXPECT_EQ(shown, c.shown) << c.text;
  }
}

TEST(TextLayout, LinesBreakAtSpacesToFitTheWidthAndAtNewlines) {
  TextStyle s;
  s.fontSize = 20;
  const float oneLine = fonts().measure("x", s).y;
  TextLayout wide = fonts().layout("one two three", s, 1000, 100);
  EXPECT_EQ(wide.lines, 1);
  // One pixel more than "one two" needs leaves no room for "three", so the break must fall at the
  // second space.
  TextLayout narrow = fonts().layout("one two three", s, fonts().measure("one two", s).x + 1, 100);
  EXPECT_EQ(narrow.lines, 2);
  EXPECT_NEAR(narrow.height, 2 * oneLine, 0.01f);
  // The box is already one pixel wider than the words. The second pixel is slack for a glyph whose
  // quad reaches past its advance.
  for (const GlyphQuad& q : narrow.quads) EXPECT_LE(q.x1, fonts().measure("one two", s).x + 2);
  EXPECT_EQ(fonts().layout("a\n\nb", s, 1000, 100).lines, 3) << "an empty line keeps its place";
  EXPECT_EQ(fonts().layout("abcdefghijklmnop", s, 30, 100).lines > 1, true)
      << "a word wider than the box breaks";
  // The same text broke in a wider box above, so a single line at width 10 comes from the switch
  // alone.
  s.wrap = false;
  EXPECT_EQ(fonts().layout("one two three", s, 10, 100).lines, 1);
}

TEST(TextLayout, AlignmentPlacesTheBlockInTheRect) {
  TextStyle s;
  s.fontSize = 20;
  auto box = [&](TextAlign a) {
    s.alignment = a;
    TextLayout l = fonts().layout("Hi", s, 200, 100);
    // The bounds start inside out, so the first quad sets all four. A layout without quads would
    // leave 1e9 on the left and fail the first check below.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const GlyphQuad& q : l.quads) {
      x0 = std::min(x0, q.x0), y0 = std::min(y0, q.y0), x1 = std::max(x1, q.x1), y1 = std::max(y1, q.y1);
    }
    return std::array<float, 4>{x0, y0, x1, y1};
  };
  // Quad coordinates start at the top left and y grows downwards, so the lower right box has the
  // large values. In the 200 by 100 rect the middle is (100, 50). The vertical tolerance is wider
  // because "Hi" has no descender and its ink sits off the middle of its line.
  auto ul = box(TextAlign::UpperLeft), mc = box(TextAlign::MiddleCenter), lr = box(TextAlign::LowerRight);
  EXPECT_LT(ul[0], 5);
  EXPECT_LT(ul[1], 10);
  EXPECT_NEAR((mc[0] + mc[2]) / 2, 100, 3);
  EXPECT_NEAR((mc[1] + mc[3]) / 2, 50, 6);
  EXPECT_GT(lr[2], 195);
  EXPECT_GT(lr[3], 85);
}

TEST(TextLayout, SizeScalesTheText) {
  TextStyle small, big;
  small.fontSize = 10;
  big.fontSize = 40;
  Vector2 a = fonts().measure("level 12", small), b = fonts().measure("level 12", big);
  EXPECT_NEAR(b.x / a.x, 4, 0.05f);
  EXPECT_NEAR(b.y / a.y, 4, 0.05f);
  // The width in a was measured before this change, so it still stands for the regular face.
  small.bold = true;
  EXPECT_GT(fonts().measure("level 12", small).x, a.x) << "bold is wider";
}

TEST(TextLayout, PairsTheFontKernsSitCloser) {
  TextStyle s;
  s.fontSize = 40;
  // Letters measured one at a time have no neighbour to kern with, so their sum is the unkerned
  // width. The margin of one pixel keeps rounding from passing as kerning.
  const float apart = fonts().measure("A", s).x + fonts().measure("V", s).x;
  EXPECT_LT(fonts().measure("AV", s).x, apart - 1);
  s.bold = true;
  EXPECT_LT(fonts().measure("AV", s).x, fonts().measure("A", s).x + fonts().measure("V", s).x - 1);
}

TEST(Utf8, CodePointsAndMalformedBytes) {
  // The literal is split because a hex escape takes every hex digit that follows, and the "a"
  // would be read as part of it.
  std::string s =
      "é€\xff"
      "a\xc3";
  size_t i = 0;
  EXPECT_EQ(nextCodepoint(s, i), 0xE9u);
  EXPECT_EQ(nextCodepoint(s, i), 0x20ACu);
  // A byte that cannot start a sequence uses up itself alone, so the "a" after it is still read.
  EXPECT_EQ(nextCodepoint(s, i), 0xFFFDu);
  EXPECT_EQ(nextCodepoint(s, i), static_cast<uint32_t>('a'));
  EXPECT_EQ(nextCodepoint(s, i), 0xFFFDu) << "a sequence cut short";
  // Malformed input also moves the index on, up to the end of all 8 bytes, so a loop over the text
  // ends.
  EXPECT_EQ(i, s.size());
}

}  // namespace
}  // namespace tesslar

namespace tesslar {
namespace {

// The build bakes the atlas once and a process then reads no font: what the build wrote must be
// what baking the installed fonts gives, pixel for pixel, glyph for glyph and pair for pair.
TEST(GlyphAtlas, TheBuildsAtlasIsWhatBakingTheInstalledFontsGives) {
  std::vector<std::string> bytes;
  for (const auto& file : dejaVuFontFiles()) {
    std::string why;
    ASSERT_FALSE(file.empty()) << "the DejaVu fonts are installed where the tests run";
    ASSERT_TRUE(readFileCapped(file, size_t{32} << 20, bytes.emplace_back(), why)) << why;
  }
  const PrebakedAtlas& pre = prebakedGlyphAtlas();
  // Stops the test here, since the loop below indexes both faces.
  ASSERT_EQ(pre.faceCount, 2u) << "the build found both faces";
  GlyphAtlas baked;
  std::string why;
  ASSERT_TRUE(bakeGlyphAtlas({bytes[0], bytes[1]}, baked, why)) << why;
  for (size_t f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    const PrebakedFace& p = pre.faces[f];
    const AtlasFace& b = baked.faces[f];
    EXPECT_EQ(p.fingerprint, fontFingerprint(bytes[f])) << "baked from the fonts installed here";
    ASSERT_EQ(p.count, b.glyphs.size());
    for (size_t k = 0; k < p.count; ++k) {
      const AtlasGlyph &x = p.glyphs[k], &y = b.glyphs[k];
      ASSERT_EQ(x.codepoint, y.codepoint);
      EXPECT_EQ(x.glyphIndex, y.glyphIndex);
      // The tuples hold references, so nothing is copied and == compares the values exactly, with
      // no tolerance for the floats.
      auto fields = [](const Fonts::Glyph& g) {
        return std::tie(g.advance, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, g.baked);
      };
      EXPECT_TRUE(fields(x.glyph) == fields(y.glyph)) << "glyph U+" << std::hex << x.codepoint;
    }
    EXPECT_TRUE(std::tie(p.metrics.scale, p.metrics.ascent, p.metrics.descent, p.metrics.lineGap) ==
                std::tie(b.metrics.scale, b.metrics.ascent, b.metrics.descent, b.metrics.lineGap));
    EXPECT_GT(b.kerning.size(), 100u) << "DejaVu kerns its Latin pairs";
    ASSERT_EQ(p.kernCount, b.kerning.size());
    for (size_t k = 0; k < p.kernCount; ++k)
      EXPECT_TRUE(std::tie(p.kerning[k].left, p.kerning[k].right, p.kerning[k].units) ==
                  std::tie(b.kerning[k].left, b.kerning[k].right, b.kerning[k].units));
  }
  // One byte per pixel, in rows of kAtlasSize. The sizes must agree first, because std::equal
  // takes its length from the baked pixels and would read past a shorter prebaked array.
  ASSERT_EQ(pre.rows * Fonts::kAtlasSize, baked.pixels.size());
  EXPECT_TRUE(std::equal(baked.pixels.begin(), baked.pixels.end(), pre.pixels));
  // The atlas in use must begin with the same pixels and hold only zeros after them.
  const std::vector<uint8_t>& used = fonts().atlas();
  EXPECT_TRUE(std::equal(baked.pixels.begin(), baked.pixels.end(), used.begin()));
  EXPECT_TRUE(std::all_of(used.begin() + static_cast<long>(baked.pixels.size()), used.end(),
                          [](uint8_t v) { return v == 0; }));
  EXPECT_NE(fontFingerprint(bytes[0]), fontFingerprint(bytes[1]));
  // Dropping just the first byte must change the fingerprint too.
  EXPECT_NE(fontFingerprint(bytes[0]), fontFingerprint(std::string_view(bytes[0]).substr(1)));
}

}  // namespace
}  // namespace tesslar
