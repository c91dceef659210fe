// Every detector of the table inside the map window, as a disc in the
// colour of its status class (in the shapes style, also of its shape).
#include <algorithm>
#include <string>
#include <vector>

#include "fwymap/freeway/freeway.h"

namespace freeway {

namespace {

// Status codes "0" to "3" and their colours; any other code is not drawn.
constexpr int kClassColours[] = {2, 14, 4, 13};
constexpr double kMarkRadius = 240;  // world units
// A colour no class uses, so the second fill covers the whole new disc.
constexpr int kPreFillColour = 10;
// The shapes style: a shape of its own for each class, on black, so that
// the map reads in grey and without telling red from green: free flow
// hollow, slow traffic solid, an incident crossed.
using Shape = platform::Screen::MarkShape;
constexpr Shape kClassShapes[] = {Shape::kRing, Shape::kSquare, Shape::kDisc, Shape::kCross};
constexpr int kShapeGround = 0;

}  // namespace

void DrawLegendShape(platform::Pc& pc, double x, double y, double radius, int status_class) {
  const platform::Screen::Point centre{x, y};
  pc.screen().ShapedMarks({&centre, 1}, radius, kClassShapes[status_class], kPreFillColour,
                          kClassColours[status_class], kShapeGround);
}

void PlotDetectors(platform::Pc& pc, MapState& map) {
  platform::Screen& screen = pc.screen();
  const WorldWindow& window = map.MapWindow;
  const std::string& status = map.StatusText;
  const int count = std::clamp(static_cast<int>(map.DetectorCount), 0, kDetectorCapacity);
  const int coded = std::min(count, static_cast<int>(status.size()));
  std::vector<platform::Screen::Point> marks;
  marks.reserve(static_cast<size_t>(coded));
  // By class, so a higher code lies on top of a lower one where marks overlap.
  for (int k = 0; k < 4; ++k) {
    const char code = static_cast<char>('0' + k);
    marks.clear();
    for (int j = 1; j <= coded; ++j) {
      if (status[j - 1] != code) continue;
      if (!screen.SetWindow(window.XMin, window.YMin, window.XMax, window.YMax)) return;
      double x = map.DetectorX[j], y = map.DetectorY[j];
      if (x < window.XMin || x > window.XMax || y < window.YMin || y > window.YMax) continue;
      marks.push_back({x, y});
    }
    // Each mark of the class in table order: a circle and its fill in the
    // pre-fill colour, then the same circle and fill in the class colour.
    if (map.Options.Marks == MarkStyle::kShapes)
      screen.ShapedMarks(marks, kMarkRadius, kClassShapes[k], kPreFillColour, kClassColours[k], kShapeGround);
    else
      screen.TwiceFilledCircles(marks, kMarkRadius, kPreFillColour, kClassColours[k]);
  }
}

}  // namespace freeway
