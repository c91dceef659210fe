// The zoom view: its window arithmetic, the view drawn on the memory screen,
// and its exit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/zoom_view.h"
#include "fwymap/mouse/mouse.h"
#include "map_fixture.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pcbios.h"

namespace {

using freeway::MapState;
using freeway::WorldWindow;
using map_fixture::CountColour;
using map_fixture::MemoryPc;
using map_fixture::StationDir;
using map_fixture::TextAt;

std::string Show(const WorldWindow& w) {
  return std::to_string(w.XMin) + ".." + std::to_string(w.XMax) + " x " + std::to_string(w.YMin) +
         ".." + std::to_string(w.YMax);
}

void AddDetector(MapState& map, float x, int32_t y) {
  int j = static_cast<int>(map.DetectorCount) + 1;
  map.DetectorX[j] = x;
  map.DetectorY[j] = y;
  map.DetectorCount = static_cast<float>(j);
}

// A 640 x 480 area map whose window is 0..640 by 0..480 world units.
MapState PixelSizedMap() {
  MapState map;
  map.GraphicsMode = 12;
  map.ScreenWidth = 640;
  map.ScreenHeight = 480;
  map_fixture::UseWindow(map, 0, 640, 0, 480);
  return map;
}

// Detectors every 20 units from 7: the easternmost in 270..370 is at 367.
MapState SpreadDetectors(MapState map) {
  for (int x = 7; x < 640; x += 20)
    for (int y = 7; y < 480; y += 20) AddDetector(map, static_cast<float>(x), y);
  return map;
}

TEST(ZoomWindow, BoxAndTrimTable) {
  struct Case {
    const char* name;
    MapState map;
    int16_t pixel_x;
    float pixel_y;
    WorldWindow untrimmed, trimmed;
  };
  const MapState spread = SpreadDetectors(PixelSizedMap());
  MapState one = PixelSizedMap();
  AddDetector(one, 300.5f, 250);
  MapState x_band_only = PixelSizedMap();
  AddDetector(x_band_only, 300, 400);
  MapState on_the_corner = PixelSizedMap();
  AddDetector(on_the_corner, 270, 190);
  MapState turned_round = PixelSizedMap();  // YMin 190.4 rounds down onto a detector
  map_fixture::UseWindow(turned_round, 0, 640, 0.4f, 480.4f);
  AddDetector(turned_round, 280, 190);
  MapState scaled = PixelSizedMap();  // two world units a pixel, offset
  map_fixture::UseWindow(scaled, 1000, 2280, 5000, 5960);
  const Case cases[] = {
      {"middle", spread, 320, 240, {270, 370, 190, 290}, {270, 367, 190, 287}},
      {"x at 50", spread, 50, 240, {0, 100, 190, 290}, {0, 87, 190, 287}},
      {"x below 50", spread, 12, 240, {0, 100, 190, 290}, {0, 87, 190, 287}},
      {"x at 51", spread, 51, 240, {1, 101, 190, 290}, {1, 87, 190, 287}},
      {"x at 590", spread, 590, 240, {540, 640, 190, 290}, {540, 627, 190, 287}},
      {"x at 589", spread, 589, 240, {539, 639, 190, 290}, {539, 627, 190, 287}},
      {"x past 590", spread, 639, 240, {540, 640, 190, 290}, {540, 627, 190, 287}},
      {"y at 50, near the top", spread, 320, 50, {270, 370, 380, 480}, {270, 367, 380, 467}},
      {"y on the top row", spread, 320, 0, {270, 370, 380, 480}, {270, 367, 380, 467}},
      {"y at 430, near the bottom", spread, 320, 430, {270, 370, 0, 100}, {270, 367, 0, 87}},
      {"y at 429", spread, 320, 429, {270, 370, 1, 101}, {270, 367, 1, 87}},
      {"y on the bottom row", spread, 320, 479, {270, 370, 0, 100}, {270, 367, 0, 87}},
      {"one detector", one, 320, 240, {270, 370, 190, 290}, {270, 300.5f, 190, 250}},
      {"x band only moves the right edge", x_band_only, 320, 240, {270, 370, 190, 290},
       {270, 300, 190, 290}},
      // Mended: without a detector to move an edge the box's edge stays.
      {"no detector", PixelSizedMap(), 320, 240, {270, 370, 190, 290}, {270, 370, 190, 290}},
      {"detector on the lower-left corner", on_the_corner, 320, 240, {270, 370, 190, 290},
       {270, 370, 190, 290}},
      {"top edge below the bottom one", turned_round, 320, 240, {270, 370, 190.4f, 290.4f},
       {270, 280, 190.4f, 290.4f}},
      {"scaled window", scaled, 320, 240, {1540, 1740, 5380, 5580}, {1540, 1740, 5380, 5580}},
  };
  for (const Case& c : cases) {
    MapState map = c.map;
    map.Zoom.PixelX = c.pixel_x;
    map.Zoom.PixelY = c.pixel_y;
    freeway::ZoomWindow zoom = freeway::ComputeZoomWindow(map);
    EXPECT_EQ(Show(zoom.Untrimmed), Show(c.untrimmed)) << c.name;
    EXPECT_EQ(Show(zoom.Trimmed), Show(c.trimmed)) << c.name;
    EXPECT_LT(zoom.Trimmed.XMin, zoom.Trimmed.XMax) << c.name;
    EXPECT_LT(zoom.Trimmed.YMin, zoom.Trimmed.YMax) << c.name;
    EXPECT_EQ(zoom.Box.X2 - zoom.Box.X1, 100) << c.name;
    EXPECT_EQ(zoom.Box.Y2 - zoom.Box.Y1, 100) << c.name;
  }
}

// A region of 64 by 48 km, 100 m a pixel, the coast a straight line from
// (0, 30000) to (40000, 0) in four pieces: the sea lies south-west of it.
// The BIOS looks for the pointing device when it is made.
platform::Pc& WithPointer(MemoryPc& m) {
  m.backend.SetPointer({true, 0, 0, false, false});
  return m.pc;
}

struct ZoomFixture {
  ZoomFixture() : bios(WithPointer(m)) {
    map.GraphicsMode = 12;
    map.ScreenWidth = 640;
    map.ScreenHeight = 480;
    map_fixture::UseWindow(map, 0, 64000, 0, 48000);
    const float coast[][2] = {{0, 30000}, {10000, 22500}, {20000, 15000}, {30000, 7500}, {40000, 0}};
    int j = 1;
    for (int piece = 0; piece < 4; ++piece)
      for (int end = 0; end < 2; ++end, ++j) {
        map.CoastX[j] = coast[piece + end][0];
        map.CoastY[j] = static_cast<int32_t>(coast[piece + end][1]);
      }
    map.CoastCount = static_cast<float>(j);
    map.LastUpdateText = "10:15";
    m.clock.Set({1995, 12, 21, 5, 10, 20, 45, 0});
    m.pc.screen().SetMode(platform::VideoMode::kVga640x480);
  }
  int Pixel(int column, int row) { return m.pc.screen().PixelAt(column, row); }
  // Pixel of a world point in the zoom window, by the screen's own formula.
  int PixelOf(float x, float y) {
    const WorldWindow& w = map.MapWindow;
    m.pc.screen().SetWindow(w.XMin, w.YMin, w.XMax, w.YMax);
    return Pixel(m.pc.screen().PixelColumn(x), m.pc.screen().PixelRow(y));
  }
  // Whether the colour is on the pixel of a world point or next to it.
  bool NearColour(float x, float y, int colour) {
    const WorldWindow& w = map.MapWindow;
    m.pc.screen().SetWindow(w.XMin, w.YMin, w.XMax, w.YMax);
    int column = m.pc.screen().PixelColumn(x), row = m.pc.screen().PixelRow(y);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (Pixel(column + dx, row + dy) == colour) return true;
    return false;
  }
  std::string Text(int row, int column, int length) {
    return TextAt(m.pc.screen(), row, column, length);
  }
  StationDir dir;
  MemoryPc m;
  platform::PcBios bios;
  mouse::MouseState mouse{bios};
  MapState map;
};

// The legend, the texts after the fill and the frame, which every view shows.
void ExpectLegendAndTexts(ZoomFixture& f) {
  const platform::Screen& s = f.m.pc.screen();
  for (int row : {363, 400, 451}) EXPECT_EQ(f.Pixel(541, row), 14) << row;
  for (int column : {560, 600, 639}) {
    EXPECT_EQ(f.Pixel(column, 363), 14) << column;
    EXPECT_EQ(f.Pixel(column, 451), 14) << column;
  }
  // Discs at x 552 in the blanks before each text.
  EXPECT_EQ(f.Pixel(551, 375), 2);
  EXPECT_EQ(f.Pixel(551, 391), 14);
  EXPECT_EQ(f.Pixel(551, 407), 4);
  EXPECT_EQ(f.Pixel(551, 423), 13);
  EXPECT_EQ(f.Pixel(551, 439), 0) << "no disc for the second line of an entry";
  EXPECT_EQ(f.Text(24, 69, 11), "   >35 MPH ");
  EXPECT_EQ(f.Text(25, 69, 11), "   (20-35) ");
  EXPECT_EQ(f.Text(26, 69, 11), "   <20 MPH ");
  EXPECT_EQ(f.Text(27, 69, 11), "   Possible");
  EXPECT_EQ(f.Text(28, 69, 11), "   Incident");
  EXPECT_EQ(f.Text(4, 55, 18), "Last Update: 10:15");
  EXPECT_EQ(f.Text(5, 55, 19), "Current Time: 10:20");
  EXPECT_EQ(f.Text(3, 55, 19), "Thu  Dec  21,  1995");
  EXPECT_EQ(f.Text(2, 40, 34), "Brevanor Ostrel Freeway Status Map");
  EXPECT_EQ(f.Text(2, 5, 1), "N");
  EXPECT_EQ(s.CharacterAt(3, 5), 24);
  // The green frame along the screen's edges.
  for (int row : {100, 300}) {
    EXPECT_EQ(f.Pixel(0, row), 2) << row;
    EXPECT_EQ(f.Pixel(639, row), 2) << row;
  }
  for (int column : {400, 600}) {
    EXPECT_EQ(f.Pixel(column, 0), 2) << column;
    EXPECT_EQ(f.Pixel(column, 479), 2) << column;
  }
  EXPECT_TRUE(f.m.pc.timer().Armed());
}

TEST(ZoomView, BoxOverTheSeaIsFilledBlueUpToTheCoast) {
  ZoomFixture f;
  // Pick at pixel (200, 380): the box is 15000..25000 by 5000..15000, and the
  // coast runs through its north-east corner. A detector on land trims it.
  AddDetector(f.map, 24000, 14500);
  f.map.StatusText = "0";
  f.dir.Write("Fwy.utm",
              "A\r\n 16000     7000\r\n 19000     7000\r\nD\r\n"    // at sea
              "A\r\n 23000    14000\r\n 23800    14000\r\nD\r\n");  // on land
  f.dir.Write("Fwylabel.txt", "0,0,\"\"\r\n");
  EXPECT_EQ(freeway::DrawZoomViewAt(f.m.pc, f.map, f.mouse, 200, 380), "");
  const WorldWindow& w = f.map.MapWindow;
  EXPECT_EQ(Show(w), Show({15000, 24000, 5000, 14500}));

  ExpectLegendAndTexts(f);
  // The sea: from the bottom-left corner to the coast, painted over the
  // freeway and the texts of the top-left corner.
  EXPECT_EQ(f.Pixel(1, 478), 1);
  EXPECT_EQ(f.Pixel(320, 300), 1);
  EXPECT_EQ(f.PixelOf(17500, 7000), 1) << "freeway at sea painted over";
  for (int row = 16; row < 48; ++row)
    for (int column = 32; column < 40; ++column)
      ASSERT_EQ(f.Pixel(column, row), 1) << "north arrow painted over";
  // The coast bounds the fill: land in the north-east corner stays black
  // with its red freeway.
  EXPECT_EQ(f.Pixel(610, 40), 0);
  EXPECT_EQ(f.PixelOf(23400, 14000), 4);
  EXPECT_GT(CountColour(f.m.pc.screen(), 4), 40);
  EXPECT_TRUE(f.NearColour(23500, 12375, 2)) << "coast line";
  // The detector's disc on the top-right corner, cut by the screen edge.
  EXPECT_EQ(f.Pixel(632, 6), 2);
  EXPECT_EQ(f.Text(26, 2, 23), "Esc to Exit to Area Map");
}

TEST(ZoomView, BoxNorthEastOfTheCoastHasNoSea) {
  ZoomFixture f;
  // Pick at (500, 100): the box is 45000..55000 by 33000..43000, east of
  // every coast point; one detector trims it to 45000..53000 by 33000..41000.
  AddDetector(f.map, 53000, 41000);
  AddDetector(f.map, 0, 0);  // a detector without a position
  f.map.StatusText = "03";
  f.map.MousePresent = freeway::kTrue;
  mouse::ShowMousePointer(f.mouse);  // as the area map left it
  f.dir.Write("Fwy.utm", "A\r\n 46000    37000\r\n 52000    37000\r\nD\r\nEND\r\n");
  f.dir.Write("Fwylabel.txt", "7, 61.25, Test Place\r\n7, 10, Far West\r\n");
  EXPECT_EQ(freeway::DrawZoomViewAt(f.m.pc, f.map, f.mouse, 500, 100), "");
  EXPECT_EQ(Show(f.map.MapWindow), Show({45000, 53000, 33000, 41000}));

  ExpectLegendAndTexts(f);
  EXPECT_EQ(CountColour(f.m.pc.screen(), 1), 0) << "no sea";
  EXPECT_EQ(f.PixelOf(47000, 37000), 4) << "freeway";
  EXPECT_EQ(f.Pixel(632, 6), 2) << "detector disc cut by the corner";
  EXPECT_EQ(f.Text(16, 40, 10), "Test Place");
  EXPECT_EQ(f.Text(27, 2, 35), "Press Right Mouse for area wide map");
  EXPECT_TRUE(f.m.backend.pointer_visible());
}

TEST(ZoomView, MissingFilesAreSaidAndTheViewIsDrawn) {
  ZoomFixture f;
  EXPECT_EQ(freeway::DrawZoomViewAt(f.m.pc, f.map, f.mouse, 500, 100),
            "Fwy.utm is missing; Fwylabel.txt is missing");
  EXPECT_EQ(f.Text(1, 2, 18), "Fwy.utm is missing");
  ExpectLegendAndTexts(f);
}

// Runs the whole view; `on_wait` acts as time goes by, from the first wait on.
void RunView(ZoomFixture& f, std::function<void(int wait, platform::Keyboard&)> on_wait) {
  f.dir.Write("Fwy.utm", "END\r\n");
  f.dir.Write("Fwylabel.txt", "0,0,\"\"\r\n");
  f.map.Zoom = {500, 100};
  f.map.FetchBeforeRedraw = freeway::kTrue;
  int waits = 0;
  f.m.backend.on_wait = [&](platform::Keyboard& keyboard) { on_wait(++waits, keyboard); };
  freeway::ShowZoomView(f.m.pc, f.map, f.mouse);
  f.m.backend.on_wait = nullptr;
  EXPECT_EQ(f.m.pc.screen().mode(), platform::VideoMode::kText80);
  EXPECT_EQ(f.map.FetchBeforeRedraw, freeway::kFalse);
}

TEST(ZoomView, KeyboardExitOnlyByEsc) {
  ZoomFixture f;
  std::string time_after_a_minute;
  int esc_at = 0;
  RunView(f, [&](int wait, platform::Keyboard& keyboard) {
    f.m.clock.Advance(1);  // a second a poll
    if (wait == 1) {
      EXPECT_EQ(f.Text(26, 2, 23), "Esc to Exit to Area Map");
      for (int scan : {platform::kScanUp, platform::kScanDown, platform::kScanLeft,
                       platform::kScanRight, platform::kScanF10})
        keyboard.Push(platform::ExtendedKey(scan));
      keyboard.Push("\r");
      keyboard.Push("H");
    }
    if (wait == 70) time_after_a_minute = f.Text(5, 69, 5);
    if (wait == 75) {
      esc_at = wait;
      keyboard.Push("\x1b");
      keyboard.Push("q");  // typed after Esc: stays for the area map
    }
  });
  EXPECT_EQ(esc_at, 75);
  EXPECT_EQ(time_after_a_minute, "10:21") << "the clock refresh runs in the wait";
  EXPECT_EQ(f.m.pc.keyboard().Take(), "q");
}

TEST(ZoomView, MouseExitOnlyByTheRightButton) {
  ZoomFixture f;
  f.map.MousePresent = freeway::kTrue;
  mouse::ShowMousePointer(f.mouse);  // as the area map left it
  int right_at = 0;
  RunView(f, [&](int wait, platform::Keyboard& keyboard) {
    if (wait == 1) {
      EXPECT_TRUE(f.m.backend.pointer_visible());
      EXPECT_EQ(f.Text(27, 2, 35), "Press Right Mouse for area wide map");
      keyboard.Push("\x1b");  // not read in mouse operation
      f.m.backend.SetPointer({true, 100, 100, true, false});
    }
    if (wait == 20) f.m.backend.SetPointer({true, 100, 100, false, false});
    if (wait == 40) {
      right_at = wait;
      f.m.backend.SetPointer({true, 100, 100, false, true});
    }
    if (wait == 60) f.m.backend.SetPointer({true, 100, 100, false, false});  // let go
  });
  EXPECT_EQ(right_at, 40);
  EXPECT_EQ(f.m.pc.keyboard().Take(), "\x1b");
  EXPECT_TRUE(f.m.backend.pointer_visible()) << "the pointer is not hidden again";
}

}  // namespace
