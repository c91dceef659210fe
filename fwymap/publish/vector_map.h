// The page's vector map: the coast, the freeway lines and every detector on
// the map in its class's colour (and shape).
#pragma once
#include <string>
#include <vector>

#include "fwymap/region/map_state.h"
#include "fwymap/region/places.h"
#include "fwymap/region/road_lines.h"

namespace publish {

// A freeway centre line of Fwy.utm, both ends as read.
struct RoadLine {
  float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// The map of `map` with the detectors' `places`, the `lines` and the place
// `labels`; `label` is its alternative text.
std::string VectorMapSvg(const freeway::MapState& map, const std::vector<freeway::DetectorPlace>& places,
                         const std::vector<RoadLine>& lines, const std::vector<freeway::MapLabel>& labels,
                         const std::string& label);

}  // namespace publish
