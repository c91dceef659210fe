#include "tools/mapdata/network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace mapdata {

namespace {

char Opposite(char direction) {
  switch (direction) {
    case 'N': return 'S';
    case 'S': return 'N';
    case 'E': return 'W';
    default: return 'E';
  }
}

bool Forward(char direction) { return direction == 'N' || direction == 'E'; }

// A run sorted by postmile turned to its direction of travel. Postmiles
// mostly grow north or east, but not on every route (SR-71 counts south
// from Pomona), so the run's ends decide.
void Orient(std::vector<PlacedStation>& run, char direction) {
  if (run.size() < 2) return;
  const bool north_south = direction == 'N' || direction == 'S';
  const double goes = north_south ? run.back().at.y - run.front().at.y : run.back().at.x - run.front().at.x;
  if ((goes > 0) != Forward(direction)) std::reverse(run.begin(), run.end());
}

Polyline Points(const std::vector<PlacedStation>& stations) {
  Polyline line;
  for (const PlacedStation& s : stations) line.push_back(s.at);
  return line;
}

// Where a point meets a line: its distance to the line, the nearest point,
// the direction of the line there, and how far along the line that is. Past
// the ends the distance along runs on (below 0, beyond the length), so that
// points there keep their order.
struct Foot {
  double distance = INFINITY;
  Point at;
  Point direction{1, 0};
  double along = 0;
};

Foot FootOn(Point p, const Polyline& line) {
  Foot foot;
  if (line.size() == 1) {
    foot.distance = Distance(p, line.front());
    foot.at = line.front();
    return foot;
  }
  double walked = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    const Point a = line[i - 1], b = line[i];
    const double leg = Distance(a, b);
    if (leg == 0) continue;
    const Point unit{(b.x - a.x) / leg, (b.y - a.y) / leg};
    const double t = (p.x - a.x) * unit.x + (p.y - a.y) * unit.y;
    const double on = std::clamp(t, 0.0, leg);
    const Point at{a.x + on * unit.x, a.y + on * unit.y};
    const double distance = Distance(p, at);
    if (distance < foot.distance) {
      double run = on;
      if (i == 1 && t < 0) run = t;
      if (i + 1 == line.size() && t > leg) run = t;
      foot = {distance, at, unit, walked + run};
    }
    walked += leg;
  }
  return foot;
}

// How many of the forward direction's paired stations lie right of the
// other direction's line, and how many left.
std::pair<int, int> Sides(const Course& course, const Extent& extent, const NetworkSettings& settings) {
  Polyline other = Points(course.back);
  std::reverse(other.begin(), other.end());
  int right = 0, left = 0;
  if (other.size() < 2) return {0, 0};
  for (const PlacedStation& s : course.ahead) {
    if (!Inside(extent, s.at)) continue;
    Foot foot = FootOn(s.at, other);
    // Stations on one spot say nothing of sides.
    if (foot.distance < 2 || foot.distance > settings.pair_m) continue;
    const double cross = foot.direction.x * (s.at.y - foot.at.y) - foot.direction.y * (s.at.x - foot.at.x);
    (cross < 0 ? right : left) += 1;
  }
  return {right, left};
}

}  // namespace

Polyline CentreLine(const Polyline& ahead, const Polyline& back_forward, const NetworkSettings& settings) {
  const Polyline& reference = ahead.size() >= back_forward.size() ? ahead : back_forward;
  std::vector<std::pair<double, Point>> points;
  for (const auto& [own, other] : {std::pair{&ahead, &back_forward}, std::pair{&back_forward, &ahead}}) {
    for (Point p : *own) {
      Point centre = p;
      if (!other->empty()) {
        Foot foot = FootOn(p, *other);
        if (foot.distance <= settings.pair_m) centre = {(p.x + foot.at.x) / 2, (p.y + foot.at.y) / 2};
      }
      points.push_back({reference.size() >= 2 ? FootOn(centre, reference).along : 0, centre});
    }
  }
  std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Polyline line;
  for (const auto& [along, p] : points)
    if (line.empty() || Distance(line.back(), p) > 0) line.push_back(p);
  return Simplify(line, settings.tolerance_m);
}

char SignedDirection(int route, char listed) {
  // The Glendale Freeway is listed east-west but signed north-south.
  if (route == 2 && listed == 'E') return 'N';
  if (route == 2 && listed == 'W') return 'S';
  return listed;
}

std::vector<Course> MakeCourses(const std::vector<ListedStation>& list, const Projection& projection,
                                const Extent& extent, const NetworkSettings& settings,
                                std::vector<std::string>& problems) {
  // Route -> direction -> its mainline stations.
  std::map<int, std::map<char, std::vector<PlacedStation>>> routes;
  for (const ListedStation& s : list) {
    if (s.type != "ML" || !s.has_position) continue;
    routes[s.route][SignedDirection(s.route, s.direction)].push_back(
        {s.id, projection.ToUtm(s.where), s.abs_pm, s.lanes, s.name});
  }
  std::vector<Course> courses;
  for (auto& [route, directions] : routes) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", route);
    const bool north_south = directions.count('N') || directions.count('S');
    const bool east_west = directions.count('E') || directions.count('W');
    if (north_south && east_west) {
      problems.push_back(std::string("route ") + number + " has stations both north-south and east-west");
      continue;
    }
    Course course;
    course.number = number;
    course.route = route;
    course.forward = north_south ? 'N' : 'E';
    course.backward = Opposite(course.forward);
    course.ahead = directions[course.forward];
    course.back = directions[course.backward];
    // In postmile order (the same postmile keeps the file's order), then
    // each turned to its direction of travel.
    auto by_pm = [](const PlacedStation& a, const PlacedStation& b) { return a.abs_pm < b.abs_pm; };
    std::stable_sort(course.ahead.begin(), course.ahead.end(), by_pm);
    std::stable_sort(course.back.begin(), course.back.end(), by_pm);
    Orient(course.ahead, course.forward);
    Orient(course.back, course.backward);
    Polyline back_forward = Points(course.back);
    std::reverse(back_forward.begin(), back_forward.end());
    auto [right, left] = Sides(course, extent, settings);
    if (left > right) {
      problems.push_back("route " + course.number + ": " + std::to_string(left) + " of its " + course.forward +
                         " stations lie left of its " + course.backward + " stations, but traffic keeps right");
    }
    course.centre = CentreLine(Points(course.ahead), back_forward, settings);
    course.lines = ClipToExtent(course.centre, extent);
    if (!course.lines.empty()) courses.push_back(course);
  }
  return courses;
}

