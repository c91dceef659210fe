// Positions in degrees, and the places named on the zoom view.
#pragma once
#include <string_view>
#include <vector>

namespace mapdata {

struct LatLon {
  double lat = 0;  // degrees north
  double lon = 0;  // degrees east (negative in the west)
};

// Places named on the zoom view.
struct Place {
  std::string_view name;
  LatLon where;
};

const std::vector<Place>& Places();

}  // namespace mapdata
