/*
 * Estimates the driving time between neighbouring points of a route from the classes of its
 * detectors. Postmiles are multiplied by the sign from Way, so that distance grows in the order
 * driven whichever way they run. CoverOf shares the road out among the detectors, TripsOf adds up
 * how much of each share lies in a trip, and SlowStretchReach turns the shares of a run of
 * detectors back into postmiles. The detectors must come in road order, as CoverOf relies on their
 * neighbours.
 */
#include "fwymap/region/trips.h"

#include <algorithm>
#include <cmath>

namespace freeway {

namespace {

// +1 where the postmiles grow in the order driven, -1 where they fall.
double Way(const std::vector<TripDetector>& detectors, const std::vector<TripPoint>& points) {
  // The detectors decide; the points count only when there are fewer than two detectors or the
  // first and last share a postmile.
  if (detectors.size() >= 2 && detectors.back().Postmile != detectors.front().Postmile)
    return detectors.back().Postmile > detectors.front().Postmile ? 1 : -1;
  if (points.size() >= 2) return points.back().Postmile >= points.front().Postmile ? 1 : -1;
  return 1;
}

// The stretch of road detector i stands for, as distance along the way.
struct Cover {
  double from = 0, to = 0;
};
// Reaches halfway to each neighbour: with detectors at 10, 12 and 16, the middle one covers 11 to
// 14. The first and last do not reach beyond themselves.
Cover CoverOf(const std::vector<TripDetector>& detectors, size_t i, double way) {
  const double here = way * detectors[i].Postmile;
  Cover c{here, here};
  if (i > 0) c.from = (way * detectors[i - 1].Postmile + here) / 2;
  if (i + 1 < detectors.size()) c.to = (here + way * detectors[i + 1].Postmile) / 2;
  return c;
}

// Also keeps the index into kClassMph within 0 to 3.
bool HasData(const TripDetector& d) { return d.Class >= 0 && d.Class <= 3; }

}  // namespace

std::vector<Trip> TripsOf(const std::vector<TripDetector>& detectors, const std::vector<TripPoint>& points) {
  const double way = Way(detectors, points);
  std::vector<TripPoint> ordered = points;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [way](const TripPoint& a, const TripPoint& b) { return way * a.Postmile < way * b.Postmile; });
  std::vector<Trip> trips;
  for (size_t k = 1; k < ordered.size(); ++k) {
    const TripPoint& from = ordered[k - 1];
    const TripPoint& to = ordered[k];
    const double start = way * from.Postmile, end = way * to.Postmile;
    // Points at the same postmile make no trip, which also keeps trip.Miles above 0 for the
    // division below.
    if (!(end > start)) continue;
    Trip trip;
    trip.From = from.Name;
    trip.To = to.Name;
    trip.FromPostmile = from.Postmile;
    trip.ToPostmile = to.Postmile;
    trip.Miles = end - start;
    double minutes = 0;
    for (size_t i = 0; i < detectors.size(); ++i) {
      const Cover c = CoverOf(detectors, i, way);
      // A cover of 11 to 14 gives a trip of 12 to 20 its 2 miles from 12 to 14; 0 or less means
      // they do not overlap.
      const double part = std::min(c.to, end) - std::max(c.from, start);
      const double here = way * detectors[i].Postmile;
      // One standing in the trip belongs to it even where it stands for no
      // road of it (the last detector at the trip's start).
      if (part <= 0 && !(here >= start && here < end)) continue;
      // A first index above the last marks a trip without detectors so far.
      if (trip.FirstDetector > trip.LastDetector) trip.FirstDetector = i;
      trip.LastDetector = i;
      if (part <= 0 || !HasData(detectors[i])) continue;
      trip.MilesWithData += part;
      minutes += part / kClassMph[detectors[i].Class] * 60;
    }
    // Miles without data are taken at the average pace of the rest: 12 minutes over 8 of 10 miles
    // become 15. The 1e-9 absorbs rounding in the sum.
    if (trip.MilesWithData >= kTripCoverage * trip.Miles - 1e-9)
      trip.MinutesNow = minutes * trip.Miles / trip.MilesWithData;
    trips.push_back(std::move(trip));
  }
  return trips;
}

StretchReach SlowStretchReach(const std::vector<TripDetector>& detectors, size_t first, size_t last) {
  StretchReach reach;
  if (detectors.empty()) return reach;
  last = std::min(last, detectors.size() - 1);
  first = std::min(first, last);
  const double way = Way(detectors, {});
  // Multiplying by `way` again undoes the sign and gives true postmiles.
  reach.FromPostmile = way * CoverOf(detectors, first, way).from;
  reach.ToPostmile = way * CoverOf(detectors, last, way).to;
  reach.Miles = std::fabs(reach.ToPostmile - reach.FromPostmile);
  return reach;
}

}  // namespace freeway
