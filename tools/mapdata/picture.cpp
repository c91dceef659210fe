/*
 * Draws the area map's pictures in 16 colours: the freeway background, the route numbers on it,
 * the strips it is cut into, and a separate title picture. Freeways and coast are drawn on a
 * platform::Screen and read back pixel by pixel, so they match what that screen draws. Strips hold
 * differences rather than plain pixels: CutStrips and the stacking code must agree on their order
 * and position, or the picture does not come back. The numbers therefore have to be on the
 * background before it is cut.
 */
#include "tools/mapdata/picture.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/pc/font.h"

namespace mapdata {

Picture DrawBackground(const std::vector<Polyline>& freeways, const Extent& extent) {
  platform::Screen screen;
  screen.SetMode(platform::VideoMode::kVga640x480);
  screen.SetWindow(extent.x_min, extent.y_min, extent.x_max, extent.y_max);
  for (const Polyline& line : freeways)
    for (size_t i = 1; i < line.size(); ++i)
      screen.Line(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y, kFreewayColour);
  Picture picture;
  for (int row = 0; row < kPictureHeight; ++row)
    for (int column = 0; column < kPictureWidth; ++column)
      picture.pixels[row * kPictureWidth + column] = static_cast<uint8_t>(screen.PixelAt(column, row));
  // No strip reaches the top row.
  for (int column = 0; column < kPictureWidth; ++column) picture.pixels[column] = 0;
  return picture;
}

namespace {

// A box is right - left + 1 pixels wide, and two boxes that share a single row and column already
// overlap.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;  // inclusive
};

bool Overlap(const PixelBox& a, const PixelBox& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Cells of the 80 x 30 grid where the area map writes: the date, update and
// time lines, the status and prompt lines, the place names and the legend.
PixelBox CellBox(int first_row, int last_row, int first_column, int last_column) {
  // Rows and columns count from 1, and a cell is 8 x 16 pixels: rows 3 to 5, columns 55 to 80 give
  // left 432, top 32, right 639, bottom 79.
  return {8 * (first_column - 1), 16 * (first_row - 1), 8 * last_column - 1, 16 * last_row - 1};
}

const PixelBox kOverlayTexts[] = {
    CellBox(3, 5, 55, 80),  CellBox(10, 11, 2, 16), CellBox(26, 28, 2, 36), CellBox(14, 15, 16, 21),
    CellBox(17, 17, 5, 17), CellBox(28, 28, 40, 49), CellBox(20, 24, 5, 18), CellBox(13, 13, 39, 41)};

}  // namespace

// Tries every position near a number's anchor and takes the clear one closest to it. Room is
// judged on `painted`, but only `background` is written. Earlier numbers choose first, so the
// order of `numbers` is their priority; one that finds no room is left out without notice.
void WriteMapNumbers(Picture& background, const Picture& painted, const std::vector<MapNumber>& numbers,
                     const Extent& extent) {
  constexpr int kColour = 11, kReach = 20, kMargin = 1;
  std::vector<PixelBox> taken;
  for (const MapNumber& number : numbers) {
    // Scaled by size - 1 so that the extent's edges fall on the first and last pixel; the vertical
    // is turned over, as northings grow upward and rows downward.
    double ax = (number.anchor.x - extent.x_min) * (kPictureWidth - 1) / (extent.x_max - extent.x_min);
    double ay = (extent.y_max - number.anchor.y) * (kPictureHeight - 1) / (extent.y_max - extent.y_min);
    int width = 8 * static_cast<int>(number.text.size()), height = 8;
    bool found = false;
    double best = 0;
    PixelBox chosen;
    for (int top = static_cast<int>(ay) - kReach - height; top <= ay + kReach; ++top) {
      for (int left = static_cast<int>(ax) - kReach - width; left <= ax + kReach; ++left) {
        PixelBox box{left, top, left + width - 1, top + height - 1};
        PixelBox room{box.left - kMargin, box.top - kMargin, box.right + kMargin, box.bottom + kMargin};
        // Row 0 is refused as well, since DrawBackground keeps it empty.
        if (room.left < 0 || room.top < 1 || room.right >= kPictureWidth || room.bottom >= kPictureHeight)
          continue;
        // Distance from the anchor to the nearest edge of the box, 0 where the anchor lies within
        // its span: for a box from 100 to 123, an anchor at 130 gives 7 and one at 110 gives 0.
        double dx = std::max({box.left - ax, 0.0, ax - box.right});
        double dy = std::max({box.top - ay, 0.0, ay - box.bottom});
        double score = std::hypot(dx, dy);
        // Spares the pixel tests for a place that cannot win; among equals the topmost, then
        // leftmost, stays.
        if (found && score >= best) continue;
        bool clear = true;
        for (const PixelBox& t : kOverlayTexts) clear = clear && !Overlap(t, room);
        // With the margin this leaves at least 4 empty pixels between two numbers, so they do not
        // read as one.
        for (const PixelBox& t : taken) clear = clear && !Overlap(t, PixelBox{room.left - 3, room.top - 3, room.right + 3, room.bottom + 3});
        for (int row = room.top; clear && row <= room.bottom; ++row)
          for (int column = room.left; clear && column <= room.right; ++column)
            clear = painted.At(column, row) == 0;
        if (!clear) continue;
        found = true;
        best = score;
        chosen = box;
      }
    }
    if (!found) continue;
    taken.push_back(chosen);
    for (size_t n = 0; n < number.text.size(); ++n) {
      // Eight bytes a character, top row first, the leftmost pixel in the highest bit. The cast
      // keeps a character above 127 from becoming a negative index.
      const unsigned char* glyph = &platform::kFont8x8[static_cast<unsigned char>(number.text[n]) * 8];
      for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 8; ++gx)
          if (glyph[gy] & (0x80 >> gx))
            background.pixels[(chosen.top + gy) * kPictureWidth + chosen.left + 8 * static_cast<int>(n) + gx] =
                kColour;
    }
  }
}

