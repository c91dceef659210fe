// The page route by route: each freeway and direction with its detectors in
// the order driven, its trips between named points (minutes now and on a
// usual day) and the slow stretches inside each, named as drivers know them.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "fwymap/history/history.h"
#include "fwymap/region/map_state.h"
#include "fwymap/region/places.h"
#include "fwymap/region/road_lines.h"
#include "fwymap/region/route_points.h"
#include "fwymap/region/trips.h"

namespace publish {

// Every trip's minutes beside the page, as open data.
inline constexpr const char* kPublishedTrips = "trips.json";

// A slow stretch of one section: detectors First to Last (indexes into its
// Lines), its length between the midpoints to its fast neighbours.
struct RouteStretch {
  size_t First = 0, Last = 0;
  std::string From, To;
  double Miles = 0;
  bool Incident = false;
};

struct RouteTrip {
  freeway::Trip Trip;
  std::optional<double> MinutesUsual;  // none: fewer than kUsualLeastDays
  int UsualDays = 0;                   // the days the usual rests on
  std::vector<size_t> Stretches;       // into RouteSection::Slow
};

struct RouteSection {
  int Route = 0;
  char Direction = 'N';
  std::string Road;    // "I-405 North"
  std::string Anchor;  // "I-405-N"
  std::vector<int> Lines;    // detector lines, from 1, in the order driven
  std::vector<int> Classes;  // of each, 0 to 3, 4 without data
  std::vector<double> Postmiles;  // of each
  std::vector<freeway::TripPoint> Points;
  std::vector<RouteTrip> Trips;
  std::vector<RouteStretch> Slow;
};

// The names drivers know of every detector line (of line J at J - 1), the
// towns taken from the map's place labels.
std::vector<std::string> DriverNamesOf(const std::vector<freeway::DetectorPlace>& places,
                                       const freeway::MapState& map, const std::vector<freeway::MapLabel>& labels);

// Every route-direction with detectors of known postmile, in route order,
// with its trips between `points` and its slow stretches now.
std::vector<RouteSection> RoutesOf(const freeway::MapState& map, const std::vector<freeway::DetectorPlace>& places,
                                   const std::vector<std::string>& names,
                                   const std::vector<freeway::RoutePoint>& points);

// The usual minutes of each trip: the median of its minutes at
// `second_of_day` on days of the kind of `day` in the eight weeks before,
// from the history; "" or what went wrong.
std::string AddUsualMinutes(std::vector<RouteSection>& sections, const history::HistoryState& history,
                            const std::string& day, int second_of_day);

// The trips beside the page as open data.
std::string TripsJson(const std::vector<RouteSection>& sections);

// The few trips slowest against their time at free flow, worst first:
// (section, trip) pairs.
std::vector<std::pair<size_t, size_t>> WorstTrips(const std::vector<RouteSection>& sections, size_t most);

// "12 min"; "not enough data".
std::string MinutesText(const std::optional<double>& minutes);

}  // namespace publish
