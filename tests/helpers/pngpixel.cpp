// pngpixel FILE X Y [X Y ...]: prints the colour of each pixel as RRGGBB,
// for whole-program tests that check screenshots.
#include <cstdio>
#include <cstdlib>

#include "platform/host/png.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: pngpixel FILE X Y [X Y ...]\n");
    return 2;
  }
  platform::RgbPicture picture;
  std::string error;
  if (!platform::LoadPng(argv[1], picture, &error)) {
    std::fprintf(stderr, "pngpixel: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  for (int i = 2; i + 1 < argc; i += 2) {
    int x = std::atoi(argv[i]), y = std::atoi(argv[i + 1]);
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
      std::printf("outside\n");
      continue;
    }
    std::printf("%06X\n", picture.pixels[static_cast<size_t>(y) * picture.width + x]);
  }
  return 0;
}
