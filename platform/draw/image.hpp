#pragma once
// RGBA images in memory, read from image files (stb) and written as PNG (zlib).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/math.hpp"

namespace tesslar {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel

  RgbaImage() = default;
  RgbaImage(int w, int h, Color fill = Color::clear());
  bool empty() const { return width <= 0 || height <= 0; }
  // (x, y) from the top-left corner.
  const uint8_t* pixel(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  }
  uint8_t* pixel(int x, int y) {
    return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
  }
  Color color(int x, int y) const;
  void setColor(int x, int y, Color c);
};

// The next smaller level of a mipmap chain: each side halved (at least 1), each pixel the
// bilinear sample at its centre, as a GPU's mipmap generation filters.
RgbaImage halfSize(const RgbaImage& image);

// The largest image file read.
inline constexpr size_t kMaxImageBytes = size_t{64} << 20;

// PNG, JPEG, BMP, TGA …; false with the reason in `why`.
bool loadImage(const std::filesystem::path& file, RgbaImage& out, std::string& why);
bool decodeImage(const uint8_t* data, size_t size, RgbaImage& out, std::string& why);
// The image as the bytes of a PNG file.
bool encodePng(const RgbaImage& image, std::string& out, std::string& why);
// Written beside the target and renamed over it, so a failed write leaves no half file.
bool writePng(const std::filesystem::path& file, const RgbaImage& image, std::string& why);

}  // namespace tesslar
