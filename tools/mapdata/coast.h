// The coast of the region from the GSHHG shorelines that GMT ships.
#pragma once
#include <string>
#include <vector>

#include "tools/mapdata/geometry.h"

namespace mapdata {

// Shoreline polylines in degrees, as `gmt coast -M -W` writes them: lines of
// "lon lat", pieces separated by lines starting with '>'.
std::vector<std::vector<LatLon>> ParseShorelineText(const std::string& text);

// Runs GMT for the shorelines (full resolution) around the extent given in
// degrees. Throws std::runtime_error with GMT's trouble when it fails.
std::string DumpShorelines(double west, double east, double south, double north);

// Joins pieces where one ends on the point where another starts (GMT cuts
// its lines at the edges of its storage bins).
std::vector<std::vector<LatLon>> JoinPieces(std::vector<std::vector<LatLon>> pieces);

struct CoastLine {
  std::vector<Polyline> lines;  // whole metres, inside the extent
  double tolerance_m = 0;       // thinning that made it fit
  size_t PieceCount() const;
};

// Projects, clips to the extent, rounds to whole metres and thins the coast
// with the smallest tolerance that leaves at most `max_pieces` two-point pieces.
CoastLine MakeCoastLine(const std::vector<std::vector<LatLon>>& shorelines,
                        const Projection& projection, const Extent& extent, size_t max_pieces);

}  // namespace mapdata
