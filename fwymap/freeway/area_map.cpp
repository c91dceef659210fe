// The area map without its detector marks: background strips, date line,
// coast, ocean, place names, legend and the time line.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "fwymap/freeway/freeway.h"
#include "fwymap/freeway/graphics_mode.h"
#include "fwymap/freeway/strip_file.h"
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
  int colour;
};

// In the pixel window, each at the blank second column of its legend row.
constexpr LegendDisc kLegendDiscs[] = {
    {40, 152, 2},
    {40, 136, 14},
    {40, 120, 4},
    {40, 104, 13},
};
constexpr double kLegendDiscRadius = 2;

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

std::string DrawAreaMap(platform::Pc& pc, MapState& map, const std::string& date_line) {
  platform::Screen& screen = pc.screen();
  std::optional<platform::VideoMode> mode = VideoModeOf(map.GraphicsMode);
  if (!mode || !screen.SetMode(*mode)) return "No graphics mode found";
  screen.SetPixelWindow();

  // A bad strip leaves its band black; the rest of the map is still drawn.
  std::string first_problem;
  StripBuffer strip;
  const int strips = StripCount(map);
  const platform::DirectoryNames directory = platform::ReadDirectoryNames();
  for (int k = 0; k < strips; ++k) {
    std::string name = StripFileName(k);
    std::string problem = LoadStrip(name, directory, screen.geometry().colours, strip);
    if (problem.empty()) {
      double bottom = 48.0 * k - (k == strips - 1 ? 1 : 0);
      if (!screen.PutXor(0, bottom, strip.image)) problem = name + " does not fit on the screen";
    }
    if (first_problem.empty()) first_problem = problem;
  }

  screen.Locate(3, 55);
  screen.Write(date_line);
  DrawAreaOverlay(pc, map);
  screen.Locate(5, 55);
  screen.Write("Current Time: ");
  ClockTick(pc);
  return first_problem;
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
    screen.Circle(disc.x, disc.y, kLegendDiscRadius, disc.colour);
    screen.Fill(disc.x, disc.y, disc.colour, disc.colour);
  }
}

}  // namespace freeway