namespace {

// Which stations of one direction inside the extent a spacing of postmile
// keeps: 1 kept, 0 left out, -1 outside.
std::vector<int> Thin(const std::vector<PlacedStation>& run, const Extent& extent, double spacing_mi) {
  std::vector<int> kept(run.size(), -1);
  double last_kept = NAN;
  for (size_t i = 0; i < run.size(); ++i) {
    if (!Inside(extent, run[i].at)) continue;
    kept[i] = 0;
    // Less than the spacing past the last one kept, either way along.
    if (!std::isnan(last_kept) && std::fabs(run[i].abs_pm - last_kept) < spacing_mi - 1e-9) continue;
    last_kept = run[i].abs_pm;
    kept[i] = 1;
  }
  return kept;
}

std::vector<const std::vector<PlacedStation>*> Runs(const std::vector<Course>& courses) {
  std::vector<const std::vector<PlacedStation>*> runs;
  for (const Course& course : courses) {
    runs.push_back(&course.ahead);
    runs.push_back(&course.back);
  }
  return runs;
}

size_t CountKept(const std::vector<Course>& courses, const Extent& extent, double spacing_mi) {
  size_t count = 0;
  for (const auto* run : Runs(courses))
    for (int k : Thin(*run, extent, spacing_mi)) count += k == 1;
  return count;
}

}  // namespace

std::vector<Detector> MakeDetectors(const std::vector<Course>& courses, const Extent& extent, size_t max_detectors,
                                    double& spacing_mi) {
  // Fewer stations are kept the wider the spacing: the smallest that fits,
  // in thousandths of a mile.
  long low = 0, high = 1000000;
  while (low < high) {
    long middle = (low + high) / 2;
    if (CountKept(courses, extent, middle / 1000.0) <= max_detectors) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  spacing_mi = low / 1000.0;
  std::vector<const std::vector<PlacedStation>*> runs = Runs(courses);
  std::vector<std::vector<int>> kept;
  size_t count = 0;
  for (const auto* run : runs) {
    kept.push_back(Thin(*run, extent, spacing_mi));
    for (int k : kept.back()) count += k == 1;
  }
  // Many stations stand a round tenth of a mile apart, so one step of the
  // spacing may leave out dozens at once; the table is filled up again with
  // those left out that stand farthest from a kept one on their road.
  struct Left {
    double gap;
    size_t run, index;
  };
  std::vector<Left> left;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::vector<PlacedStation>& run = *runs[r];
    for (size_t i = 0; i < run.size(); ++i) {
      if (kept[r][i] != 0) continue;
      double gap = INFINITY;
      for (size_t j = 0; j < run.size(); ++j)
        if (kept[r][j] == 1) gap = std::min(gap, std::fabs(run[j].abs_pm - run[i].abs_pm));
      left.push_back({gap, r, i});
    }
  }
  std::stable_sort(left.begin(), left.end(), [](const Left& a, const Left& b) { return a.gap > b.gap; });
  for (size_t k = 0; k < left.size() && count < max_detectors; ++k, ++count) kept[left[k].run][left[k].index] = 1;

  std::vector<Detector> detectors;
  size_t r = 0;
  for (const Course& course : courses) {
    for (const auto& [run, direction] :
         {std::pair{&course.ahead, course.forward}, std::pair{&course.back, course.backward}}) {
      for (size_t i = 0; i < run->size(); ++i) {
        if (kept[r][i] != 1) continue;
        const PlacedStation& s = (*run)[i];
        detectors.push_back({course.number + direction + StationCode(s.id), true, RoundMetres(s.at.x),
                             RoundMetres(s.at.y), s.id, course.route, direction, s.abs_pm, s.lanes, s.name});
      }
      ++r;
    }
  }
  return detectors;
}

std::vector<Segment> MakeSegments(const std::vector<Course>& courses) {
  std::vector<Segment> segments;
  for (const Course& course : courses) {
    for (const Polyline& line : course.lines) {
      for (size_t i = 1; i < line.size(); ++i) {
        Segment s{course.number, RoundMetres(line[i - 1].x), RoundMetres(line[i - 1].y), RoundMetres(line[i].x),
                  RoundMetres(line[i].y)};
        if (s.x1 != s.x2 || s.y1 != s.y2) segments.push_back(s);
      }
    }
  }
  return segments;
}

std::vector<Polyline> Lines(const std::vector<Course>& courses) {
  std::vector<Polyline> lines;
  for (const Course& course : courses)
    for (const Polyline& line : course.lines) lines.push_back(line);
  return lines;
}

}  // namespace mapdata
