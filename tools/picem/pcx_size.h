// A PCX header's picture size, read before the decoder allocates for it: a
// damaged header of a few bytes could otherwise ask for gigabytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace picem {

constexpr int kLargestSide = 4096;
constexpr size_t kPcxHeaderBytes = 128;

// False for a PCX header whose picture has no pixels or a side past the
// largest; anything that is no PCX header is left to the decoder.
inline bool PcxSizeIsSound(const uint8_t* bytes, size_t size) {
  if (size < kPcxHeaderBytes || bytes[0] != 10) return true;
  auto word = [&](int at) { return bytes[at] | bytes[at + 1] << 8; };
  int width = word(8) - word(4) + 1, height = word(10) - word(6) + 1;
  return width > 0 && height > 0 && width <= kLargestSide && height <= kLargestSide;
}

}  // namespace picem
