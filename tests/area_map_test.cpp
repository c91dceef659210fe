// The area map on the memory screen: mode choice, strips, date and time
// lines, coast, ocean, place names and legend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"
#include "fwymap/region/strip_file.h"
#include "map_fixture.h"

namespace {

using freeway::MapState;
using map_fixture::MemoryPc;
using map_fixture::SolidStrip;
using map_fixture::StationDir;
using platform::VideoMode;

void UseMode(MapState& map, int16_t mode, int16_t width, int16_t height) {
  map.GraphicsMode = mode;
  map.ScreenWidth = width;
  map.ScreenHeight = height;
}

// A piece of coast: two more points of the table.
void AddCoastPiece(MapState& map, float x1, int32_t y1, float x2, int32_t y2) {
  int j = static_cast<int>(map.CoastCount);
  map.CoastX[j] = x1;
  map.CoastY[j] = y1;
  map.CoastX[j + 1] = x2;
  map.CoastY[j + 1] = y2;
  map.CoastCount += 2;
}

// Ten strips of colour 0 unless given.
void WriteStrips(const StationDir& dir, const std::vector<std::pair<int, std::string>>& special = {}) {
  for (int k = 0; k < 10; ++k) dir.Write(freeway::StripFileName(k), SolidStrip(0));
  for (const auto& [k, bytes] : special) dir.Write(freeway::StripFileName(k), bytes);
}

TEST(GraphicsMode, FallsBackInOrder) {
  struct Case {
    uint32_t accepted;  // bits: text, CGA, EGA, VGA
    int16_t mode, width, height;
  };
  const Case cases[] = {
      {0xF, 12, 640, 480},
      {0x7, 9, 640, 350},
      {0xB, 12, 640, 480},
      {0x3, 1, 320, 200},
      {0x1, 0, 111, 222},  // none: the sizes are left as they were
  };
  for (const Case& c : cases) {
    MemoryPc m;
    m.pc.screen().SetAcceptedModes(c.accepted);
    m.pc.screen().Locate(4, 10);
    MapState map;
    map.ScreenWidth = 111;
    map.ScreenHeight = 222;
    freeway::ChooseGraphicsMode(m.pc, map);
    EXPECT_EQ(map.GraphicsMode, c.mode) << c.accepted;
    EXPECT_EQ(map.ScreenWidth, c.width) << c.accepted;
    EXPECT_EQ(map.ScreenHeight, c.height) << c.accepted;
    std::string written = map_fixture::TextAt(m.pc.screen(), 4, 10, 22);
    if (c.mode == 0) {
      EXPECT_EQ(written, "No graphics mode found");
      EXPECT_TRUE(m.pc.screen().IsText());
    } else {
      EXPECT_EQ(written, std::string(22, ' ')) << c.accepted;
    }
  }
}

TEST(AreaMapTexts, StripCountAndDateLine) {
  MapState map;
  UseMode(map, 12, 640, 480);
  EXPECT_EQ(freeway::StripCount(map), 10);
  UseMode(map, 9, 640, 350);
  EXPECT_EQ(freeway::StripCount(map), 7);
  UseMode(map, 1, 320, 200);
  EXPECT_EQ(freeway::StripCount(map), 2);

  struct Case {
    int year, month, day;
    const char* line;
  };
  const Case cases[] = {
      {2026, 12, 17, "Thu  Dec  17,  2026"},
      {2026, 1, 5, "Mon  Jan  5,  2026"},
      {2028, 2, 29, "Tue  Feb  29,  2028"},
      {2026, 11, 1, "Sun  Nov  1,  2026"},
  };
  for (const Case& c : cases) {
    platform::LocalTime day{c.year, c.month, c.day, platform::WeekdayOf(c.year, c.month, c.day)};
    EXPECT_EQ(freeway::MakeDateLine(day), c.line);
  }
}

// Colour 2 keeps the ocean fill from starting, so the strips show as stored.
TEST(AreaMapStrips, StackedFromTheBottomByExclusiveOr) {
  StationDir dir;
  platform::Image first;
  first.width = 640;
  first.height = 49;
  first.pixels.assign(640 * 49, 2);
  for (int x = 600; x < 640; ++x) first.pixels[x] = 14;  // first stored row, right end
  WriteStrips(dir, {{0, map_fixture::StripFile(platform::EncodePlanarImage(first))},
                    {1, SolidStrip(2)},
                    {9, SolidStrip(6)}});
  MemoryPc m;
  MapState map;
  UseMode(map, 12, 640, 480);
  ASSERT_EQ(freeway::DrawAreaMap(m.pc, map, "Thu  Dec  17,  2026"), "");
  const platform::Screen& screen = m.pc.screen();
  EXPECT_EQ(screen.mode(), VideoMode::kVga640x480);

  // Down pixel column 620: which colour each run of rows has.
  struct Run {
    int first_row, last_row, colour;
  };
  const Run runs[] = {
      {0, 0, 0},        // no strip reaches the top row
      {1, 49, 6},       // the last strip, one unit lower than the spacing
      {50, 382, 0},
      {383, 430, 2},    // strip 1
      {431, 431, 0},    // strips 0 and 1 overlap: 2 xor 2
      {432, 478, 2},    // strip 0
      {479, 479, 14},   // its first stored row is the bottom one
  };
  for (const Run& run : runs)
    for (int row = run.first_row; row <= run.last_row; ++row)
      ASSERT_EQ(screen.PixelAt(620, row), run.colour) << "row " << row;
  EXPECT_EQ(screen.PixelAt(0, 479), 2);
  EXPECT_EQ(screen.PixelAt(599, 479), 2);
  EXPECT_EQ(map_fixture::CountColour(screen, 1), 0);  // the fill started on green
}

TEST(AreaMapStrips, BadStripIsRefusedAndTheRestDrawn) {
  std::vector<uint8_t> too_long(freeway::kStripBufferBytes + 1, 0);
  too_long[0] = 0x80;  // 640 wide
  too_long[1] = 0x02;
  too_long[2] = 49;
  platform::Image wide{648, 1, std::vector<uint8_t>(648, 3)};
  std::vector<uint8_t> claims_more = {0x80, 0x02, 49, 0, 1, 2, 3};
  struct Case {
    const char* name;
    bool present;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"missing", false, "", "Map3.grh is missing"},
      {"empty file", true, "", "Map3.grh is not a picture strip"},
      {"wrong mark", true, map_fixture::StripFile({0x80, 0x02, 1, 0, 0}, 252),
       "Map3.grh is not a picture strip"},
      {"longer than the buffer", true, map_fixture::StripFile(too_long),
       "Map3.grh holds 15685 bytes, more than a strip (15684)"},
      {"header cut short", true, std::string("\xFD\0\0", 3), "Map3.grh is cut short"},
      {"data cut short", true, map_fixture::StripFile(std::vector<uint8_t>(100, 0)).substr(0, 50),
       "Map3.grh is cut short"},
      {"image larger than its data", true, map_fixture::StripFile(claims_more),
       "Map3.grh holds no whole picture"},
      {"wider than the screen", true, map_fixture::StripFile(platform::EncodePlanarImage(wide)),
       "Map3.grh does not fit on the screen"},
  };
  for (const Case& c : cases) {
    StationDir dir;
    WriteStrips(dir, {{0, SolidStrip(2)}, {2, SolidStrip(5)}});
    if (c.present) {
      dir.Write("Map3.grh", c.file);
    } else {
      dir.Remove("Map3.grh");
    }
    MemoryPc m;
    MapState map;
    UseMode(map, 12, 640, 480);
    EXPECT_EQ(freeway::DrawAreaMap(m.pc, map, "Thu  Dec  17,  2026"), c.message) << c.name;
    const platform::Screen& screen = m.pc.screen();
    EXPECT_EQ(screen.PixelAt(620, 360), 5) << c.name;  // strip 2
    EXPECT_EQ(screen.PixelAt(620, 300), 0) << c.name;  // strip 3's band
    EXPECT_EQ(map_fixture::TextAt(screen, 3, 55, 19), "Thu  Dec  17,  2026") << c.name;
    EXPECT_EQ(map_fixture::TextAt(screen, 5, 55, 19), "Current Time: 09:05") << c.name;
  }
}

