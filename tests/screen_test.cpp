#include "platform/pc/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::Image;
using platform::Screen;
using platform::VideoMode;

std::vector<uint8_t> Frame(const Screen& screen) {
  const uint8_t* pixels = screen.state().pixels;
  return {pixels, pixels + screen.width() * screen.height()};
}

// What a fill from (x, y) must leave, found pixel by pixel: everything
// 4-connected to the start without crossing the border colour.
std::vector<uint8_t> FilledOneByOne(std::vector<uint8_t> pixels, int width, int height, int x, int y,
                                    uint8_t colour, uint8_t border) {
  if (pixels[y * width + x] == border) return pixels;
  std::vector<bool> reached(pixels.size(), false);
  std::vector<int> todo = {y * width + x};
  reached[todo.back()] = true;
  while (!todo.empty()) {
    int at = todo.back();
    todo.pop_back();
    int px = at % width, py = at / width;
    const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= width || n[1] >= height) continue;
      int i = n[1] * width + n[0];
      if (reached[i] || pixels[i] == border) continue;
      reached[i] = true;
      todo.push_back(i);
    }
  }
  for (size_t i = 0; i < pixels.size(); ++i)
    if (reached[i]) pixels[i] = colour;
  return pixels;
}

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

// Frames of scattered pixels make many small pockets, runs that end at
// every place in a word, and areas that wind back on themselves.
TEST(ScreenFill, CoversWhatAPixelByPixelFillCovers) {
  struct Case {
    const char* name;
    VideoMode mode;
    int density_percent;  // pixels that get a colour of 1 .. colours - 1
    int colours;
    int colour, border;
  };
  const Case cases[] = {
      {"sparse border", VideoMode::kVga640x480, 20, 3, 1, 2},
      {"dense border, many pockets", VideoMode::kVga640x480, 55, 2, 3, 1},
      {"fill colour already in the area", VideoMode::kVga640x480, 40, 3, 2, 1},
      {"fill colour is the border", VideoMode::kVga640x480, 45, 2, 1, 1},
      {"fill colour is the start's", VideoMode::kVga640x480, 30, 3, 0, 2},
      {"four-colour mode", VideoMode::kCga320, 45, 4, 5, 2},  // 5 is colour 1 there
      {"350 rows", VideoMode::kEga640x350, 50, 3, 4, 1},
  };
  uint32_t seed = 2024;
  auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 8; };
  for (const Case& c : cases) {
    Screen screen;
    ASSERT_TRUE(screen.SetMode(c.mode)) << c.name;
    const int w = screen.width(), h = screen.height();
    const uint8_t mask = c.mode == VideoMode::kCga320 ? 3 : 15;
    for (int start = 0; start < 6; ++start) {
      for (int r = 0; r < h; ++r)
        for (int col = 0; col < w; ++col)
          if (static_cast<int>(next() % 100) < c.density_percent)
            screen.SetPixel(col, r, 1 + static_cast<int>(next() % (c.colours - 1)));
      int x = static_cast<int>(next() % w), y = static_cast<int>(next() % h);
      if (start == 0) x = 0, y = h - 1;
      if (start == 1) x = w - 1, y = 0;
      std::vector<uint8_t> expected = FilledOneByOne(Frame(screen), w, h, x, y, c.colour & mask, c.border & mask);
      screen.Fill(x, y, c.colour, c.border);  // no window set: pixel coordinates
      ASSERT_EQ(Frame(screen), expected) << c.name << " from " << x << "," << y;
    }
  }
}

// A circle and the fill of its disc, whatever lies in or across the outline.
TEST(ScreenFill, DiscFillsAsAnyFill) {
  struct Case {
    const char* name;
    double radius;         // pixels
    int column, row;       // centre
    int spot_dx, spot_dy;  // pixels set after the circle, from the centre
    int spot_colour;       // -1: none
    bool ring;             // the four pixels around the spot instead of the spot
  };
  const Case cases[] = {
      {"detector mark, clean", 1.745, 300, 200, 0, 0, -1, false},
      {"border colour inside", 1.745, 300, 200, 1, 0, 2, false},
      {"outline broken", 1.745, 300, 200, 0, 2, 0, false},
      {"outline broken, large", 10.24, 300, 200, 10, 0, 0, false},
      {"a pocket inside closed off in the border colour", 10.24, 300, 200, 5, 0, 2, true},
      {"cut by the screen edge", 10.24, 5, 475, 0, 0, -1, false},
      {"legend disc", 2, 40, 328, 0, 0, -1, false},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.SetMode(VideoMode::kVga640x480);
    screen.Line(0, 200, 639, 210, 2);  // something of the border colour nearby
    screen.Circle(c.column, c.row, c.radius, 2);
    const int x = c.column + c.spot_dx, y = c.row + c.spot_dy;
    if (c.spot_colour >= 0 && !c.ring) screen.SetPixel(x, y, c.spot_colour);
    if (c.spot_colour >= 0 && c.ring)
      for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) screen.SetPixel(x + dx, y + dy, c.spot_colour);
    std::vector<uint8_t> expected = FilledOneByOne(Frame(screen), 640, 480, c.column, c.row, 2, 2);
    screen.Fill(c.column, c.row, 2, 2);
    EXPECT_EQ(Frame(screen), expected) << c.name;
  }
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

