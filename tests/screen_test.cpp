#include "platform/screen.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::Image;
using platform::Screen;
using platform::VideoMode;

TEST(ScreenMapping, WorldToPixelTable) {
  struct Case {
    double x1, y1, x2, y2, x, y;
    int column, row;
  };
  const Case cases[] = {
      {0, 0, 640, 480, 1, 1, 1, 478},        // one in from the bottom-left corner
      {0, 0, 640, 480, 0, 0, 0, 479},
      {0, 0, 640, 480, 640, 480, 639, 0},
      {640, 480, 0, 0, 1, 1, 1, 478},        // corners sorted
      {0, 0, 640, 480, 0, 48, 0, 431},       // the first strip's top row
      {0, 0, 640, 480, 0, 431, 0, 49},       // the last strip's lower edge
      {346000, 3731000, 434000, 3797000, 390000, 3764000, 320, 240},
  };
  for (const Case& c : cases) {
    Screen screen;
    ASSERT_TRUE(screen.SetMode(VideoMode::kVga640x480));
    ASSERT_TRUE(screen.SetWindow(c.x1, c.y1, c.x2, c.y2));
    EXPECT_EQ(screen.PixelColumn(c.x), c.column) << c.x << "," << c.y;
    EXPECT_EQ(screen.PixelRow(c.y), c.row) << c.x << "," << c.y;
  }
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  EXPECT_FALSE(screen.SetWindow(5, 0, 5, 10));
  EXPECT_FALSE(screen.SetWindow(0, 7, 10, 7));
}

TEST(ScreenModes, AdapterRefusesAndGeometry) {
  Screen screen;
  screen.SetAcceptedModes(0x7);  // no 640 x 480
  EXPECT_FALSE(screen.SetMode(VideoMode::kVga640x480));
  EXPECT_EQ(screen.mode(), VideoMode::kText80);
  ASSERT_TRUE(screen.SetMode(VideoMode::kEga640x350));
  EXPECT_EQ(screen.width(), 640);
  EXPECT_EQ(screen.height(), 350);
  EXPECT_EQ(screen.geometry().rows, 25);
  ASSERT_TRUE(screen.SetMode(VideoMode::kCga320));
  EXPECT_EQ(screen.geometry().columns, 40);
}

TEST(ScreenText, FourteenCharactersCoverTheirCells) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  for (int r = 0; r < 480; ++r)
    for (int c = 0; c < 640; ++c) screen.SetPixel(c, r, 4);
  screen.Locate(21, 5);
  screen.WriteLine("   >35 MPH    ");
  // Pixel columns 32..143 and rows 320..335 hold only the glyph colour and 0.
  int lit = 0;
  for (int r = 320; r <= 335; ++r)
    for (int c = 32; c <= 143; ++c) {
      int p = screen.PixelAt(c, r);
      ASSERT_TRUE(p == 15 || p == 0) << c << "," << r;
      lit += p == 15;
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(screen.PixelAt(31, 320), 4);
  EXPECT_EQ(screen.PixelAt(144, 320), 4);
  EXPECT_EQ(screen.PixelAt(32, 319), 4);
  EXPECT_EQ(screen.PixelAt(32, 336), 4);
  EXPECT_EQ(screen.state().cursor_row, 22);
  EXPECT_EQ(screen.state().cursor_column, 1);
  EXPECT_EQ(screen.CharacterAt(21, 8), '>');
}

TEST(ScreenText, CutAtTheEdgeAndRowsPastTheGrid) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  screen.Locate(30, 78);
  screen.Write("ABCDE");  // columns 81 and on are cut
  EXPECT_EQ(screen.CharacterAt(30, 80), 'C');
  screen.Locate(31, 1);
  screen.Write("X");  // no row 31: dropped, no crash
  Screen text;
  text.SetMode(VideoMode::kText80);
  text.SetTextColours(4, 1);
  text.Locate(11, 20);
  text.Write("A");
  EXPECT_EQ(text.AttributeAt(11, 20), 0x14);
  EXPECT_EQ(text.PixelAt(8 * 19, 16 * 10), 1);  // background of the cell's corner
}

