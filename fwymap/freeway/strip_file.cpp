/*
 * Reads one background strip into a buffer that the caller reuses, then turns its stored bytes
 * into pixels. LoadStrip checks the header, reads as many data bytes as it declares, and picks the
 * decoder by the number of colours. Problems come back as text naming the file, and an empty
 * string means the picture is ready.
 */
#include "fwymap/freeway/strip_file.h"

#include <cerrno>
#include <cstdio>

#include "fwymap/freeway/station_file.h"
#include "platform/files.h"

namespace freeway {

namespace {
constexpr size_t kStripHeaderBytes = 7;
// A strip file holds its header and at most a buffer's worth of data.
constexpr uint64_t kStripFileBytes = 64 * 1024;
}  // namespace

std::string StripFileName(int number) { return "Map" + std::to_string(number) + ".grh"; }

std::string LoadStrip(const std::string& name, int colours, StripBuffer& strip) {
  errno = 0;
  std::FILE* file = platform::OpenForReading(name, kStripFileBytes);
  if (file == nullptr) return FileProblem(name, errno);
  uint8_t header[kStripHeaderBytes] = {};
  size_t got = std::fread(header, 1, sizeof header, file);
  std::string problem;
  strip.length = 0;
  if (got == 0 || header[0] != kStripMark) {
    problem = name + " is not a picture strip";
  } else if (got < sizeof header) {
    problem = name + " is cut short";
  } else {
    // The length is stored low byte first: 0x10 then 0x27 gives 16 + 39 * 256 = 10,000. Two bytes
    // can say up to 65,535, so the limit must be tested before the data is read.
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
                            : platform::DecodePlanarImage(strip.bytes.data(), strip.length, strip.image);
  if (!whole) return name + " holds no whole picture";
  return "";
}

bool DecodeTwoBitImage(const uint8_t* bytes, size_t size, platform::Image& image) {
  if (size < 4) return false;
  int width_bits = bytes[0] | bytes[1] << 8;
  int height = bytes[2] | bytes[3] << 8;
  int width = width_bits / 2;
  // Rows start on a whole byte: a width of 10 bits is 5 pixels, kept in (10 + 7) / 8 = 2 bytes.
  size_t row_bytes = (static_cast<size_t>(width_bits) + 7) / 8;
  if (width == 0 || height == 0 || 4 + row_bytes * height > size) return false;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    const uint8_t* in = bytes + 4 + row_bytes * row;
    uint8_t* out = &image.pixels[static_cast<size_t>(row) * width];
    // The shift runs 6, 4, 2, 0 within a byte, so 0x1B gives pixels 0, 1, 2, 3.
    for (int x = 0; x < width; ++x) out[x] = (in[x / 4] >> (6 - 2 * (x % 4))) & 3;
  }
  return true;
}

}  // namespace freeway
