// The coast, extent and detector readers against small files of their own.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/freeway_lines.h"
#include "fwymap/region/group_reader.h"
#include "map_fixture.h"

namespace {

using freeway::MapState;
using map_fixture::StationDir;

// One table entry in the form the tests compare. x is a float because eastings keep their
// fraction; y is an integer because northings are rounded, halves to even: 37564.5 is expected as
// 37564 and 37565.5 as 37566.
struct Point {
  float x;
  int32_t y;
};

// CoastCount is one past the last point stored, and points start at index 1, so the loop ends at
// CoastCount - 1: a count of 3 means points at 1 and 2, a count of 1 means none.
std::vector<Point> CoastPoints(const MapState& map) {
  std::vector<Point> points;
  for (int j = 1; j <= static_cast<int>(map.CoastCount) - 1; ++j)
    points.push_back({map.CoastX[j], map.CoastY[j]});
  return points;
}

// Unlike CoastCount, DetectorCount is the index of the last entry itself, so the loop includes it
// and a count of 0 is the empty table.
std::vector<Point> Detectors(const MapState& map) {
  std::vector<Point> points;
  for (int j = 1; j <= static_cast<int>(map.DetectorCount); ++j)
    points.push_back({map.DetectorX[j], map.DetectorY[j]});
  return points;
}

// Turns a list into one string, so that EXPECT_EQ needs no comparison operator for Point and a
// failure prints both lists. std::to_string gives x six decimals: {1234.5, 37564} becomes
// (1234.500000,37564).
std::string Show(const std::vector<Point>& points) {
  std::string text;
  for (const Point& p : points) text += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  return text;
}

TEST(CoastTable, FileCases) {
  struct Case {
    // More than a label: a name that starts with "cut short" makes the loop below expect the
    // message about group 2, so such a case needs exactly one whole group before the cut.
    const char* name;
    std::string file;
    std::vector<Point> points;
  };
  // A whole group is four lines: a heading, two points and a closing line. A point has its easting
  // in characters 1 to 6 and its northing from character 9, which is why the small numbers in
  // two_points are padded on the left.
  const std::string piece = "A\r\n368123  3756789\r\n370000  3760000\r\nD\r\n";
  const std::string two_points = "     1        2\r\n     3        4\r\n";
  const Case cases[] = {
      {"END first", "END\r\n368123  3756789\r\n370000  3760000\r\nD\r\n", {}},
      {"END with more after it", "ENDING\r\n", {}},
      {"four lines without END", piece, {{368123, 3756789}, {370000, 3760000}}},
      {"two pieces, then END", piece + "A\r\n     1        2\r\n     3        4\r\nD\r\nEND\r\n" + piece,
       {{368123, 3756789}, {370000, 3760000}, {1, 2}, {3, 4}}},
      {"comma at position 7", "A\r\n368123, 3756789\r\n370000,,3760000\r\nD\r\n",
       {{368123, 3756789}, {370000, 3760000}}},
      {"halves to even, easting keeps its fraction",
       "A\r\n1234.5  37564.5\r\n     7  37565.5\r\nD\r\n", {{1234.5f, 37564}, {7, 37566}}},
      {"short lines give 0", "A\r\n368123\r\n\r\nD\r\n", {{368123, 0}, {0, 0}}},
      {"lower-case end is a group", "End\r\n" + two_points + "D\r\n", {{1, 2}, {3, 4}}},
      {"line A beginning E, N is no END", "EN\r\n" + two_points + "D\r\n", {{1, 2}, {3, 4}}},
      {"no line D at the end", "A\r\n" + two_points, {{1, 2}, {3, 4}}},
      {"blanks inside a field are ignored", "A\r\n 12 34  3 75 67\r\n" + two_points,
       {{1234, 37567}, {1, 2}}},
      {"cut short after line B drops that group", piece + "A\r\n368123  3756789\r\n",
       {{368123, 3756789}, {370000, 3760000}}},
      {"cut short after line A", piece + "A\r\n", {{368123, 3756789}, {370000, 3760000}}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    StationDir dir;
    dir.Write("Coast.utm", c.file);
    MapState map;
    // A leftover count that no case expects, so a reader that returned without setting CoastCount
    // would fail even on the empty file, where 1 is expected.
    map.CoastCount = 77;
    // A file cut inside a group keeps the pieces before it, and is named.
    std::string expected = std::string(c.name).rfind("cut short", 0) == 0 ? "Coast.utm ends inside group 2" : "";
    EXPECT_EQ(freeway::ReadCoastTable(map), expected) << c.name;
    EXPECT_EQ(map.CoastCount, static_cast<float>(c.points.size() + 1)) << c.name;
    EXPECT_EQ(Show(CoastPoints(map)), Show(c.points)) << c.name;
  }
}

TEST(CoastTable, KeepsWhatFitsAndReportsAMissingFile) {
  StationDir dir;
  std::string file;
  // One piece more than the table takes. Piece n has easting n and northings 1 and 2, and lands at
  // indices 2n - 1 and 2n, so piece 500 fills 999 and 1000 and the count stops at 1001.
  for (int piece = 1; piece <= 501; ++piece) {
    char lines[64];
    // The widths 6 and 7 with two blanks between them keep the numbers in the columns the reader
    // cuts at; a line set differently would be read as other values.
    std::snprintf(lines, sizeof lines, "A\r\n%6d  %7d\r\n%6d  %7d\r\nD\r\n", piece, 1, piece, 2);
    file += lines;
  }
  dir.Write("COAST.UTM", file);  // names are matched ignoring case
  MapState map;
  EXPECT_EQ(freeway::ReadCoastTable(map), "Coast.utm holds more than 500 coast pieces");
  EXPECT_EQ(map.CoastCount, 1001);
  EXPECT_EQ(map.CoastX[999], 500);
  EXPECT_EQ(map.CoastY[1000], 2);

  dir.Remove("COAST.UTM");
  EXPECT_EQ(freeway::ReadCoastTable(map), "Coast.utm is missing");
  EXPECT_EQ(map.CoastCount, 1);  // nothing left from the last reading
}

TEST(GroupReader, TellsHowTheReadingEnded) {
  struct Case {
    std::string file;
    freeway::GroupEnd end;
    int pieces;
  };
  // The lines end in CR alone here. A point line of four characters is shorter than the easting
  // field, so the whole "1  2" becomes that field and the northing is 0, as the callback checks.
  const std::string group = "A\r1  2\r3  4\rD\r";
  const Case cases[] = {
      {"", freeway::GroupEnd::kEndOfFile, 0},
      {group + group, freeway::GroupEnd::kEndOfFile, 2},
      {group + "END\r" + group, freeway::GroupEnd::kEndLine, 1},
      {group + "A\r1  2\r", freeway::GroupEnd::kCutShort, 1},
      {group + group + group, freeway::GroupEnd::kStopped, 2},
  };
  for (const Case& c : cases) {
    int offered = 0;
    // The callback's result tells the reader whether to go on. The third piece gets false, which
    // ends the reading with kStopped; the refused piece is not counted, so three groups report 2
    // pieces.
    freeway::GroupReport report = freeway::ReadPointGroups(c.file, [&](const freeway::GroupPiece& p) {
      EXPECT_EQ(p.first.easting_field, "1  2");
      EXPECT_EQ(p.second.northing, 0);
      return ++offered <= 2;
    });
    EXPECT_EQ(report.end, c.end) << c.file;
    EXPECT_EQ(report.pieces, c.pieces) << c.file;
  }
}

TEST(AreaExtent, OneLineOrFour) {
  // Commas, blanks, line ends and empty lines all separate the numbers, and whatever follows the
  // fourth number is ignored, even when it is not a number.
  const char* same[] = {
      "346000,434000,3731000,3797000\r\n",
      "346000\r\n434000\r\n3731000\r\n3797000\r\n",
      "  346000 434000\r\n\r\n 3731000 , 3797000",
      "346000,434000,3731000,3797000,99,junk\r\n",
  };
  for (const char* file : same) {
    StationDir dir;
    dir.Write("Xyminmax.txt", file);
    MapState map;
    EXPECT_EQ(freeway::ReadAreaExtent(map), "") << file;
    EXPECT_EQ(map.AreaExtent.XMin, 346000) << file;
    EXPECT_EQ(map.AreaExtent.XMax, 434000) << file;
    EXPECT_EQ(map.AreaExtent.YMin, 3731000) << file;
    EXPECT_EQ(map.AreaExtent.YMax, 3797000) << file;
    EXPECT_EQ(map.MapWindow.XMin, 346000) << file;
    EXPECT_EQ(map.MapWindow.YMax, 3797000) << file;
  }
}

TEST(AreaExtent, UnusableExtentsAreReported) {
  struct Case {
    const char* file;
    const char* message;
  };
  // The comparison is strict, so equal limits are refused as well as swapped ones. The last case,
  // 1e99, is beyond the range of a float and must end in this message too, not in an endless
  // extent.
  const char* no_area = "Xyminmax.txt gives no area: XMin must be below XMax and YMin below YMax";
  const Case cases[] = {
      {nullptr, "Xyminmax.txt is missing"},
      {"346000,434000,3731000\r\n", "Xyminmax.txt holds fewer than four numbers"},
      {"", "Xyminmax.txt holds fewer than four numbers"},
      {"434000,346000,3731000,3797000", no_area},
      {"346000,346000,3731000,3797000", no_area},
      {"346000,434000,3797000,3731000", no_area},
      {"346000,434000,3731000,1e99", no_area},
  };
  for (const Case& c : cases) {
    StationDir dir;
    // A null file leaves the directory without Xyminmax.txt, while "" writes an empty one: the
    // first must be reported as missing, the second as holding too few numbers.
    if (c.file != nullptr) dir.Write("Xyminmax.txt", c.file);
    MapState map;
    map.AreaExtent = {1, 2, 3, 4};
    EXPECT_EQ(freeway::ReadAreaExtent(map), c.message) << (c.file ? c.file : "missing");
    EXPECT_EQ(map.AreaExtent.XMax, 2);  // left as it was
  }
}

TEST(DetectorTable, FileCases) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<Point> detectors;
  };
  // The detector's name takes characters 1 to 10, the easting starts at 16 and the northing at 33.
  // A line that ends before character 33 therefore has a northing of 0.
  const std::string a = "405N012.50     368123           3756789\r\n";
  const std::string b = "005S001.00     370456           3760001\r\n";
  // A detector is known by its index, so a line without a position still takes a place, as (0,0),
  // and the detectors after it keep their numbers. That includes an empty line between two others;
  // blank lines at the very end add nothing, as the StationFiles test checks.
  const Case cases[] = {
      {"END first", "END\r\n" + a, {}},
      {"END stops the reading", a + "END of the list\r\n" + b, {{368123, 3756789}}},
      {"no END: to the end of the file", a + b, {{368123, 3756789}, {370456, 3760001}}},
      {"no line end on the last line", a + "005S001.00     370456           3760001",
       {{368123, 3756789}, {370456, 3760001}}},
      {"no position keeps its index", a + "405N013.00,,\r\n" + b,
       {{368123, 3756789}, {0, 0}, {370456, 3760001}}},
      {"commas at 11 and 12 win over the columns",
       "405N013.00,,   368123           3756789\r\n", {{0, 0}}},
      {"one comma is a position", "405N013.00,    368123           3756789\r\n",
       {{368123, 3756789}}},
      {"shorter than 33 characters: northing 0", "405N012.50     368123     \r\n",
       {{368123, 0}}},
      {"halves to even", "405N012.50     1234.5           37564.5\r\n"
                         "405N013.00     000001           37565.5\r\n",
       {{1234.5f, 37564}, {1, 37566}}},
      {"an empty line is a detector", a + "\r\n" + b,
       {{368123, 3756789}, {0, 0}, {370456, 3760001}}},
      {"lower-case end is a detector", "end\r\n", {{0, 0}}},
  };
  for (const Case& c : cases) {
    StationDir dir;
    dir.Write("Sensor.utm", c.file);
    MapState map;
    EXPECT_EQ(freeway::ReadDetectorTable(map), "") << c.name;
    EXPECT_EQ(Show(Detectors(map)), Show(c.detectors)) << c.name;
  }
}

