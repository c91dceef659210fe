// The freeway network in UTM metres, made from the detector system's own
// stations: each route's two directions, the centre line between them, the
// segments of the zoom view's file and the detectors of the station's table.
#pragma once
#include <string>
#include <vector>

#include "tools/mapdata/geometry.h"
#include "tools/mapdata/routes.h"
#include "tools/mapdata/station_list.h"

namespace mapdata {

struct PlacedStation {
  long id = 0;
  Point at;
  double abs_pm = 0;
  int lanes = 0;
  std::string name;
};

// One route: its stations in both directions and its centre line.
struct Course {
  std::string number;  // three digits: "405"
  int route = 0;       // as the metadata gives it: 405
  char forward = 'N';  // N or E, the direction the route's numbering runs
  char backward = 'S';
  std::vector<PlacedStation> ahead;  // the forward direction's mainline stations, in its order of travel
  std::vector<PlacedStation> back;   // the other direction's, in its order of travel
  Polyline centre;                   // the whole line, beyond the region too
  std::vector<Polyline> lines;       // its parts inside the region
};

struct NetworkSettings {
  double pair_m = 150;       // a station farther from the other direction has no partner
  double tolerance_m = 10;   // the centre line keeps this close to its points
  size_t max_detectors = 2000;
};

// The direction a route's signs give, where the metadata lists another:
// SR-2 is listed east-west and signed north-south.
char SignedDirection(int route, char listed);

// The mainline stations (type ML) with a position, projected, each
// direction in its order of travel by postmile (which grows north or east),
// the two directions checked against keeping right, and the centre line
// drawn between them. Routes whose line misses the extent are left out.
// What does not fit the rules goes into `problems`.
std::vector<Course> MakeCourses(const std::vector<ListedStation>& list, const Projection& projection,
                                const Extent& extent, const NetworkSettings& settings,
                                std::vector<std::string>& problems);

// The line between a route's two directions (both in the forward order):
// every station paired with the nearest point of the other direction's line
// within `pair_m` gives their midpoint, one without a partner itself; the
// points in order along the route, thinned to `tolerance_m`.
Polyline CentreLine(const Polyline& ahead, const Polyline& back_forward, const NetworkSettings& settings);

struct Detector {
  std::string identifier;  // freeway, direction, station: "405N717831"
  bool has_position = true;
  long easting = 0;
  long northing = 0;
  // What the metadata says of its station.
  long station = 0;
  int route = 0;
  char direction = 'N';
  double abs_pm = 0;
  int lanes = 0;
  std::string name;
};

// The stations inside the extent in the station's table order: route by
// route, forward direction first, each in its order of travel. Thinned
// evenly where the table would hold more than `max_detectors`: a station
// less than `spacing_mi` of postmile past the last one kept is left out,
// with the smallest spacing in thousandths of a mile that fits (0 when all
// fit); then the table is filled up to `max_detectors` with the stations
// left out that stand farthest from a kept one.
std::vector<Detector> MakeDetectors(const std::vector<Course>& courses, const Extent& extent, size_t max_detectors,
                                    double& spacing_mi);

struct Segment {
  std::string number;
  long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The centre lines inside the region, in whole metres.
std::vector<Segment> MakeSegments(const std::vector<Course>& courses);

// The centre lines' parts inside the region, for drawing.
std::vector<Polyline> Lines(const std::vector<Course>& courses);

}  // namespace mapdata
