// The named points of each route-direction, as the region's Points.loc
// gives them (made by mapdata: the interchanges and the route's ends in the
// region, in the order driven), and the names a trip between them is given.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace freeway {

inline constexpr const char* kRoutePointsName = "Points.loc";

struct RoutePoint {
  int Route = 0;          // 405
  char Direction = 'N';   // 'N', 'S', 'E', 'W'
  double Postmile = 0;    // on this route-direction
  bool End = false;       // an end of the route in the region, else an interchange
  std::vector<int> Others;  // the routes met there
  long Easting = 0, Northing = 0;
  std::string Detector;   // the route-direction's detector nearest it: "405N759427"
};

// Every good line of the file, in its order, up to "END" (lines by the
// installed files' rule: CR LF, CR or LF alone); a line that is not one
// point is left out, so a damaged file loses only its damaged lines.
std::vector<RoutePoint> RoutePointsOf(std::string_view points_file);

// What a driver calls the point: the routes met ("I-105", "I-10 / US-101"),
// or at an end `end_name` (the name of the detector there).
std::string RoutePointName(const RoutePoint& point, const std::string& end_name);

}  // namespace freeway