// The height must be worked out exactly as in Stack, or strips are cut from other rows than they
// are put on.
int StripBottomRow(int strip) {
  platform::Screen screen;
  screen.SetMode(platform::VideoMode::kVga640x480);
  screen.SetPixelWindow();
  double y = 48.0 * strip - (strip == kStripCount - 1 ? 1 : 0);
  return screen.PixelRow(y);
}

std::vector<platform::Image> CutStrips(const Picture& picture) {
  // What the screen holds after the strips so far, bottom strip first.
  Picture shown;
  std::vector<platform::Image> strips;
  for (int k = 0; k < kStripCount; ++k) {
    platform::Image strip;
    strip.width = kPictureWidth;
    strip.height = kStripRows;
    strip.pixels.assign(kPictureWidth * kStripRows, 0);
    int bottom = StripBottomRow(k);
    for (int i = 0; i < kStripRows; ++i) {
      int row = bottom - i;
      for (int column = 0; column < kPictureWidth; ++column) {
        size_t at = row * kPictureWidth + column;
        // Strips are combined by XOR, so each holds only what changes the screen as the strips
        // before it left it. Where two overlap on a pixel of colour 8, the first brings 8 and the
        // second 8 ^ 8 = 0, which leaves it standing. They therefore work only in this order, from
        // a blank screen. Row 0 of a strip is its bottom row.
        strip.pixels[i * kPictureWidth + column] = picture.pixels[at] ^ shown.pixels[at];
        shown.pixels[at] = picture.pixels[at];
      }
    }
    strips.push_back(strip);
  }
  return strips;
}

// Seven bytes go before the image data, the last two being its length, low byte first: 0x3C04 is
// stored as 04 3C. The data must therefore stay below 65536 bytes.
std::vector<uint8_t> StripFile(const platform::Image& strip) {
  std::vector<uint8_t> data = platform::EncodePlanarImage(strip);
  std::vector<uint8_t> file(7 + data.size(), 0);
  file[0] = 253;
  file[5] = static_cast<uint8_t>(data.size() & 0xFF);
  file[6] = static_cast<uint8_t>(data.size() >> 8);
  std::copy(data.begin(), data.end(), file.begin() + 7);
  return file;
}

namespace {

Picture Grab(const platform::Screen& screen) {
  Picture picture;
  for (int row = 0; row < kPictureHeight; ++row)
    for (int column = 0; column < kPictureWidth; ++column)
      picture.pixels[row * kPictureWidth + column] = static_cast<uint8_t>(screen.PixelAt(column, row));
  return picture;
}

// Takes the last strip given for the topmost one, so it needs the complete set: in a shorter list
// the last strip would land one off from where it was cut.
void Stack(platform::Screen& screen, const std::vector<platform::Image>& strips) {
  screen.SetMode(platform::VideoMode::kVga640x480);
  screen.SetPixelWindow();
  for (int k = 0; k < static_cast<int>(strips.size()); ++k) {
    double y = 48.0 * k - (k == static_cast<int>(strips.size()) - 1 ? 1 : 0);
    screen.PutXor(0, y, strips[k]);
  }
}

}  // namespace

Picture StackStrips(const std::vector<platform::Image>& strips) {
  platform::Screen screen;
  Stack(screen, strips);
  return Grab(screen);
}

namespace {

void Paint(platform::Screen& screen, const std::vector<platform::Image>& strips,
           const std::vector<Polyline>& coast, const Extent& extent) {
  Stack(screen, strips);
  screen.SetWindow(extent.x_min, extent.y_min, extent.x_max, extent.y_max);
  for (const Polyline& line : coast)
    for (size_t i = 1; i < line.size(); ++i)
      screen.Line(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y, 2);
  // The coast is in map metres but the fill's starting point in pixels, so the window changes back
  // in between.
  screen.SetPixelWindow();
  screen.Fill(1, 1, 1, 2);
}

}  // namespace

Picture PaintAreaMap(const std::vector<platform::Image>& strips, const std::vector<Polyline>& coast,
                     const Extent& extent) {
  platform::Screen screen;
  Paint(screen, strips, coast, extent);
  return Grab(screen);
}

