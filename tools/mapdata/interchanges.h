// The named points a driver goes by along each route and direction: the
// interchanges with the other freeways of the map, where their lines meet,
// and the route's ends in the region, each at its postmile on that
// route-direction.
#pragma once
#include <string>
#include <vector>

#include "tools/mapdata/network.h"

namespace mapdata {

struct NamedPoint {
  int route = 0;          // as the metadata gives it: 405
  char direction = 'N';   // of travel, as the detectors give it
  double postmile = 0;    // absolute postmile on this route-direction
  char kind = 'J';        // 'J' an interchange, 'E' an end of the route in the region
  std::vector<int> others;  // the routes met there, ascending; none at an end
  long easting = 0;       // where it is on the map, whole metres
  long northing = 0;
  std::string detector;   // the route-direction's detector nearest by postmile: "405N771826"
};

struct PointSettings {
  double cross_m = 750;    // a line ending this close to another route's line meets it there
                           // (a route's stations often stop short of the freeway it runs into)
  double cluster_m = 1500; // meetings of the same two routes this close are one interchange
  double chain_m = 800;    // an interchange farther from a direction's stations is not on it
  double beyond_mi = 1.0;  // interchanges this far past the direction's detectors still count
  double merge_mi = 0.5;   // interchanges closer along the route are one point
  double side_mi = 3;     // a route met three times within this: side by side, met and left
  double end_mi = 0.5;     // no end point this close inside an interchange at that end
};

// Where two routes' lines meet: each crossing of their lines, and each end
// of one's line within `cross_m` of the other's (not where the line is cut
// at the edge of the region); crossings of the same two
// routes within `cluster_m` of each other are one meeting at their mean.
struct Meeting {
  int a = 0, b = 0;  // routes, a < b
  Point at;
};
std::vector<Meeting> FindMeetings(const std::vector<Course>& courses, const Extent& extent,
                                  const PointSettings& settings);

// The postmile at `p` on a direction's stations (in their order of travel),
// interpolated between the two stations beside its foot; false when `p`
// lies farther than `within_m` from them.
bool PostmileAt(const std::vector<PlacedStation>& stations, Point p, double within_m, double& postmile);

// Every route-direction's named points in the detectors' table order
// (route by route, forward direction first), each in its order of travel.
std::vector<NamedPoint> FindNamedPoints(const std::vector<Course>& courses, const std::vector<Detector>& detectors,
                                        const Extent& extent, const PointSettings& settings);

// Points.loc: one point a line, TAB between the fields, CR LF, then "END".
std::string PointsText(const std::vector<NamedPoint>& points);

}  // namespace mapdata