// Marks drawn as a batch leave what each mark's circle, fill, circle and
// fill leave in turn: in each mode, at every size (under a pixel, the area
// map's, the zoom view's, past a kept outline), across and beyond the edges,
// overlapping, on a frame sprinkled with every colour (the pre-fill's too),
// and with both colours alike.
TEST(ScreenCircle, TwiceFilledCirclesLeaveWhatTheirFourStepsLeave) {
  const VideoMode modes[] = {VideoMode::kVga640x480, VideoMode::kEga640x350, VideoMode::kCga320};
  const double radii[] = {0.3, 1.745, 3.2, 10.24, 40, 70};  // pixels along x
  const int colours[][2] = {{10, 2}, {10, 14}, {10, 4}, {10, 13}, {10, 10}, {4, 4}};
  uint32_t seed = 19;
  auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 8; };
  for (VideoMode mode : modes) {
    for (double radius_pixels : radii) {
      Screen batch, steps;
      ASSERT_TRUE(batch.SetMode(mode));
      ASSERT_TRUE(steps.SetMode(mode));
      const int w = batch.width(), h = batch.height();
      for (int i = 0; i < 3000; ++i) {
        const int column = static_cast<int>(next() % w), row = static_cast<int>(next() % h);
        const int colour = static_cast<int>(next() % 16);
        batch.SetPixel(column, row, colour);
        steps.SetPixel(column, row, colour);
      }
      const double x1 = 346000, x2 = 434000, y1 = 3731000, y2 = 3797000;
      ASSERT_TRUE(batch.SetWindow(x1, y1, x2, y2));
      ASSERT_TRUE(steps.SetWindow(x1, y1, x2, y2));
      const double radius = radius_pixels * (x2 - x1) / w;
      auto anywhere = [&](double low, double high) {
        const double margin = 3 * radius;
        return low - margin + (high - low + 2 * margin) * static_cast<double>(next() % 10000) / 9999;
      };
      Screen::Point last{(x1 + x2) / 2, (y1 + y2) / 2};
      for (int round = 0; round < 25; ++round) {
        std::vector<Screen::Point> centres;
        for (int n = 1 + static_cast<int>(next() % 12); n > 0; --n) {
          if (next() % 3 == 0)  // close to the last one, over it
            last = {last.x + radius * (static_cast<int>(next() % 5) - 2), last.y + radius * (static_cast<int>(next() % 5) - 2)};
          else
            last = {anywhere(x1, x2), anywhere(y1, y2)};
          centres.push_back(last);
        }
        const auto [first, second] = std::pair{colours[round % 6][0], colours[round % 6][1]};
        batch.TwiceFilledCircles(centres, radius, first, second);
        for (const Screen::Point& c : centres) {
          steps.Circle(c.x, c.y, radius, first);
          steps.Fill(c.x, c.y, first, first);
          steps.Circle(c.x, c.y, radius, second);
          steps.Fill(c.x, c.y, second, second);
        }
        ASSERT_EQ(Frame(batch), Frame(steps)) << "mode " << static_cast<int>(mode) << ", radius " << radius_pixels
                                              << " pixels, round " << round;
      }
    }
  }
}

// The shaped marks at the area map's size (a radius of 1.745 pixels, a
// disc of reach 2) on a grey frame: "#" the mark's colour, " " its black
// ground, "." the frame untouched. Each mark is drawn whole before the
// next, so a later one covers the shape of an earlier one under its disc.
TEST(ScreenShapedMarks, EachClassItsOwnShapeInTheDiscsBox) {
  using Shape = Screen::MarkShape;
  struct Case {
    Shape shape;
    std::vector<std::string> rows;  // the 7 x 7 pixels around the centre
  };
  const Case cases[] = {
      {Shape::kDisc, {".......", "...#...", "..###..", ".#####.", "..###..", "...#...", "......."}},
      {Shape::kRing, {".......", "...#...", "..# #..", ".#   #.", "..# #..", "...#...", "......."}},
      {Shape::kSquare, {".......", ".#####.", ".#   #.", ".#   #.", ".#   #.", ".#####.", "......."}},
      {Shape::kCross, {".......", ".#. .#.", "..# #..", ".  #  .", "..# #..", ".#. .#.", "......."}},
  };
  for (const Case& c : cases) {
    Screen screen;
    ASSERT_TRUE(screen.SetMode(VideoMode::kVga640x480));
    for (int row = 0; row < 480; ++row)
      for (int column = 0; column < 640; ++column) screen.SetPixel(column, row, 7);
    screen.SetPixelWindow();
    // An earlier mark of another colour under it, a pixel to the left.
    const Screen::Point under{319.5, 240}, centre{321.1, 240};
    screen.ShapedMarks({&under, 1}, 1.745, Shape::kDisc, 10, 4, 0);
    screen.ShapedMarks({&centre, 1}, 1.745, c.shape, 10, 13, 0);
    const int cx = screen.PixelColumn(centre.x), cy = screen.PixelRow(centre.y);
    std::vector<std::string> rows;
    for (int row = cy - 3; row <= cy + 3; ++row) {
      std::string text;
      for (int column = cx - 3; column <= cx + 3; ++column) {
        const int colour = screen.PixelAt(column, row);
        text += colour == 13 ? '#' : colour == 0 ? ' ' : colour == 7 || colour == 4 ? '.' : '?';
      }
      rows.push_back(text);
    }
    EXPECT_EQ(rows, c.rows) << static_cast<int>(c.shape);
  }
}

