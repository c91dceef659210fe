/*
 * Picks a route's detectors in order of travel, builds fetches from a PeMS file, and reads kept
 * fetches back as CSV rows or as the usual class at a time of day. The database is reached through
 * ReadDay, ReadDays and ReadNear, whose problem texts are passed on, "" meaning none. When reading
 * back, a place's Line, counted from 1, picks its character in the status and its entry in
 * Observed. The import goes by the position in the list of places instead, so that list must be in
 * Line order without gaps for the two to agree.
 */
#include "fwymap/history/query.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "shared/pems/pems.h"

namespace history {
namespace {

// Three decimals with the idle zeros cut: 12.500 gives 12.5 and 12.000 gives 12. The point stops
// the cutting, so 120.000 keeps its last zero.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string s = text;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// A CSV field of the region's files, quoted where it would break the row.
std::string Field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

bool Weekend(int weekday) { return weekday == 1 || weekday == 7; }

}  // namespace

// The pointers lead into `places` and hold only while that vector is left alone. A place with a
// negative postmile is left out, as it has no position along the road.
std::vector<const Place*> PlacesOf(const std::vector<Place>& places, int route, char direction) {
  std::vector<const Place*> found;
  for (const Place& place : places)
    if (place.Route == route && place.Direction == direction && place.Postmile >= 0) found.push_back(&place);
  // Postmiles grow to the north and the east.
  const bool rising = direction == 'N' || direction == 'E';
  // Stable, so detectors at the same postmile keep the order of the list.
  std::stable_sort(found.begin(), found.end(), [rising](const Place* a, const Place* b) {
    return rising ? a->Postmile < b->Postmile : a->Postmile > b->Postmile;
  });
  return found;
}

// Gathers the records of each 5-minute interval into one fetch, whatever their order in the file.
// When the reader reports a problem, the intervals gathered up to then are still handed out.
std::optional<std::string> ReadPemsFetches(const std::string& path, const std::vector<Place>& places,
                                           std::vector<Fetch>& fetches, ImportCount& count) {
  count = ImportCount{};
  std::unordered_map<long, std::vector<size_t>> lines_of;
  for (size_t i = 0; i < places.size(); ++i) {
    char* end = nullptr;
    const long station = std::strtol(places[i].Station.c_str(), &end, 10);
    // Only a station that is a positive number to its last character can match a record. Several
    // places may share one station, and each then gets its values.
    if (station > 0 && end != nullptr && *end == 0) lines_of[station].push_back(i);
  }
  // (day, second) -> its fetch, in time order.
  std::map<std::pair<int, int>, Fetch> intervals;
  auto each = [&](std::string_view line, bool too_long) {
    pems::Record record;
    // A line cut for its length is counted as malformed and not parsed.
    const pems::LineKind kind = too_long ? pems::LineKind::kMalformed : pems::ParseLine(line, record);
    if (kind == pems::LineKind::kMalformed) ++count.Malformed;
    if (kind != pems::LineKind::kRecord) return;
    if (!record.mainline) {
      ++count.OtherLanes;
      return;
    }
    const auto found = lines_of.find(record.station);
    if (found == lines_of.end()) return;
    ++count.Matched;
    // 1 October 2025 becomes 20251001, so the map's keys sort by day and then by second.
    const int date = (record.year * 100 + record.month) * 100 + record.day;
    Fetch& fetch = intervals[{date, record.second_of_day}];
    // An empty status marks an interval just created. All places start without data, so those the
    // file does not mention stay '-'.
    if (fetch.Status.empty()) {
      fetch.Status.assign(places.size(), '-');
      fetch.Observed.assign(places.size(), kShareUnknown);
      fetch.Local = platform::LocalTime{record.year, record.month, record.day,
                                        platform::WeekdayOf(record.year, record.month, record.day),
                                        record.second_of_day / 3600, record.second_of_day / 60 % 60,
                                        record.second_of_day % 60, 0};
      fetch.OffsetSeconds = LosAngelesOffset(record.year, record.month, record.day, record.second_of_day);
      fetch.DataTime = IsoTime(DayText(record.year, record.month, record.day), record.second_of_day,
                               fetch.OffsetSeconds)
                           .substr(0, 19);
      fetch.Result = "PeMS";
    }
    // The system fills in what its loops did not see: kept, and marked so.
    const char status = record.speed_mph ? pems::SpeedClass(*record.speed_mph) : '-';
    uint8_t share = kShareUnknown;
    if (record.observed_percent) {
      const double percent = *record.observed_percent;
      // A share above 0 but below 1 is kept as 1: 0.4 would round to 0, which means that nothing
      // was observed.
      share = static_cast<uint8_t>(percent > 0 && percent < 1 ? 1 : std::lround(percent));
    }
    for (size_t i : found->second) {
      fetch.Status[i] = status;
      fetch.Observed[i] = share;
    }
  };
  auto problem = pems::ReadLines(path, each, count.Lines);
  fetches.clear();
  // The map hands the intervals over in time order.
  for (auto& [key, fetch] : intervals) fetches.push_back(std::move(fetch));
  return problem;
}

// An empty day means every day kept. These are read one at a time, so only one day's fetches are
// in memory. The first problem ends the walk, but `each` has by then seen the earlier days.
std::string ForEachFetch(const HistoryState& state, const std::string& day,
                         const std::function<void(const KeptFetch&)>& each) {
  if (!day.empty()) {
    std::vector<KeptFetch> fetches;
    std::string problem = ReadDay(state, day, fetches);
    for (const KeptFetch& fetch : fetches) each(fetch);
    return problem;
  }
  std::vector<std::string> days;
  std::string problem = ReadDays(state, days);
  for (size_t i = 0; problem.empty() && i < days.size(); ++i) problem = ForEachFetch(state, days[i], each);
  return problem;
}

// One row a place: time, line, station, route, direction, postmile, class, share observed. An
// unknown value leaves its field empty but keeps the comma, so the columns stay aligned.
std::string CsvRows(const KeptFetch& fetch, const std::vector<const Place*>& places) {
  const std::string time = IsoTime(fetch.Day, fetch.SecondOfDay, fetch.OffsetSeconds);
  std::string rows;
  for (const Place* place : places) {
    const size_t i = static_cast<size_t>(place->Line - 1);
    const char status = i < fetch.Status.size() ? fetch.Status[i] : '-';
    rows += time + ',' + std::to_string(place->Line) + ',' + Field(place->Station) + ',';
    if (place->Route > 0) rows += std::to_string(place->Route);
    rows += ',';
    if (place->Direction != 0) rows += place->Direction;
    rows += ',';
    if (place->Postmile >= 0) rows += Number(place->Postmile);
    rows += ',';
    if (status != '-') rows += status;
    rows += ',';
    // A share of 0 is written as 0; only an unknown one is left blank.
    if (i < fetch.Observed.size() && fetch.Observed[i] != kShareUnknown) rows += std::to_string(fetch.Observed[i]);
    rows += '\n';
  }
  return rows;
}

std::string UsualAt(const HistoryState& state, const std::vector<const Place*>& places, const std::string& day,
                    int second_of_day, std::vector<Usual>& usual, int& days_found) {
  usual.assign(places.size(), Usual{});
  days_found = 0;
  const bool weekend = Weekend(WeekdayOfDay(day));
  std::vector<std::string> days;
  // Eight weeks back, the day itself left out: 40 days when it is a weekday, 16 when it is on a
  // weekend.
  for (int back = 1; back <= 56; ++back) {
    const std::string before = DayAfter(day, -back);
    if (Weekend(WeekdayOfDay(before)) == weekend) days.push_back(before);
  }
  // The fetch nearest the time, within one interval of the station's
  // refresh or the system's five minutes on either side.
  constexpr int kWithin = 10 * 60;
  std::vector<KeptFetch> today, before;
  std::string problem = ReadNear(state, {day}, second_of_day, kWithin, today);
  if (problem.empty()) problem = ReadNear(state, days, second_of_day, kWithin, before);
  if (!problem.empty()) return problem;
  // Counts the days with a fetch near the time; a single place may have fewer, as its '-' values
  // are not counted.
  days_found = static_cast<int>(before.size());
  for (size_t k = 0; k < places.size(); ++k) {
    const size_t i = static_cast<size_t>(places[k]->Line - 1);
    if (!today.empty() && i < today[0].Status.size()) usual[k].Today = today[0].Status[i];
    std::vector<char> classes;
    for (const KeptFetch& fetch : before)
      if (i < fetch.Status.size() && fetch.Status[i] != '-') classes.push_back(fetch.Status[i]);
    usual[k].Days = static_cast<int>(classes.size());
    // Too few days for a usual class: Today and Days are filled in, Class keeps its default.
    if (usual[k].Days < kUsualLeastDays) continue;
    // The median, and the lower of the middle two when the count is even: 0, 0, 1, 2 gives 0. The
    // result is thus a class that did occur, not an average.
    std::nth_element(classes.begin(), classes.begin() + (classes.size() - 1) / 2, classes.end());
    usual[k].Class = classes[(classes.size() - 1) / 2];
  }
  return "";
}

}  // namespace history
