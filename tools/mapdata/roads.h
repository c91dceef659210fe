// Road lines from a geodata file (through GDAL/OGR: shapefile, GeoJSON, CSV
// with a WKT column, any of them zipped as /vsizip/FILE.zip/NAME), and the
// freeway centre lines made from them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/mapdata/geometry.h"
#include "tools/mapdata/network.h"

namespace mapdata {

struct RoadLine {
  int route = 0;  // 405
  Polyline line;  // UTM zone 11 north, metres
};

// The route a road's name or number gives: "405", "I-405", "I- 405",
// "Interstate 405", "US-101", "US Highway 101", "State Route 2", "SR-2",
// "CA 110", "Route 210", "I 405;US 101" (the first). 0 when none.
int RouteNumber(std::string_view name);

// Whether this build reads geodata files.
bool CanReadRoads();

// Every line feature of every layer that names a route, projected to UTM
// zone 11 north from the layer's own reference system (degrees of WGS 84
// when it has none). The route comes from `field` when given, otherwise
// from the first of the usual fields (route, ref, fullname, rte, name, ...)
// that names one. False with a message when the file cannot be read.
bool ReadRoads(const std::string& path, const std::string& field, std::vector<RoadLine>& roads,
               std::string& error);

struct RoadSettings {
  double join_m = 2;         // line ends this close are one point
  double step_m = 20;        // the lines are looked at every so many metres
  double pair_m = 150;       // the other carriageway is at most this far across
  double covered_m = 30;     // a centre line this close to one already made is the same road
  double least_part_m = 400; // a shorter piece left of a line so covered is left out
  double tolerance_m = 10;   // the centre line keeps this close to the road
  double reach_m = 1000;     // a station line this close beside a road line is that road
  double lone_m = 1500;      // a shorter piece whose ends meet no line is a stray
  double meet_m = 100;       // a piece's end this close to another line meets it
  double side_m = 350;       // a piece this close to another line of its route runs beside it
  double beside_m = 600;     // stations this close to a piece say whether it is the road
};

// Pieces of the lines that are not the road, left out: a piece shorter than
// `lone_m` whose ends meet no other line (within `meet_m`; an end cut at the
// edge of the extent meets the edge) and that no station of its route
// stands on (within `meet_m`), while its route has a longer line, and
// a piece running beside another line of its route (four fifths of it
// within `side_m`) that at least two of the route's stations stand beside
// (within `beside_m`), each nearer that other line: a copy of the road
// drawn beside it (a busway, a collector, a carriageway split off).
// Says in `left_out` what was left out, for the report.
void LeaveOutStrayPieces(std::vector<Course>& courses, const Extent& extent, const RoadSettings& settings,
                         std::vector<std::string>* left_out = nullptr);

// A route's centre lines from its road lines: lines meeting end to end are
// joined, each point of a carriageway is moved halfway to the other
// carriageway straight across (when one is within `pair_m`), the second
// carriageway's copy of a line already made is left out, and the result is
// thinned to `tolerance_m`.
std::vector<Polyline> RoadCentreLines(const std::vector<Polyline>& lines, const RoadSettings& settings);

// The courses' lines replaced by the roads' centre lines for every route
// the roads carry, cut at the extent; a route of the roads without stations
// becomes a course of its own. Where the roads stop short of a route's
// stations (a county's layer at the county line), the stations' line goes
// on: its parts farther than `reach_m` from the route's road lines, or past
// a road line's end by more than `covered_m`, are kept: at the line's ends
// always, between road lines when at least `least_part_m` long. Courses
// stay in route order.
void ApplyRoads(std::vector<Course>& courses, const std::vector<RoadLine>& roads, const Extent& extent,
                const RoadSettings& settings);

// How far points every `step_m` along the roads inside the extent lie from
// the courses' lines of the same route: the median and the 99th percentile
// (and how many points), for the report.
struct Fit {
  size_t points = 0;
  double median_m = 0;
  double p99_m = 0;
  size_t beyond_150 = 0;  // points farther than 150 m: roads not drawn
};
Fit RoadsAgainstLines(const std::vector<RoadLine>& roads, const std::vector<Course>& courses, const Extent& extent,
                      double step_m);

}  // namespace mapdata
