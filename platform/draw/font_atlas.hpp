#pragma once
// The glyph atlas: the DejaVu faces' signed distance fields packed into one texture, with what
// laying text out needs of the fonts (their vertical metrics and the kerning between the baked
// glyphs). Baking takes longer than drawing a frame, so the build bakes it once (the font atlas tool
// writes it as a source of this library) and a process then needs no font file; it bakes from the
// installed fonts only when the build found none. Both run bakeGlyphAtlas, so both give the same
// pixels.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/text_layout.hpp"

namespace tesslar {

struct AtlasGlyph {
  uint32_t codepoint = 0;
  int glyphIndex = 0;  // the font's own, for kerning
  Fonts::Glyph glyph;
};

// Kerning between two baked glyphs, in font units; pairs that kern by nothing are left out.
struct KernPair {
  uint32_t left, right;  // code points
  int units;
};

// A face's metrics, in font units but for the scale to bake pixels.
struct FaceMetrics {
  float scale = 1;  // font units to Fonts::kBakePixels
  int ascent = 0, descent = 0, lineGap = 0;
};

struct AtlasFace {
  std::vector<AtlasGlyph> glyphs;
  std::vector<KernPair> kerning;
  FaceMetrics metrics;
};

struct GlyphAtlas {
  std::vector<uint8_t> pixels;   // Fonts::kAtlasSize wide, rows from the top; only rows in use
  std::vector<AtlasFace> faces;  // in the order of the fonts given
};

// The atlas of the given TrueType files (their bytes); false with `why` when one is no font.
bool bakeGlyphAtlas(const std::vector<std::string_view>& fonts, GlyphAtlas& out, std::string& why);

// Tells font files apart without comparing them whole.
uint64_t fontFingerprint(std::string_view bytes);

// The atlas the build baked, with the fingerprints of the fonts it came from (none when the build
// found no fonts).
struct PrebakedFace {
  uint64_t fingerprint;
  const AtlasGlyph* glyphs;
  size_t count;
  const KernPair* kerning;
  size_t kernCount;
  FaceMetrics metrics;
};
struct PrebakedAtlas {
  const uint8_t* pixels;
  size_t rows;
  const PrebakedFace* faces;
  size_t faceCount;
};
const PrebakedAtlas& prebakedGlyphAtlas();

// The font atlas tool's work: bakes the installed DejaVu faces and writes them as the C++ source
// that defines prebakedGlyphAtlas(); without the fonts, a source that defines an empty one.
bool writePrebakedAtlasSource(const std::filesystem::path& file, std::string& why);

// The installed DejaVu files, regular then bold (empty paths for those missing).
std::vector<std::filesystem::path> dejaVuFontFiles();

}  // namespace tesslar