// The strips are looked up together; each still ignores letter case and,
// of two spellings, takes the first in byte order.
TEST(AreaMapStrips, NamesInAnyLetterCase) {
  StationDir dir;
  WriteStrips(dir, {{0, SolidStrip(2)}});  // green: the ocean fill stays out
  dir.Remove("Map3.grh");
  dir.Write("MAP3.GRH", SolidStrip(6));
  dir.Write("map3.grh", SolidStrip(7));
  dir.Remove("Map5.grh");
  dir.Write("mAP5.gRH", SolidStrip(9));
  MemoryPc m;
  MapState map;
  UseMode(map, 12, 640, 480);
  ASSERT_EQ(freeway::DrawAreaMap(m.pc, map, "Thu  Dec  17,  2026"), "");
  EXPECT_EQ(m.pc.screen().PixelAt(620, 300), 6);  // strip 3's band
  EXPECT_EQ(m.pc.screen().PixelAt(620, 200), 9);  // strip 5's
}

TEST(AreaMapStrips, OtherModesDrawTheirOwnCount) {
  {
    // 640 x 350: seven strips, the seventh one unit lower; rows past 25 dropped.
    StationDir dir;
    WriteStrips(dir, {{0, SolidStrip(2)}, {6, SolidStrip(6)}, {7, SolidStrip(9)}});
    MemoryPc m;
    MapState map;
    UseMode(map, 9, 640, 350);
    ASSERT_EQ(freeway::DrawAreaMap(m.pc, map, "Thu  Dec  17,  2026"), "");
    const platform::Screen& screen = m.pc.screen();
    EXPECT_EQ(screen.mode(), VideoMode::kEga640x350);
    EXPECT_EQ(screen.PixelAt(620, 14), 0);
    EXPECT_EQ(screen.PixelAt(620, 15), 6);
    EXPECT_EQ(screen.PixelAt(620, 63), 6);
    EXPECT_EQ(screen.PixelAt(620, 349), 2);
    EXPECT_EQ(map_fixture::CountColour(screen, 9), 0);  // Map7.grh is not one of them
    EXPECT_EQ(map_fixture::TextAt(screen, 24, 5, 14), "   Incident   ");
    EXPECT_EQ(screen.CharacterAt(28, 40), ' ');
  }
  {
    // 320 x 200: two strips, read as that mode stores images, two bits a pixel.
    StationDir dir;
    std::vector<uint8_t> data(freeway::kStripBufferBytes, 0);
    data[0] = 0x80;  // 640: in this mode the width in bits, so 320 pixels
    data[1] = 0x02;
    data[2] = 49;
    for (int i = 4; i < 4 + 80; ++i) data[i] = 0xE4;          // 3, 2, 1, 0, ...
    for (int i = 4 + 80; i < 4 + 49 * 80; ++i) data[i] = 0xAA;  // colour 2
    WriteStrips(dir, {{0, map_fixture::StripFile(data)}, {2, SolidStrip(2)}});
    MemoryPc m;
    MapState map;
    UseMode(map, 1, 320, 200);
    ASSERT_EQ(freeway::DrawAreaMap(m.pc, map, "Thu  Dec  17,  2026"), "");
    const platform::Screen& screen = m.pc.screen();
    EXPECT_EQ(screen.mode(), VideoMode::kCga320);
    const int bottom[] = {3, 2, 1, 0, 3, 2, 1, 0};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(screen.PixelAt(316 + x % 4, 199), bottom[x]) << x;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(screen.PixelAt(x, 199), bottom[x]) << x;
    EXPECT_EQ(screen.PixelAt(200, 151), 2);
    EXPECT_EQ(screen.PixelAt(200, 150), 0);  // Map1.grh, all 0; Map2.grh not drawn
  }
}