// At any size and pixel shape the mark keeps to the disc's box, and its
// kind shows at the centre, the middle of the box's right edge and its
// corner: the disc lit at the centre, the ring and the square hollow, the
// cross lit at the centre and the corner but not at the edge; kDisc is the
// disc of TwiceFilledCircles.
TEST(ScreenShapedMarks, TheKindShowsAtEverySizeAndTheBoxHoldsIt) {
  using Shape = Screen::MarkShape;
  struct Expected {
    Shape shape;
    bool centre, edge, corner;
  };
  const Expected kinds[] = {{Shape::kRing, false, true, false},
                            {Shape::kSquare, false, true, true},
                            {Shape::kDisc, true, true, false},
                            {Shape::kCross, true, false, true}};
  for (VideoMode mode : {VideoMode::kVga640x480, VideoMode::kEga640x350}) {
    for (double radius : {2.0, 5.0, 11.0, 30.0}) {
      for (const Expected& kind : kinds) {
        Screen screen, disc;
        ASSERT_TRUE(screen.SetMode(mode));
        ASSERT_TRUE(disc.SetMode(mode));
        screen.SetPixelWindow();
        disc.SetPixelWindow();
        const Screen::Point centre{320.2, 175.4};
        screen.ShapedMarks({&centre, 1}, radius, kind.shape, 10, 14, 0);
        disc.TwiceFilledCircles({&centre, 1}, radius, 10, 14);
        const std::string what = std::to_string(static_cast<int>(mode)) + " radius " + std::to_string(radius) +
                                 " shape " + std::to_string(static_cast<int>(kind.shape));
        if (kind.shape == Shape::kDisc) {
          EXPECT_EQ(Frame(screen), Frame(disc)) << what;
          continue;
        }
        // The box: from the disc's leftmost to its rightmost pixel, and so up and down.
        const int cx = screen.PixelColumn(centre.x), cy = screen.PixelRow(centre.y);
        int reach_x = 0, reach_y = 0;
        for (int row = 0; row < screen.height(); ++row)
          for (int column = 0; column < screen.width(); ++column)
            if (disc.PixelAt(column, row) == 14) {
              reach_x = std::max(reach_x, std::abs(column - cx));
              reach_y = std::max(reach_y, std::abs(row - cy));
            }
        for (int row = 0; row < screen.height(); ++row) {
          for (int column = 0; column < screen.width(); ++column) {
            if (screen.PixelAt(column, row) == 0) continue;
            ASSERT_TRUE(std::abs(column - cx) <= reach_x && std::abs(row - cy) <= reach_y)
                << what << " at " << column << ", " << row;
          }
        }
        EXPECT_EQ(screen.PixelAt(cx, cy) == 14, kind.centre) << what;
        EXPECT_EQ(screen.PixelAt(cx + reach_x, cy) == 14, kind.edge) << what;
        EXPECT_EQ(screen.PixelAt(cx + reach_x, cy - reach_y) == 14, kind.corner) << what;
      }
    }
  }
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

// Widths that end inside a plane byte, and images too short for their size.
TEST(ScreenImages, PlanarDecodeAtAnyWidth) {
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (auto [width, height] : {std::pair{640, 49}, {1, 1}, {7, 3}, {8, 2}, {9, 5}, {643, 4}}) {
    Image image{width, height, {}};
    for (int i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<uint8_t>(next() % 16));
    std::vector<uint8_t> bytes = platform::EncodePlanarImage(image);
    Image back{3, 3, std::vector<uint8_t>(100, 9)};  // a buffer used before
    ASSERT_TRUE(platform::DecodePlanarImage(bytes.data(), bytes.size(), back)) << width;
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    EXPECT_EQ(back.pixels, image.pixels) << width;
    EXPECT_FALSE(platform::DecodePlanarImage(bytes.data(), bytes.size() - 1, back)) << width;
  }
  const uint8_t empty[] = {0, 0, 5, 0};
  Image image;
  EXPECT_FALSE(platform::DecodePlanarImage(empty, sizeof empty, image));
  EXPECT_FALSE(platform::DecodePlanarImage(empty, 3, image));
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
