// Each direction on its own side of the road, each mark titled with its
// place and class.
#include "fwymap/publish/vector_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fwymap/publish/text.h"
#include "fwymap/region/detectors.h"
#include "platform/pc/screen.h"

namespace publish {

using freeway::DetectorClass;
using freeway::DetectorPlace;
using freeway::DetectorView;
using freeway::MapState;
using freeway::MarkStyle;
using freeway::WorldWindow;

namespace {

// Map units of 100 m: the region is 880 by 660.
constexpr double kUnit = 100;
constexpr double kMarkRadius = 2.4;
// Marks lie this far to the right of the road in the direction of travel,
// as traffic keeps right, so the two directions are told apart.
constexpr double kSideOffset = 2.6;

// One decimal of a 100 m unit is 10 m on the ground.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string Hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
  return text;
}

// Turns metres into map units from the top left corner of the extent: 2,500 m east of XMin is x =
// 25, and a northing of YMax is y = 0, because SVG's y grows downward. It holds only a reference,
// so the extent must outlive it.
struct Projector {
  const WorldWindow& area;
  double X(double easting) const { return (easting - area.XMin) / kUnit; }
  double Y(double northing) const { return (area.YMax - northing) / kUnit; }
};

// The unit vector of travel at detector `d` in map units (x east, y down).
void TravelAt(const MapState& map, const std::vector<DetectorPlace>& places, const DetectorView& d, double& dx,
              double& dy) {
  const DetectorPlace& place = *d.Place;
  const int count = freeway::DetectorCount(map);
  // Tells whether line k can help give the direction of travel: it must exist, have a place,
  // belong to the same route and direction and have a position. A neighbour at 0, 0 would turn the
  // direction towards the origin.
  auto same = [&](int k) {
    if (k < 1 || k > count || static_cast<size_t>(k) > places.size()) return false;
    const DetectorView other = freeway::DetectorAt(map, places, k);
    return other.Place->Route == place.Route && other.Place->Direction == place.Direction && other.HasPosition;
  };
  // Sensor.utm lists each direction in its order of travel.
  const int j = d.Index;
  // A neighbour that does not qualify is replaced by the detector itself. In mid-road the
  // direction thus runs from the neighbour before to the one after, and at either end of a road it
  // rests on one neighbour.
  const DetectorView before = freeway::DetectorAt(map, places, same(j - 1) ? j - 1 : j);
  const DetectorView after = freeway::DetectorAt(map, places, same(j + 1) ? j + 1 : j);
  dx = after.X - before.X;
  dy = -(static_cast<double>(after.Y) - before.Y);
  double length = std::hypot(dx, dy);
  // With no usable neighbour, or less than a metre between the two points, the compass letter
  // decides: 'N' gives (0, -1). Any other letter than these four gives (0, 0). Returning here also
  // keeps the division below from a length near zero.
  if (before.Index == after.Index || length < 1) {
    dx = place.Direction == 'E' ? 1 : place.Direction == 'W' ? -1 : 0;
    dy = place.Direction == 'S' ? 1 : place.Direction == 'N' ? -1 : 0;
    return;
  }
  dx /= length;
  dy /= length;
}

// The result is plain text; the caller escapes it for markup.
std::string MarkTitle(const DetectorPlace& place, const char* meaning) {
  std::string title = freeway::RoadName(place.Route, place.Direction);
  if (title == "other") title = place.Name;
  if (!place.Location.empty()) title += " at " + freeway::PlaceText(place.Location);
  if (!place.Station.empty()) title += " (station " + place.Station + ")";
  return title + ": " + meaning;
}

}  // namespace

