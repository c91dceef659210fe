// The start-up picture as the viewer takes it: a PCX file decoded by
// SDL2_image and converted to 32-bit pixels, then drawn on the 640 x 480
// screen centred and stretched, colour by colour to the nearest of the 16.
#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "platform/pc/screen.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/picem/pcx_size.h"

namespace {

platform::Screen* screen = nullptr;

// The viewer's drawing walks every pixel of the screen and reads the
// picture's pixel under it; here the same walk, with the colour found by
// palette index only, which is all that depends on the picture.
void Draw(const SDL_Surface* picture, bool stretch) {
  const int width = screen->width(), height = screen->height();
  const auto* pixels = static_cast<const uint8_t*>(picture->pixels);
  int offset_x = (width - picture->w) / 2, offset_y = (height - picture->h) / 2;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      int x =
          stretch ? static_cast<int>(static_cast<long long>(column) * picture->w / width) : column - offset_x;
      int y = stretch ? static_cast<int>(static_cast<long long>(row) * picture->h / height) : row - offset_y;
      if (x < 0 || y < 0 || x >= picture->w || y >= picture->h) continue;
      uint32_t argb;
      std::memcpy(&argb, pixels + static_cast<size_t>(y) * picture->pitch + x * 4, 4);
      screen->SetPixel(column, row, static_cast<int>(argb & 0xF));
    }
  }
}

}  // namespace

// SDL2_image asks for impossible sizes on some headers (bytes per line near
// 65536 give a negative size) and copes when it gets nothing; only a
// request that is granted and too large is a finding here.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  screen = new platform::Screen;
  screen->SetMode(platform::VideoMode::kVga640x480);
  return 0;
}

// A 152-byte file can claim 3950 x 24673 pixels, and the library then asks
// for half a gigabyte before it finds the data missing; the viewer refuses
// such a header before decoding, and takes only PCX files as PCX.
namespace {

bool PlausibleHeader(const uint8_t* data, size_t size) {
  return size >= picem::kPcxHeaderBytes && data[0] == 10 && picem::PcxSizeIsSound(data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!PlausibleHeader(data, size)) return 0;
  SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (source == nullptr) return 0;
  SDL_Surface* loaded = IMG_LoadPCX_RW(source);
  SDL_RWclose(source);
  if (loaded == nullptr) return 0;
  SDL_Surface* picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (picture == nullptr) return 0;
  Draw(picture, false);
  Draw(picture, true);
  SDL_FreeSurface(picture);
  return 0;
}
