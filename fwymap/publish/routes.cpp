/*
 * Groups the detectors by route and direction into sections, puts each in the order of travel, and
 * finds its slow stretches and the trips between its points. The drivers' names have to be made
 * first, because stretches and points are called by them. The usual minutes are added to finished
 * sections afterwards, by working out the same trips from states kept in the history. The ranking
 * and the JSON only read the result. Detector numbers in a section's Lines count from 1, while
 * places and names count from 0; stretches and trips refer to positions within the section's own
 * ordered list.
 */
#include "fwymap/publish/routes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "fwymap/history/query.h"
#include "fwymap/publish/text.h"
#include "fwymap/region/detectors.h"
#include "fwymap/region/place_names.h"

namespace publish {

using freeway::DetectorClass;
using freeway::DetectorPlace;
using freeway::MapState;
using freeway::TripDetector;

namespace {

// Detectors without data that a stretch may pass over, as in the region's list.
constexpr int kBridgedGap = 1;

// Takes a class number as RouteSection::Classes holds it. An incident counts as slow too, so it
// can start or extend a stretch.
bool Slow(int k) { return k == static_cast<int>(DetectorClass::kBelow20) || k == static_cast<int>(DetectorClass::kIncident); }

// A class above 3 becomes -1, the mark AddUsualMinutes also gives a detector without a usable
// state, so today's trips and those of earlier days are reckoned alike. Classes and Postmiles must
// be as long as Lines.
std::vector<TripDetector> TripDetectorsOf(const RouteSection& section) {
  std::vector<TripDetector> detectors;
  for (size_t i = 0; i < section.Lines.size(); ++i) {
    const int k = section.Classes[i];
    detectors.push_back({section.Postmiles[i], k <= 3 ? k : -1});
  }
  return detectors;
}

// The format must take exactly one double. The result is cut at 31 characters.
std::string Number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}


// A missing value becomes the JSON word null, so a reader can tell it from a measured 0.
std::string OrNull(const std::optional<double>& value, const char* format) {
  return value ? Number(format, *value) : "null";
}

// A trip's minutes at free flow, against which it is found slow.
double FreeMinutes(const freeway::Trip& trip) { return trip.Miles / freeway::kClassMph[0] * 60; }

}  // namespace

// Gives one name for each place, in the same order, so that name J - 1 belongs to detector J. The
// map must already hold the detectors' positions.
std::vector<std::string> DriverNamesOf(const std::vector<DetectorPlace>& places, const MapState& map,
                                       const std::vector<freeway::MapLabel>& labels) {
  std::vector<freeway::NamingDetector> detectors;
  for (size_t i = 0; i < places.size(); ++i) {
    const DetectorPlace& p = places[i];
    freeway::NamingDetector d{p.Route, p.Direction, p.Postmile, p.Location, false, 0, 0};
    // The map's arrays count from 1, so place i has its position at i + 1. Places beyond the map's
    // count keep HasPosition false, as do those at 0, 0, which stands for no position.
    if (i + 1 <= static_cast<size_t>(map.DetectorCount)) {
      d.Easting = map.DetectorX[i + 1];
      d.Northing = map.DetectorY[i + 1];
      d.HasPosition = d.Easting != 0 || d.Northing != 0;
    }
    detectors.push_back(std::move(d));
  }
  // A label's text is centred near its place, in cells of the zoom view
  // (80 columns, 30 rows of the region) from its anchor.
  const freeway::WorldWindow& area = map.AreaExtent;
  std::vector<freeway::Town> towns;
  // Rows count down from the top while northing grows upward, hence 30 - Row: row 15 gives the
  // middle of the area plus 229. Across, column 40 gives the middle, and a text of 10 bytes moves
  // the point (10 / 2 - 1) * 172 = 688 further east.
  for (const freeway::MapLabel& label : labels)
    towns.push_back({label.Text,
                     area.XMin + label.Column * (area.XMax - area.XMin) / 80 + (label.Text.size() / 2.0 - 1) * 172,
                     area.YMin + (30 - label.Row) * (area.YMax - area.YMin) / 30 + 229});
  std::vector<std::string> names = freeway::DriverNames(detectors, towns);
  // Without a place: the station's number.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].empty()) names[i] = places[i].Station.empty() ? places[i].Name : "station " + places[i].Station;
  return names;
}

