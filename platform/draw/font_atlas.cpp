/*
 * Packs the signed distance fields of a fixed set of characters into one square texture and can
 * print the result as C++ source. Baking goes in stages that depend on each other: metrics, glyph
 * entries and kerning are gathered per font, the fields are computed on a few threads, the
 * rectangles are packed, and then pixels and texture coordinates are filled in. Jobs carry the
 * face and slot of their glyph through the later stages. The source writer feeds the installed
 * files through the same bake and adds a fingerprint of each file's bytes.
 */
#include "platform/draw/font_atlas.hpp"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/io/file_util.hpp"

namespace tesslar {

namespace {

// Directories are tried in order and the first regular file wins; an empty path means none had it.
// The error_code overload turns a missing directory into false instead of an exception.
std::filesystem::path findFont(const char* file) {
  const char* dirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF", "/usr/share/fonts/dejavu",
                        "/usr/local/share/fonts"};
  for (const char* d : dirs) {
    std::filesystem::path p = std::filesystem::path(d) / file;
    std::error_code ec;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

// 95 ASCII characters (32 to 126), 96 from Latin-1 (160 to 255) and 16 picked ones give 207 code
// points; the control codes 127 to 159 are passed over.
std::vector<uint32_t> bakedCodepoints() {
  std::vector<uint32_t> cps;
  for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
  for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu, 0x2190u,
                     0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2713u, 0xFFFDu})
    cps.push_back(c);
  return cps;
}

}  // namespace

std::vector<std::filesystem::path> dejaVuFontFiles() {
  return {findFont("DejaVuSans.ttf"), findFont("DejaVuSans-Bold.ttf")};
}

uint64_t fontFingerprint(std::string_view bytes) {
  // FNV-1a over eight bytes at a time, and the length: a different version or a damaged copy of
  // the font changes it.
  uint64_t h = 0xcbf29ce484222325ull ^ bytes.size();
  // A 20-byte input takes two words here, at offsets 0 and 8, and its last four bytes one at a
  // time below.
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    h = (h ^ word) * 0x100000001b3ull;
  }
  // Without the cast a char of 0x80 or more could be sign-extended and disturb the upper bits of
  // the hash.
  for (; i < bytes.size(); ++i) h = (h ^ static_cast<uint8_t>(bytes[i])) * 0x100000001b3ull;
  return h;
}

