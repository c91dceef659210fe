#include "fwymap/freeway/strip_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace freeway {

namespace {

constexpr size_t kStripHeaderBytes = 7;

// A plane byte spread over eight pixel bytes, bit 7 (the leftmost pixel) to the first.
constexpr std::array<uint64_t, 256> MakeSpreadTable() {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value)
    for (int pixel = 0; pixel < 8; ++pixel)
      if (value & (0x80 >> pixel)) table[value] |= uint64_t{1} << (8 * pixel);
  return table;
}
constexpr std::array<uint64_t, 256> kSpread = MakeSpreadTable();

}  // namespace

std::string StripFileName(int number) { return "Map" + std::to_string(number) + ".grh"; }

std::string LoadStrip(const std::string& name, int colours, StripBuffer& strip) {
  errno = 0;
  std::FILE* file = platform::OpenForReading(name);
  if (file == nullptr) {
    int error = errno;
    return error == ENOENT ? name + " is missing"
                           : name + " cannot be read: " + platform::ErrorText(error);
  }
  uint8_t header[kStripHeaderBytes] = {};
  size_t got = std::fread(header, 1, sizeof header, file);
  std::string problem;
  strip.length = 0;
  if (got == 0 || header[0] != kStripMark) {
    problem = name + " is not a picture strip";
  } else if (got < sizeof header) {
    problem = name + " is cut short";
  } else {
    size_t length = header[5] | static_cast<size_t>(header[6]) << 8;
    if (length > kStripBufferBytes) {
      problem = name + " holds " + std::to_string(length) + " bytes, more than a strip (" +
                std::to_string(kStripBufferBytes) + ")";
    } else if (std::fread(strip.bytes.data(), 1, length, file) != length) {
      problem = std::ferror(file) ? name + " cannot be read" : name + " is cut short";
    } else {
      strip.length = length;
    }
  }
  std::fclose(file);
  if (!problem.empty()) return problem;

  bool whole = colours == 4 ? DecodeTwoBitImage(strip.bytes.data(), strip.length, strip.image)
                            : DecodeStripImage(strip.bytes.data(), strip.length, strip.image);
  if (!whole) return name + " holds no whole picture";
  return "";
}

bool DecodeStripImage(const uint8_t* bytes, size_t size, platform::Image& image) {
  if (size < 4) return false;
  int width = bytes[0] | bytes[1] << 8;
  int height = bytes[2] | bytes[3] << 8;
  size_t plane_bytes = (static_cast<size_t>(width) + 7) / 8;
  if (width == 0 || height == 0 || 4 + plane_bytes * 4 * height > size) return false;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    const uint8_t* plane = bytes + 4 + plane_bytes * 4 * row;
    uint8_t* out = &image.pixels[static_cast<size_t>(row) * width];
    for (size_t i = 0; i < plane_bytes; ++i) {
      uint64_t eight = kSpread[plane[i]] | kSpread[plane[i + plane_bytes]] << 1 |
                       kSpread[plane[i + 2 * plane_bytes]] << 2 |
                       kSpread[plane[i + 3 * plane_bytes]] << 3;
      size_t x = i * 8;
      if (std::endian::native == std::endian::little && x + 8 <= static_cast<size_t>(width)) {
        std::memcpy(out + x, &eight, 8);
        continue;
      }
      // The last byte of a row may hold fewer than eight pixels.
      for (size_t p = 0; p < 8 && x + p < static_cast<size_t>(width); ++p)
        out[x + p] = static_cast<uint8_t>(eight >> (8 * p));
    }
  }
  return true;
}

bool DecodeTwoBitImage(const uint8_t* bytes, size_t size, platform::Image& image) {
  if (size < 4) return false;
  int width_bits = bytes[0] | bytes[1] << 8;
  int height = bytes[2] | bytes[3] << 8;
  int width = width_bits / 2;
  size_t row_bytes = (static_cast<size_t>(width_bits) + 7) / 8;
  if (width == 0 || height == 0 || 4 + row_bytes * height > size) return false;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    const uint8_t* in = bytes + 4 + row_bytes * row;
    uint8_t* out = &image.pixels[static_cast<size_t>(row) * width];
    for (int x = 0; x < width; ++x) out[x] = (in[x / 4] >> (6 - 2 * (x % 4))) & 3;
  }
  return true;
}

}  // namespace freeway