// The sections come out by route number and then by direction letter, the order of the std::map: 5
// N, 5 S, 10 E. `names` must cover every detector used here, as name_of does not check its index.
std::vector<RouteSection> RoutesOf(const MapState& map, const std::vector<DetectorPlace>& places,
                                   const std::vector<std::string>& names,
                                   const std::vector<freeway::RoutePoint>& points) {
  std::map<std::pair<int, char>, RouteSection> found;
  // A detector number indexes both the map and the places, so the shorter of the two sets the
  // limit.
  const int count = std::min<int>(freeway::DetectorCount(map), static_cast<int>(places.size()));
  for (int j = 1; j <= count; ++j) {
    const DetectorPlace& p = places[static_cast<size_t>(j - 1)];
    // Without a route, a direction and a postmile a detector has no position along any section, so
    // it is left out.
    if (p.Route <= 0 || p.Direction == 0 || p.Postmile < 0) continue;
    RouteSection& s = found[{p.Route, p.Direction}];
    s.Lines.push_back(j);
  }
  auto name_of = [&](int line) -> const std::string& { return names[static_cast<size_t>(line - 1)]; };
  std::vector<RouteSection> sections;
  for (auto& found_route : found) {
    // A plain reference, not a structured binding: the lambdas below capture it.
    const std::pair<int, char>& key = found_route.first;
    RouteSection& s = found_route.second;
    s.Route = key.first;
    s.Direction = key.second;
    s.Road = freeway::RoadName(s.Route, s.Direction);
    s.Anchor = freeway::RouteLabel(s.Route) + "-" + std::string(1, s.Direction);
    // Postmiles are taken to rise going north and east, so the other directions are sorted
    // downward and position 0 is the first detector a driver meets. Detectors at the same postmile
    // stay in the order of their numbers.
    const bool rising = s.Direction == 'N' || s.Direction == 'E';
    std::stable_sort(s.Lines.begin(), s.Lines.end(), [&](int a, int b) {
      const double pa = places[static_cast<size_t>(a - 1)].Postmile, pb = places[static_cast<size_t>(b - 1)].Postmile;
      return rising ? pa < pb : pa > pb;
    });
    // Filled only after the sort, so that one index means the same detector in Lines, Classes and
    // Postmiles.
    for (int line : s.Lines) {
      s.Classes.push_back(static_cast<int>(freeway::DetectorAt(map, places, line).Class));
      s.Postmiles.push_back(places[static_cast<size_t>(line - 1)].Postmile);
    }
    std::vector<std::string> ends;  // the place of each point
    for (const freeway::RoutePoint& point : points) {
      if (point.Route != s.Route || point.Direction != s.Direction) continue;
      // Stays empty when no place bears the point's detector name, or when that place has no name;
      // the point is then called the end of the route.
      std::string end_name;
      for (size_t i = 0; i < places.size() && i < names.size(); ++i)
        if (places[i].Name == point.Detector) end_name = names[i];
      if (end_name.empty()) end_name = "the end of the route";
      s.Points.push_back({point.Postmile, freeway::RoutePointName(point, end_name)});
      ends.push_back(end_name);
    }
    // A route met twice along the way is told apart by the place.
    std::vector<size_t> same(s.Points.size(), 0);
    for (size_t i = 0; i < s.Points.size(); ++i)
      for (const freeway::TripPoint& other : s.Points) same[i] += other.Name == s.Points[i].Name;
    for (size_t i = 0; i < s.Points.size(); ++i)
      if (same[i] > 1 && ends[i] != s.Points[i].Name) s.Points[i].Name += " at " + ends[i];
    const std::vector<TripDetector> detectors = TripDetectorsOf(s);
    // The slow runs, one quiet detector bridged.
    size_t first = 0, last = 0;
    bool in_run = false, incident = false;
    int gap = 0;
    // Does nothing outside a run, so it may be called at every break. The stretch ends at `last`,
    // the last slow detector, so a bridged detector after it is not included.
    auto end_run = [&] {
      if (!in_run) return;
      const freeway::StretchReach reach = freeway::SlowStretchReach(detectors, first, last);
      s.Slow.push_back({first, last, name_of(s.Lines[first]), name_of(s.Lines[last]), reach.Miles, incident});
      in_run = false;
      incident = false;
    };
    for (size_t i = 0; i < s.Classes.size(); ++i) {
      // With S for slow and - for no data, S - S is one stretch over positions 0 to 2. In S - - S
      // the second gap exceeds kBridgedGap, so the first stretch ends at position 0 and another
      // starts at 3. A detector with data that is not slow ends the run at once.
      const int k = s.Classes[i];
      if (Slow(k)) {
        if (!in_run) first = i;
        in_run = true;
        last = i;
        gap = 0;
        incident = incident || k == static_cast<int>(DetectorClass::kIncident);
      } else if (k == static_cast<int>(DetectorClass::kNoData) && in_run && ++gap <= kBridgedGap) {
        continue;
      } else {
        end_run();
        gap = 0;
      }
    }
    // Closes a run that reaches the end of the section, where no further detector would end it.
    end_run();
    for (freeway::Trip& trip : freeway::TripsOf(detectors, s.Points)) {
      RouteTrip t;
      t.Trip = std::move(trip);
      // A stretch belongs to every trip it overlaps, so one may be listed under several. For a
      // trip over detectors 3 to 8, a stretch from 7 to 10 counts, since 7 <= 8 and 10 >= 3. A
      // trip whose first detector lies after its last covers none and gets no stretches.
      for (size_t k = 0; k < s.Slow.size(); ++k)
        if (t.Trip.FirstDetector <= t.Trip.LastDetector && s.Slow[k].First <= t.Trip.LastDetector &&
            s.Slow[k].Last >= t.Trip.FirstDetector)
          t.Stretches.push_back(k);
      s.Trips.push_back(std::move(t));
    }
    sections.push_back(std::move(s));
  }
  return sections;
}

