#include "platform/draw/image.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <fstream>

#include "platform/io/file_util.hpp"

namespace tesslar {

namespace {
uint8_t toByte(float v) {
  return static_cast<uint8_t>(std::lround(mathf::clamp01(v) * 255.0f));
}
}  // namespace

RgbaImage::RgbaImage(int w, int h, Color fill) : width(w < 0 ? 0 : w), height(h < 0 ? 0 : h) {
  rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  const uint8_t c[4] = {toByte(fill.r), toByte(fill.g), toByte(fill.b), toByte(fill.a)};
  for (size_t i = 0; i < rgba.size(); i += 4) std::memcpy(&rgba[i], c, 4);
}

Color RgbaImage::color(int x, int y) const {
  const uint8_t* p = pixel(x, y);
  return {static_cast<float>(p[0]) / 255.0f, static_cast<float>(p[1]) / 255.0f,
          static_cast<float>(p[2]) / 255.0f, static_cast<float>(p[3]) / 255.0f};
}

void RgbaImage::setColor(int x, int y, Color c) {
  uint8_t* p = pixel(x, y);
  p[0] = toByte(c.r);
  p[1] = toByte(c.g);
  p[2] = toByte(c.b);
  p[3] = toByte(c.a);
}

bool decodeImage(const uint8_t* data, size_t size, RgbaImage& out, std::string& why) {
  if (size > static_cast<size_t>(INT32_MAX)) {
    why = "the image file is too large";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    why = std::string("not an image stb can read (") + (reason ? reason : "unknown") + ")";
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

bool loadImage(const std::filesystem::path& file, RgbaImage& out, std::string& why) {
  std::string bytes;
  if (!readFileCapped(file, size_t{64} << 20, bytes, why)) return false;
  return decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, why);
}

bool writePng(const std::filesystem::path& file, const RgbaImage& image, std::string& why) {
  if (image.empty()) {
    why = "the image is empty";
    return false;
  }
  // Screenshots are large and mostly flat colour: a light deflate and one fixed filter per row
  // encode several times faster than the encoder's defaults, for a file a little larger.
  stbi_write_png_compression_level = 2;
  stbi_write_force_png_filter = 1;
  std::string bytes;
  auto sink = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(sink, &bytes, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4)) {
    why = "the PNG encoder failed";
    return false;
  }
  return writeFileSafely(file, bytes, why);
}

}  // namespace tesslar
