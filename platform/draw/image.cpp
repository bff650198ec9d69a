/*
 * Converts images between files, 8-bit RGBA memory and float colours. Reading goes from a capped
 * file read through stb_image, which is asked for four channels whatever the file holds; writing
 * goes through a hand-built PNG of three chunks, with zlib doing the compression and the
 * checksums, and then to a file. Functions that can fail return false and put the reason in why.
 * Halving an image works on the stored bytes and filters the four channels separately, alpha
 * included.
 */
#include "platform/draw/image.hpp"

#include <stb/stb_image.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/io/file_util.hpp"

namespace tesslar {

namespace {
// Rounds to the nearest byte after clamping: 0.5 gives 127.5, hence 128, and 1.7 gives 255.
uint8_t toByte(float v) {
  return static_cast<uint8_t>(std::lround(mathf::clamp01(v) * 255.0f));
}
}  // namespace

// A negative side counts as 0, which yields an empty image with no bytes.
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
  // stb takes the length as an int, so a larger size could not be passed on whole.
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
  // stb allocated this buffer and it has to go back through stbi_image_free, so the pixels are
  // copied out.
  out.rgba.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

RgbaImage halfSize(const RgbaImage& image) {
  RgbaImage out(std::max(1, image.width / 2), std::max(1, image.height / 2));
  // Where each target pixel's centre falls in the source, and the two source columns (rows) and
  // the weight of the second.
  struct Tap {
    int a, b;
    float t;
  };
  // Going from 5 to 2 pixels, scale is 2.5: target 0 falls at 0.75, mixing columns 0 and 1 with
  // weight 0.75 for the second; target 1 falls at 3.25, mixing 3 and 4 with weight 0.25. At the
  // far edge b stays on the last column.
  auto taps = [](int from, int to) {
    std::vector<Tap> v(static_cast<size_t>(to));
    const float scale = static_cast<float>(from) / static_cast<float>(to);
    for (int i = 0; i < to; ++i) {
      const float p = std::max(0.0f, (static_cast<float>(i) + 0.5f) * scale - 0.5f);
      const int a = std::min(static_cast<int>(p), from - 1);
      v[static_cast<size_t>(i)] = {a, std::min(a + 1, from - 1), p - static_cast<float>(a)};
    }
    return v;
  };
  const std::vector<Tap> xs = taps(image.width, out.width), ys = taps(image.height, out.height);
  for (int y = 0; y < out.height; ++y) {
    const Tap& ty = ys[static_cast<size_t>(y)];
    for (int x = 0; x < out.width; ++x) {
      const Tap& tx = xs[static_cast<size_t>(x)];
      const uint8_t *p00 = image.pixel(tx.a, ty.a), *p10 = image.pixel(tx.b, ty.a), *p01 = image.pixel(tx.a, ty.b),
                    *p11 = image.pixel(tx.b, ty.b);
      uint8_t* o = out.pixel(x, y);
      for (int c = 0; c < 4; ++c) {
        const float top = static_cast<float>(p00[c]) + (static_cast<float>(p10[c]) - static_cast<float>(p00[c])) * tx.t;
        const float bottom = static_cast<float>(p01[c]) + (static_cast<float>(p11[c]) - static_cast<float>(p01[c])) * tx.t;
        o[c] = static_cast<uint8_t>(std::lround(top + (bottom - top) * ty.t));
      }
    }
  }
  return out;
}

bool loadImage(const std::filesystem::path& file, RgbaImage& out, std::string& why) {
  std::string bytes;
  if (!readFileCapped(file, kMaxImageBytes, bytes, why)) return false;
  return decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, why);
}

namespace {

void putBigEndian(std::string& out, uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out.append(b, 4);
}

void putChunk(std::string& out, const char* type, std::string_view data) {
  putBigEndian(out, static_cast<uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so it starts after the four
  // length bytes.
  const size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* crcFrom = reinterpret_cast<const Bytef*>(out.data() + start);
  putBigEndian(out, static_cast<uint32_t>(crc32(0, crcFrom, static_cast<uInt>(out.size() - start))));
}

}  // namespace

bool encodePng(const RgbaImage& image, std::string& out, std::string& why) {
  if (image.empty()) {
    why = "the image is empty";
    return false;
  }
  // Screenshots are large and mostly flat colour: each row as its difference from the pixel on its
  // left, then deflate's fastest level, which finds those runs of zeros; a file a little larger
  // than the slow levels give, written several times faster.
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    why = "the PNG encoder cannot start";
    return false;
  }
  const size_t stride = static_cast<size_t>(image.width) * 4;
  std::string idat;
  // deflateBound gives the worst-case size, so the output fits without growing; each row counts
  // one byte more for its filter type.
  idat.resize(deflateBound(&z, static_cast<uLong>((stride + 1) * static_cast<size_t>(image.height))));
  z.next_out = reinterpret_cast<Bytef*>(idat.data());
  z.avail_out = static_cast<uInt>(idat.size());
  std::vector<uint8_t> row(stride + 1);
  row[0] = 1;  // the filter "sub"
  int status = Z_OK;
  for (int y = 0; y < image.height && status == Z_OK; ++y) {
    const uint8_t* src = image.pixel(0, y);
    // The first pixel has no left neighbour, so its bytes are stored as they are.
    std::copy_n(src, 4, &row[1]);
    // Differences wrap modulo 256: 10 after 250 is stored as 16, and the reader gets back 250 + 16
    // = 266, again 10.
    for (size_t i = 4; i < stride; ++i) row[1 + i] = static_cast<uint8_t>(src[i] - src[i - 4]);
    z.next_in = row.data();
    z.avail_in = static_cast<uInt>(row.size());
    // Only the last row asks for Z_FINISH, which answers Z_STREAM_END when done; the loop stops on
    // any answer but Z_OK, and the check below accepts nothing but a finished stream.
    status = deflate(&z, y + 1 == image.height ? Z_FINISH : Z_NO_FLUSH);
  }
  idat.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) {
    why = "the PNG encoder failed";
    return false;
  }
  out.assign("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  putBigEndian(header, static_cast<uint32_t>(image.width));
  putBigEndian(header, static_cast<uint32_t>(image.height));
  header.append({8, 6, 0, 0, 0});  // 8 bits a channel, RGBA, deflate, filtered rows, no interlace
  putChunk(out, "IHDR", header);
  putChunk(out, "IDAT", idat);
  putChunk(out, "IEND", {});
  return true;
}

bool writePng(const std::filesystem::path& file, const RgbaImage& image, std::string& why) {
  std::string bytes;
  return encodePng(image, bytes, why) && writeFileSafely(file, bytes, why);
}

}  // namespace tesslar