TEST(DetectorTable, KeepsWhatFitsAndReportsAMissingFile) {
  StationDir dir;
  std::string file;
  for (int j = 1; j <= 2001; ++j) {
    std::string easting = std::to_string(100000 + j);
    file += "405N012.50     " + easting + "           3756789\r\n";
  }
  dir.Write("SENSOR.UTM", file + "END\r\n");
  MapState map;
  EXPECT_EQ(freeway::ReadDetectorTable(map), "Sensor.utm holds more than 2000 detectors");
  EXPECT_EQ(map.DetectorCount, 2000);
  EXPECT_EQ(map.DetectorX[2000], 102000);

  dir.Remove("SENSOR.UTM");
  EXPECT_EQ(freeway::ReadDetectorTable(map), "Sensor.utm is missing");
  EXPECT_EQ(map.DetectorCount, 0);
}

TEST(DetectorTable, UnreadableFileIsReported) {
  StationDir dir;
  std::filesystem::create_directory(dir.path() / "Sensor.utm");  // a directory reads as an error
  MapState map;
  std::string message = freeway::ReadDetectorTable(map);
  // Only the start of the message is compared, because the text after the colon gives the cause
  // and is not fixed here.
  EXPECT_EQ(message.rfind("Sensor.utm cannot be read: ", 0), 0u) << message;
}

