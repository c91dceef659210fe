/*
 * Turns degrees into plane metres through PROJ, then measures, cuts and thins lines of such
 * points. Projection owns the PROJ objects for its lifetime; the other functions keep no state and
 * hand back new values. Segments are handled by a parameter t from 0 at the start to 1 at the end,
 * which clipping narrows and the distance functions clamp.
 */
#include "tools/mapdata/geometry.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/pc/clip.h"

namespace mapdata {

struct Projection::Handles {
  PJ_CONTEXT* context = nullptr;
  PJ* transform = nullptr;
};

Projection::Projection() : handles_(new Handles) {
  handles_->context = proj_context_create();
  PJ* raw = proj_create_crs_to_crs(handles_->context, "EPSG:4326", "EPSG:32611", nullptr);
  if (raw != nullptr) {
    // Longitude first, whatever the axis order of the geographic system.
    handles_->transform = proj_normalize_for_visualization(handles_->context, raw);
    proj_destroy(raw);
  }
  // Covers both a failed creation and a failed normalization. The clean-up is done by hand because
  // the destructor does not run when a constructor throws.
  if (handles_->transform == nullptr) {
    proj_context_destroy(handles_->context);
    delete handles_;
    handles_ = nullptr;
    throw std::runtime_error("PROJ cannot transform EPSG:4326 to EPSG:32611 (is proj-data installed?)");
  }
}

Projection::~Projection() {
  if (handles_ == nullptr) return;
  // The transform was made in the context, so it goes first.
  proj_destroy(handles_->transform);
  proj_context_destroy(handles_->context);
  delete handles_;
}

Point Projection::ToUtm(LatLon where) const {
  PJ_COORD in = proj_coord(where.lon, where.lat, 0, 0);
  PJ_COORD out = proj_trans(handles_->transform, PJ_FWD, in);
  return {out.xy.x, out.xy.y};
}

bool Inside(const Extent& e, Point p) {
  return p.x >= e.x_min && p.x <= e.x_max && p.y >= e.y_min && p.y <= e.y_max;
}

// Each side is tested as an endless line, so the answer means the edge itself only for points in
// or near the extent.
bool OnEdge(const Extent& e, Point p) {
  return std::fabs(p.x - e.x_min) < 1 || std::fabs(p.x - e.x_max) < 1 || std::fabs(p.y - e.y_min) < 1 ||
         std::fabs(p.y - e.y_max) < 1;
}

double Distance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

double Length(const Polyline& line) {
  double total = 0;
  for (size_t i = 1; i < line.size(); ++i) total += Distance(line[i - 1], line[i]);
  return total;
}

// The line needs at least one point. Along (0,0), (3,0), (3,4) a distance of 5 passes the first
// leg of 3 and goes 2 of 4 into the second: t = 0.5, giving (3,2) with direction (0,1).
Station PointAlong(const Polyline& line, double distance) {
  Station station{line.front(), {1, 0}};
  double walked = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    double leg = Distance(line[i - 1], line[i]);
    // A repeated point has no direction and would divide by zero below.
    if (leg <= 0) continue;
    Point direction{(line[i].x - line[i - 1].x) / leg, (line[i].y - line[i - 1].y) / leg};
    station.direction = direction;
    if (walked + leg >= distance || i + 1 == line.size()) {
      double t = std::clamp((distance - walked) / leg, 0.0, 1.0);
      station.where = {line[i - 1].x + t * (line[i].x - line[i - 1].x),
                       line[i - 1].y + t * (line[i].y - line[i - 1].y)};
      return station;
    }
    walked += leg;
  }
  return station;
}

std::vector<Polyline> ClipToExtent(const Polyline& line, const Extent& e) {
  std::vector<Polyline> parts;
  Polyline current;
  auto flush = [&] {
    if (current.size() >= 2) parts.push_back(current);
    current.clear();
  };
  for (size_t i = 1; i < line.size(); ++i) {
    Point a = line[i - 1], b = line[i];
    double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
    if (!platform::ClipToBox(a.x, a.y, dx, dy, e.x_min, e.x_max, e.y_min, e.y_max, t0, t1)) {
      flush();
      continue;
    }
    Point from{a.x + t0 * dx, a.y + t0 * dy}, to{a.x + t1 * dx, a.y + t1 * dy};
    // A start above 0 means the line comes in from outside here, so it begins a new part.
    // Otherwise the segment continues the open part and adds just its end, which keeps shared
    // points from doubling.
    if (t0 > 0) flush();
    if (current.empty()) current.push_back(from);
    current.push_back(to);
    if (t1 < 1) flush();
  }
  flush();
  return parts;
}

namespace {

double DistanceToSegment(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  // The ends coincide when Simplify is given a closed line, and the division below would fail.
  if (length2 == 0) return Distance(p, a);
  double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0);
  return Distance(p, {a.x + t * dx, a.y + t * dy});
}

}  // namespace

Polyline Simplify(const Polyline& line, double tolerance) {
  if (line.size() <= 2) return line;
  std::vector<bool> keep(line.size(), false);
  keep.front() = keep.back() = true;
  // Spans still to be checked, kept in a list so that a long line does not deepen the call stack.
  std::vector<std::pair<size_t, size_t>> stack{{0, line.size() - 1}};
  while (!stack.empty()) {
    auto [first, last] = stack.back();
    stack.pop_back();
    double worst = -1;
    size_t worst_index = first;
    for (size_t i = first + 1; i < last; ++i) {
      double d = DistanceToSegment(line[i], line[first], line[last]);
      if (d > worst) {
        worst = d;
        worst_index = i;
      }
    }
    // With no points between the ends, worst stays -1 and the span is finished. For (0,0), (5,3),
    // (10,0) and tolerance 2 the middle is 3 off, so it is kept and both halves are checked in
    // turn.
    if (worst > tolerance) {
      keep[worst_index] = true;
      stack.push_back({first, worst_index});
      stack.push_back({worst_index, last});
    }
  }
  Polyline out;
  for (size_t i = 0; i < line.size(); ++i)
    if (keep[i]) out.push_back(line[i]);
  return out;
}

// lrint follows the current rounding mode; in the default one 2.5 gives 2 and 3.5 gives 4.
long RoundMetres(double value) { return std::lrint(value); }

double DistanceToLine(Point p, const Polyline& line) {
  if (line.size() == 1) return Distance(p, line.front());
  double best = INFINITY;
  for (size_t i = 1; i < line.size(); ++i)
    best = std::min(best, DistanceToSegment(p, line[i - 1], line[i]));
  return best;
}

}  // namespace mapdata