bool bakeGlyphAtlas(const std::vector<std::string_view>& fonts, GlyphAtlas& out, std::string& why) {
  // Holds its glyph by face and slot, not by pointer, since the glyph vectors still grow while
  // jobs are added.
  struct Job {
    int face;
    size_t slot;  // in out.faces[face].glyphs
    int glyphIndex;
    unsigned char* sdf = nullptr;
    int w = 0, h = 0, xoff = 0, yoff = 0;
  };
  std::vector<stbtt_fontinfo> infos(fonts.size());
  std::vector<float> scales(fonts.size());
  // The faces are reset at once, while out.pixels is replaced only on success, so after false the
  // two need not match.
  out.faces.assign(fonts.size(), {});
  std::vector<Job> jobs;
  const std::vector<uint32_t> cps = bakedCodepoints();
  for (size_t f = 0; f < fonts.size(); ++f) {
    const auto* data = reinterpret_cast<const unsigned char*>(fonts[f].data());
    if (!stbtt_InitFont(&infos[f], data, stbtt_GetFontOffsetForIndex(data, 0))) {
      why = "font " + std::to_string(f + 1) + " is not a TrueType font";
      return false;
    }
    scales[f] = stbtt_ScaleForPixelHeight(&infos[f], Fonts::kBakePixels);
    FaceMetrics& m = out.faces[f].metrics;
    m.scale = scales[f];
    stbtt_GetFontVMetrics(&infos[f], &m.ascent, &m.descent, &m.lineGap);
    std::vector<AtlasGlyph>& glyphs = out.faces[f].glyphs;
    for (uint32_t cp : cps) {
      int g = stbtt_FindGlyphIndex(&infos[f], static_cast<int>(cp));
      // Glyph 0 is the font's missing-glyph shape. Characters without a glyph are left out, but
      // U+FFFD is kept even then, so each face has an entry for it.
      if (g == 0 && cp != 0xFFFD) continue;
      int adv = 0, lsb = 0;
      stbtt_GetGlyphHMetrics(&infos[f], g, &adv, &lsb);
      AtlasGlyph glyph;
      glyph.codepoint = cp;
      glyph.glyphIndex = g;
      glyph.glyph.advance = static_cast<float>(adv) * scales[f];
      glyphs.push_back(glyph);
      jobs.push_back({static_cast<int>(f), glyphs.size() - 1, g});
    }
    // Tries all ordered pairs, as A before V may kern differently from V before A; this needs the
    // face's glyph list complete.
    for (const AtlasGlyph& a : glyphs)
      for (const AtlasGlyph& b : glyphs)
        if (int units = stbtt_GetGlyphKernAdvance(&infos[f], a.glyphIndex, b.glyphIndex))
          out.faces[f].kerning.push_back({a.codepoint, b.codepoint, units});
  }
  // The distance fields are independent of each other: bake them on a few threads. The font data
  // is only read; each glyph writes its own job.
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  // Each worker strides through the list: with 4 workers, thread 1 does jobs 1, 5, 9 and so on,
  // and the calling thread takes share 0. jobs must not be resized while this runs.
  auto bake = [&](size_t first) {
    for (size_t i = first; i < jobs.size(); i += workers) {
      Job& j = jobs[i];
      const auto f = static_cast<size_t>(j.face);
      // The outline has the value 128 and each pixel of distance changes it by 128 / kPadding, so
      // the field reaches 0 just kPadding pixels outside the shape.
      j.sdf = stbtt_GetGlyphSDF(&infos[f], scales[f], j.glyphIndex, Fonts::kPadding, 128,
                                128.0f / Fonts::kPadding, &j.w, &j.h, &j.xoff, &j.yoff);
    }
  };
  {
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(bake, t);
    bake(0);
    for (auto& t : threads) t.join();
  }
  std::vector<const Job*> pending;
  std::vector<stbrp_rect> rects;
  for (const Job& j : jobs) {
    if (!j.sdf) {
      out.faces[static_cast<size_t>(j.face)].glyphs[j.slot].glyph.baked = true;  // a blank glyph (space): nothing to draw
      continue;
    }
    pending.push_back(&j);
    stbrp_rect r{};
    r.id = static_cast<int>(pending.size() - 1);
    // One spare column and row separate neighbours: a field 20 wide reserves 21 and fills 20,
    // leaving zeros that keep filtering from picking up the next glyph.
    r.w = j.w + 1;
    r.h = j.h + 1;
    rects.push_back(r);
  }
  constexpr int size = Fonts::kAtlasSize;
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size, 0);
  std::vector<stbrp_node> nodes(size);
  stbrp_context ctx;
  stbrp_init_target(&ctx, size, size, nodes.data(), static_cast<int>(nodes.size()));
  stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()));
  int rows = 0;
  for (const stbrp_rect& r : rects) {
    const Job& p = *pending[static_cast<size_t>(r.id)];
    Fonts::Glyph& glyph = out.faces[static_cast<size_t>(p.face)].glyphs[p.slot].glyph;
    // A rectangle that found no room leaves its glyph unbaked, yet its field is still freed below.
    if (r.was_packed) {
      for (int y = 0; y < p.h; ++y)
        std::memcpy(&pixels[static_cast<size_t>(r.y + y) * size + static_cast<size_t>(r.x)], p.sdf + y * p.w,
                    static_cast<size_t>(p.w));
      rows = std::max(rows, r.y + p.h);
      const float inv = 1.0f / size;
      glyph.x0 = static_cast<float>(p.xoff);
      glyph.y0 = static_cast<float>(p.yoff);
      glyph.x1 = static_cast<float>(p.xoff + p.w);
      glyph.y1 = static_cast<float>(p.yoff + p.h);
      // Coordinates are fractions of the full kAtlasSize square, including v, although unused rows
      // are cut off later.
      glyph.u0 = static_cast<float>(r.x) * inv;
      glyph.v0 = static_cast<float>(r.y) * inv;
      glyph.u1 = static_cast<float>(r.x + p.w) * inv;
      glyph.v1 = static_cast<float>(r.y + p.h) * inv;
      glyph.baked = true;
    }
    stbtt_FreeSDF(p.sdf, nullptr);
  }
  pixels.resize(static_cast<size_t>(rows) * size);
  out.pixels = std::move(pixels);
  return true;
}

