// Detector marks on the memory screen, and the status line they come from.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "map_fixture.h"

namespace {

using freeway::MapState;
using map_fixture::CountColour;
using map_fixture::MemoryPc;
using map_fixture::StationDir;
using platform::VideoMode;

constexpr int kGreen = 2, kYellow = 14, kRed = 4, kMagenta = 13, kPreFill = 10;

class Plotting : public ::testing::Test {
 protected:
  void SetUp() override {
    map_.GraphicsMode = 12;
    map_.ScreenWidth = 640;
    map_.ScreenHeight = 480;
    ASSERT_TRUE(screen().SetMode(VideoMode::kVga640x480));
    Window(0, 15000, 0, 11250);  // a mark of about 10 pixels
  }
  void Window(float x_min, float x_max, float y_min, float y_max) {
    map_fixture::UseWindow(map_, x_min, x_max, y_min, y_max);
  }
  void Detectors(std::initializer_list<std::pair<float, int32_t>> points, std::string status) {
    int j = 0;
    for (auto [x, y] : points) {
      ++j;
      map_.DetectorX[j] = x;
      map_.DetectorY[j] = y;
    }
    map_.DetectorCount = static_cast<float>(j);
    map_.StatusText = std::move(status);
  }
  void Plot() { freeway::PlotDetectors(m_.pc, map_); }
  // The colour at a world point of the map window.
  int At(double x, double y) {
    platform::Screen& s = screen();
    s.SetWindow(map_.MapWindow.XMin, map_.MapWindow.YMin, map_.MapWindow.XMax, map_.MapWindow.YMax);
    return s.PixelAt(s.PixelColumn(x), s.PixelRow(y));
  }
  // Pixels of `colour` in a line through the pixel, along x or along y.
  int Run(int column, int row, int dx, int dy, int colour) {
    int count = 0;
    for (int c = column, r = row; screen().PixelAt(c, r) == colour; c += dx, r += dy) ++count;
    for (int c = column - dx, r = row - dy; screen().PixelAt(c, r) == colour; c -= dx, r -= dy) ++count;
    return count;
  }
  platform::Screen& screen() { return m_.pc.screen(); }
  MemoryPc m_;
  MapState map_;
};

TEST_F(Plotting, DiscOfRadius240WorldUnits) {
  struct Case {
    float width;  // of the map window, shown 640 pixels wide
    int span;     // pixels across the disc: twice the radius in pixels, plus one
  };
  const Case cases[] = {{15000, 21}, {100000, 5}, {60000, 7}, {2400, 129}};
  for (const Case& c : cases) {
    ASSERT_TRUE(screen().SetMode(VideoMode::kVga640x480));
    Window(0, c.width, 0, c.width * 0.75f);
    Detectors({{c.width / 2, static_cast<int32_t>(c.width * 0.375f)}}, "2");
    Plot();
    int column = screen().PixelColumn(c.width / 2), row = screen().PixelRow(c.width * 0.375);
    EXPECT_EQ(Run(column, row, 1, 0, kRed), c.span) << c.width;
    EXPECT_EQ(Run(column, row, 0, 1, kRed), c.span) << c.width;  // square pixels
    EXPECT_EQ(CountColour(screen(), kPreFill), 0) << c.width;
    // Filled: every pixel well inside the radius has the class colour.
    double radius = 240.0 * 640 / c.width;
    int holes = 0;
    for (int dy = -c.span; dy <= c.span; ++dy)
      for (int dx = -c.span; dx <= c.span; ++dx)
        if (std::hypot(dx, dy) < radius - 1) holes += screen().PixelAt(column + dx, row + dy) != kRed;
    EXPECT_EQ(holes, 0) << c.width;
  }
}

TEST_F(Plotting, HigherClassOnTopWhateverTheIndex) {
  // "3210" on one point: one magenta disc and nothing of the others.
  Detectors({{7500, 5625}, {7500, 5625}, {7500, 5625}, {7500, 5625}}, "3210");
  Plot();
  EXPECT_EQ(At(7500, 5625), kMagenta);
  EXPECT_GT(CountColour(screen(), kMagenta), 300);
  for (int colour : {kGreen, kYellow, kRed, kPreFill}) EXPECT_EQ(CountColour(screen(), colour), 0);

  // Yellow first in the table, green after it: yellow still lies on top.
  ASSERT_TRUE(screen().SetMode(VideoMode::kVga640x480));
  Detectors({{7500, 5625}, {7800, 5625}}, "10");
  Plot();
  EXPECT_EQ(At(7650, 5625), kYellow);  // where the two overlap
  EXPECT_EQ(At(7500, 5625), kYellow);
  EXPECT_EQ(At(7950, 5625), kGreen);
  EXPECT_EQ(CountColour(screen(), kPreFill), 0);
}

TEST_F(Plotting, PreFillCoversAMarkStartingOnItsOwnColour) {
  // The second disc's centre lies inside the first, which has its colour.
  Detectors({{7000, 5000}, {7141, 5000}}, "00");
  Plot();
  int column = screen().PixelColumn(7141), row = screen().PixelRow(5000);
  ASSERT_EQ(column - screen().PixelColumn(7000), 6);
  EXPECT_EQ(screen().PixelAt(column + 8, row), kGreen);
  EXPECT_EQ(screen().PixelAt(column + 3, row + 7), kGreen);  // only in the second disc
  EXPECT_EQ(screen().PixelAt(column + 3, row - 7), kGreen);
  EXPECT_EQ(Run(column, row, 1, 0, kGreen), 27);
  EXPECT_EQ(CountColour(screen(), kPreFill), 0);
}

TEST_F(Plotting, DetectorsOnTheWindowEdgeAreDrawn) {
  Detectors({{0, 5625}, {15000, 5625}, {7500, 0}, {7500, 11250}, {-1, 2000}, {15001, 9000},
             {3000, -1}, {12000, 11251}},
            "00000000");
  Plot();
  platform::Screen& s = screen();
  EXPECT_EQ(At(0, 5625), kGreen);
  EXPECT_EQ(s.PixelAt(0, s.PixelRow(5625)), kGreen);
  EXPECT_EQ(s.PixelAt(639, s.PixelRow(5625)), kGreen);
  EXPECT_EQ(s.PixelAt(s.PixelColumn(7500), 479), kGreen);
  EXPECT_EQ(s.PixelAt(s.PixelColumn(7500), 0), kGreen);
  // Just outside: not drawn, though a disc there would reach onto the screen.
  EXPECT_EQ(s.PixelAt(0, s.PixelRow(2000)), 0);
  EXPECT_EQ(s.PixelAt(639, s.PixelRow(9000)), 0);
  EXPECT_EQ(s.PixelAt(s.PixelColumn(3000), 479), 0);
  EXPECT_EQ(s.PixelAt(s.PixelColumn(12000), 0), 0);
}

TEST_F(Plotting, OnlyTheFourCodesAreDrawn) {
  struct Case {
    std::string status;
    int colours[4];  // of detectors 1 to 4; 0 not drawn
  };
  const Case cases[] = {
      {"0 1", {kGreen, 0, kYellow, 0}},
      {"0", {kGreen, 0, 0, 0}},                     // shorter than the table
      {"3-2A", {kMagenta, 0, kRed, 0}},
      {"4\r01", {0, 0, kGreen, kYellow}},
      {"1111111111", {kYellow, kYellow, kYellow, kYellow}},  // longer: the rest ignored
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(screen().SetMode(VideoMode::kVga640x480));
    Detectors({{2000, 2000}, {5000, 5000}, {8000, 8000}, {11000, 10000}}, c.status);
    Plot();
    EXPECT_EQ(At(2000, 2000), c.colours[0]) << c.status;
    EXPECT_EQ(At(5000, 5000), c.colours[1]) << c.status;
    EXPECT_EQ(At(8000, 8000), c.colours[2]) << c.status;
    EXPECT_EQ(At(11000, 10000), c.colours[3]) << c.status;
  }
}

TEST_F(Plotting, NothingToDrawLeavesTheWindow) {
  struct Case {
    float count;
    std::string status;
  };
  const Case cases[] = {{0, "0000"}, {2, ""}, {-3, "00"}, {2, "  "}};
  for (const Case& c : cases) {
    Detectors({{7500, 5625}, {100, 100}}, c.status);
    map_.DetectorCount = c.count;
    screen().SetWindow(0, 0, 100, 100);
    Plot();
    EXPECT_EQ(screen().PixelColumn(25), 160) << c.status;  // still the caller's window
    EXPECT_EQ(CountColour(screen(), 0), 640 * 480) << c.status;
  }
  // A window without width draws nothing and does not fail.
  Window(5, 5, 0, 100);
  Detectors({{5, 50}}, "0");
  Plot();
  EXPECT_EQ(CountColour(screen(), 0), 640 * 480);
}

TEST(SensorStatus, FirstLineOfTheFile) {
  struct Case {
    const char* name;
    bool present;
    std::string file;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"one line", true, "0123-\r\n", "0123-", ""},
      {"only the first line", true, "0 1\r\n3333\r\n", "0 1", ""},
      {"a CR inside ends it", true, "01\r23\r\n", "01", ""},
      {"no line end", true, "0123", "0123", ""},
      {"missing", false, "", "", "Sensor.sta is missing"},
      {"empty", true, "", "", "Sensor.sta holds no detector states"},
      {"empty first line", true, "\r\n0123\r\n", "", "Sensor.sta holds no detector states"},
  };
  for (const Case& c : cases) {
    StationDir dir;
    if (c.present) dir.Write("SENSOR.STA", c.file);
    std::string text = "left from before";
    EXPECT_EQ(freeway::ReadSensorStatus(text), c.message) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  StationDir dir;
  std::filesystem::create_directory(dir.path() / "Sensor.sta");  // reads as an error
  std::string text = "left from before";
  EXPECT_EQ(freeway::ReadSensorStatus(text).rfind("Sensor.sta cannot be read: ", 0), 0u);
  EXPECT_EQ(text, "");
}

TEST(SensorStatus, DetectorWithoutPositionKeepsTheOthersAligned) {
  StationDir dir;
  dir.Write("Sensor.utm",
            "405N012.50     368000           3756000\r\n"
            "405N013.00,,\r\n"
            "405N013.50     400000           3770000\r\n"
            "END\r\n");
  dir.Write("Xyminmax.txt", "346000,434000,3731000,3797000\r\n");
  dir.Write("SENSOR.STA", "131\r\n");
  MemoryPc m;
  MapState map;
  ASSERT_EQ(freeway::ReadDetectorTable(map), "");
  ASSERT_EQ(freeway::ReadAreaExtent(map), "");
  ASSERT_EQ(freeway::ReadSensorStatus(map.StatusText), "");
  ASSERT_TRUE(m.pc.screen().SetMode(VideoMode::kVga640x480));
  freeway::PlotDetectors(m.pc, map);
  platform::Screen& s = m.pc.screen();
  EXPECT_EQ(s.PixelAt(s.PixelColumn(368000), s.PixelRow(3756000)), kYellow);
  EXPECT_EQ(s.PixelAt(s.PixelColumn(400000), s.PixelRow(3770000)), kYellow);
  EXPECT_EQ(CountColour(s, kMagenta), 0);
}

}  // namespace