// Sets each trip's usual minutes to the median over similar earlier days at about this time.
// Without a history, or when reading it fails, the sections are left as they were.
std::string AddUsualMinutes(std::vector<RouteSection>& sections, const history::HistoryState& state,
                            const std::string& day, int second_of_day) {
  if (state.Db == nullptr) return "";
  const int weekday = history::WeekdayOfDay(day);
  const bool weekend = weekday == 1 || weekday == 7;
  std::vector<std::string> days;
  // Looks back eight weeks, without the day itself, and compares weekdays with weekdays and
  // weekends with weekends: 40 days for a Wednesday, 16 for a Sunday.
  for (int back = 1; back <= 56; ++back) {
    const std::string before = history::DayAfter(day, -back);
    const int w = history::WeekdayOfDay(before);
    if ((w == 1 || w == 7) == weekend) days.push_back(before);
  }
  // The fetch nearest the time each day, within ten minutes.
  std::vector<history::KeptFetch> fetches;
  if (std::string problem = history::ReadNear(state, days, second_of_day, 10 * 60, fetches); !problem.empty())
    return problem;
  // Holds pointers into `fetches`, which must not change from here on. For 08:00, a fetch at 08:03
  // replaces one at 07:56 because 180 seconds is less than 240; on a tie the one met first stays.
  std::map<std::string, const history::KeptFetch*> nearest;
  for (const history::KeptFetch& f : fetches) {
    auto [it, added] = nearest.try_emplace(f.Day, &f);
    if (!added && std::abs(f.SecondOfDay - second_of_day) < std::abs(it->second->SecondOfDay - second_of_day))
      it->second = &f;
  }
  for (RouteSection& s : sections) {
    std::vector<std::vector<double>> minutes(s.Trips.size());
    for (const auto& [when, fetch] : nearest) {
      std::vector<TripDetector> detectors;
      for (size_t i = 0; i < s.Lines.size(); ++i) {
        // The kept status has one character for each detector, counted from 0. A status shorter
        // than today's list gives '-' for the rest, which counts as no data.
        const size_t line = static_cast<size_t>(s.Lines[i] - 1);
        const char c = line < fetch->Status.size() ? fetch->Status[line] : '-';
        detectors.push_back({s.Postmiles[i], c >= '0' && c <= '3' ? c - '0' : -1});
      }
      // The same detectors and points make the same trips, in the same order.
      const std::vector<freeway::Trip> trips = freeway::TripsOf(detectors, s.Points);
      // A day on which a trip's minutes could not be worked out adds nothing, so trips of one
      // section may rest on different numbers of days.
      for (size_t t = 0; t < trips.size() && t < s.Trips.size(); ++t)
        if (trips[t].MinutesNow) minutes[t].push_back(*trips[t].MinutesNow);
    }
    for (size_t t = 0; t < s.Trips.size(); ++t) {
      std::vector<double>& m = minutes[t];
      // Set even when the days are too few for a median, so the JSON can give the number of days
      // beside a null for the minutes.
      s.Trips[t].UsualDays = static_cast<int>(m.size());
      s.Trips[t].MinutesUsual.reset();
      if (m.size() < static_cast<size_t>(history::kUsualLeastDays)) continue;
      std::sort(m.begin(), m.end());
      // The median, so that one very bad day hardly shifts it: 12, 14, 30 gives 14, and 12, 14,
      // 16, 30 gives (14 + 16) / 2 = 15.
      const size_t half = m.size() / 2;
      s.Trips[t].MinutesUsual = m.size() % 2 == 1 ? m[half] : (m[half - 1] + m[half]) / 2;
    }
  }
  return "";
}

