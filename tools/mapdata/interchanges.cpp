/*
 * Finds the places along each freeway direction that deserve a name: where it meets other routes,
 * and where its detectors begin and end. FindMeetings works on the drawn lines and yields points
 * in metres; PostmileAt then turns each point into a postmile on the stations of one direction.
 * FindNamedPoints orders these along the direction of travel, drops and merges close ones, adds
 * the ends and attaches the nearest detector. PointsText writes the result as a table.
 */
#include "tools/mapdata/interchanges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace mapdata {

namespace {

double Cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// Where segments ab and cd cross, if they do.
std::optional<Point> Crossing(Point a, Point b, Point c, Point d) {
  const Point r{b.x - a.x, b.y - a.y}, s{d.x - c.x, d.y - c.y};
  const double denominator = Cross(r, s);
  // Parallel segments give no crossing, even when they lie on each other.
  if (denominator == 0) return std::nullopt;
  const Point ac{c.x - a.x, c.y - a.y};
  // Solves a + t*r = c + u*s. For (0,0)-(10,0) and (4,-2)-(4,2) the denominator is 40, t = 16/40 =
  // 0.4 and u = 20/40 = 0.5, so they cross at (4,0).
  const double t = Cross(ac, s) / denominator, u = Cross(ac, r) / denominator;
  if (t < 0 || t > 1 || u < 0 || u > 1) return std::nullopt;
  return Point{a.x + t * r.x, a.y + t * r.y};
}

// The nearest point of a line to p.
Point FootOf(Point p, const Polyline& line, double& distance) {
  // Stays infinite for a line of one point, which has no segment to measure; FindMeetings skips
  // such lines.
  distance = INFINITY;
  Point best = line.front();
  for (size_t i = 1; i < line.size(); ++i) {
    const Point a = line[i - 1], b = line[i];
    const double leg = Distance(a, b);
    const double t = leg > 0 ? std::clamp(((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (leg * leg), 0.0, 1.0) : 0;
    const Point at{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    if (Distance(p, at) < distance) {
      distance = Distance(p, at);
      best = at;
    }
  }
  return best;
}

// Points taken as one meeting place. The mean is worked out from the sum, so count must be at
// least 1.
struct Cluster {
  Point sum;
  int count = 0;
  bool crossed = false;  // made of crossings
  Point Mean() const { return {sum.x / count, sum.y / count}; }
};

}  // namespace

std::vector<Meeting> FindMeetings(const std::vector<Course>& courses, const Extent& extent,
                                  const PointSettings& settings) {
  std::vector<Meeting> meetings;
  for (size_t i = 0; i < courses.size(); ++i) {
    for (size_t j = i + 1; j < courses.size(); ++j) {
      const Course& one = courses[i];
      const Course& two = courses[j];
      // Several courses may carry the same route, and a route does not meet itself.
      if (one.route == two.route) continue;
      std::vector<Point> crossings, ends;
      for (const Polyline& a : one.lines)
        for (const Polyline& b : two.lines) {
          if (a.size() < 2 || b.size() < 2) continue;
          for (size_t p = 1; p < a.size(); ++p)
            for (size_t q = 1; q < b.size(); ++q)
              if (auto at = Crossing(a[p - 1], a[p], b[q - 1], b[q])) crossings.push_back(*at);
          // A route that ends on another meets it there.
          for (const auto& [line, other] : {std::pair{&a, &b}, std::pair{&b, &a}})
            for (Point end : {line->front(), line->back()}) {
              // An end at the extent's edge is where the line was cut, not where the route stops.
              if (OnEdge(extent, end)) continue;
              double distance = 0;
              const Point foot = FootOf(end, *other, distance);
              if (distance <= settings.cross_m) ends.push_back(foot);
            }
        }
      // Where the lines cross is where they meet; an end near a crossing
      // is the same interchange and does not move it.
      std::vector<Cluster> clusters;
      // Joins p to the first cluster whose present mean is within cluster_m, or starts a new one.
      // With cluster_m 200, crossings at x 0 and 100 average to 50, and an end at 120 then leaves
      // that mean alone. Ends with no crossing near are averaged among themselves.
      auto take = [&](Point p, bool moves) {
        auto near = std::find_if(clusters.begin(), clusters.end(),
                                 [&](const Cluster& c) { return Distance(c.Mean(), p) <= settings.cluster_m; });
        if (near == clusters.end()) {
          clusters.push_back({p, 1, moves});
        } else if (moves || !near->crossed) {
          near->sum = {near->sum.x + p.x, near->sum.y + p.y};
          ++near->count;
        }
      };
      // Crossings go first, so that an end finds their clusters already there.
      for (Point p : crossings) take(p, true);
      for (Point p : ends) take(p, false);
      for (const Cluster& c : clusters)
        meetings.push_back({std::min(one.route, two.route), std::max(one.route, two.route), c.Mean()});
    }
  }
  return meetings;
}

// Finds the nearest place on the chain of stations and interpolates: a quarter of the way from
// postmile 10 to 12 gives 10.5. A point past either end gets the end station's postmile. Unless
// the stations are empty, postmile is written even when the result is false.
bool PostmileAt(const std::vector<PlacedStation>& stations, Point p, double within_m, double& postmile) {
  if (stations.empty()) return false;
  double best = Distance(p, stations.front().at);
  postmile = stations.front().abs_pm;
  for (size_t i = 1; i < stations.size(); ++i) {
    const Point a = stations[i - 1].at, b = stations[i].at;
    const double leg = Distance(a, b);
    const double t = leg > 0 ? std::clamp(((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / (leg * leg), 0.0, 1.0) : 0;
    const double d = Distance(p, {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    if (d < best) {
      best = d;
      postmile = stations[i - 1].abs_pm + t * (stations[i].abs_pm - stations[i - 1].abs_pm);
    }
  }
  return best <= within_m;
}

std::vector<NamedPoint> FindNamedPoints(const std::vector<Course>& courses, const std::vector<Detector>& detectors,
                                        const Extent& extent, const PointSettings& settings) {
  const std::vector<Meeting> meetings = FindMeetings(courses, extent, settings);
  std::vector<NamedPoint> points;
  for (const Course& course : courses) {
    for (const auto& [direction, stations] :
         {std::pair{course.forward, &course.ahead}, std::pair{course.backward, &course.back}}) {
      std::vector<const Detector*> own;
      for (const Detector& d : detectors)
        if (d.route == course.route && d.direction == direction) own.push_back(&d);
      // A direction without detectors gets no points, not even ends; the code below needs front
      // and back.
      if (own.empty()) continue;
      // Distance along the direction of travel, in postmile.
      const bool growing = own.size() > 1 ? own.back()->abs_pm >= own.front()->abs_pm
                                          : stations->size() < 2 || stations->back().abs_pm >= stations->front().abs_pm;
      // Flips the sign where postmiles fall along the way, so a larger value is further on: 20
      // down to 5 becomes -20 up to -5. Differences and limits below then work for both
      // directions.
      auto along = [&](double pm) { return growing ? pm : -pm; };
      const double first = along(own.front()->abs_pm), last = along(own.back()->abs_pm);
      auto nearest = [&](double pm) {
        const Detector* best = own.front();
        for (const Detector* d : own)
          if (std::fabs(d->abs_pm - pm) < std::fabs(best->abs_pm - pm)) best = d;
        return best;
      };

      std::vector<NamedPoint> found;
      for (const Meeting& m : meetings) {
        if (m.a != course.route && m.b != course.route) continue;
        double pm = 0;
        if (!PostmileAt(*stations, m.at, settings.chain_m, pm)) continue;
        // The stations may reach further than the detectors; meetings too far outside the
        // detectors' stretch are left out.
        if (along(pm) < first - settings.beyond_mi || along(pm) > last + settings.beyond_mi) continue;
        found.push_back({course.route, direction, pm, 'J', {m.a == course.route ? m.b : m.a},
                         RoundMetres(m.at.x), RoundMetres(m.at.y), ""});
      }
      std::stable_sort(found.begin(), found.end(), [&](const NamedPoint& x, const NamedPoint& y) {
        return along(x.postmile) < along(y.postmile);
      });
      // Two freeways side by side cross and touch along the way: where
      // they meet and where they part are the interchanges.
      for (size_t i = 1; i + 1 < found.size();) {
        // Removes the middle of three meetings with the same route. With side_mi 1, postmiles 1.0,
        // 1.4, 1.9 and 5.0 lose 1.4, while 1.9 stays because 1.0 to 5.0 is too long. After an
        // erase the next meeting slides into place i, so i must not advance.
        if (found[i - 1].others == found[i].others && found[i].others == found[i + 1].others &&
            along(found[i + 1].postmile) - along(found[i - 1].postmile) < settings.side_mi)
          found.erase(found.begin() + static_cast<long>(i));
        else
          ++i;
      }
      std::vector<NamedPoint> merged;
      for (const NamedPoint& p : found) {
        // The distance is taken from the first meeting of the group, whose postmile and position
        // stay. With merge_mi 0.3, 3.0 and 3.2 become one point at 3.0, and 3.4 starts another.
        if (!merged.empty() && along(p.postmile) - along(merged.back().postmile) < settings.merge_mi) {
          std::vector<int>& others = merged.back().others;
          // Each found point still carries exactly one other route, so front is enough.
          if (std::find(others.begin(), others.end(), p.others.front()) == others.end()) others.push_back(p.others.front());
          std::sort(others.begin(), others.end());
        } else {
          merged.push_back(p);
        }
      }
      auto end_at = [&](const Detector* d) {
        return NamedPoint{course.route, direction, d->abs_pm, 'E', {}, d->easting, d->northing, ""};
      };
      // This also makes sure merged is not empty before back is used below. A lone detector
      // without meetings gives one end point, as the distance to the last detector is then 0.
      if (merged.empty() || along(merged.front().postmile) - first > settings.end_mi)
        merged.insert(merged.begin(), end_at(own.front()));
      if (last - along(merged.back().postmile) > settings.end_mi) merged.push_back(end_at(own.back()));
      for (NamedPoint& p : merged) {
        p.detector = nearest(p.postmile)->identifier;
        points.push_back(std::move(p));
      }
    }
  }
  return points;
}

std::string PointsText(const std::vector<NamedPoint>& points) {
  std::string out;
  for (const NamedPoint& p : points) {
    char pm[32];
    std::snprintf(pm, sizeof pm, "%.3f", p.postmile);
    std::string others;
    for (int route : p.others) others += (others.empty() ? "" : " ") + std::to_string(route);
    // An end point has no other routes; its field stays empty between the tabs, so each row keeps
    // eight fields.
    out += std::to_string(p.route) + '\t' + p.direction + '\t' + pm + '\t' + p.kind + '\t' + others + '\t' +
           std::to_string(p.easting) + '\t' + std::to_string(p.northing) + '\t' + p.detector + "\r\n";
  }
  return out + "END\r\n";
}

}  // namespace mapdata