bool writePrebakedAtlasSource(const std::filesystem::path& file, std::string& why) {
  std::vector<std::string> bytes;
  for (const std::filesystem::path& p : dejaVuFontFiles()) {
    // A missing face ends the loop, so bytes holds two entries only when both were found; a face
    // that is found but cannot be read fails the whole call.
    if (p.empty()) break;
    if (!readFileCapped(p, size_t{32} << 20, bytes.emplace_back(), why)) return false;
  }
  GlyphAtlas atlas;
  if (bytes.size() == 2) {
    if (!bakeGlyphAtlas({bytes[0], bytes[1]}, atlas, why)) return false;
  } else {
    bytes.clear();  // without both faces a process bakes from whatever it finds, or reports them missing
  }
  std::ostringstream s;
  s << std::hexfloat;  // floats written exactly
  s << "// Written by the font atlas tool at build time from the installed DejaVu faces.\n"
       "#include \"platform/draw/font_atlas.hpp\"\n\nnamespace tesslar {\n\nnamespace {\n\n";
  if (!atlas.pixels.empty()) {
    s << "const uint8_t kPixels[] = {";
    for (size_t i = 0; i < atlas.pixels.size(); ++i) s << (i ? "," : "") << (i % 32 ? "" : "\n") << unsigned{atlas.pixels[i]};
    s << "};\n\n";
  }
  for (size_t f = 0; f < atlas.faces.size(); ++f) {
    s << "const AtlasGlyph kFace" << f << "[] = {\n";
    for (const AtlasGlyph& a : atlas.faces[f].glyphs) {
      const Fonts::Glyph& g = a.glyph;
      s << "    {" << a.codepoint << "u, " << a.glyphIndex << ", {" << g.advance << ", " << g.x0 << ", " << g.y0
        << ", " << g.x1 << ", " << g.y1 << ", " << g.u0 << ", " << g.v0 << ", " << g.u1 << ", " << g.v1 << ", "
        << (g.baked ? "true" : "false") << "}},\n";
    }
    s << "};\n";
    // Every face of DejaVu kerns some pairs; an empty array would not compile.
    s << "const KernPair kKerning" << f << "[] = {\n";
    for (const KernPair& k : atlas.faces[f].kerning) s << "    {" << k.left << "u, " << k.right << "u, " << k.units << "},\n";
    // The filler is not counted: the face table below writes the real size, 0.
    if (atlas.faces[f].kerning.empty()) s << "    {0u, 0u, 0},\n";
    s << "};\n";
  }
  if (!atlas.faces.empty()) {
    s << "\nconst PrebakedFace kFaces[] = {\n";
    for (size_t f = 0; f < atlas.faces.size(); ++f) {
      const FaceMetrics& m = atlas.faces[f].metrics;
      // Only the fingerprint is in hex; std::dec must follow, or the counts and metrics after it
      // would print as bare hex digits.
      s << "    {0x" << std::hex << fontFingerprint(bytes[f]) << std::dec << "ull, kFace" << f << ", "
        << atlas.faces[f].glyphs.size() << ", kKerning" << f << ", " << atlas.faces[f].kerning.size() << ", {"
        << m.scale << ", " << m.ascent << ", " << m.descent << ", " << m.lineGap << "}},\n";
    }
    s << "};\n";
  }
  s << "\n}  // namespace\n\nconst PrebakedAtlas& prebakedGlyphAtlas() {\n  static const PrebakedAtlas atlas{";
  if (atlas.faces.empty())
    s << "nullptr, 0, nullptr, 0";
  else
    s << (atlas.pixels.empty() ? "nullptr" : "kPixels") << ", " << atlas.pixels.size() / Fonts::kAtlasSize << ", kFaces, " << atlas.faces.size();
  s << "};\n  return atlas;\n}\n\n}  // namespace tesslar\n";
  return writeFileSafely(file, s.str(), why);
}

}  // namespace tesslar
