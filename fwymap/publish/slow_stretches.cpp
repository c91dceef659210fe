/*
 * Sorts the map's detectors by road and direction, puts each group in order of travel and walks it
 * once, gathering neighbouring slow detectors into runs with a length and two end names.
 * FindSlowStretches does all the measuring and ranking; SlowSummary and StretchTitle only put its
 * result into words. SlowSummary needs the list in ranked order, because it presents the first
 * stretch as the longest. Nothing is kept between calls.
 */
#include "fwymap/publish/slow_stretches.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fwymap/region/detectors.h"

namespace publish {

using freeway::DetectorAt;
using freeway::DetectorClass;
using freeway::DetectorPlace;
using freeway::DetectorView;

namespace {

constexpr double kMetresPerMile = 1609.344;
// Detectors without data that a stretch may pass over: one, so that a
// detector gone quiet does not cut a queue in two.
constexpr int kBridgedGap = 1;

// How a detector is named at the end of a stretch: its place, else its station.
std::string EndName(const DetectorPlace& place) {
  if (!place.Location.empty()) return freeway::PlaceText(place.Location);
  if (!place.Station.empty()) return "station " + place.Station;
  return place.Name;
}

std::string MilesText(double miles) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f mi", miles);
  return text;
}

// Each length is rounded by itself, not compared within a tolerance, so ties carry over from one
// pair to the next as std::sort requires. 0.96 and 1.04 both round to 10 tenths and tie, while
// 1.06 rounds to 11 and ranks ahead. The first detector settles what is left, and since no
// detector is in two runs, the order is fully determined.
bool Worse(const SlowStretch& a, const SlowStretch& b) {
  // Lengths a tenth of a mile apart count as one; then incidents, then slow detectors.
  long la = std::lround(a.Miles * 10), lb = std::lround(b.Miles * 10);
  if (la != lb) return la > lb;
  if (a.Incident != b.Incident) return a.Incident > b.Incident;
  if (a.Slow != b.Slow) return a.Slow > b.Slow;
  return a.FirstDetector < b.FirstDetector;
}

}  // namespace

// Two detectors may share one place name; it is then given once instead of as "A to A".
std::string StretchTitle(const SlowStretch& s) {
  std::string title = s.Road + ", " + s.From;
  if (s.To != s.From) title += " to " + s.To;
  return title + ", " + MilesText(s.Miles);
}

