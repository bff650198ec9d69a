/*
 * Turns a UTF-8 string into positioned glyph quads that point into a distance-field atlas. The
 * fonts are loaded once, from an atlas built into the program or else baked from installed files,
 * and shared from then on. Fonts::layout() splits the text into styled runs, decodes each into
 * items with a face, size and advance, cuts the items into lines, then aligns the lines and emits
 * quads. Face 0 is the regular font and face 1 the bold one throughout, and y grows downward from
 * the top of the box.
 */
#include "platform/draw/text_layout.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "platform/core/text.hpp"
#include "platform/draw/font_atlas.hpp"
#include "platform/io/file_util.hpp"

namespace tesslar {

// Decodes one UTF-8 character and moves `i` past it; `i` must be below s.size() on entry. Bad
// input yields U+FFFD and still consumes at least the first byte, so a loop over the text ends. A
// byte that breaks off a sequence is not consumed, and the next call reads it as a start: C3 41
// gives U+FFFD, then 'A'.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t c = byte(i++);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
  if (extra < 0 || c >= 0xF8) return 0xFFFD;
  // Keeps the payload bits of the first byte: 5, 4 or 3 of them for 1, 2 or 3 following bytes. For
  // C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives 0xE9.
  uint32_t cp = c & (0x3Fu >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3Fu);
  }
  return cp;
}

// ---- rich text ----------------------------------------------------------------------------

namespace {

// Takes #RRGGBB or #RRGGBBAA in either letter case; alpha stays 1 when it is left out. `out` is
// written only on success, so a failed parse can be followed by namedColor().
bool parseHexColor(std::string_view v, Color& out) {
  if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return false;
  float c[4] = {1, 1, 1, 1};
  // `k` steps over digit pairs and the 1 in `j` skips the '#'. In #FF8000, k = 2 reads "80", which
  // is 128, and stores 128 / 255, about 0.5, in c[1].
  for (size_t k = 0; k + 1 < v.size(); k += 2) {
    int value = 0;
    for (size_t j = 1 + k; j < 3 + k; ++j) {
      char ch = v[j];
      int d = ch >= '0' && ch <= '9'   ? ch - '0'
              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      value = value * 16 + d;
    }
    c[k / 2] = static_cast<float>(value) / 255.0f;
  }
  out = {c[0], c[1], c[2], c[3]};
  return true;
}

// Names must match exactly, in lower case; `out` is left alone when none does.
bool namedColor(std::string_view v, Color& out) {
  static const std::pair<std::string_view, Color> names[] = {{"black", {0, 0, 0, 1}},
                                                             {"white", {1, 1, 1, 1}},
                                                             {"red", {1, 0, 0, 1}},
                                                             {"green", {0, 0.5f, 0, 1}},
                                                             {"lime", {0, 1, 0, 1}},
                                                             {"blue", {0, 0, 1, 1}},
                                                             {"yellow", {1, 1, 0, 1}},
                                                             {"cyan", {0, 1, 1, 1}},
                                                             {"aqua", {0, 1, 1, 1}},
                                                             {"magenta", {1, 0, 1, 1}},
                                                             {"grey", {0.5f, 0.5f, 0.5f, 1}},
                                                             {"gray", {0.5f, 0.5f, 0.5f, 1}},
                                                             {"orange", {1, 0.65f, 0, 1}},
                                                             {"purple", {0.5f, 0, 0.5f, 1}},
                                                             {"brown", {0.65f, 0.16f, 0.16f, 1}},
                                                             {"navy", {0, 0, 0.5f, 1}},
                                                             {"silver", {0.75f, 0.75f, 0.75f, 1}},
                                                             {"maroon", {0.5f, 0, 0, 1}},
                                                             {"olive", {0.5f, 0.5f, 0, 1}},
                                                             {"teal", {0, 0.5f, 0.5f, 1}}};
  for (auto& [n, c] : names)
    if (n == v) {
      out = c;
      return true;
    }
  return false;
}

// An open tag and the style in force before it, which its closing tag brings back. The text in
// `saved` is empty, since the run is flushed before the tag is pushed.
struct TagState {
  std::string name;
  TextRun saved;
};

}  // namespace

