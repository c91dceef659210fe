/*
 * Turns palette frames into RGB PNG files and reads PNG files back as packed 0xRRGGBB pixels, both
 * through libpng's simplified interface. A libpng failure gives false, with its message in the
 * optional error string.
 */
#include "platform/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform {

bool SaveFramePng(const ScreenState& screen, const std::string& path, std::string* error) {
  ModeGeometry geometry = GeometryOf(screen.mode);
  // The zeroed structure and its version must be in place before the first libpng call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(geometry.width);
  image.height = static_cast<png_uint_32>(geometry.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(static_cast<size_t>(geometry.width) * geometry.height * 3);
  for (size_t i = 0; i < static_cast<size_t>(geometry.width) * geometry.height; ++i) {
    uint32_t colour = PaletteRgb(screen.mode, screen.pixels[i]);
    rgb[3 * i] = static_cast<uint8_t>(colour >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(colour);
  }
  // A row stride of 0 tells libpng that the rows lie packed, width * 3 bytes apart.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    if (error != nullptr) *error = image.message;
    return false;
  }
  return true;
}

bool LoadPng(const std::string& path, RgbPicture& picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    if (error != nullptr) *error = image.message;
    return false;
  }
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    if (error != nullptr) *error = image.message;
    return false;
  }
  // The picture is changed only from here on, so a failed load leaves it as it was.
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = static_cast<uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
  return true;
}

}  // namespace platform
