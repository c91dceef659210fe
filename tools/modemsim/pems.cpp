/*
 * Builds a table of detector states by time of day from a station file and looks states up in it.
 * StartPemsFeed maps stations to detector indexes, AddPemsLine files each usable line under its
 * interval, and ReadPemsFile runs both over a whole file. The feed must be started before lines
 * are added, because the length of the state strings comes from the detector list.
 */
#include "tools/modemsim/pems.h"

#include "shared/pems/pems.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

namespace modemsim {
namespace {

void CountMalformed(PemsFeed& feed) {
  ++feed.malformed;
  // Zero stands for "none yet", which works because `lines` is raised before this is called and so
  // starts at 1.
  if (feed.first_malformed == 0) feed.first_malformed = feed.lines;
}

std::string Clock(int second_of_day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", second_of_day / 3600, second_of_day / 60 % 60);
  return text;
}

}  // namespace

void StartPemsFeed(PemsFeed& feed, const std::vector<Detector>& detectors) {
  feed = PemsFeed{};
  feed.detector_count = detectors.size();
  feed.reported.assign(detectors.size(), false);
  // Several detectors may share a station, hence a list of indexes; station 0 means the detector
  // has none.
  for (std::size_t i = 0; i < detectors.size(); ++i)
    if (detectors[i].station != 0) feed.detectors_of[detectors[i].station].push_back(i);
}

void AddPemsLine(PemsFeed& feed, std::string_view line) {
  ++feed.lines;
  pems::Record record;
  const pems::LineKind kind = pems::ParseLine(line, record);
  if (kind == pems::LineKind::kBlank) return;
  if (kind == pems::LineKind::kMalformed) return CountMalformed(feed);
  if (!record.mainline) {
    ++feed.other_lanes;
    return;
  }
  const auto found = feed.detectors_of.find(record.station);
  if (found == feed.detectors_of.end()) return;
  ++feed.matched;
  std::string& states = feed.intervals[record.second_of_day];
  // A new interval starts with the no-data class for all detectors, so those without a line in it
  // stay that way. A later line for the same station and interval overwrites the earlier one.
  if (states.empty()) states.assign(feed.detector_count, ClassifyReading(DetectorReading{}));
  const char status = pems::ObservedClass(record);
  for (const std::size_t i : found->second) {
    states[i] = status;
    feed.reported[i] = true;
  }
}

std::optional<std::string> ReadPemsFile(const std::string& path, const std::vector<Detector>& detectors,
                                        PemsFeed& feed) {
  StartPemsFeed(feed, detectors);
  std::size_t lines = 0;
  auto problem = pems::ReadLines(
      path,
      [&](std::string_view line, bool too_long) {
        if (!too_long) return AddPemsLine(feed, line);
        // AddPemsLine does not see an over-long line, so it is counted here, before CountMalformed
        // takes the line number.
        ++feed.lines;
        CountMalformed(feed);
      },
      lines);
  return problem;
}

const std::string* PemsStatesAt(const PemsFeed& feed, int second_of_day) {
  if (feed.intervals.empty()) return nullptr;
  auto after = feed.intervals.upper_bound(second_of_day);
  // With intervals at 28800 and 29100, second 29000 finds 29100 as the next one and steps back to
  // 28800. Second 100 has nothing before it and gets the last interval.
  if (after == feed.intervals.begin()) return &feed.intervals.rbegin()->second;
  return &std::prev(after)->second;
}

std::string DescribePemsFeed(const PemsFeed& feed, const std::string& path) {
  const auto reported = static_cast<std::size_t>(std::count(feed.reported.begin(), feed.reported.end(), true));
  std::string text = path + ": " + std::to_string(feed.lines) + " lines, " + std::to_string(feed.intervals.size()) +
                     " intervals";
  if (!feed.intervals.empty())
    text += " (" + Clock(feed.intervals.begin()->first) + " to " + Clock(feed.intervals.rbegin()->first) + ")";
  text += ", the stations of " + std::to_string(reported) + " of the " + std::to_string(feed.detector_count) +
          " detectors";
  if (feed.other_lanes > 0) text += "; passed over (other lane types): " + std::to_string(feed.other_lanes);
  if (feed.malformed > 0)
    text += "; skipped as malformed: " + std::to_string(feed.malformed) + ", the first at line " +
            std::to_string(feed.first_malformed);
  return text;
}

}  // namespace modemsim