TEST(AreaMapStrips, NoModeIsReported) {
  StationDir dir;
  MemoryPc m;
  MapState map;
  EXPECT_EQ(freeway::DrawAreaMap(m.pc, map, ""), "No graphics mode found");
  m.pc.screen().SetAcceptedModes(0x1);
  UseMode(map, 12, 640, 480);
  EXPECT_EQ(freeway::DrawAreaMap(m.pc, map, ""), "No graphics mode found");
}

// A redraw that keeps the last picture shows exactly what a drawing anew
// shows, whatever changed in between; and puts the picture back only when
// nothing did. Each change alters the picture, so a redraw that missed it
// would show the old one.
TEST(AreaMapRedraw, KeptPictureIsTheFreshPicture) {
  StationDir dir;
  WriteStrips(dir, {{0, SolidStrip(2)}, {4, SolidStrip(6)}, {9, SolidStrip(5)}});
  MapState map;
  UseMode(map, 12, 640, 480);
  map_fixture::UseWindow(map, 0, 64000, 0, 48000);  // 100 units a pixel
  map.CoastCount = 1;
  auto add_piece = [&map](float x1, int32_t y1, float x2, int32_t y2) { AddCoastPiece(map, x1, y1, x2, y2); };
  add_piece(32000, -1000, 32000, 49000);
  map.DetectorCount = 3;
  for (int j = 1; j <= 3; ++j) {
    map.DetectorX[j] = 10000.0f * j;
    map.DetectorY[j] = 10000 * j;
  }
  map.StatusText = "031";
  std::string date = "Thu  Dec  17,  2026";

  struct Step {
    const char* name;
    std::function<void()> change;
    const char* message;
  };
  const std::string strip9 = freeway::StripFileName(9);
  const Step steps[] = {
      {"first drawing", [] {}, ""},
      {"nothing changed", [] {}, ""},
      {"a strip rewritten", [&] { dir.Write(freeway::StripFileName(4), SolidStrip(9)); }, ""},
      {"a strip gone", [&] { dir.Remove(strip9); }, "Map9.grh is missing"},
      {"still gone", [] {}, "Map9.grh is missing"},
      {"the strip back", [&] { dir.Write(strip9, SolidStrip(3)); }, ""},
      {"the coast", [&] { add_piece(10000, 30000, 20000, 30000); }, ""},
      {"a coast point moved", [&] { map.CoastY[2] = 20000; }, ""},
      {"the window", [&] { map_fixture::UseWindow(map, 0, 128000, 0, 96000); }, ""},
      {"the mark style", [&] { map.Options.Marks = freeway::MarkStyle::kShapes; }, ""},
      {"the date line", [&] { date = "Fri  Dec  18,  2026"; }, ""},
      {"the mode", [&] { UseMode(map, 9, 640, 350); }, ""},
      {"nothing changed in that mode", [] {}, ""},
      {"the four-colour mode", [&] { UseMode(map, 1, 320, 200); }, ""},
      {"back to the first mode", [&] { UseMode(map, 12, 640, 480); }, ""},
  };
  MemoryPc kept_pc;
  freeway::KeptAreaMap kept;
  platform::Picture last_fresh;
  for (const Step& step : steps) {
    step.change();
    MemoryPc fresh_pc;
    std::string fresh_message = freeway::DrawAreaMap(fresh_pc.pc, map, date);
    std::string kept_message = freeway::DrawAreaMap(kept_pc.pc, map, date, kept);
    EXPECT_EQ(fresh_message.substr(0, std::strlen(step.message)), step.message) << step.name;
    EXPECT_EQ(kept_message, fresh_message) << step.name;
    // What is drawn next lands the same on both.
    freeway::PlotDetectors(fresh_pc.pc, map);
    freeway::PlotDetectors(kept_pc.pc, map);
    platform::Picture fresh, redrawn;
    fresh_pc.pc.screen().KeepPicture(fresh);
    kept_pc.pc.screen().KeepPicture(redrawn);
    EXPECT_TRUE(redrawn.mode == fresh.mode && redrawn.pixels == fresh.pixels &&
                redrawn.characters == fresh.characters && redrawn.attributes == fresh.attributes)
        << step.name;
    bool unchanged = fresh.pixels == last_fresh.pixels && fresh.characters == last_fresh.characters;
    EXPECT_EQ(kept.put_back, unchanged) << step.name;
    last_fresh = std::move(fresh);
  }
}

