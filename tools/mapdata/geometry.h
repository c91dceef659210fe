// Plane geometry in UTM metres: the projection from degrees, and the
// polyline work the map files need (clipping, thinning, stepping along).
#pragma once
#include <string>
#include <vector>

#include "tools/mapdata/routes.h"

namespace mapdata {

struct Point {
  double x = 0;  // easting, metres
  double y = 0;  // northing, metres
};

using Polyline = std::vector<Point>;

struct Extent {
  double x_min = 0, x_max = 1, y_min = 0, y_max = 1;
};

bool Inside(const Extent& extent, Point p);
// On the extent's edge, within a metre: where a line was cut at it.
bool OnEdge(const Extent& extent, Point p);

// Degrees to UTM zone 11 north, through PROJ. Throws std::runtime_error when
// PROJ cannot set up the transformation.
class Projection {
 public:
  Projection();
  ~Projection();
  Projection(const Projection&) = delete;
  Projection& operator=(const Projection&) = delete;
  Point ToUtm(LatLon where) const;

 private:
  struct Handles;
  Handles* handles_ = nullptr;
};

double Distance(Point a, Point b);
double Length(const Polyline& line);

// The point at `distance` metres along the line, and the unit vector of
// the line's direction there.
struct Station {
  Point where;
  Point direction;
};
Station PointAlong(const Polyline& line, double distance);

// The parts of the line inside the extent; where it crosses the edge the
// crossing point ends or starts a part.
std::vector<Polyline> ClipToExtent(const Polyline& line, const Extent& extent);

// Douglas-Peucker thinning: keeps the ends and every point needed to stay
// within `tolerance` metres of the original.
Polyline Simplify(const Polyline& line, double tolerance);

// Whole metres, halves to even, as the station's readers round.
long RoundMetres(double value);

// Shortest distance from a point to a polyline.
double DistanceToLine(Point p, const Polyline& line);

}  // namespace mapdata
