/*
 * Converts between the screen's palette-indexed frame and PNG through libpng's simplified API.
 * Saving to a file and encoding in memory share one step, which expands the pixels to packed RGB
 * bytes and fills in the image header that libpng then reads. Loading goes the other way, from a
 * file to one 0xRRGGBB value a pixel. Failures return false, with libpng's message copied out when
 * the caller passed an error string.
 */
#include "platform/host/png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform {

namespace {

// The frame as red-green-blue bytes, described for libpng's simple API.
std::vector<uint8_t> FrameRgb(const ScreenState& screen, png_image& image) {
  ModeGeometry geometry = GeometryOf(screen.mode);
  image = png_image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(geometry.width);
  image.height = static_cast<png_uint_32>(geometry.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(static_cast<size_t>(geometry.width) * geometry.height * 3);
  for (size_t i = 0; i < static_cast<size_t>(geometry.width) * geometry.height; ++i) {
    // Palette colours are 0xRRGGBB, so 0x55AAFF is stored as the bytes 55, AA, FF, the order
    // PNG_FORMAT_RGB expects.
    uint32_t colour = PaletteRgb(screen.mode, screen.pixels[i]);
    rgb[3 * i] = static_cast<uint8_t>(colour >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(colour >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(colour);
  }
  return rgb;
}

}  // namespace

bool SaveFramePng(const ScreenState& screen, const std::string& path, std::string* error) {
  png_image image;
  std::vector<uint8_t> rgb = FrameRgb(screen, image);
  // A row stride of 0 tells libpng the rows are packed without padding, as FrameRgb lays them out.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
    if (error != nullptr) *error = image.message;
    return false;
  }
  return true;
}

bool EncodeFramePng(const ScreenState& screen, std::string& bytes, std::string* error) {
  png_image image;
  std::vector<uint8_t> rgb = FrameRgb(screen, image);
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0) {
    bytes.resize(size);
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr) != 0) {
      // The second call sets size to the bytes really written, so the string is trimmed to that.
      bytes.resize(size);
      return true;
    }
  }
  if (error != nullptr) *error = image.message;
  bytes.clear();
  return false;
}

bool LoadPng(const std::string& path, RgbPicture& picture, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    if (error != nullptr) *error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  // PNG_IMAGE_SIZE depends on the format, so the format must be set first.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    if (error != nullptr) *error = image.message;
    return false;
  }
  // The picture is touched only once decoding has succeeded; a failed load leaves it as it was.
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = static_cast<uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
  return true;
}

}  // namespace platform
