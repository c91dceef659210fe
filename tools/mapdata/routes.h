// The freeways of the region as the data centre covers them: waypoint lists
// in degrees, written down from the freeways' courses and the places they pass.
#pragma once
#include <string_view>
#include <vector>

namespace mapdata {

struct LatLon {
  double lat = 0;  // degrees north
  double lon = 0;  // degrees east (negative in the west)
};

// A route runs from its start in the forward direction of travel (north or
// east). A route with more than one section has gaps where the freeway was
// never built; the distance along it runs on across a gap.
struct Route {
  std::string_view number;  // three digits as the detector identifiers write it
  char forward = 'N';       // direction of travel from the start
  char backward = 'S';
  std::vector<std::vector<LatLon>> sections;
};

// Places named on the zoom view.
struct Place {
  std::string_view name;
  LatLon where;
};

const std::vector<Route>& Routes();
const std::vector<Place>& Places();

}  // namespace mapdata
