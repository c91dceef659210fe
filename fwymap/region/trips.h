// Trips along one route-direction: between neighbouring named points, the
// minutes they take now at the speed taken for each detector's class, and
// the reach of a slow stretch between the midpoints to its fast neighbours.
// Plain values in, plain values out: the caller reads the files.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace freeway {

// The speed a driver is taken to make past a detector of each class, mph.
// Class 0 says only "above 35": 60 is the usual free-flowing pace of the
// region's freeways at the limit of 65. Class 1 is 20 to 35: near its
// middle. Class 2 is below 20, stop and go: 12. A possible incident is a
// queue at a crawl: 8.
inline constexpr double kClassMph[4] = {60, 27, 12, 8};

// A trip has minutes only where detectors with data stand for this share
// of its length; otherwise "not enough data".
inline constexpr double kTripCoverage = 0.75;

// One detector of the route-direction, in the order driven.
struct TripDetector {
  double Postmile = 0;
  int Class = -1;  // 0 to 3; any other value: no data
};

// A named point of the route-direction (an interchange, an end).
struct TripPoint {
  double Postmile = 0;
  std::string Name;
};

struct Trip {
  std::string From, To;
  double FromPostmile = 0, ToPostmile = 0;
  double Miles = 0;
  double MilesWithData = 0;            // of Miles, the part detectors with data stand for
  std::optional<double> MinutesNow;    // none: not enough data
  // The detectors whose road lies in the trip (by index into the
  // detectors given); First > Last when none does.
  size_t FirstDetector = 1, LastDetector = 0;
};

// The trips between each two neighbouring points, in the order driven.
// Detectors and points are in the order driven, their postmiles growing or
// falling the same way (the points are put in that order; two at one
// postmile make no trip). Each detector stands for its road half-way to
// each neighbour (the first and the last only on their inner side), each
// part driven at its class's speed; the minutes of the part with data are
// taken for the whole trip at the same pace, when that part is at least
// kTripCoverage of it.
std::vector<Trip> TripsOf(const std::vector<TripDetector>& detectors, const std::vector<TripPoint>& points);

// The reach of a slow stretch of the detectors `first` to `last` (indexes
// in the order driven): from half-way to the detector before it to half-way
// to the one after it (a detector at the end of the route: its own
// postmile), in the order driven.
struct StretchReach {
  double FromPostmile = 0, ToPostmile = 0;
  double Miles = 0;
};
StretchReach SlowStretchReach(const std::vector<TripDetector>& detectors, size_t first, size_t last);

}  // namespace freeway
