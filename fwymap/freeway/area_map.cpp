// The area map without its detector marks: background strips, date line,
// coast, ocean, place names, legend and the time line.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/graphics_mode.h"
#include "fwymap/region/strip_file.h"
#include "shared/decimal.h"

namespace freeway {

namespace {

constexpr int kCoastColour = 2;
constexpr int kOceanColour = 1;

struct PlacedText {
  int row;
  int column;
  const char* text;
};

constexpr PlacedText kOverlayTexts[] = {
    {14, 16, "Santa"},
    {15, 16, "Monica"},
    {17, 5, "Pacific Ocean"},
    {28, 40, "Long Beach"},
    {20, 9, "Legend"},
    {21, 5, "   >35 MPH    "},
    {22, 5, "   (20-35) MPH"},
    {23, 5, "   <20 MPH    "},
    {24, 5, "   Incident   "},
};

struct LegendDisc {
  double x;
  double y;
};

// In the pixel window, each at the blank second column of its legend row;
// class 0 to 3 in turn.
constexpr LegendDisc kLegendDiscs[] = {
    {40, 152},
    {40, 136},
    {40, 120},
    {40, 104},
};
constexpr double kLegendDiscRadius = 2;

// The same bits: a window or coast point that is not a number is still the same.
template <typename T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

std::string MakeDateLine(const platform::LocalTime& today) {
  bool known = today.weekday >= 1 && today.weekday <= 7 && today.month >= 1 && today.month <= 12;
  if (!known) return "";
  // The day and the year each carry a leading blank, as numbers are printed.
  return std::string(WeekdayNames[today.weekday]) + "  " + MonthNames[today.month] + " " + " " +
         std::to_string(today.day) + ", " + " " + std::to_string(today.year);
}

int StripCount(const MapState& map) {
  // The bytes of a 16-colour image one pixel wider and higher than the screen.
  float image_bytes =
      std::floor(static_cast<float>(map.ScreenWidth + 8) / 8.0f) *
          static_cast<float>(map.ScreenHeight + 1) * 4.0f +
      4.0f;
  return shared::RoundToInt16(image_bytes / 15999.0f);
}

std::string DrawAreaMap(platform::Pc& pc, MapState& map, const std::string& date_line, KeptAreaMap& kept) {
  platform::Screen& screen = pc.screen();
  std::optional<platform::VideoMode> mode = VideoModeOf(map.GraphicsMode);
  if (!mode || !screen.SetMode(*mode)) {
    kept.valid = false;  // the screen no longer shows it
    return "No graphics mode found";
  }
  screen.SetPixelWindow();

  const int strips = std::max(StripCount(map), 0);
  bool same = kept.valid && kept.mode == map.GraphicsMode && kept.strips.size() == static_cast<size_t>(strips) &&
              kept.date_line == date_line && SameBytes(kept.window, map.MapWindow) &&
              SameBytes(kept.coast_count, map.CoastCount) && SameBytes(kept.coast_x, map.CoastX) &&
              SameBytes(kept.coast_y, map.CoastY) && kept.marks == map.Options.Marks;
  // Nothing is kept until the picture is again what the kept strips draw.
  kept.valid = false;
  kept.strips.resize(static_cast<size_t>(strips));

  // Every strip file is read, and compared with its last reading.
  StripBuffer strip;
  const platform::DirectoryNames directory = platform::ReadDirectoryNames();
  for (int k = 0; k < strips; ++k) {
    ReadStrip(StripFileName(k), directory, strip);
    StripBuffer& last = kept.strips[static_cast<size_t>(k)];
    if (SameStrip(strip, last)) continue;
    same = false;
    if (strip.error == 0) {
      std::swap(strip, last);
    } else {
      last.error = strip.error;
      last.got = 0;
    }
  }

  kept.put_back = same && screen.PutPicture(kept.picture);
  if (!kept.put_back) {
    // A bad strip leaves its band black; the rest of the map is still drawn.
    kept.problem.clear();
    platform::Image image;
    for (int k = 0; k < strips; ++k) {
      std::string name = StripFileName(k);
      std::string problem = DecodeStrip(name, kept.strips[static_cast<size_t>(k)], screen.geometry().colours, image);
      if (problem.empty()) {
        double bottom = 48.0 * k - (k == strips - 1 ? 1 : 0);
        if (!screen.PutXor(0, bottom, image)) problem = name + " does not fit on the screen";
      }
      if (kept.problem.empty()) kept.problem = problem;
    }
    screen.Locate(3, 55);
    screen.Write(date_line);
    DrawAreaOverlay(pc, map);

    kept.mode = map.GraphicsMode;
    kept.date_line = date_line;
    kept.window = map.MapWindow;
    kept.coast_count = map.CoastCount;
    kept.coast_x = map.CoastX;
    kept.coast_y = map.CoastY;
    kept.marks = map.Options.Marks;
    screen.KeepPicture(kept.picture);
  }
  kept.valid = true;

  screen.Locate(5, 55);
  screen.Write("Current Time: ");
  ClockTick(pc);
  return kept.problem;
}

std::string DrawAreaMap(platform::Pc& pc, MapState& map, const std::string& date_line) {
  KeptAreaMap kept;
  return DrawAreaMap(pc, map, date_line, kept);
}

void DrawAreaOverlay(platform::Pc& pc, MapState& map) {
  platform::Screen& screen = pc.screen();
  const WorldWindow& window = map.MapWindow;
  if (screen.SetWindow(window.XMin, window.YMin, window.XMax, window.YMax)) {
    // Only the two points of a piece are joined; pieces never meet.
    int last = std::min(static_cast<int>(map.CoastCount) - 1, kCoastCapacity);
    for (int j = 1; j + 1 <= last; j += 2)
      screen.Line(map.CoastX[j], map.CoastY[j], map.CoastX[j + 1], map.CoastY[j + 1], kCoastColour);
  }

  screen.SetPixelWindow();
  screen.Fill(1, 1, kOceanColour, kCoastColour);

  for (const PlacedText& text : kOverlayTexts) {
    screen.Locate(text.row, text.column);
    screen.Write(text.text);
  }
  for (int k = 0; k < 4; ++k) {
    const LegendDisc& disc = kLegendDiscs[k];
    if (map.Options.Marks == MarkStyle::kShapes) {
      DrawLegendShape(pc, disc.x, disc.y, kLegendDiscRadius, k);
      continue;
    }
    const int colour = ClassColour(map.Options.Marks, k);
    screen.Circle(disc.x, disc.y, kLegendDiscRadius, colour);
    screen.Fill(disc.x, disc.y, colour, colour);
  }
}

}  // namespace freeway