// Splits text into runs of one style, handling b, i, size and color tags. A tag that is unknown,
// malformed or closed out of order is not dropped but stays in the text as written. A tag left
// open applies to the end. Empty runs are left out, so empty text gives no runs at all.
std::vector<TextRun> parseRichText(std::string_view text, const TextStyle& base) {
  std::vector<TextRun> runs;
  TextRun cur{"", base.color, base.fontSize, base.bold, base.italic};
  std::vector<TagState> open;
  auto flush = [&] {
    if (!cur.text.empty()) runs.push_back(cur);
    cur.text.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        bool closing = !tag.empty() && tag[0] == '/';
        std::string_view body = closing ? tag.substr(1) : tag;
        std::string_view name = body.substr(0, body.find('='));
        std::string_view value =
            body.find('=') == std::string_view::npos ? std::string_view() : body.substr(body.find('=') + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
          value = value.substr(1, value.size() - 2);
        bool known = name == "b" || name == "i" || name == "size" || name == "color";
        if (known && closing) {
          // Only the innermost open tag can be closed. In <b><i>x</b>, the </b> meets an open i,
          // so it is kept as text and both styles stay on.
          if (!open.empty() && open.back().name == name) {
            flush();
            TextRun saved = open.back().saved;
            cur.color = saved.color;
            cur.size = saved.size;
            cur.bold = saved.bold;
            cur.italic = saved.italic;
            open.pop_back();
            i = close + 1;
            continue;
          }
        } else if (known) {
          // The change is tried on a copy, so a bad value leaves the current style as it was and
          // the tag falls through to be plain text.
          TextRun next = cur;
          bool ok = true;
          if (name == "b")
            ok = value.empty(), next.bold = true;
          else if (name == "i")
            ok = value.empty(), next.italic = true;
          else if (name == "size") {
            float px = 0;
            std::string_view num = value;
            if (num.ends_with("px")) num.remove_suffix(2);
            // "14px" and "14" both give 14. Testing px > 0 also turns away NaN, for which the
            // comparison is false.
            ok = parseFloat(num, px) && px > 0 && px <= 2000;
            next.size = px;
          } else {
            ok = parseHexColor(value, next.color) || namedColor(value, next.color);
          }
          if (ok) {
            // Text gathered so far belongs to the old style, so it must go out before `cur`
            // changes; `cur` is then pushed with its old values.
            flush();
            open.push_back({std::string(name), cur});
            cur.color = next.color;
            cur.size = next.size;
            cur.bold = next.bold;
            cur.italic = next.italic;
            i = close + 1;
            continue;
          }
        }
      }
    }
    // Also reached for a '<' that began no accepted tag. Only that one character is added, so the
    // rest of the would-be tag is scanned in turn and may hold a real tag.
    cur.text.push_back(text[i]);
    ++i;
  }
  flush();
  return runs;
}

// ---- fonts ----------------------------------------------------------------------------------

struct Fonts::Face {
  float scale = 1;  // font units to bake pixels
  // Already in bake pixels, whereas the kerning below stays in font units until layout() scales
  // it.
  float ascent = 0, descent = 0, lineGap = 0;
  std::unordered_map<uint32_t, Glyph> glyphs;
  std::unordered_map<uint64_t, int> kerning;  // font units, keyed by the two code points

  // The left code point fills the high 32 bits, so the order counts: A then V is a different key
  // from V then A. Widening before the shift is needed, as shifting a 32-bit value by 32 is
  // undefined.
  static uint64_t pair(uint32_t left, uint32_t right) { return uint64_t{left} << 32 | right; }
};

// Defined here, where Face is a complete type, because faces_ owns its Face objects through
// unique_ptr, whose deleter needs that.
Fonts::Fonts() = default;
Fonts::~Fonts() = default;

// Loads on the first call only. A failure is remembered too: later calls return null with the same
// reason and do not try again. The static keeps ownership, so callers must not delete the result.
const Fonts* Fonts::shared(std::string* why) {
  // Declared ahead of `fonts`, whose initialiser writes to it.
  static std::string failure;
  static std::unique_ptr<Fonts> fonts = [] {
    auto f = std::make_unique<Fonts>();
    if (!f->load(failure)) f.reset();
    return f;
  }();
  if (!fonts && why) *why = failure;
  return fonts.get();
}

// The path is empty when the font was not found, the case load() tests for.
std::filesystem::path dejaVuFontPath(bool bold) {
  return dejaVuFontFiles()[bold ? 1 : 0];
}

