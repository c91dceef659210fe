// The background strip files Map0.grh, Map1.grh, ...: a 7-byte header (the
// mark 253, two words not used, the data length) and the stored image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/screen.h"

namespace freeway {

constexpr size_t kStripBufferBytes = 3921 * 4;
constexpr size_t kStripHeaderBytes = 7;
constexpr uint8_t kStripMark = 253;

// One strip at a time: the file's header and data as loaded (the data, of
// `length` bytes, fills at most the strip buffer's 15,684), and its pixels.
// Made once for a drawing of the map and used for every strip of it.
struct StripBuffer {
  std::vector<uint8_t> file = std::vector<uint8_t>(kStripHeaderBytes + kStripBufferBytes);
  size_t length = 0;
  platform::Image image;
};

// "Map" + number + ".grh".
std::string StripFileName(int number);

// Loads the strip file, its name looked up in `directory`, into the buffer
// and decodes it in the layout of a mode of `colours` colours: planar in the
// 16-colour modes, two bits a pixel in the four-colour mode. "" or what is
// wrong with the file.
std::string LoadStrip(const std::string& name, const platform::DirectoryNames& directory, int colours,
                      StripBuffer& strip);

// The four-colour mode's stored image: the width in bits (two a pixel), the
// height, then each row packed four pixels to a byte, the leftmost in the
// top bits. False when the bytes do not hold a whole image.
bool DecodeTwoBitImage(const uint8_t* bytes, size_t size, platform::Image& image);

}  // namespace freeway