// Never says 0 min: 0.3 rounds to 0 and is raised to 1. Halves are rounded up before printing, so
// 12.5 reads "13 min", where the format alone could give 12.
std::string MinutesText(const std::optional<double>& minutes) {
  if (!minutes) return "not enough data";
  return Number("%.0f min", std::max(1.0, std::round(*minutes)));
}

// Returns pairs of section and trip index, valid only for these same sections, with the greatest
// delay first and at most `most` of them. Only trips with current minutes and at least one slow
// stretch enter, which is also what lets `delay` read MinutesNow unchecked.
std::vector<std::pair<size_t, size_t>> WorstTrips(const std::vector<RouteSection>& sections, size_t most) {
  std::vector<std::pair<size_t, size_t>> worst;
  auto delay = [&](const std::pair<size_t, size_t>& at) {
    const freeway::Trip& trip = sections[at.first].Trips[at.second].Trip;
    return *trip.MinutesNow - FreeMinutes(trip);
  };
  for (size_t s = 0; s < sections.size(); ++s)
    for (size_t t = 0; t < sections[s].Trips.size(); ++t)
      if (sections[s].Trips[t].Trip.MinutesNow && !sections[s].Trips[t].Stretches.empty())
        worst.push_back({s, t});
  // A trip of 20 minutes that takes 12 at free flow has a delay of 8. Equal delays keep the order
  // of the sections.
  std::stable_sort(worst.begin(), worst.end(), [&](const auto& a, const auto& b) { return delay(a) > delay(b); });
  if (worst.size() > most) worst.resize(most);
  return worst;
}

// Writes one object for each trip, in the order of the sections, after the speeds of classes 0 to
// 3.
std::string TripsJson(const std::vector<RouteSection>& sections) {
  std::string json = "{\"class_mph\": {";
  for (int k = 0; k < 4; ++k)
    json += std::string(k ? ", " : "") + "\"" + std::to_string(k) + "\": " + Number("%g", freeway::kClassMph[k]);
  json += "},\n\"trips\": [";
  bool first = true;
  for (const RouteSection& s : sections)
    for (const RouteTrip& t : s.Trips) {
      // The separator goes before each trip, so no comma follows the last one, and without trips
      // the list is still valid JSON.
      json += first ? "\n" : ",\n";
      first = false;
      // The place names go through JsonQuoted since they are free text. Days of 0 are written as
      // null.
      json += "{\"route\": " + std::to_string(s.Route) + ", \"direction\": \"" + std::string(1, s.Direction) +
              "\", \"from\": " + JsonQuoted(t.Trip.From) + ", \"to\": " + JsonQuoted(t.Trip.To) +
              ", \"from_postmile\": " + Number("%.3f", t.Trip.FromPostmile) +
              ", \"to_postmile\": " + Number("%.3f", t.Trip.ToPostmile) + ", \"miles\": " + Number("%.3f", t.Trip.Miles) +
              ", \"minutes_now\": " + OrNull(t.Trip.MinutesNow, "%.2f") +
              ", \"minutes_usual\": " + OrNull(t.MinutesUsual, "%.2f") +
              ", \"usual_days\": " + (t.UsualDays > 0 ? std::to_string(t.UsualDays) : "null") + "}";
    }
  return json + "\n]}\n";
}

}  // namespace publish