TEST(ScreenFill, StopsAtBorderAndEdges) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  screen.SetPixelWindow();
  screen.Line(100, 0, 100, 480, 2);  // a green wall
  screen.Fill(1, 1, 1, 2);
  EXPECT_EQ(screen.PixelAt(0, 479), 1);
  EXPECT_EQ(screen.PixelAt(99, 0), 1);
  EXPECT_EQ(screen.PixelAt(100, 200), 2);
  EXPECT_EQ(screen.PixelAt(101, 200), 0);
  // A start pixel of the border colour fills nothing.
  screen.Fill(100, 200, 1, 2);
  EXPECT_EQ(screen.PixelAt(101, 200), 0);
  // Filling with the colour already there still covers the whole area.
  screen.Fill(300, 300, 0, 2);
  screen.Fill(300, 300, 14, 2);
  EXPECT_EQ(screen.PixelAt(639, 0), 14);
  EXPECT_EQ(screen.PixelAt(0, 0), 1);
}

TEST(ScreenCircle, FilledDiscHasTheRadiusAndStaysInside) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  screen.SetWindow(0, 0, 15000, 11250);  // 240 units = 10.24 pixels
  screen.Circle(7500, 5625, 240, 10);
  screen.Fill(7500, 5625, 10, 10);
  int cx = screen.PixelColumn(7500), cy = screen.PixelRow(5625);
  int left = cx, right = cx;
  while (screen.PixelAt(left - 1, cy) == 10) --left;
  while (screen.PixelAt(right + 1, cy) == 10) ++right;
  EXPECT_EQ(right - cx, 10);
  EXPECT_EQ(cx - left, 10);
  int top = cy;
  while (screen.PixelAt(cx, top - 1) == 10) --top;
  EXPECT_EQ(cy - top, 10);  // square pixels in this mode
  EXPECT_EQ(screen.PixelAt(0, 0), 0);  // the fill did not leak
  // Under one pixel: the mark is the circle's single pixel.
  screen.Clear();
  screen.SetWindow(0, 0, 1e6, 1e6);
  screen.Circle(5e5, 5e5, 240, 4);
  screen.Fill(5e5, 5e5, 4, 4);
  EXPECT_EQ(screen.PixelAt(screen.PixelColumn(5e5), screen.PixelRow(5e5)), 4);
  EXPECT_EQ(screen.PixelAt(screen.PixelColumn(5e5) + 1, screen.PixelRow(5e5)), 0);
}

TEST(ScreenCircle, VerticalRadiusFollowsThePixelShape) {
  Screen screen;
  screen.SetMode(VideoMode::kEga640x350);
  screen.SetPixelWindow();
  screen.Circle(320, 175, 100, 15);
  int cx = screen.PixelColumn(320), cy = screen.PixelRow(175);
  int top = 0;
  while (screen.PixelAt(cx, top) != 15) ++top;
  EXPECT_NEAR(cy - top, 100 * 0.729, 1.5);
}

TEST(ScreenImages, TwoXorPutsRestoreAndPlanarRoundTrip) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  screen.SetPixelWindow();
  for (int i = 0; i < 640; ++i) screen.SetPixel(i, (i * 7) % 480, i % 16);
  Image before = screen.Save(100, 100, 120, 116);
  Image saved = before;
  screen.Locate(23, 14);
  screen.Write("\x0f");
  EXPECT_TRUE(screen.PutXor(100, 100, saved));
  screen.Locate(23, 14);
  screen.Write(" ");
  EXPECT_TRUE(screen.PutXor(100, 100, saved));
  Image after = screen.Save(100, 100, 120, 116);
  EXPECT_EQ(after.pixels, before.pixels);
  // Off the screen: refused, nothing drawn.
  EXPECT_FALSE(screen.PutXor(630, 100, saved));

  Image strip;
  strip.width = 640;
  strip.height = 49;
  strip.pixels.resize(640 * 49);
  for (size_t i = 0; i < strip.pixels.size(); ++i) strip.pixels[i] = static_cast<uint8_t>((i * 31) % 16);
  std::vector<uint8_t> bytes = platform::EncodePlanarImage(strip);
  EXPECT_EQ(bytes.size(), 15684u);
  Image back;
  ASSERT_TRUE(platform::DecodePlanarImage(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.pixels, strip.pixels);
  EXPECT_FALSE(platform::DecodePlanarImage(bytes.data(), bytes.size() - 1, back));
}

TEST(ScreenLines, ClippedLineTowardsAFarPoint) {
  Screen screen;
  screen.SetMode(VideoMode::kVga640x480);
  screen.SetWindow(346000, 3731000, 434000, 3797000);
  screen.Line(390000, 3764000, 0, 0, 4);  // towards the origin, far off screen
  EXPECT_EQ(screen.PixelAt(320, 240), 4);
  int lit = 0;
  for (int r = 0; r < 480; ++r)
    for (int c = 0; c < 640; ++c) lit += screen.PixelAt(c, r) == 4;
  EXPECT_GT(lit, 200);
  EXPECT_LT(lit, 700);
}

}  // namespace