namespace {

// Drops what lies outside the picture, so callers need not clip; the last building of the title's
// skyline may run past the right edge.
void Set(Picture& p, int column, int row, int colour) {
  if (column < 0 || row < 0 || column >= kPictureWidth || row >= kPictureHeight) return;
  p.pixels[row * kPictureWidth + column] = static_cast<uint8_t>(colour);
}

void FillRect(Picture& p, int x1, int y1, int x2, int y2, int colour) {
  for (int row = y1; row <= y2; ++row)
    for (int column = x1; column <= x2; ++column) Set(p, column, row, colour);
}

// Text from the 8 x 16 character set, each glyph pixel a block of scale x scale.
void Letter(Picture& p, std::string_view text, int left, int top, int scale, int colour) {
  for (size_t n = 0; n < text.size(); ++n) {
    const unsigned char* glyph = &platform::kFont8x16[static_cast<unsigned char>(text[n]) * 16];
    for (int gy = 0; gy < 16; ++gy)
      for (int gx = 0; gx < 8; ++gx)
        if (glyph[gy] & (0x80 >> gx)) {
          int x = left + static_cast<int>(n) * 8 * scale + gx * scale, y = top + gy * scale;
          FillRect(p, x, y, x + scale - 1, y + scale - 1, colour);
        }
  }
}

// Draws the shadow first so that the letters cover it, offset by scale / 2 + 1: 5 pixels right and
// down at scale 8. A negative `shadow` means none.
void LetterCentred(Picture& p, std::string_view text, int top, int scale, int colour, int shadow) {
  int left = (kPictureWidth - static_cast<int>(text.size()) * 8 * scale) / 2;
  if (shadow >= 0) Letter(p, text, left + scale / 2 + 1, top + scale / 2 + 1, scale, shadow);
  Letter(p, text, left, top, scale, colour);
}

}  // namespace

// Painted from back to front, each part over the one before, with the lettering last because tall
// buildings reach up into its rows.
Picture DrawTitlePicture() {
  Picture p;
  constexpr int kHorizon = 300;
  // Evening sky in bands, dark above.
  FillRect(p, 0, 0, kPictureWidth - 1, 199, 0);
  FillRect(p, 0, 200, kPictureWidth - 1, 259, 1);
  FillRect(p, 0, 260, kPictureWidth - 1, kHorizon - 1, 5);
  // A skyline on the horizon, from a fixed sequence so every run draws it alike.
  uint32_t seed = 12345;
  // Takes the upper bits because the low ones of such a sequence repeat after a few steps; the
  // unsigned product wraps by rule, alike on every machine. `range` must be above 0.
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
  };
  for (int x = 0; x < kPictureWidth;) {
    // Widths run from 14 to 35; about one building in three may reach a height of 79, the others
    // at most 39. An added or moved call of `next` changes everything drawn after it.
    int width = 14 + next(22), height = 10 + next(next(3) == 0 ? 70 : 30);
    FillRect(p, x, kHorizon - height, x + width - 2, kHorizon - 1, 8);
    for (int wy = kHorizon - height + 3; wy < kHorizon - 3; wy += 5)
      for (int wx = x + 2; wx < x + width - 4; wx += 4)
        if (next(4) == 0) Set(p, wx, wy, 14);
    x += width;
  }
  // The ground and a freeway running to the horizon.
  FillRect(p, 0, kHorizon, kPictureWidth - 1, kPictureHeight - 1, 2);
  for (int row = kHorizon; row < kPictureHeight; ++row) {
    // 0 at the horizon, 1 at the bottom row; road, edges and marks all widen with it, the half
    // width from 6 to 306 pixels.
    double t = static_cast<double>(row - kHorizon) / (kPictureHeight - 1 - kHorizon);
    int half = static_cast<int>(std::lround(6 + t * 300));
    int centre = kPictureWidth / 2;
    FillRect(p, centre - half, row, centre + half, row, 8);
    int edge = std::max(1, static_cast<int>(std::lround(t * 6)));
    FillRect(p, centre - half, row, centre - half + edge - 1, row, 15);
    FillRect(p, centre + half - edge + 1, row, centre + half, row, 15);
    // Lane marks at two thirds of the way out, dashed in perspective.
    double depth = 1.0 / (t + 0.04);
    // Depth falls from 25 at the horizon to about 0.96 at the bottom, and the 0.04 avoids dividing
    // by zero. Dashes equal in depth thus grow longer toward the viewer: depths from 1 up to 2
    // leave rows 383 to 471 unmarked.
    if (std::fmod(depth, 2.0) < 1.0) {
      int mark = std::max(1, static_cast<int>(std::lround(t * 5)));
      for (int side : {-1, 1}) {
        int x = centre + side * half / 3;
        FillRect(p, x - mark / 2, row, x - mark / 2 + mark - 1, row, 15);
      }
    }
    FillRect(p, centre - edge, row, centre + edge - 1, row, 14);
  }
  LetterCentred(p, "Pelorix", 24, 8, 14, 6);
  LetterCentred(p, "Freeway Status", 160, 2, 11, -1);
  LetterCentred(p, "Brevanor", 200, 4, 15, 8);
  return p;
}

}  // namespace mapdata