// Fills atlas_ and faces_, regular first and bold second, since layout() picks the face by index.
// On false the object is not fit for use, and shared() discards it.
bool Fonts::load(std::string& why) {
  auto use = [&](const FaceMetrics& m, const AtlasGlyph* glyphs, size_t count, const KernPair* kerning,
                 size_t kernCount) {
    auto face = std::make_unique<Face>();
    face->scale = m.scale;
    face->ascent = static_cast<float>(m.ascent) * m.scale;
    face->descent = static_cast<float>(m.descent) * m.scale;
    face->lineGap = static_cast<float>(m.lineGap) * m.scale;
    for (size_t k = 0; k < count; ++k) face->glyphs[glyphs[k].codepoint] = glyphs[k].glyph;
    for (size_t k = 0; k < kernCount; ++k) face->kerning[Face::pair(kerning[k].left, kerning[k].right)] = kerning[k].units;
    faces_.push_back(std::move(face));
  };
  atlas_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  const PrebakedAtlas& pre = prebakedGlyphAtlas();
  // Both faces are required, because layout() indexes faces_[1] for bold runs.
  if (pre.faceCount == 2) {
    // Only the rows in use are stored; those below keep the zeros assigned above.
    if (pre.rows) std::memcpy(atlas_.data(), pre.pixels, pre.rows * kAtlasSize);
    for (size_t f = 0; f < pre.faceCount; ++f) {
      const PrebakedFace& p = pre.faces[f];
      use(p.metrics, p.glyphs, p.count, p.kerning, p.kernCount);
    }
    return true;
  }
  // The build found no fonts: bake the installed ones now.
  const std::vector<std::filesystem::path> files = dejaVuFontFiles();
  const char* names[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
  std::vector<std::string> bytes(files.size());
  for (size_t k = 0; k < files.size(); ++k) {
    if (files[k].empty()) {
      why = std::string("the font ") + names[k] + " is not installed (Debian package fonts-dejavu-core)";
      return false;
    }
    if (!readFileCapped(files[k], size_t{32} << 20, bytes[k], why)) return false;
  }
  GlyphAtlas baked;
  if (!bakeGlyphAtlas({bytes.begin(), bytes.end()}, baked, why)) {
    why = "the DejaVu faces in " + files[0].parent_path().string() + ": " + why;
    return false;
  }
  // atlas_ keeps its kAtlasSize by kAtlasSize size here, so the baked image must not be larger
  // than that.
  std::copy(baked.pixels.begin(), baked.pixels.end(), atlas_.begin());
  for (const AtlasFace& f : baked.faces)
    use(f.metrics, f.glyphs.data(), f.glyphs.size(), f.kerning.data(), f.kerning.size());
  return true;
}

// Falls back to U+FFFD, or to '?' where the face has no entry for that. Null means there is
// nothing to draw, and layout() then leaves the character out. The pointer goes into the face's
// map, so it lives as long as this object.
const Fonts::Glyph* Fonts::glyph(int face, uint32_t cp) const {
  const Face& f = *faces_[static_cast<size_t>(face)];
  auto it = f.glyphs.find(cp);
  if (it != f.glyphs.end() && it->second.baked) return &it->second;
  it = f.glyphs.find(0xFFFD);
  if (it == f.glyphs.end()) it = f.glyphs.find('?');
  return it != f.glyphs.end() && it->second.baked ? &it->second : nullptr;
}

// ---- layout ---------------------------------------------------------------------------------

namespace {

struct Item {
  uint32_t cp;  // '\n' ends a line
  int face;
  float size;
  Color color;
  bool italic;
  float advance;  // pixels, kerning with the previous glyph included
};

struct LineRange {
  size_t begin, end;  // items [begin, end)
};

}  // namespace

// Width and height are the box to align in, and width is also the wrapping limit; nothing is
// clipped to them. The text is measured in full before any quad is placed, because vertical
// alignment needs the height of all lines.
TextLayout Fonts::layout(std::string_view text, const TextStyle& style, float width, float height) const {
  TextLayout out;
  std::vector<TextRun> runs =
      style.rich
          ? parseRichText(text, style)
          : std::vector<TextRun>{{std::string(text), style.color, style.fontSize, style.bold, style.italic}};
  const Face& regular = *faces_[0];
  // Line height as a multiple of the font size. It comes from the regular face alone, so bold
  // words do not change the spacing.
  const float lineFactor = (regular.ascent - regular.descent + regular.lineGap) / kBakePixels;

  std::vector<Item> items;
  uint32_t prev = 0;
  int prevFace = -1;
  for (const TextRun& run : runs) {
    const int face = run.bold ? 1 : 0;
    const float s = run.size / kBakePixels;
    const Face& f = *faces_[static_cast<size_t>(face)];
    size_t i = 0;
    while (i < run.text.size()) {
      uint32_t cp = nextCodepoint(run.text, i);
      if (cp == '\r') continue;
      if (cp == '\n') {
        items.push_back({cp, face, run.size, run.color, run.italic, 0});
        prev = 0;
        continue;
      }
      if (cp == '\t') cp = ' ';
      const Glyph* g = glyph(face, cp);
      if (!g) continue;
      float adv = g->advance * s;
      // A pair counts only within one face, and prev is 0 at the start and after a newline, so
      // none spans a written line break. The stored value is in font units: f.scale takes it to
      // bake pixels, and s to the run's size.
      if (prev && prevFace == face) {
        auto k = f.kerning.find(Face::pair(prev, cp));
        if (k != f.kerning.end()) adv += static_cast<float>(k->second) * f.scale * s;
      }
      items.push_back({cp, face, run.size, run.color, run.italic, adv});
      prev = cp;
      prevFace = face;
    }
  }

  // Lines: at each newline, and (when wrapping) after the last space that keeps a line inside the
  // width; a word longer than the width breaks where it overflows.
  std::vector<LineRange> lines;
  size_t begin = 0;
  float lineW = 0;
  size_t lastSpace = SIZE_MAX;
  for (size_t k = 0; k < items.size(); ++k) {
    const Item& it = items[k];
    if (it.cp == '\n') {
      // The newline item lies outside the range, yet for an empty line items[l.begin] is that very
      // newline, which is where lineSize() finds the height.
      lines.push_back({begin, k});
      begin = k + 1;
      lineW = 0;
      lastSpace = SIZE_MAX;
      continue;
    }
    // Spaces never start a new line; they may hang past the edge. k > begin leaves at least one
    // glyph on each wrapped line, however narrow the box. The 0.01 allows for rounding, so text
    // that just fits is not split.
    if (style.wrap && width > 0 && it.cp != ' ' && k > begin && lineW + it.advance > width + 0.01f) {
      size_t next = k;
      if (lastSpace != SIZE_MAX) {
        lines.push_back({begin, lastSpace});
        next = lastSpace + 1;
      } else {
        lines.push_back({begin, k});
      }
      begin = next;
      lineW = 0;
      // The start of the current word moves down with the break, so its width is counted again.
      // With advances of 10 and a width of 45, "aa bb" overflows at the last b: the first line is
      // "aa", the space is dropped, and the new line starts with 10 for the first b.
      for (size_t j = begin; j < k; ++j) lineW += items[j].advance;
      lastSpace = SIZE_MAX;
      for (size_t j = begin; j < k; ++j)
        if (items[j].cp == ' ') lastSpace = j;
    }
    if (it.cp == ' ') lastSpace = k;
    lineW += it.advance;
  }
  lines.push_back({begin, items.size()});

  auto lineSize = [&](const LineRange& l) {
    float size = 0;
    for (size_t k = l.begin; k < l.end; ++k) size = std::max(size, items[k].size);
    if (size == 0)
      size = l.begin < items.size() ? items[l.begin].size : style.fontSize;  // an empty line keeps its height
    return size;
  };
  auto lineWidth = [&](const LineRange& l) {
    size_t e = l.end;
    while (e > l.begin && items[e - 1].cp == ' ') --e;  // trailing spaces do not count for alignment
    float w = 0;
    for (size_t k = l.begin; k < e; ++k) w += items[k].advance;
    return w;
  };

  float blockH = 0;
  for (const LineRange& l : lines) blockH += lineSize(l) * lineFactor * style.lineSpacing;
  // Relies on the alignment values running row by row: top, middle, bottom, each left, centre,
  // right. Value 5 gives 5 / 3 = 1 and 5 % 3 = 2, middle right.
  const int a = static_cast<int>(style.alignment);
  const int vert = a / 3, horiz = a % 3;
  float y = vert == 0 ? 0 : vert == 1 ? (height - blockH) * 0.5f : height - blockH;
  out.height = blockH;
  out.lines = static_cast<int>(lines.size());
  for (const LineRange& l : lines) {
    const float size = lineSize(l);
    const float lw = lineWidth(l);
    out.width = std::max(out.width, lw);
    float x = horiz == 0 ? 0 : horiz == 1 ? (width - lw) * 0.5f : width - lw;
    // One baseline for the line, set by its largest size, so smaller text beside it stands on the
    // same level.
    const float baseline = y + (regular.ascent / kBakePixels) * size;
    for (size_t k = l.begin; k < l.end; ++k) {
      const Item& it = items[k];
      const Glyph* g = glyph(it.face, it.cp);
      const float s = it.size / kBakePixels;
      // Blank glyphs such as the space have no area: they add no quad but still move x on. There
      // is no italic face, so italic is passed on in the quad's last value.
      if (g && g->x1 > g->x0)
        out.quads.push_back({x + g->x0 * s, baseline + g->y0 * s, x + g->x1 * s, baseline + g->y1 * s, g->u0,
                             g->v0, g->u1, g->v1, it.color, it.italic ? 0.2f : 0.0f});
      x += it.advance;
    }
    y += size * lineFactor * style.lineSpacing;
  }
  return out;
}

// Gives the size of the text unwrapped, with only newlines breaking it. Trailing spaces do not add
// to the width, and empty text still has the height of one line.
Vector2 Fonts::measure(std::string_view text, const TextStyle& style) const {
  TextStyle s = style;
  s.wrap = false;
  s.alignment = TextAlign::UpperLeft;
  TextLayout l = layout(text, s, 0, 0);
  return {l.width, l.height};
}

}  // namespace tesslar
