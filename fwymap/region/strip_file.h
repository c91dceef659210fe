// The background strip files Map0.grh, Map1.grh, ...: a 7-byte header (the
// mark 253, two words not used, the data length) and the stored image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/files.h"
#include "platform/pc/screen.h"

namespace freeway {

constexpr size_t kStripBufferBytes = 3921 * 4;
constexpr size_t kStripHeaderBytes = 7;
constexpr uint8_t kStripMark = 253;

// A strip file as read: its header and data, at most a strip buffer's
// 15,684 bytes of it, in one read; or the errno of a file that could not
// be read. The drawing keeps the last reading of each strip to compare.
struct StripBuffer {
  std::vector<uint8_t> file;  // sized by ReadStrip
  size_t got = 0;             // bytes read
  int error = 0;
};

// "Map" + number + ".grh".
std::string StripFileName(int number);

// Reads the strip file, its name looked up in `directory`, into the buffer.
void ReadStrip(const std::string& name, const platform::DirectoryNames& directory, StripBuffer& strip);
// Whether two readings found the same: the same failure, or the same bytes.
bool SameStrip(const StripBuffer& a, const StripBuffer& b);
// What a reading of the file `name` holds, decoded into `image` in the
// layout of a mode of `colours` colours: planar in the 16-colour modes, two
// bits a pixel in the four-colour mode. "" or what is wrong with the file.
std::string DecodeStrip(const std::string& name, const StripBuffer& strip, int colours, platform::Image& image);

// The four-colour mode's stored image: the width in bits (two a pixel), the
// height, then each row packed four pixels to a byte, the leftmost in the
// top bits. False when the bytes do not hold a whole image.
bool DecodeTwoBitImage(const uint8_t* bytes, size_t size, platform::Image& image);

}  // namespace freeway
