// The freeway network in UTM metres: centre lines, the segments of the
// zoom view's file, and the detectors of both directions.
#pragma once
#include <string>
#include <vector>

#include "tools/mapdata/geometry.h"
#include "tools/mapdata/routes.h"

namespace mapdata {

// One route inside the region: built parts and the unbuilt gaps between
// them, in the order of the forward direction.
struct Course {
  std::string number;
  char forward = 'N';
  char backward = 'S';
  struct Part {
    Polyline line;
    bool built = true;
  };
  std::vector<Part> parts;
};

struct Detector {
  std::string identifier;  // freeway, direction, distance: "405N012.50"
  bool has_position = true;
  long easting = 0;
  long northing = 0;
};

struct NetworkSettings {
  double margin_m = 300;             // detectors keep this far inside the extent
  double spacing_km = 0.5;           // between detectors along a built part
  double gap_spacing_km = 2.0;       // numbers the data centre keeps across a gap
  double side_offset_m = 100;        // each direction to the right of the centre line
  double max_segment_m = 400;        // longest segment of the centre lines
};

// The routes projected and clipped to the extent (less the margin).
std::vector<Course> MakeCourses(const std::vector<Route>& routes, const Projection& projection,
                                const Extent& extent, double margin_m);

// Detectors in the data centre's order: route by route, forward direction
// first, each direction from its start.
std::vector<Detector> MakeDetectors(const std::vector<Course>& courses, const NetworkSettings& settings);

struct Segment {
  std::string number;
  long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The built parts cut into segments of at most `max_segment_m`, in whole metres.
std::vector<Segment> MakeSegments(const std::vector<Course>& courses, double max_segment_m);

// Built parts only, for drawing.
std::vector<Polyline> BuiltLines(const std::vector<Course>& courses);

}  // namespace mapdata
