#include "tools/mapdata/network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mapdata {

std::vector<Course> MakeCourses(const std::vector<Route>& routes, const Projection& projection,
                                const Extent& extent, double margin_m) {
  Extent inner{extent.x_min + margin_m, extent.x_max - margin_m, extent.y_min + margin_m,
               extent.y_max - margin_m};
  std::vector<Course> courses;
  for (const Route& route : routes) {
    Course course{std::string(route.number), route.forward, route.backward, {}};
    for (const auto& section : route.sections) {
      Polyline line;
      for (LatLon p : section) line.push_back(projection.ToUtm(p));
      for (Polyline& part : ClipToExtent(line, inner)) {
        if (!course.parts.empty()) {
          // What lies between two built parts is a gap of the route.
          course.parts.push_back({{course.parts.back().line.back(), part.front()}, false});
        }
        course.parts.push_back({part, true});
      }
    }
    if (!course.parts.empty()) courses.push_back(course);
  }
  return courses;
}

namespace {

std::string Identifier(const std::string& number, char direction, double km) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%c%06.2f", number.c_str(), direction, km);
  return text;
}

void AddDirection(const std::vector<Course::Part>& parts, const std::string& number, char direction,
                  const NetworkSettings& settings, std::vector<Detector>& out) {
  double start_km = 0;
  for (const Course::Part& part : parts) {
    double length_km = Length(part.line) / 1000;
    double step = part.built ? settings.spacing_km : settings.gap_spacing_km;
    // A built part has a detector at both ends; a gap only inside.
    int first = part.built ? 0 : 1;
    int last = static_cast<int>(std::floor(length_km / step + 1e-9));
    if (!part.built && last * step >= length_km - 1e-9) --last;
    for (int i = first; i <= last; ++i) {
      double along_km = i * step;
      Detector detector;
      detector.identifier = Identifier(number, direction, start_km + along_km);
      if (part.built) {
        Station s = PointAlong(part.line, along_km * 1000);
        // Traffic keeps to the right: each direction's detectors lie on its side.
        Point right{s.direction.y, -s.direction.x};
        detector.easting = RoundMetres(s.where.x + right.x * settings.side_offset_m);
        detector.northing = RoundMetres(s.where.y + right.y * settings.side_offset_m);
      } else {
        detector.has_position = false;
      }
      out.push_back(detector);
    }
    start_km += length_km;
  }
}

}  // namespace

std::vector<Detector> MakeDetectors(const std::vector<Course>& courses, const NetworkSettings& settings) {
  std::vector<Detector> detectors;
  for (const Course& course : courses) {
    AddDirection(course.parts, course.number, course.forward, settings, detectors);
    std::vector<Course::Part> reversed(course.parts.rbegin(), course.parts.rend());
    for (Course::Part& part : reversed) std::reverse(part.line.begin(), part.line.end());
    AddDirection(reversed, course.number, course.backward, settings, detectors);
  }
  return detectors;
}

std::vector<Segment> MakeSegments(const std::vector<Course>& courses, double max_segment_m) {
  std::vector<Segment> segments;
  for (const Course& course : courses) {
    for (const Course::Part& part : course.parts) {
      if (!part.built) continue;
      Polyline line = Densify(part.line, max_segment_m);
      for (size_t i = 1; i < line.size(); ++i) {
        Segment s{course.number, RoundMetres(line[i - 1].x), RoundMetres(line[i - 1].y),
                  RoundMetres(line[i].x), RoundMetres(line[i].y)};
        if (s.x1 != s.x2 || s.y1 != s.y2) segments.push_back(s);
      }
    }
  }
  return segments;
}

std::vector<Polyline> BuiltLines(const std::vector<Course>& courses) {
  std::vector<Polyline> lines;
  for (const Course& course : courses)
    for (const Course::Part& part : course.parts)
      if (part.built) lines.push_back(part.line);
  return lines;
}

}  // namespace mapdata
