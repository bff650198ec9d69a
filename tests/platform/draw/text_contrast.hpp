#pragma once
// How a label reads against what stands right round its glyphs, measured on two frames: one with
// the label and one without it. The glyphs' core is where the frame shows the label's colour at
// its alpha over the frame without it; the ring is the pixels just outside the core, past its
// anti-aliased edge. The ratio is the contrast of their mean relative luminances.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/image.hpp"
#include "platform/ui/ui.hpp"

namespace tesslar::testing {

inline double relativeLuminance(const uint8_t* p) {
  auto lin = [](uint8_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
}

inline double contrastRatio(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct TextContrast {
  double ratio = 1;
  int core = 0, ring = 0;   // pixels of each
  float pixelSize = 0;      // the label's font size on screen
  bool large() const { return pixelSize >= 24; }  // 18 points: large text wants 3:1, body text 4.5:1
  double wanted() const { return large() ? 3.0 : 4.5; }
  std::string describe(const std::string& what) const {
    return what + ": " + std::to_string(ratio) + ":1 over " + std::to_string(core) + " core and " +
           std::to_string(ring) + " ring pixels at " + std::to_string(pixelSize) + " px";
  }
};

// The label's contrast in `with` against `without` (the same frame without the label drawn);
// `alpha` is the one the label was drawn with when it has changed since (negative: its own).
inline TextContrast textContrast(const RgbaImage& with, const RgbaImage& without, Label& label, float alpha = -1) {
  TextContrast out;
  Vector3 c[4];
  label.rectTransform().getWorldCorners(c);  // screen pixels, origin bottom-left
  const float rectH = label.rectTransform().size().y;
  out.pixelSize = label.fontSize * (rectH > 0 ? std::fabs(c[1].y - c[0].y) / rectH : 1.0f);
  const int reach = std::max(2, static_cast<int>(std::lround(out.pixelSize * 0.06f)));
  const int x0 = std::max(0, static_cast<int>(std::min(c[0].x, c[2].x)) - reach - 1);
  const int x1 = std::min(with.width, static_cast<int>(std::max(c[0].x, c[2].x)) + reach + 2);
  const int y0 = std::max(0, with.height - static_cast<int>(std::max(c[0].y, c[2].y)) - reach - 2);
  const int y1 = std::min(with.height, with.height - static_cast<int>(std::min(c[0].y, c[2].y)) + reach + 1);
  if (x1 <= x0 || y1 <= y0 || with.width != without.width || with.height != without.height) return out;
  const int w = x1 - x0, h = y1 - y0;
  Color tint = label.color;
  tint.a = alpha >= 0 ? alpha : label.effectiveAlpha();
  std::vector<uint8_t> core(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  double coreSum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* p = with.pixel(x, y);
      const uint8_t* b = without.pixel(x, y);
      const float t[3] = {tint.r, tint.g, tint.b};
      bool match = true, shows = false;
      for (int k = 0; k < 3; ++k) {
        const float expected = static_cast<float>(b[k]) * (1 - tint.a) + t[k] * 255 * tint.a;
        match = match && std::fabs(static_cast<float>(p[k]) - expected) <= 10;
        shows = shows || std::fabs(expected - static_cast<float>(b[k])) > 10;
      }
      if (match && shows) {
        core[static_cast<size_t>(y - y0) * static_cast<size_t>(w) + static_cast<size_t>(x - x0)] = 1;
        coreSum += relativeLuminance(p);
        ++out.core;
      }
    }
  if (out.core == 0) return out;
  // The ring: within `reach` of the core (Chebyshev), but not its edge pixel.
  auto near = [&](int x, int y, int r) {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int cx = x + dx, cy = y + dy;
        if (cx >= 0 && cy >= 0 && cx < w && cy < h && core[static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(cx)])
          return true;
      }
    return false;
  };
  double ringSum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!near(x, y, 1) && near(x, y, reach)) {
        ringSum += relativeLuminance(with.pixel(x + x0, y + y0));
        ++out.ring;
      }
  if (out.ring == 0) return out;
  out.ratio = contrastRatio(coreSum / out.core, ringSum / out.ring);
  return out;
}

}  // namespace tesslar::testing
