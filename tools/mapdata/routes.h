// The freeways of the region as the detector system's station list gives
// them: which rows of the list belong to which route and direction, and the
// places named on the zoom view.
#pragma once
#include <string_view>
#include <vector>

namespace mapdata {

struct LatLon {
  double lat = 0;  // degrees north
  double lon = 0;  // degrees east (negative in the west)
};

// A run of rows of the station list: from the row of station `first` to the
// row before the next group's first station. The list holds each route and
// direction as one run per district, in the district's own order along the
// route.
struct StationGroup {
  long first = 0;           // station number of the group's first row
  std::string_view number;  // three digits as the detector identifiers write it
  char direction = 'N';     // of travel: N, S, E or W
};

// Every group of the list, in the list's order.
const std::vector<StationGroup>& StationGroups();

// Places named on the zoom view.
struct Place {
  std::string_view name;
  LatLon where;
};

const std::vector<Place>& Places();

}  // namespace mapdata