SlowList FindSlowStretches(const freeway::MapState& map, const std::vector<DetectorPlace>& places) {
  const int count = freeway::DetectorCount(map);
  // Slot 0 stays unused so that detector numbers, which start at 1, index directly.
  std::vector<DetectorView> detectors_of(count + 1);
  for (int j = 1; j <= count; ++j) detectors_of[j] = DetectorAt(map, places, j);
  auto at = [&](int j) -> const DetectorView& { return detectors_of[j]; };
  // The detectors of each road, in file order, then along the road where
  // every one of them has a postmile.
  std::map<std::pair<int, char>, std::vector<int>> roads;
  // Remembers the roads by first appearance, which the map, sorted by key, would lose. Roads with
  // equally many single spots still stand in this order at the end.
  std::vector<std::pair<int, char>> order;
  for (int j = 1; j <= count; ++j) {
    const DetectorPlace& place = *at(j).Place;
    std::pair<int, char> key{place.Route, place.Direction};
    // Detectors lacking a route or a direction share one group, which is never sorted by postmile.
    if (place.Route == 0 || place.Direction == 0) key = {0, 0};
    auto [it, added] = roads.try_emplace(key);
    if (added) order.push_back(key);
    it->second.push_back(j);
  }
  SlowList list;
  std::vector<SlowStretch> singles;
  for (const auto& key : order) {
    std::vector<int>& detectors = roads[key];
    // One negative postmile leaves the whole road in file order; sorted by value, that detector
    // would land at one end of the road and could split or join runs there.
    bool postmiles = key.first != 0;
    for (int j : detectors) postmiles = postmiles && at(j).Place->Postmile >= 0;
    if (postmiles) {
      // In the order of travel: postmiles grow northward and eastward.
      bool forward = key.second == 'N' || key.second == 'E';
      std::stable_sort(detectors.begin(), detectors.end(), [&](int a, int b) {
        double pa = at(a).Place->Postmile, pb = at(b).Place->Postmile;
        return forward ? pa < pb : pa > pb;
      });
    }
    const std::string road = freeway::RoadName(key.first, key.second);
    std::vector<int> run;  // the slow detectors of the run in hand
    std::vector<size_t> run_at;  // where they stand in `detectors`
    int gap = 0;
    // Closes the run in hand, if there is one: counts, measures and names it, then files it by its
    // size. The walk calls it at a detector that is not slow, at a gap too long to bridge and
    // after the road's last detector.
    auto end_run = [&] {
      if (run.empty()) return;
      SlowStretch s;
      s.Road = road;
      s.FirstDetector = run.front();
      s.LastDetector = run.back();
      // A run holds only detectors below 20 MPH or at an incident, so whatever is not the first
      // counts as the second.
      for (int j : run) (at(j).Class == DetectorClass::kBelow20 ? s.Slow : s.Incident) += 1;
      const DetectorPlace& first = *at(s.FirstDetector).Place;
      const DetectorPlace& last = *at(s.LastDetector).Place;
      if (first.Postmile >= 0 && last.Postmile >= 0) {
        // Between the midpoints to the fast neighbours (the nearest with a
        // postmile): the queue reaches past the slow detectors at either end.
        auto pm = [&](size_t i) { return at(detectors[i]).Place->Postmile; };
        const size_t a = run_at.front(), b = run_at.back();
        // Where no neighbour is found on a side, the stretch ends at its own outermost detector.
        // With slow detectors at 10.0 and 10.6 and neighbours at 9.6 and 11.0, the ends move to
        // 9.8 and 10.8, which makes 1.0 mile.
        double from = pm(a), to = pm(b);
        // The test comes before the decrement, so the unsigned index runs from a - 1 down to 0 and
        // the loop is skipped when a is 0.
        for (size_t i = a; i-- > 0;)
          if (pm(i) >= 0) {
            from = (pm(i) + pm(a)) / 2;
            break;
          }
        for (size_t i = b + 1; i < detectors.size(); ++i)
          if (pm(i) >= 0) {
            to = (pm(b) + pm(i)) / 2;
            break;
          }
        // Southbound and westbound roads are walked with falling postmiles, so the difference can
        // be negative.
        s.Miles = std::abs(to - from);
      } else {
        // Adds up straight lines between successive slow detectors. This does not reach past the
        // ends, so a single detector gets length 0 here.
        double metres = 0;
        for (size_t i = 1; i < run.size(); ++i)
          metres += std::hypot(at(run[i]).X - at(run[i - 1]).X, static_cast<double>(at(run[i]).Y - at(run[i - 1]).Y));
        s.Miles = metres / kMetresPerMile;
      }
      s.From = EndName(first);
      s.To = EndName(last);
      (run.size() > 1 ? list.Stretches : singles).push_back(std::move(s));
      run.clear();
      run_at.clear();
    };
    for (size_t i = 0; i < detectors.size(); ++i) {
      const int j = detectors[i];
      const DetectorClass k = at(j).Class;
      const bool known = k != DetectorClass::kNoData;
      if (!at(j).Shown || k == DetectorClass::kAbove35 || k == DetectorClass::k20To35) {
        end_run();
        gap = 0;
        continue;
      }
      if (!known) {
        // A silent detector is passed over but never joins the run, so a run begins and ends at
        // slow detectors. Slow, silent, slow is one run; slow, silent, silent, slow is two.
        if (++gap > kBridgedGap) end_run();
        continue;
      }
      gap = 0;
      run.push_back(j);
      run_at.push_back(i);
    }
    end_run();
  }
  std::sort(list.Stretches.begin(), list.Stretches.end(), Worse);
  // Only stretches count towards the total; the single spots are left out.
  for (const SlowStretch& s : list.Stretches) list.Miles += s.Miles;
  for (SlowStretch& s : singles) {
    auto it = std::find_if(list.Singles.begin(), list.Singles.end(),
                           [&](const SlowList::Spots& spots) { return spots.Road == s.Road; });
    if (it == list.Singles.end()) it = list.Singles.insert(list.Singles.end(), {s.Road, {}});
    it->Each.push_back(std::move(s));
  }
  for (SlowList::Spots& spots : list.Singles)
    std::stable_sort(spots.Each.begin(), spots.Each.end(),
                     [](const SlowStretch& a, const SlowStretch& b) { return a.Incident > b.Incident; });
  std::stable_sort(list.Singles.begin(), list.Singles.end(), [](const SlowList::Spots& a, const SlowList::Spots& b) {
    return a.Each.size() > b.Each.size();
  });
  // "other" last: its detectors are no road.
  std::stable_partition(list.Singles.begin(), list.Singles.end(),
                        [](const SlowList::Spots& spots) { return spots.Road != "other"; });
  return list;
}

std::string SlowSummary(const SlowList& list) {
  size_t spots = 0;
  for (const SlowList::Spots& road : list.Singles) spots += road.Each.size();
  if (list.Stretches.empty() && spots == 0) return "No slow traffic: no detector below 20 MPH, no possible incident.";
  std::string text;
  if (!list.Stretches.empty()) {
    char miles[32];
    // From 10 miles up the total is printed whole, so 31.4 gives "31". The singular is chosen by
    // the printed text, so 1.04 reads "1.0 mile".
    std::snprintf(miles, sizeof miles, list.Miles >= 10 ? "%.0f" : "%.1f", list.Miles);
    text = std::to_string(list.Stretches.size()) + (list.Stretches.size() == 1 ? " slow stretch, " : " slow stretches, ") +
           miles + (std::string(miles) == "1.0" ? " mile" : " miles") + "; the longest: " +
           StretchTitle(list.Stretches.front());
  } else {
    text = "No slow stretch";
  }
  if (spots > 0)
    text += "; " + std::to_string(spots) + (spots == 1 ? " single slow detector" : " single slow detectors");
  return text + ".";
}

}  // namespace publish