// A world window equal to the pixel window, so world points are pixels.
class AreaOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMode(map_, 12, 640, 480);
    map_fixture::UseWindow(map_, 0, 640, 0, 480);
    ASSERT_TRUE(screen().SetMode(VideoMode::kVga640x480));
  }
  void AddPiece(float x1, int32_t y1, float x2, int32_t y2) { AddCoastPiece(map_, x1, y1, x2, y2); }
  int At(double x, double y) { return screen().PixelAt(screen().PixelColumn(x), screen().PixelRow(y)); }
  platform::Screen& screen() { return m_.pc.screen(); }
  MemoryPc m_;
  MapState map_;
};

TEST_F(AreaOverlay, CoastInPiecesAndOceanUpToIt) {
  map_.CoastCount = 1;
  AddPiece(320, -10, 320, 490);  // across the screen: the ocean stays left of it
  AddPiece(100, 300, 200, 300);
  AddPiece(400, 100, 500, 100);
  AddPiece(600, 240, 900, 240);  // runs off the screen
  freeway::DrawAreaOverlay(m_.pc, map_);

  EXPECT_EQ(At(320, 240), 2);
  EXPECT_EQ(At(150, 300), 2);
  EXPECT_EQ(At(450, 100), 2);
  EXPECT_EQ(screen().PixelAt(639, screen().PixelRow(240)), 2);
  // Points of different pieces are never joined.
  EXPECT_EQ(At(210, 395), 1);  // between (320, 490) and (100, 300)
  EXPECT_EQ(At(300, 200), 1);  // between (200, 300) and (400, 100)
  EXPECT_EQ(At(450, 170), 0);  // right of the coast: no ocean
  EXPECT_EQ(At(600, 400), 0);
  EXPECT_EQ(At(1, 1), 1);
  EXPECT_EQ(At(150, 301), 1);  // the fill goes round a piece inside the ocean
  // Texts are written after the fill: their cells keep colour 0 around the glyphs.
  struct Text {
    int row, column;
    const char* text;
  };
  const Text texts[] = {{14, 16, "Santa"},         {15, 16, "Monica"},
                        {17, 5, "Pacific Ocean"},  {28, 40, "Long Beach"},
                        {20, 9, "Legend"},         {21, 5, "   >35 MPH    "},
                        {22, 5, "   (20-35) MPH"}, {23, 5, "   <20 MPH    "},
                        {24, 5, "   Incident   "}};
  for (const Text& t : texts) {
    std::string text = t.text;
    EXPECT_EQ(map_fixture::TextAt(screen(), t.row, t.column, static_cast<int>(text.size())), text);
    // The cell's top-left pixel is background in this font, never ocean.
    for (size_t i = 0; i < text.size(); ++i)
      EXPECT_EQ(screen().PixelAt(8 * (t.column - 1 + static_cast<int>(i)), 16 * (t.row - 1)), 0)
          << t.text << " " << i;
  }
  // The blank cell to the right of the last legend text is ocean.
  EXPECT_EQ(screen().PixelAt(8 * 18 + 4, 16 * 23 + 8), 1);
}

