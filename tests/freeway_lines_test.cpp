// Freeway lines and labels of the zoom view: the segment file, the label
// list and where a label of the region map falls on a zoomed grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway_lines.h"
#include "map_fixture.h"

namespace {

using freeway::WorldWindow;
using map_fixture::MemoryPc;
using map_fixture::StationDir;
using map_fixture::TextAt;

TEST(PlaceLabel, StrictBoundsAndRounding) {
  struct Case {
    const char* name;
    int16_t row;
    float column;
    WorldWindow area, zoom;
    bool shown;
    int16_t zoom_row, zoom_column;
  };
  const WorldWindow grid{0, 800, 0, 300};  // ten units a column and a row
  const WorldWindow region{346000, 434000, 3731000, 3797000};
  const WorldWindow lifted{0, 800, -4, 296};  // row 28 of the region maps to 27.6
  const Case cases[] = {
      {"middle", 15, 40, grid, grid, true, 15, 40},
      {"row 2", 2, 40, grid, grid, false, 0, 0},
      {"row 3", 3, 40, grid, grid, true, 3, 40},
      {"row 28", 28, 40, grid, grid, false, 0, 0},
      {"row 27", 27, 40, grid, grid, true, 27, 40},
      {"column 2", 15, 2, grid, grid, false, 0, 0},
      {"column 2.4, shown on 2", 15, 2.4f, grid, grid, true, 15, 2},
      {"column 79", 15, 79, grid, grid, false, 0, 0},
      {"column 78.6, shown on 79", 15, 78.6f, grid, grid, true, 15, 79},
      {"row 27.6, shown on 28", 28, 40, grid, lifted, true, 28, 40},
      {"column 40 row 15 on the whole region", 15, 40, region, region, true, 15, 40},
      {"left of a zoom window", 15, 10, grid, {400, 800, 0, 300}, false, 0, 0},
      {"in a zoomed window", 15, 50, grid, {400, 600, 0, 300}, true, 15, 40},
  };
  for (const Case& c : cases) {
    freeway::LabelCell cell = freeway::PlaceLabel(c.row, c.column, c.area, c.zoom);
    EXPECT_EQ(cell.Shown, c.shown) << c.name;
    if (!c.shown) continue;
    EXPECT_EQ(cell.Row, c.zoom_row) << c.name;
    EXPECT_EQ(cell.Column, c.zoom_column) << c.name;
  }
}

TEST(FreewaySegments, FileCases) {
  const std::string group = "A\r\n368123.6  3756789\r\n370000.6  3760000.5\r\nD\r\n";
  struct Case {
    const char* name;
    std::string file;
    int count;
  };
  const Case cases[] = {
      {"END first", "END\r\n" + group, 0},
      {"four lines without END", group, 1},
      {"two groups, END, one more", group + group + "END\r\n" + group, 2},
  };
  StationDir dir;
  for (const Case& c : cases) {
    dir.Write("Fwy.utm", c.file);
    freeway::SegmentTable table;
    EXPECT_EQ(freeway::ReadFreewaySegments(table), "") << c.name;
    EXPECT_EQ(table.SegmentCount, c.count) << c.name;
  }
  // The start keeps its fraction, the end is rounded, halves to even.
  dir.Write("Fwy.utm", "A\r\n1234.6  37567.5\r\n1234.6  37566.5\r\nD\r\n");
  freeway::SegmentTable table;
  ASSERT_EQ(freeway::ReadFreewaySegments(table), "");
  EXPECT_FLOAT_EQ(table.FreewaySegments[1].X1, 1234.6f);
  EXPECT_FLOAT_EQ(table.FreewaySegments[1].Y1, 37567.5f);
  EXPECT_EQ(table.FreewaySegments[1].X2, 1235);
  EXPECT_EQ(table.FreewaySegments[1].Y2, 37566);

  // The table keeps its capacity: the segments past it are left out, and the file is named.
  std::string many;
  for (int i = 0; i < freeway::kSegmentCapacity + 5; ++i) many += group;
  dir.Write("Fwy.utm", many);
  EXPECT_EQ(freeway::ReadFreewaySegments(table), "Fwy.utm holds more than 2200 segments");
  EXPECT_EQ(table.SegmentCount, freeway::kSegmentCapacity);
  EXPECT_EQ(table.FreewaySegments.size(), static_cast<size_t>(freeway::kSegmentCapacity + 1));

  dir.Remove("Fwy.utm");
  EXPECT_EQ(freeway::ReadFreewaySegments(table), "Fwy.utm is missing");
  EXPECT_EQ(table.SegmentCount, 0);
}

// Passing over the segments outside the view leaves every pixel as drawing
// them all: segments just outside each edge, across the view, along its
// edges, far away, from far away into it, and points that are no number.
TEST(FreewaySegments, DrawnForAViewAsAll) {
  const WorldWindow view{1000, 2000, 5000, 5750};
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Segment {
    float x1, y1;
    int32_t x2, y2;
  };
  std::vector<Segment> segments = {
      {1500, 5300, 1600, 5400},      {900, 5300, 2100, 5400},     {1000, 5000, 2000, 5000},
      {2000, 5750, 1000, 5750},      {998.5f, 5100, 999, 5600},   {2001.5f, 5100, 2002, 5600},
      {1200, 4998.9f, 1800, 4999},   {1200, 5751.2f, 1800, 5752}, {-1e6f, -1e6f, 1500, 5400},
      {1e7f, 5400, 3000, 5400},      {1e8f, 1e8f, 100000, 100000}, {nan, 5400, 1500, 5400},
      {inf, 5400, 1500, 5400},       {999.9f, 4999.9f, 1000, 5000}, {2000.2f, 5750.2f, 2000, 5750},
  };
  // A grid of short pieces round the view as well, a pixel or two apart.
  for (int i = 0; i < 60; ++i) {
    const float x = 990 + i * 0.4f, y = 4990 + i * 0.4f;
    segments.push_back({x, 5300, static_cast<int32_t>(x), 5310});
    segments.push_back({2010 - i * 0.4f, 5300, static_cast<int32_t>(2010 - i * 0.4f), 5290});
    segments.push_back({1400, y, 1410, static_cast<int32_t>(y)});
    segments.push_back({1400, 5760 - i * 0.4f, 1390, static_cast<int32_t>(5760 - i * 0.4f)});
  }
  freeway::SegmentTable table;
  for (const Segment& s : segments) {
    freeway::FreewaySegment& t = table.FreewaySegments[++table.SegmentCount];
    t = {s.x1, s.y1, s.x2, s.y2};
  }
  for (platform::VideoMode mode : {platform::VideoMode::kVga640x480, platform::VideoMode::kEga640x350}) {
    MemoryPc all, viewed;
    for (MemoryPc* m : {&all, &viewed}) {
      ASSERT_TRUE(m->pc.screen().SetMode(mode));
      m->pc.screen().SetWindow(view.XMin, view.YMin, view.XMax, view.YMax);
    }
    freeway::DrawFreewaySegments(all.pc, table);
    freeway::DrawFreewaySegments(viewed.pc, table, view);
    const int size = all.pc.screen().width() * all.pc.screen().height();
    const uint8_t* a = all.pc.screen().state().pixels;
    const uint8_t* b = viewed.pc.screen().state().pixels;
    int drawn = 0, differing = 0;
    for (int i = 0; i < size; ++i) {
      drawn += a[i] != 0;
      differing += a[i] != b[i];
    }
    EXPECT_GT(drawn, 1000) << static_cast<int>(mode);
    EXPECT_EQ(differing, 0) << static_cast<int>(mode);
  }
}

TEST(PlaceLabels, ReadsTheListAndCutsAtTheScreenEdge) {
  StationDir dir;
  MemoryPc m;
  ASSERT_TRUE(m.pc.screen().SetMode(platform::VideoMode::kVga640x480));
  const WorldWindow grid{0, 800, 0, 300};
  dir.Write("Fwylabel.txt",
            "10, 20, \"Santa, Monica\"\r\n"
            " 12,70.2,A long place name\r\n"
            "2, 40, Not on the view\r\n"
            "0, 0, \"\"\r\n"
            "20, 20, After the end\r\n");
  EXPECT_EQ(freeway::PlaceLabels(m.pc, grid, grid), "");
  EXPECT_EQ(TextAt(m.pc.screen(), 10, 20, 13), "Santa, Monica");
  EXPECT_EQ(TextAt(m.pc.screen(), 12, 70, 11), "A long plac");  // cut at column 80
  EXPECT_EQ(TextAt(m.pc.screen(), 2, 40, 3), "   ");
  EXPECT_EQ(TextAt(m.pc.screen(), 20, 20, 5), "     ");

  // A record cut short by the end of the file is not shown; a missing file is said.
  m.pc.screen().Clear();
  dir.Write("Fwylabel.txt", "10, 20, Shown\r\n11, 30");
  EXPECT_EQ(freeway::PlaceLabels(m.pc, grid, grid), "");
  EXPECT_EQ(TextAt(m.pc.screen(), 10, 20, 5), "Shown");
  EXPECT_EQ(TextAt(m.pc.screen(), 11, 30, 1), " ");
  dir.Remove("Fwylabel.txt");
  EXPECT_EQ(freeway::PlaceLabels(m.pc, grid, grid), "Fwylabel.txt is missing");
}

}  // namespace