// The installed files as an editor on Linux leaves them: LF alone at every
// line end, the END line gone, blank lines after the last group. Each
// reads as the installed file does.
TEST(StationFiles, EditedOnLinuxReadAsInstalled) {
  auto lf_only = [](std::string text) {
    std::string out;
    for (char c : text)
      if (c != '\r') out += c;
    return out;
  };
  // Cuts at the last END line. Where there is none, rfind returns npos and substr gives back the
  // whole text. It looks for CR LF, so it has to run before lf_only, as the third variant does.
  auto without_end = [](std::string text) { return text.substr(0, text.rfind("END\r\n")); };
  struct Tables {
    std::string coast, detectors, extent, segments, labels;
  };
  // Reads all tables into text. The readers are given no path, so they use the StationDir that is
  // alive when this is called.
  auto read = [] {
    Tables t;
    MapState map;
    EXPECT_EQ(freeway::ReadCoastTable(map), "");
    EXPECT_EQ(freeway::ReadAreaExtent(map), "");
    EXPECT_EQ(freeway::ReadDetectorTable(map), "");
    t.coast = Show(CoastPoints(map));
    t.detectors = Show(Detectors(map));
    t.extent = Show({{map.AreaExtent.XMin, static_cast<int32_t>(map.AreaExtent.YMin)},
                     {map.AreaExtent.XMax, static_cast<int32_t>(map.AreaExtent.YMax)}});
    freeway::SegmentTable table;
    EXPECT_EQ(freeway::ReadFreewaySegments(table), "");
    for (int j = 1; j <= table.SegmentCount; ++j) {
      const freeway::FreewaySegment& s = table.FreewaySegments[j];
      // Point holds an integer y, so a fraction in Y1 is cut off here and a difference smaller
      // than one unit would not show.
      t.segments += Show({{s.X1, static_cast<int32_t>(s.Y1)}, {static_cast<float>(s.X2), s.Y2}});
    }
    map_fixture::MemoryPc m;
    // The labels are compared by what they leave on the screen, so a mode has to be set before
    // PlaceLabels, and each call starts with a PC of its own.
    m.pc.screen().SetMode(platform::VideoMode::kVga640x480);
    EXPECT_EQ(freeway::PlaceLabels(m.pc, map.AreaExtent, map.AreaExtent), "");
    // The end pointer uses sizeof as the number of elements, which holds only while a character
    // cell is one byte.
    t.labels.assign(m.pc.screen().state().characters,
                    m.pc.screen().state().characters + sizeof m.pc.screen().state().characters);
    return t;
  };
  const char* names[] = {"Coast.utm", "Xyminmax.txt", "Sensor.utm", "Fwy.utm", "Fwylabel.txt"};
  Tables installed;
  {
    // The inner block ends this directory before the loop below makes one for each variant.
    StationDir dir;
    for (const char* name : names) dir.Write(name, map_fixture::Installed(name));
    installed = read();
  }
  // Two empty tables would compare equal, so the comparisons below mean something only if the
  // installed files gave any points and segments.
  ASSERT_NE(installed.coast, "");
  ASSERT_NE(installed.segments, "");
  struct Variant {
    const char* what;
    std::function<std::string(const std::string&)> edit;
  };
  const Variant variants[] = {
      {"LF line ends", lf_only},
      {"no END, blank lines after", [&](const std::string& t) { return without_end(t) + "\r\n \r\n\t\r\n"; }},
      {"LF line ends, no END, a blank line",
       [&](const std::string& t) { return lf_only(without_end(t)) + "\n"; }},
  };
  for (const Variant& v : variants) {
    StationDir dir;
    for (const char* name : names) dir.Write(name, v.edit(map_fixture::Installed(name)));
    Tables edited = read();
    // Whole tables compared, their texts not printed.
    EXPECT_TRUE(edited.coast == installed.coast) << v.what;
    EXPECT_TRUE(edited.detectors == installed.detectors) << v.what;
    EXPECT_TRUE(edited.extent == installed.extent) << v.what;
    EXPECT_TRUE(edited.segments == installed.segments) << v.what;
    EXPECT_TRUE(edited.labels == installed.labels) << v.what;
  }
}

}  // namespace
