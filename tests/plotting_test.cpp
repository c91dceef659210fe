// Detector marks on the memory screen, and the status line they come from.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "map_fixture.h"

namespace {

using freeway::MapState;
using map_fixture::CountColour;
using map_fixture::MemoryPc;
using map_fixture::StationDir;
using platform::VideoMode;

constexpr int kGreen = 2, kYellow = 14, kRed = 4, kMagenta = 13, kPreFill = 10;

int ShapeColour(int status_class) { return freeway::ClassColour(freeway::MarkStyle::kShapes, status_class); }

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

// The shapes style: at the same places, free flow a ring, medium speed a
// square, slow traffic a disc, an incident a cross, each on black within
// its disc's box (a reach of 10 pixels here), and by class as ever: of
// "3210" on one point the incident's cross shows, on black.
TEST_F(Plotting, ShapesStyleGivesEachClassItsShape) {
  map_.Options.Marks = freeway::MarkStyle::kShapes;
  Detectors({{2000, 2000}, {5000, 5000}, {8000, 8000}, {11000, 8000}, {7500, 2500}, {7500, 2500},
             {7500, 2500}, {7500, 2500}},
            "01233210");
  Plot();
  const int free = ShapeColour(0), medium = ShapeColour(1), slow = ShapeColour(2), incident = ShapeColour(3);
  struct Expected {
    float x, y;
    int colour;
    int centre, edge, corner;  // -1: whatever lay there
  };
  const Expected marks[] = {{2000, 2000, free, 0, free, -1},       {5000, 5000, medium, 0, medium, medium},
                            {8000, 8000, slow, slow, slow, -1},    {11000, 8000, incident, incident, 0, incident},
                            {7500, 2500, incident, incident, 0, incident}};
  for (const Expected& m : marks) {
    const int column = screen().PixelColumn(m.x), row = screen().PixelRow(m.y);
    EXPECT_EQ(screen().PixelAt(column, row), m.centre) << m.x;
    EXPECT_EQ(screen().PixelAt(column + 10, row), m.edge) << m.x;
    if (m.corner >= 0) {
      EXPECT_EQ(screen().PixelAt(column + 10, row - 10), m.corner) << m.x;
    }
    EXPECT_EQ(screen().PixelAt(column + 11, row), 0) << m.x;  // the box ends there
  }
  // Only the marks' own colours and their ground are left: no pre-fill.
  int others = 0;
  for (int colour = 1; colour < 16; ++colour)
    if (colour != free && colour != medium && colour != slow && colour != incident)
      others += CountColour(screen(), colour);
  EXPECT_EQ(others, 0);
  // Nothing outside the boxes of the discs.
  int outside = 0;
  for (int row = 0; row < 480; ++row) {
    for (int column = 0; column < 640; ++column) {
      bool boxed = false;
      for (const Expected& m : marks)
        boxed |= std::abs(column - screen().PixelColumn(m.x)) <= 10 && std::abs(row - screen().PixelRow(m.y)) <= 10;
      outside += screen().PixelAt(column, row) != 0 && !boxed;
    }
  }
  EXPECT_EQ(outside, 0);
}

// A mark of the shapes style on a mark of its own colour, which would
// stop a pre-fill in that colour short: the new mark is whole all the same.
TEST_F(Plotting, ShapesStyleCoversAMarkOfItsOwnColour) {
  map_.Options.Marks = freeway::MarkStyle::kShapes;
  Detectors({{7000, 5000}, {7141, 5000}}, "22");
  Plot();
  const int column = screen().PixelColumn(7141), row = screen().PixelRow(5000);
  EXPECT_EQ(Run(column, row, 1, 0, ShapeColour(2)), 27);
  EXPECT_EQ(screen().PixelAt(column + 3, row + 7), ShapeColour(2));
}

TEST(ClassColours, ClassicAsEverAndNothingForOtherClasses) {
  struct Case {
    freeway::MarkStyle style;
    int status_class, colour;
  };
  const Case cases[] = {{freeway::MarkStyle::kClassic, 0, kGreen}, {freeway::MarkStyle::kClassic, 1, kYellow},
                        {freeway::MarkStyle::kClassic, 2, kRed},   {freeway::MarkStyle::kClassic, 3, kMagenta},
                        {freeway::MarkStyle::kClassic, 4, 0},      {freeway::MarkStyle::kShapes, -1, 0},
                        {freeway::MarkStyle::kShapes, 4, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(freeway::ClassColour(c.style, c.status_class), c.colour) << c.status_class;
}

// The shapes style's colours as its readers see them. In grey (Rec. 709
// luma of the screen's values, as a picture converted to grey shows them)
// each class is at least 3 : 1 against black (the WCAG ratio of relative
// luminances) and a clear step of grey from the road lines (colour 7) and
// from every other class. Under deuteranopia and protanopia (Machado,
// Oliveira and Fernandes 2009, severity 1, on linear RGB) every two classes
// stay at least 20 apart in CIEDE2000.
using Rgb = std::array<double, 3>;

Rgb PaletteColour(int index) {
  const uint32_t rgb = platform::PaletteRgb(VideoMode::kVga640x480, index);
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}
double Linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double GreyLevel(const Rgb& c) { return 255 * (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]); }
double ContrastOnBlack(double luminance) { return (luminance + 0.05) / 0.05; }

cmsCIELab Seen(const Rgb& colour, const double (&sight)[3][3]) {
  double l[3];
  for (int i = 0; i < 3; ++i) {
    l[i] = 0;
    for (int j = 0; j < 3; ++j) l[i] += sight[i][j] * Linear(colour[j]);
    l[i] = std::clamp(l[i], 0.0, 1.0);
  }
  const cmsCIEXYZ xyz{0.4124564 * l[0] + 0.3575761 * l[1] + 0.1804375 * l[2],
                      0.2126729 * l[0] + 0.7151522 * l[1] + 0.0721750 * l[2],
                      0.0193339 * l[0] + 0.1191920 * l[1] + 0.9503041 * l[2]};
  const cmsCIEXYZ d65{0.95047, 1.0, 1.08883};
  cmsCIELab lab;
  cmsXYZ2Lab(&d65, &lab, &xyz);
  return lab;
}

TEST(ClassColours, ShapesReadInGreyAndWithoutRedOrGreen) {
  const double grey_road = GreyLevel(PaletteColour(7));
  constexpr double kGreyStep = 32;  // of 255
  double greys[4];
  for (int k = 0; k < 4; ++k) {
    const int index = ShapeColour(k);
    ASSERT_TRUE(index >= 1 && index <= 15) << k;
    EXPECT_NE(index, 7) << k;
    const Rgb colour = PaletteColour(index);
    const double luminance = 0.2126 * Linear(colour[0]) + 0.7152 * Linear(colour[1]) + 0.0722 * Linear(colour[2]);
    greys[k] = GreyLevel(colour);
    EXPECT_GE(ContrastOnBlack(luminance), 3) << "class " << k;
    EXPECT_GE(ContrastOnBlack(Linear(greys[k] / 255)), 3) << "class " << k << " in grey";
    EXPECT_GE(std::abs(greys[k] - grey_road), kGreyStep) << "class " << k << " in grey, against the roads";
    for (int j = 0; j < k; ++j)
      EXPECT_GE(std::abs(greys[k] - greys[j]), kGreyStep) << "classes " << j << " and " << k << " in grey";
  }
  struct Sight {
    const char* name;
    double matrix[3][3];
  };
  const Sight sights[] = {
      {"full colour", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
      {"deuteranopia",
       {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}},
      {"protanopia",
       {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}},
  };
  for (const Sight& sight : sights)
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < k; ++j) {
        const cmsCIELab a = Seen(PaletteColour(ShapeColour(j)), sight.matrix);
        const cmsCIELab b = Seen(PaletteColour(ShapeColour(k)), sight.matrix);
        EXPECT_GE(cmsCIE2000DeltaE(&a, &b, 1, 1, 1), 20) << sight.name << ", classes " << j << " and " << k;
      }
}

// The measure itself: today's classic red disc is the faint one in grey,
// and classic red and green come close under deuteranopia.
TEST(ClassColours, TheMeasureTellsTheClassicColoursApartOnlyInColour) {
  const Rgb red = PaletteColour(kRed), green = PaletteColour(kGreen);
  EXPECT_NEAR(GreyLevel(red), 36, 0.5);
  EXPECT_LT(ContrastOnBlack(Linear(GreyLevel(red) / 255)), 3);
  const double deuteranopia[3][3] = {
      {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
  const double full[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const cmsCIELab r = Seen(red, full), g = Seen(green, full);
  const cmsCIELab rd = Seen(red, deuteranopia), gd = Seen(green, deuteranopia);
  EXPECT_GT(cmsCIE2000DeltaE(&r, &g, 1, 1, 1), 60);
  EXPECT_LT(cmsCIE2000DeltaE(&rd, &gd, 1, 1, 1), 20);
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

// The plot as its steps read, one mark at a time: for each class, each
// detector of that code inside the window, a circle and a fill in colour
// 10, then the same circle and fill in the class colour.
void PlotStepByStep(platform::Screen& screen, const MapState& map) {
  const int colours[] = {kGreen, kYellow, kRed, kMagenta};
  const freeway::WorldWindow& w = map.MapWindow;
  const int count = std::min(static_cast<int>(map.DetectorCount), static_cast<int>(map.StatusText.size()));
  for (int k = 0; k < 4; ++k)
    for (int j = 1; j <= count; ++j) {
      if (map.StatusText[j - 1] != '0' + k) continue;
      ASSERT_TRUE(screen.SetWindow(w.XMin, w.YMin, w.XMax, w.YMax));
      const double x = map.DetectorX[j], y = map.DetectorY[j];
      if (x < w.XMin || x > w.XMax || y < w.YMin || y > w.YMax) continue;
      screen.Circle(x, y, 240, kPreFill);
      screen.Fill(x, y, kPreFill, kPreFill);
      screen.Circle(x, y, 240, colours[k]);
      screen.Fill(x, y, colours[k], colours[k]);
    }
}

// The installed region in the three graphics modes: the plot leaves what
// the steps leave mark by mark, on the area map and on windows of a zoom
// view's size whose edges cut marks, with codes at random so that every
// class comes to lie over every other, and plotted again over its marks.
TEST(RealRegion, PlotLeavesWhatEachMarksStepsLeave) {
  const std::filesystem::path data = std::filesystem::path(PELORIX_SOURCE_DIR) / "data";
  if (!std::filesystem::exists(data / "Sensor.utm")) GTEST_SKIP() << "no region files in data/";
  uint32_t seed = 12;
  auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 8; };
  for (uint32_t adapter : {0xFu, 0x7u, 0x3u}) {  // modes 12, 9 and 1
    MemoryPc plotted, stepped;
    plotted.pc.screen().SetAcceptedModes(adapter);
    stepped.pc.screen().SetAcceptedModes(adapter);
    auto map = std::make_unique<MapState>();
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(data);
    freeway::ChooseGraphicsMode(plotted.pc, *map);
    freeway::ChooseGraphicsMode(stepped.pc, *map);
    std::string problems = freeway::ReadCoastTable(*map) + freeway::ReadAreaExtent(*map) +
                           freeway::ReadDetectorTable(*map) +
                           freeway::DrawAreaMap(plotted.pc, *map, "") + freeway::DrawAreaMap(stepped.pc, *map, "");
    std::filesystem::current_path(old);
    ASSERT_EQ(problems, "");
    const freeway::WorldWindow area = map->AreaExtent;
    for (int round = 0; round < 8; ++round) {
      map->StatusText.clear();
      for (int j = 0; j < static_cast<int>(map->DetectorCount); ++j) map->StatusText += "00001123-"[next() % 9];
      map->MapWindow = area;
      if (round % 2 == 1) {  // an eighth of the region across, somewhere in it
        const float width = (area.XMax - area.XMin) / 8, height = (area.YMax - area.YMin) / 8;
        const float x = area.XMin + (area.XMax - area.XMin - width) * static_cast<float>(next() % 1000) / 999;
        const float y = area.YMin + (area.YMax - area.YMin - height) * static_cast<float>(next() % 1000) / 999;
        map->MapWindow = {x, x + width, y, y + height};
      }
      freeway::PlotDetectors(plotted.pc, *map);
      PlotStepByStep(stepped.pc.screen(), *map);
      const uint8_t* a = plotted.pc.screen().state().pixels;
      const uint8_t* b = stepped.pc.screen().state().pixels;
      ASSERT_TRUE(std::equal(a, a + sizeof plotted.pc.screen().state().pixels, b))
          << "adapter " << adapter << ", round " << round;
    }
  }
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
