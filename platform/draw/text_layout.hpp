#pragma once
// Text in DejaVu: glyphs baked once as signed distance fields (sharp at any size), rich-text
// runs, line breaking and the nine alignments. Layout happens on the CPU; the renderer draws quads.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/render/gui.hpp"

namespace tesslar {

struct TextStyle {
  float fontSize = 14;  // pixels from the lowest descender to the highest ascender of a line
  Color color = Color::white();
  TextAlign alignment = TextAlign::UpperLeft;
  bool rich = false;  // <b>, <i>, <size=N>, <color=#rrggbb[aa]|name>
  bool wrap = true;   // break lines at spaces to fit the width
  bool bold = false;
  bool italic = false;
  float lineSpacing = 1;
};

// One glyph to draw; layout space has its origin at the rectangle's top-left with y down.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;  // in the atlas, v down
  Color color;
  float shear = 0;  // italic: x shift per unit of height above the bottom edge
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  float width = 0;   // the widest line
  float height = 0;  // all lines
  int lines = 0;
};

// One run of rich text with its style.
struct TextRun {
  std::string text;
  Color color;
  float size;
  bool bold;
  bool italic;
};
// Splits rich text into runs; an unknown or unbalanced tag stays as written.
std::vector<TextRun> parseRichText(std::string_view text, const TextStyle& base);

class Fonts {
 public:
  // DejaVu Sans and DejaVu Sans Bold, baked on first use; nullptr (with `why`) if the fonts are missing.
  static const Fonts* shared(std::string* why = nullptr);

  static constexpr int kAtlasSize = 1024;
  static constexpr float kBakePixels = 48;  // line height the distance fields were baked at
  static constexpr int kPadding = 6;

  // One channel, kAtlasSize square, rows from the top.
  const std::vector<uint8_t>& atlas() const { return atlas_; }

  TextLayout layout(std::string_view text, const TextStyle& style, float width, float height) const;
  // The size of the laid-out text without a width limit.
  Vector2 measure(std::string_view text, const TextStyle& style) const;

  struct Glyph {
    float advance = 0;                     // at kBakePixels
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box from the pen on the baseline, y down
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool baked = false;
  };
  struct Face;

  ~Fonts();
  Fonts();

 private:
  bool load(std::string& why);
  const Glyph* glyph(int face, uint32_t codepoint) const;
  std::vector<uint8_t> atlas_;
  std::vector<std::unique_ptr<Face>> faces_;
};

// Where DejaVu Sans (or its bold face) is installed; empty when it is not.
std::filesystem::path dejaVuFontPath(bool bold = false);

// Decodes one UTF-8 code point at `i` (moving it on); malformed bytes give U+FFFD.
uint32_t nextCodepoint(std::string_view s, size_t& i);

}  // namespace tesslar