TEST_F(AreaOverlay, FillFromGreenFillsNothingAndNoCoastFillsAll) {
  map_.CoastCount = 1;
  AddPiece(0, 1, 10, 1);  // through the fill's start pixel
  freeway::DrawAreaOverlay(m_.pc, map_);
  EXPECT_EQ(screen().PixelAt(1, 478), 2);
  EXPECT_EQ(map_fixture::CountColour(screen(), 1), 0);

  map_.CoastCount = 1;
  ASSERT_TRUE(screen().SetMode(VideoMode::kVga640x480));
  freeway::DrawAreaOverlay(m_.pc, map_);
  EXPECT_EQ(At(600, 20), 1);
  EXPECT_EQ(At(630, 470), 1);
  EXPECT_EQ(map_fixture::CountColour(screen(), 0) + map_fixture::CountColour(screen(), 1) +
                map_fixture::CountColour(screen(), 15) + map_fixture::CountColour(screen(), 2) +
                map_fixture::CountColour(screen(), 14) + map_fixture::CountColour(screen(), 4) +
                map_fixture::CountColour(screen(), 13),
            640 * 480);
  EXPECT_GT(map_fixture::CountColour(screen(), 1), 640 * 480 * 9 / 10);
}

TEST_F(AreaOverlay, LegendDiscsAtTheirPoints) {
  map_.CoastCount = 1;
  freeway::DrawAreaOverlay(m_.pc, map_);
  struct Disc {
    int y, colour, legend_row;
  };
  const Disc discs[] = {{152, 2, 21}, {136, 14, 22}, {120, 4, 23}, {104, 13, 24}};
  for (const Disc& d : discs) {
    int column = screen().PixelColumn(40), row = screen().PixelRow(d.y);
    EXPECT_EQ(column, 40);
    EXPECT_EQ((row / 16) + 1, d.legend_row);  // at the vertical centre of its row
    EXPECT_NEAR(row, 16 * (d.legend_row - 1) + 7.5, 1);
    for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}})
      EXPECT_EQ(screen().PixelAt(column + dx, row + dy), d.colour) << d.y << " " << dx << "," << dy;
    for (auto [dx, dy] : {std::pair{4, 0}, {-4, 0}, {0, 4}, {0, -4}})
      EXPECT_EQ(screen().PixelAt(column + dx, row + dy), 0) << d.y << " " << dx << "," << dy;
  }
  // The world window is left on the pixel window.
  EXPECT_EQ(screen().PixelRow(1), 478);

  // In the shapes style each class's shape, at the same points: ring,
  // square, disc and cross in the box of reach 2.
  map_.Options.Marks = freeway::MarkStyle::kShapes;
  ASSERT_TRUE(screen().SetMode(VideoMode::kVga640x480));
  freeway::DrawAreaOverlay(m_.pc, map_);
  struct Shape {
    int centre, edge, corner;
  };
  auto colour = [](int k) { return freeway::ClassColour(freeway::MarkStyle::kShapes, k); };
  const Shape shapes[] = {
      {0, colour(0), 0}, {0, colour(1), colour(1)}, {colour(2), colour(2), 0}, {colour(3), 0, colour(3)}};
  for (int k = 0; k < 4; ++k) {
    int column = screen().PixelColumn(40), row = screen().PixelRow(discs[k].y);
    EXPECT_EQ(screen().PixelAt(column, row), shapes[k].centre) << k;
    EXPECT_EQ(screen().PixelAt(column + 2, row), shapes[k].edge) << k;
    EXPECT_EQ(screen().PixelAt(column + 2, row + 2), shapes[k].corner) << k;
  }
}

