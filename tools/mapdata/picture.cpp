#include "tools/mapdata/picture.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/font.h"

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
        strip.pixels[i * kPictureWidth + column] = picture.pixels[at] ^ shown.pixels[at];
        shown.pixels[at] = picture.pixels[at];
      }
    }
    strips.push_back(strip);
  }
  return strips;
}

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

Picture PaintAreaMap(const std::vector<platform::Image>& strips, const std::vector<Polyline>& coast,
                     const Extent& extent) {
  platform::Screen screen;
  Stack(screen, strips);
  screen.SetWindow(extent.x_min, extent.y_min, extent.x_max, extent.y_max);
  for (const Polyline& line : coast)
    for (size_t i = 1; i < line.size(); ++i)
      screen.Line(line[i - 1].x, line[i - 1].y, line[i].x, line[i].y, 2);
  screen.SetPixelWindow();
  screen.Fill(1, 1, 1, 2);
  return Grab(screen);
}

namespace {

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

void LetterCentred(Picture& p, std::string_view text, int top, int scale, int colour, int shadow) {
  int left = (kPictureWidth - static_cast<int>(text.size()) * 8 * scale) / 2;
  if (shadow >= 0) Letter(p, text, left + scale / 2 + 1, top + scale / 2 + 1, scale, shadow);
  Letter(p, text, left, top, scale, colour);
}

}  // namespace

Picture DrawTitlePicture() {
  Picture p;
  constexpr int kHorizon = 300;
  // Evening sky in bands, dark above.
  FillRect(p, 0, 0, kPictureWidth - 1, 199, 0);
  FillRect(p, 0, 200, kPictureWidth - 1, 259, 1);
  FillRect(p, 0, 260, kPictureWidth - 1, kHorizon - 1, 5);
  // A skyline on the horizon, from a fixed sequence so every run draws it alike.
  uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
  };
  for (int x = 0; x < kPictureWidth;) {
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
    double t = static_cast<double>(row - kHorizon) / (kPictureHeight - 1 - kHorizon);
    int half = static_cast<int>(std::lround(6 + t * 300));
    int centre = kPictureWidth / 2;
    FillRect(p, centre - half, row, centre + half, row, 8);
    int edge = std::max(1, static_cast<int>(std::lround(t * 6)));
    FillRect(p, centre - half, row, centre - half + edge - 1, row, 15);
    FillRect(p, centre + half - edge + 1, row, centre + half, row, 15);
    // Lane marks at two thirds of the way out, dashed in perspective.
    double depth = 1.0 / (t + 0.04);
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
