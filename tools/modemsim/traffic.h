// The data centre's picture of the freeways: the detector list, a traffic
// model that gives every detector a reading at a given time, the file of
// detector speeds that can replace the model, and the classing of readings
// into the status characters of the data message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modemsim {

enum class Direction { North, South, East, West, Unknown };

struct Detector {
  int freeway = 0;  // 0: the identifier could not be read
  Direction direction = Direction::Unknown;
  long station = 0;  // the detector system's station number; 0: none given
  double km = 0.0;   // distance along the freeway in its direction of travel
  bool has_position = false;
  double easting_m = 0.0;
  double northing_m = 0.0;
};

// Reads the detector list in the station's layout: one detector a line up to
// a line starting with "END" (or the end of the text); characters 1-3 the
// freeway, 4 the direction, 5-10 the station (its district as one
// hexadecimal digit, then its five-digit number there: "C04198" is station
// 1204198); ",," at 11-12 for no position, else easting at 16-21 and
// northing at 33-39. The list gives each direction of a freeway in its order
// of travel, so the distance along it runs on from line to line. Returns an
// error message when there is no detector line at all.
std::optional<std::string> ParseSensorFile(std::string_view text, std::vector<Detector>& detectors);

// The station number that characters 5-10 of a detector line name, or 0.
long StationNumber(std::string_view code);

// A stand-in region: a few freeways, both directions, a detector every half
// kilometre, no positions.
std::vector<Detector> FixtureDetectors(int count);

struct DetectorReading {
  bool has_data = false;
  double speed_mph = 0.0;
  bool incident = false;
};

// "0" faster than 35 MPH, "1" 20 to 35, "2" slower than 20, "3" a possible
// incident, "-" no data.
char ClassifyReading(const DetectorReading& reading);
std::string StatusText(const std::vector<DetectorReading>& readings);

// Local time as the model needs it.
struct ModelTime {
  std::int64_t epoch_s = 0;
  int weekday = 1;  // 0 Sunday .. 6 Saturday
  int second_of_day = 0;
};

struct TrafficGroup {  // one freeway in one direction
  int freeway = 0;
  Direction direction = Direction::Unknown;
  double min_km = 0.0;
  double max_km = 0.0;
  std::vector<std::size_t> members;  // detector indexes, 0-based
};

struct TrafficModel {
  std::uint64_t seed = 1;
  std::vector<Detector> detectors;
  std::vector<TrafficGroup> groups;
  std::vector<std::size_t> group_of;  // per detector
  std::vector<double> along_km;       // per detector: km, or a stand-in when unknown
  std::vector<bool> inbound;          // per detector: travelling towards the centre
  std::vector<double> centrality;     // per detector: 1 at the centre of the region, 0 at its edge
};

void BuildTrafficModel(TrafficModel& model, std::vector<Detector> detectors, std::uint64_t seed);

// The readings of every detector at `time`. Deterministic for a seed and a
// time; the picture changes every 30 seconds, as a detector feed is polled.
std::vector<DetectorReading> ModelReadings(const TrafficModel& model, const ModelTime& time);

// How heavy the peak traffic is at `time`, 0 to 1 (morning, evening).
struct PeakLoad {
  double morning = 0.0;
  double evening = 0.0;
};
PeakLoad PeakAt(const ModelTime& time);

// A file of detector speeds: lines "index speed_mph incident_flag" (index
// from 1; speed "-" for no data; flag 0 or 1, may be left out), blank lines
// and '#' comments skipped. Detectors it does not list have no data.
// Returns an error message naming the line, or nothing when the text is good.
std::optional<std::string> ParseSpeeds(std::string_view text, std::size_t detector_count,
                                       std::vector<DetectorReading>& readings);

}  // namespace modemsim