// Writes the drawing from back to front, since SVG paints later elements over earlier ones:
// background, coast, freeways, place names, marks. `places` may be shorter than the detector
// table; detectors past its end are still drawn, with an empty place.
std::string VectorMapSvg(const MapState& map, const std::vector<DetectorPlace>& places,
                         const std::vector<RoadLine>& lines, const std::vector<freeway::MapLabel>& labels,
                         const std::string& label) {
  const WorldWindow& area = map.AreaExtent;
  const Projector p{area};
  const double width = (area.XMax - area.XMin) / kUnit, height = (area.YMax - area.YMin) / kUnit;
  const MarkStyle style = map.Options.Marks;
  const bool shapes = style == MarkStyle::kShapes;
  std::string svg = "<svg id=\"vector-map\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Number(width) +
                    " " + Number(height) + "\" role=\"img\" aria-label=\"" + HtmlText(label) + "\">\n<style>";
  for (int k = 0; k < freeway::kStateClasses; ++k) {
    const uint32_t rgb = platform::PaletteRgb(platform::VideoMode::kVga640x480, freeway::ClassColour(style, k));
    const uint32_t edge = EdgeOnBlack(rgb);
    // An outline is needed even without an edge colour, because the hollow shapes show nothing but
    // their stroke.
    svg += ".c" + std::to_string(k) + "{fill:" + Hex(rgb) + ";stroke:" + Hex(edge != 0 ? edge : rgb) +
           (edge != 0 ? ";stroke-width:0.8" : "") + "}";
  }
  // These rules must follow the class rules above: .o and .x are equally specific, so only by
  // coming later do their empty fill and stroke width win on a mark such as "c0 o".
  svg += ".nd{fill:none;stroke:#AAAAAA;stroke-width:0.4}.o{fill:none;stroke-width:1.6}"
         ".x{fill:none;stroke-width:1.2}.coast{fill:none;stroke:#00AA00;stroke-width:0.6}"
         ".fwy{fill:none;stroke:#AAAAAA;stroke-width:0.8}"
         ".place{fill:#DDDDDD;font:10px sans-serif}</style>\n";
  svg += "<rect width=\"" + Number(width) + "\" height=\"" + Number(height) + "\" fill=\"#000000\"/>\n";
  // The coast, pieces of two points from the first.
  std::string coast;
  // CoastCount is one more than the points stored, which start at index 1. Two pieces give a count
  // of 5 and 4 points, so the loop starts pieces at 1 and 3; a last point without a partner is not
  // drawn.
  int points = std::clamp(static_cast<int>(map.CoastCount) - 1, 0, freeway::kCoastCapacity);
  for (int i = 1; i + 1 <= points; i += 2)
    coast += "M" + Number(p.X(map.CoastX[i])) + " " + Number(p.Y(map.CoastY[i])) + "L" +
             Number(p.X(map.CoastX[i + 1])) + " " + Number(p.Y(map.CoastY[i + 1]));
  if (!coast.empty()) svg += "<path class=\"coast\" d=\"" + coast + "\"/>\n";
  std::string road;
  for (const RoadLine& l : lines)
    road += "M" + Number(p.X(l.X1)) + " " + Number(p.Y(l.Y1)) + "L" + Number(p.X(l.X2)) + " " + Number(p.Y(l.Y2));
  if (!road.empty()) svg += "<path class=\"fwy\" d=\"" + road + "\"/>\n";
  for (const freeway::MapLabel& label_cell : labels) {
    // Labels stand on a text grid of 80 columns by 30 rows, and y is the baseline, 3 units above
    // the bottom of the row. On a map of 880 by 660, column 11 and row 10 give x = 110 and y =
    // 217.
    double x = width * (label_cell.Column - 1) / 80, y = height * label_cell.Row / 30 - 3;
    svg += "<text class=\"place\" x=\"" + Number(x) + "\" y=\"" + Number(y) + "\">" + HtmlText(label_cell.Text) +
           "</text>\n";
  }
  // Marks without data first, then by class, so a higher class lies on top.
  const int count = freeway::DetectorCount(map);
  // Slot 0 takes the marks without data and slot k + 1 those of class k, so k must stay within -1
  // to 3.
  std::string marks[5];
  for (int j = 1; j <= count; ++j) {
    const DetectorView d = freeway::DetectorAt(map, places, j);
    if (!d.Shown) continue;
    const double x = d.X, y = d.Y;
    const int k = d.Class == DetectorClass::kNoData ? -1 : static_cast<int>(d.Class);
    // Zero travel leaves a mark on the detector's own position. Northbound travel is (0, -1),
    // which moves the mark 2.6 units east; southbound moves it as far west.
    double dx = 0, dy = 0;
    if (static_cast<size_t>(j) <= places.size()) TravelAt(map, places, d, dx, dy);
    // Right of travel, on a screen whose y grows downward: (-dy, dx).
    const double cx = p.X(x) - dy * kSideOffset, cy = p.Y(y) + dx * kSideOffset;
    const std::string title =
        "<title>" + HtmlText(MarkTitle(*d.Place, freeway::ClassMeaning(d.Class))) + "</title>";
    const std::string at = " cx=\"" + Number(cx) + "\" cy=\"" + Number(cy) + "\"";
    std::string& out = marks[k + 1];
    if (k < 0) {
      out += "<circle class=\"mark nd\"" + at + " r=\"1.2\">" + title + "</circle>\n";
    } else if (!shapes || k == 2) {
      // The classic style draws every class with data as a filled disc; among the shapes only
      // class 2 keeps it.
      out += "<circle class=\"mark c" + std::to_string(k) + "\"" + at + " r=\"" + Number(kMarkRadius) + "\">" + title +
             "</circle>\n";
    } else if (k == 0) {
      // Half of the 1.6 stroke lies outside the radius, so 1.6 + 0.8 gives the ring the same outer
      // radius of 2.4 as the disc.
      out += "<circle class=\"mark c0 o\"" + at + " r=\"" + Number(kMarkRadius - 0.8) + "\">" + title + "</circle>\n";
    } else if (k == 1) {
      const double side = 2 * kMarkRadius - 1.2;
      out += "<rect class=\"mark c1 o\" x=\"" + Number(cx - side / 2) + "\" y=\"" + Number(cy - side / 2) +
             "\" width=\"" + Number(side) + "\" height=\"" + Number(side) + "\">" + title + "</rect>\n";
    } else {
      // Only class 3 gets here. The arms reach 1.8 units each way from the centre.
      const double r = kMarkRadius * 0.75;
      out += "<path class=\"mark c3 x\" d=\"M" + Number(cx - r) + " " + Number(cy - r) + "L" + Number(cx + r) + " " +
             Number(cy + r) + "M" + Number(cx - r) + " " + Number(cy + r) + "L" + Number(cx + r) + " " +
             Number(cy - r) + "\">" + title + "</path>\n";
    }
  }
  for (const std::string& part : marks) svg += part;
  return svg + "</svg>\n";
}

}  // namespace publish
