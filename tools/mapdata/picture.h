// The pictures: the background of the whole-region map, cut into the strip
// files the area map stacks, and the start-up picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/screen.h"
#include "tools/mapdata/geometry.h"

namespace mapdata {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kStripCount = 10;
constexpr int kStripRows = 49;
constexpr int kFreewayColour = 7;  // never green (the ocean fill stops there) nor blue

// 640 x 480 palette indexes, row 0 at the top.
struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPictureWidth * kPictureHeight, 0);
  uint8_t At(int column, int row) const { return pixels[row * kPictureWidth + column]; }
};

// The freeway lines drawn on the region's world window in 640 x 480.
Picture DrawBackground(const std::vector<Polyline>& freeways, const Extent& extent);

// A freeway number written on the region map beside its line.
struct MapNumber {
  Point anchor;      // on the freeway, in metres
  std::string text;  // "405"
};

// Writes the numbers in small figures (colour 11) on dark land next to their
// lines: never on the sea, a line or the coast (as `painted`, the area map's
// base, shows them), nor where the area map writes its own texts.
void WriteMapNumbers(Picture& background, const Picture& painted, const std::vector<MapNumber>& numbers,
                     const Extent& extent);

// The screen row of the lower edge of strip k, as the area map puts it.
int StripBottomRow(int strip);

// Strip k's rows (bottom row first) such that the ten strips, put one after
// the other by exclusive-or on a cleared screen, give the picture. Rows that
// two strips share carry the picture in the lower strip and zero above it.
std::vector<platform::Image> CutStrips(const Picture& picture);

// The strip file: 253, segment and offset (unused, zero), the data length,
// then the image in the screen's stored form.
std::vector<uint8_t> StripFile(const platform::Image& strip);

// What the area map shows after stacking the strips (for checks).
Picture StackStrips(const std::vector<platform::Image>& strips);

// The area map's base as it is drawn from the files: the strips stacked, the
// coast in green over them, and the ocean filled in blue from (1, 1).
Picture PaintAreaMap(const std::vector<platform::Image>& strips, const std::vector<Polyline>& coast,
                     const Extent& extent);

// The start-up picture: product and maker lettered over a freeway.
Picture DrawTitlePicture();

}  // namespace mapdata