TEST(AreaMapDrawing, DateLineUnderTheOceanTimeLineOnTop) {
  StationDir dir;
  WriteStrips(dir);
  MemoryPc m;
  MapState map;
  UseMode(map, 12, 640, 480);
  map_fixture::UseWindow(map, 0, 640, 0, 480);
  map.CoastCount = 1;
  ASSERT_EQ(freeway::DrawAreaMap(m.pc, map, "Mon  Jan  5,  2026"), "");
  const platform::Screen& screen = m.pc.screen();
  EXPECT_EQ(map_fixture::TextAt(screen, 3, 55, 18), "Mon  Jan  5,  2026");
  EXPECT_EQ(map_fixture::TextAt(screen, 5, 55, 19), "Current Time: 09:05");
  // The date line was there before the fill: its cells turn blue around the glyphs.
  EXPECT_EQ(screen.PixelAt(8 * 54, 16 * 2), 1);
  EXPECT_EQ(screen.PixelAt(8 * 54, 16 * 4), 0);  // the time line came after
}

// The installed region, drawn as the station draws it, checked where the
// layout fixes the picture, with every detector in its class colour.
TEST(RealRegion, AreaMapAndEveryDetector) {
  const std::filesystem::path data = std::filesystem::path(PELORIX_SOURCE_DIR) / "data";
  if (!std::filesystem::exists(data / "Coast.utm")) GTEST_SKIP() << "no region files in data/";
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(data);
  MemoryPc m;
  auto map = std::make_unique<MapState>();
  freeway::ChooseGraphicsMode(m.pc, *map);
  EXPECT_EQ(freeway::ReadCoastTable(*map), "");
  EXPECT_EQ(freeway::ReadAreaExtent(*map), "");
  EXPECT_EQ(freeway::ReadDetectorTable(*map), "");
  std::string problem = freeway::DrawAreaMap(m.pc, *map, freeway::MakeDateLine(m.clock.Now()));
  std::filesystem::current_path(old);
  ASSERT_EQ(problem, "");
  const platform::Screen& screen = m.pc.screen();

  for (int column = 0; column < 640; ++column) ASSERT_EQ(screen.PixelAt(column, 0), 0) << column;
  EXPECT_EQ(screen.PixelAt(1, 478), 1);  // the ocean's corner
  EXPECT_EQ(map_fixture::TextAt(screen, 3, 55, 19), "Thu  Dec  17,  2026");
  EXPECT_EQ(map_fixture::TextAt(screen, 5, 55, 19), "Current Time: 09:05");
  EXPECT_EQ(map_fixture::TextAt(screen, 17, 5, 13), "Pacific Ocean");
  EXPECT_EQ(map_fixture::TextAt(screen, 28, 40, 10), "Long Beach");
  EXPECT_EQ(map_fixture::TextAt(screen, 14, 16, 5), "Santa");
  EXPECT_EQ(map_fixture::TextAt(screen, 22, 5, 14), "   (20-35) MPH");
  const int legend[] = {2, 14, 4, 13};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(screen.PixelAt(40, 327 + 16 * i), legend[i]) << i;

  // Classes 0 to 3 and no data in turn.
  const int count = static_cast<int>(map->DetectorCount);
  ASSERT_GT(count, 1900);
  for (int j = 0; j < count; ++j) map->StatusText += "0123-"[j % 5];
  freeway::PlotDetectors(m.pc, *map);
  platform::Screen& plotted = m.pc.screen();
  const freeway::WorldWindow& window = map->MapWindow;
  ASSERT_TRUE(plotted.SetWindow(window.XMin, window.YMin, window.XMax, window.YMax));
  struct Mark {
    int column, row, k;
  };
  std::vector<Mark> marks;
  for (int j = 1; j <= count; ++j)
    if ((j - 1) % 5 < 4 && map->DetectorX[j] != 0)  // those without a position lie off the map
      marks.push_back({plotted.PixelColumn(map->DetectorX[j]), plotted.PixelRow(map->DetectorY[j]), (j - 1) % 5});
  int isolated = 0;
  for (const Mark& mark : marks) {
    int colour = plotted.PixelAt(mark.column, mark.row);
    // A mark lies under its own class or a higher one, never under a lower one.
    bool own_or_higher = false;
    for (int k = mark.k; k < 4; ++k) own_or_higher |= colour == legend[k];
    EXPECT_TRUE(own_or_higher) << mark.column << "," << mark.row << " class " << mark.k << " shows " << colour;
    // Where no other mark reaches its centre pixel, exactly its own colour.
    bool alone = true;
    for (const Mark& other : marks)
      if (&other != &mark && std::abs(other.column - mark.column) <= 2 && std::abs(other.row - mark.row) <= 2)
        alone = false;
    if (!alone) continue;
    ++isolated;
    EXPECT_EQ(colour, legend[mark.k]) << mark.column << "," << mark.row;
  }
  EXPECT_GT(isolated, 100) << "of " << marks.size();
}

}  // namespace
