// Real traffic for the data centre: a station 5-minute file of the detector
// system, as its users download it (comma-separated text, gzip or not), read
// once into the states of the station's detectors for every interval of it.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/modemsim/traffic.h"

namespace modemsim {

struct PemsFeed {
  // Second of the day an interval starts -> one status character a detector.
  std::map<int, std::string> intervals;
  std::size_t detector_count = 0;
  std::map<long, std::vector<std::size_t>> detectors_of;  // station -> detector indexes
  std::size_t lines = 0;            // lines read
  std::size_t malformed = 0;        // skipped: not of the file's layout
  std::size_t first_malformed = 0;  // its line number, 0: none
  std::size_t other_lanes = 0;      // well formed, but not of a mainline station
  std::size_t matched = 0;          // mainline lines of a station the list holds
  std::vector<bool> reported;       // per detector: some interval names its station
};

// The layout, one line an interval of a station: timestamp MM/DD/YYYY
// HH24:MI:SS, station, district, freeway, direction (N, S, E, W), lane type
// (ML: mainline), station length, samples, % observed, total flow, average
// occupancy, average speed in MPH (empty when unknown), then five columns
// for each lane. A station's state: its speed classed as the station's
// legend classes it, no data where the speed is empty or nothing of it was
// observed. A detector whose station the file does not name has no data.
void StartPemsFeed(PemsFeed& feed, const std::vector<Detector>& detectors);
void AddPemsLine(PemsFeed& feed, std::string_view line);

// Reads FILE (gzip or plain text) into the feed; an error message when it
// cannot be read to its end.
std::optional<std::string> ReadPemsFile(const std::string& path, const std::vector<Detector>& detectors,
                                        PemsFeed& feed);

// The states of the interval whose time of day is the nearest at or before
// `second_of_day`; before the first, the day's last one (a day's file
// replays that day). Null when the feed has no interval.
const std::string* PemsStatesAt(const PemsFeed& feed, int second_of_day);

// One line for the simulator's trace: what the file held.
std::string DescribePemsFeed(const PemsFeed& feed, const std::string& path);

}  // namespace modemsim
