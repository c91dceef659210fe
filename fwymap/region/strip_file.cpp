/*
 * Reads the background strips and decodes them in separate steps. ReadStrip records either the
 * bytes or an errno in a StripBuffer and words no message. SameStrip compares two such readings
 * without decoding them, and DecodeStrip checks the header before it passes the data to the
 * decoder for the colour mode.
 */
#include "fwymap/region/strip_file.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "fwymap/region/station_file.h"
#include "platform/host/files.h"

namespace freeway {

namespace {
// A strip file holds its header and at most a buffer's worth of data.
constexpr uint64_t kStripFileBytes = 64 * 1024;
}  // namespace

std::string StripFileName(int number) { return "Map" + std::to_string(number) + ".grh"; }

void ReadStrip(const std::string& name, const platform::DirectoryNames& directory, StripBuffer& strip) {
  // Header and largest data together, 15,691 bytes, sized before the read because ReadFileStart
  // fills the buffer in place.
  strip.file.resize(kStripHeaderBytes + kStripBufferBytes);
  strip.got = 0;
  strip.error = 0;
  errno = 0;
  std::optional<size_t> got = platform::ReadFileStart(name, directory, kStripFileBytes, strip.file.data(),
                                                      strip.file.size());
  if (got) strip.got = *got;
  else strip.error = errno != 0 ? errno : EIO;
}

// Compares only the bytes read, since a reused buffer may hold older bytes after them.
bool SameStrip(const StripBuffer& a, const StripBuffer& b) {
  return a.error == b.error && a.got == b.got &&
         (a.got == 0 || std::memcmp(a.file.data(), b.file.data(), a.got) == 0);
}

std::string DecodeStrip(const std::string& name, const StripBuffer& strip, int colours, platform::Image& image) {
  if (strip.error != 0) return FileProblem(name, strip.error);
  const uint8_t* header = strip.file.data();
  // The mark is tested before the header's size, so a short file of another kind is called no
  // strip rather than a cut one.
  if (strip.got == 0 || header[0] != kStripMark) return name + " is not a picture strip";
  if (strip.got < kStripHeaderBytes) return name + " is cut short";
  // Low byte first: 0x44 and 0x3D make 0x3D44, or 15,684, the most that is allowed.
  size_t length = header[5] | static_cast<size_t>(header[6]) << 8;
  if (length > kStripBufferBytes)
    return name + " holds " + std::to_string(length) + " bytes, more than a strip (" +
           std::to_string(kStripBufferBytes) + ")";
  if (strip.got < kStripHeaderBytes + length) return name + " is cut short";

  const uint8_t* data = header + kStripHeaderBytes;
  bool whole = colours == 4 ? DecodeTwoBitImage(data, length, image) : platform::DecodePlanarImage(data, length, image);
  if (!whole) return name + " holds no whole picture";
  return "";
}

bool DecodeTwoBitImage(const uint8_t* bytes, size_t size, platform::Image& image) {
  if (size < 4) return false;
  int width_bits = bytes[0] | bytes[1] << 8;
  int height = bytes[2] | bytes[3] << 8;
  int width = width_bits / 2;
  // Rows start on whole bytes: 6 bits of width are 3 pixels and take 1 byte.
  size_t row_bytes = (static_cast<size_t>(width_bits) + 7) / 8;
  // Tested before `image` is touched, so a refused picture leaves it as it was.
  if (width == 0 || height == 0 || 4 + row_bytes * height > size) return false;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    const uint8_t* in = bytes + 4 + row_bytes * row;
    uint8_t* out = &image.pixels[static_cast<size_t>(row) * width];
    // Pixel 5 is in byte 1, shifted right by 4.
    for (int x = 0; x < width; ++x) out[x] = (in[x / 4] >> (6 - 2 * (x % 4))) & 3;
  }
  return true;
}

}  // namespace freeway
