// Pictures of the frame as PNG files: the mode's own size, palette colours.
#pragma once
#include <string>

#include "platform/pc/screen.h"

namespace platform {

bool SaveFramePng(const ScreenState& screen, const std::string& path, std::string* error = nullptr);
// The same picture as the bytes of a PNG file.
bool EncodeFramePng(const ScreenState& screen, std::string& bytes, std::string* error = nullptr);

// A PNG read back as red-green-blue triples, for tests.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
};
bool LoadPng(const std::string& path, RgbPicture& picture, std::string* error = nullptr);

}  // namespace platform
