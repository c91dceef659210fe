// Every detector of the table inside the map window, as a disc in the
// colour of its status class (in the shapes style, also of its shape).
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"

namespace freeway {

namespace {

// Status codes "0" to "3" are drawn; any other code is not.
constexpr double kMarkRadius = 240;  // world units
// A colour no class uses, so the second fill covers the whole new disc.
constexpr int kPreFillColour = 10;
// The shapes style: a shape of its own for each class, on black, so that
// the map reads in grey and without telling red from green: free flow
// hollow, slow traffic solid, an incident crossed.
using Shape = platform::Screen::MarkShape;
constexpr Shape kClassShapes[] = {Shape::kRing, Shape::kSquare, Shape::kDisc, Shape::kCross};
constexpr int kShapeGround = 0;
// No class of the shapes style and nothing of the maps has it.
constexpr int kShapePreFillColour = 5;

}  // namespace

void DrawLegendShape(platform::Pc& pc, double x, double y, double radius, int status_class) {
  const platform::Screen::Point centre{x, y};
  pc.screen().ShapedMarks({&centre, 1}, radius, kClassShapes[status_class], kShapePreFillColour,
                          kShapeColours[status_class], kShapeGround);
}

void PlotDetectors(platform::Pc& pc, MapState& map) { PlotDetectors(pc.screen(), map); }

void PlotDetectors(platform::Screen& screen, const MapState& map) {
  const WorldWindow& window = map.MapWindow;
  const std::string& status = map.StatusText;
  const int count = DetectorCount(map);
  const int coded = std::min(count, static_cast<int>(status.size()));
  // The marks of each class in table order, found in one pass over the text.
  std::array<std::vector<platform::Screen::Point>, 4> marks;
  bool window_set = false;
  for (int j = 1; j <= coded; ++j) {
    const unsigned k = static_cast<unsigned char>(status[j - 1]) - '0';
    if (k >= marks.size()) continue;
    if (!window_set) {
      if (!screen.SetWindow(window.XMin, window.YMin, window.XMax, window.YMax)) return;
      window_set = true;
    }
    double x = map.DetectorX[j], y = map.DetectorY[j];
    if (x < window.XMin || x > window.XMax || y < window.YMin || y > window.YMax) continue;
    if (marks[k].empty()) marks[k].reserve(static_cast<size_t>(coded - j + 1));
    marks[k].push_back({x, y});
  }
  // By class, so a higher code lies on top of a lower one where marks overlap;
  // each mark of a class in table order (a disc: a circle and its fill in the
  // pre-fill colour, then the same circle and fill in the class colour).
  for (size_t k = 0; k < marks.size(); ++k) {
    if (map.Options.Marks == MarkStyle::kShapes)
      screen.ShapedMarks(marks[k], kMarkRadius, kClassShapes[k], kShapePreFillColour, kShapeColours[k],
                         kShapeGround);
    else
      screen.TwiceFilledCircles(marks[k], kMarkRadius, kPreFillColour, kClassicColours[k]);
  }
}

}  // namespace freeway
