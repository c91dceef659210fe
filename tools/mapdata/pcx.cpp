/*
 * Turns a 16-colour picture into the bytes of a PCX file, all in memory. A 128-byte header with
 * the palette is filled in first; then each picture row is split into four one-bit planes, lowest
 * bit first, and each plane row is packed by itself and appended.
 */
#include "tools/mapdata/pcx.h"

#include <algorithm>

#include "platform/pc/screen.h"

namespace mapdata {

namespace {

// Low byte first, as PCX stores its numbers; `out` must already reach past `at + 1`.
void Put16(std::vector<uint8_t>& out, size_t at, int value) {
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// One plane row, run-length coded; runs stop at the end of the row.
void EncodeRow(const std::vector<uint8_t>& row, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < row.size();) {
    size_t run = 1;
    while (i + run < row.size() && run < 63 && row[i + run] == row[i]) ++run;
    // A byte with both top bits set reads as a count, so a lone 0xFF must go out as C1 FF. A blank
    // row of 80 bytes becomes FF 00 D1 00: runs of 63 and 17.
    if (run > 1 || row[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(row[i]);
    i += run;
  }
}

}  // namespace

std::vector<uint8_t> EncodePcx16(const Picture& picture) {
  constexpr int kPlaneBytes = kPictureWidth / 8;
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;  // maker mark
  out[1] = 5;   // version with palette
  out[2] = 1;   // run-length coding
  out[3] = 1;   // bits per pixel in a plane
  Put16(out, 8, kPictureWidth - 1);
  Put16(out, 10, kPictureHeight - 1);
  Put16(out, 12, 96);
  Put16(out, 14, 96);
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = platform::PaletteRgb(platform::VideoMode::kVga640x480, i);
    out[16 + 3 * i] = static_cast<uint8_t>(rgb >> 16);
    out[17 + 3 * i] = static_cast<uint8_t>(rgb >> 8);
    out[18 + 3 * i] = static_cast<uint8_t>(rgb);
  }
  out[65] = 4;  // planes
  Put16(out, 66, kPlaneBytes);
  Put16(out, 68, 1);  // colour palette
  std::vector<uint8_t> plane_row(kPlaneBytes);
  for (int row = 0; row < kPictureHeight; ++row) {
    for (int plane = 0; plane < 4; ++plane) {
      std::fill(plane_row.begin(), plane_row.end(), 0);
      for (int x = 0; x < kPictureWidth; ++x)
        if ((picture.At(x, row) >> plane) & 1) plane_row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      EncodeRow(plane_row, out);
    }
  }
  return out;
}

}  // namespace mapdata
