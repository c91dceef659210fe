#include "tools/mapdata/network.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace mapdata {

namespace {

bool NorthSouth(char direction) { return direction == 'N' || direction == 'S'; }
bool Forward(char direction) { return direction == 'N' || direction == 'E'; }
char Opposite(char direction) {
  switch (direction) {
    case 'N': return 'S';
    case 'S': return 'N';
    case 'E': return 'W';
    default: return 'E';
  }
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

// The groups of one direction joined into one run along the route: of every
// order and turn of the groups, the one with the shortest jumps between them.
std::vector<PlacedStation> Chain(const std::vector<std::vector<PlacedStation>>& groups) {
  std::vector<size_t> order(groups.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<PlacedStation> best;
  double best_gap = INFINITY;
  do {
    // The first group keeps its turn: turning them all is the same run.
    for (unsigned turns = 0; turns < (1u << groups.size()); turns += 2) {
      std::vector<PlacedStation> run;
      double gap = 0;
      for (size_t k = 0; k < order.size(); ++k) {
        std::vector<PlacedStation> part = groups[order[k]];
        if (turns & (1u << k)) std::reverse(part.begin(), part.end());
        if (!run.empty()) gap += Distance(run.back().at, part.front().at);
        run.insert(run.end(), part.begin(), part.end());
      }
      if (gap < best_gap) {
        best_gap = gap;
        best = run;
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
  return best;
}

// The run in the direction of travel: north or east for the forward one.
void Orient(std::vector<PlacedStation>& run, char direction) {
  if (run.size() < 2) return;
  const double goes = NorthSouth(direction) ? run.back().at.y - run.front().at.y : run.back().at.x - run.front().at.x;
  if ((goes > 0) != Forward(direction)) std::reverse(run.begin(), run.end());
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

std::vector<Course> MakeCourses(const std::vector<ListedStation>& list, const std::vector<StationGroup>& groups,
                                const Projection& projection, const Extent& extent,
                                const NetworkSettings& settings, std::vector<std::string>& problems) {
  std::map<long, size_t> row_of;
  for (size_t i = 0; i < list.size(); ++i) row_of[list[i].id] = i;
  // A group runs from its first row to the next group's.
  std::vector<size_t> rows;
  for (const StationGroup& group : groups) {
    auto found = row_of.find(group.first);
    if (found == row_of.end()) {
      problems.push_back("station " + std::to_string(group.first) + " of a group is not in the list");
      return {};
    }
    if (!rows.empty() && found->second <= rows.back()) {
      problems.push_back("the group of station " + std::to_string(group.first) + " is out of the list's order");
      return {};
    }
    rows.push_back(found->second);
  }
  if (rows.empty() || rows.front() != 0) problems.push_back("the list's first stations belong to no group");
  rows.push_back(list.size());
  // Route -> direction -> the groups' stations.
  std::map<std::string, std::map<char, std::vector<std::vector<PlacedStation>>>> routes;
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<PlacedStation> stations;
    for (size_t i = rows[g]; i < rows[g + 1]; ++i) stations.push_back({list[i].id, projection.ToUtm(list[i].where)});
    routes[std::string(groups[g].number)][groups[g].direction].push_back(stations);
  }

  std::vector<Course> courses;
  for (auto& [number, directions] : routes) {
    char forward = 0;
    for (const auto& [direction, parts] : directions)
      if (Forward(direction)) forward = direction;
    if (directions.size() != 2 || forward == 0 || !directions.count(Opposite(forward))) {
      problems.push_back("route " + number + " needs both of a pair of directions");
      continue;
    }
    Course course{number, forward, Opposite(forward), Chain(directions[forward]),
                  Chain(directions[Opposite(forward)]), {}, {}};
    Orient(course.ahead, course.forward);
    Orient(course.back, course.backward);
    auto [right, left] = Sides(course, extent, settings);
    if (left > right) {
      problems.push_back("route " + number + ": " + std::to_string(left) + " of its " + course.forward +
                         " stations lie left of its " + course.backward + " stations, but traffic keeps right");
    }
    Polyline back_forward = Points(course.back);
    std::reverse(back_forward.begin(), back_forward.end());
    course.centre = CentreLine(Points(course.ahead), back_forward, settings);
    course.lines = ClipToExtent(course.centre, extent);
    if (!course.lines.empty()) courses.push_back(course);
  }
  return courses;
}

namespace {

// The stations of one direction inside the extent that a spacing keeps.
template <typename Keep>
void Thin(const std::vector<PlacedStation>& run, const Extent& extent, double spacing_m, Keep keep) {
  double walked = 0, last_kept = -INFINITY;
  for (size_t i = 0; i < run.size(); ++i) {
    if (i > 0) walked += Distance(run[i - 1].at, run[i].at);
    if (!Inside(extent, run[i].at) || walked - last_kept < spacing_m) continue;
    last_kept = walked;
    keep(run[i]);
  }
}

size_t CountKept(const std::vector<Course>& courses, const Extent& extent, double spacing_m) {
  size_t count = 0;
  for (const Course& course : courses)
    for (const auto* run : {&course.ahead, &course.back})
      Thin(*run, extent, spacing_m, [&](const PlacedStation&) { ++count; });
  return count;
}

}  // namespace

std::vector<Detector> MakeDetectors(const std::vector<Course>& courses, const Extent& extent, size_t max_detectors,
                                    double& spacing_m) {
  // Fewer stations are kept the wider the spacing: the smallest that fits.
  long low = 0, high = 100000;
  while (low < high) {
    long middle = (low + high) / 2;
    if (CountKept(courses, extent, static_cast<double>(middle)) <= max_detectors) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  spacing_m = static_cast<double>(low);
  std::vector<Detector> detectors;
  for (const Course& course : courses) {
    for (const auto& [run, direction] :
         {std::pair{&course.ahead, course.forward}, std::pair{&course.back, course.backward}}) {
      Thin(*run, extent, spacing_m, [&](const PlacedStation& s) {
        detectors.push_back({course.number + direction + StationCode(s.id), true, RoundMetres(s.at.x),
                             RoundMetres(s.at.y)});
      });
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
