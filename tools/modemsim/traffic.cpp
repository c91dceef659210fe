/*
 * Makes repeatable freeway speeds for a list of detectors: the same model and time give the same
 * readings on every call. Detectors come from a sensor file or a built-in set of roads, and
 * BuildTrafficModel groups them by freeway and direction and works out how central each one is.
 * ModelReadings then multiplies slow-downs onto each free speed and applies detector faults last.
 * No state is kept between calls, because chance comes from hashing the seed with indexes and
 * time. ParseSpeeds reads readings from text instead, and StatusText turns readings from either
 * source into one character per detector.
 */
#include "tools/modemsim/traffic.h"

#include "shared/pems/pems.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace modemsim {
namespace {

// Figures of the model.
constexpr std::int64_t kFeedPeriodS = 30;
constexpr double kFreeSpeedMinMph = 60.0;
constexpr double kFreeSpeedSpreadMph = 10.0;
// The full width of the noise, so a sample moves by at most 3 MPH either way.
constexpr double kNoiseMph = 6.0;
constexpr double kSlowestMph = 3.0;
constexpr double kDeadShare = 0.03;           // detectors that never report
constexpr std::size_t kLineGroupSize = 24;    // detectors behind one communication line
constexpr std::int64_t kOutageSlotS = 7200;
constexpr double kOutageShare = 0.02;
constexpr double kDropoutShare = 0.01;        // single samples lost
constexpr int kBottlenecksPerGroup = 4;
constexpr double kLongestQueueKm = 9.0;
constexpr int kWavesPerGroup = 3;
constexpr double kWaveWidthKm = 0.8;
constexpr std::int64_t kIncidentSlotS = 1200;
// An incident starts less than 1200 s into its slot and lasts less than 2700 s, so it is over
// before 3900 s. That falls in the third slot after its own (3600 to 4800 s), so looking back
// three slots misses none.
constexpr int kIncidentSlotsBack = 3;         // an incident lasts up to 45 minutes
constexpr double kIncidentReachKm = 0.3;
constexpr double kIncidentQueueStartKm = 0.5;
constexpr double kIncidentQueueKmPerMin = 0.2;
constexpr double kIncidentQueueMaxKm = 5.0;
constexpr double kFixtureSpacingKm = 0.5;

// Keeps draws for different purposes apart when their other arguments are equal. The values go
// into the hash, so renumbering them changes the traffic that a given seed produces; new ones
// belong at the end.
enum class Salt : std::uint64_t {
  FreeSpeed = 1, Dead, Outage, Dropout, Noise, BottleneckPlace, BottleneckStrength,
  WavePhase, WaveSpeed, WaveStrength, Incident, IncidentPlace, IncidentStart, IncidentLength,
};

// The SplitMix64 step. It relies on unsigned overflow wrapping round, and the added constant keeps
// an input of 0 from staying 0.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// A uniform number in [0, 1) that depends only on its arguments.
double Unit(std::uint64_t seed, Salt salt, std::uint64_t a, std::uint64_t b = 0) {
  // Each argument is mixed in before the next one is added, so swapping a and b gives a different
  // number.
  std::uint64_t h = Mix(seed);
  h = Mix(h ^ static_cast<std::uint64_t>(salt));
  h = Mix(h ^ a);
  h = Mix(h ^ b);
  // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and rounding cannot
  // produce 1.0.
  return static_cast<double>(h >> 11) * 0x1.0p-53;
}

// A squared cosine: 1 at the centre, falling smoothly to 0 at half_width on either side. Bump(6.5,
// 7.75, 2.5) has x = -0.5 and gives 0.5.
double Bump(double hour, double centre, double half_width) {
  const double x = (hour - centre) / half_width;
  if (std::fabs(x) >= 1.0) return 0.0;
  const double c = std::cos(std::numbers::pi / 2.0 * x);
  return c * c;
}

// Columns count from 1 and both ends are included. A line that ends inside the field gives the
// part that is there, and one that ends before it gives an empty view.
std::string_view Field(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

// The whole text, apart from spaces around it, must be one finite number. The copy is there
// because strtod needs a terminating zero, which a view does not promise.
std::optional<double> Number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

Direction DirectionOf(char c) {
  switch (c) {
    case 'N': return Direction::North;
    case 'S': return Direction::South;
    case 'E': return Direction::East;
    case 'W': return Direction::West;
    default: return Direction::Unknown;
  }
}

// Always returns a detector, even for an unreadable line, because a detector is known by its place
// in the list and a skipped line would shift all those after it.
Detector ParseDetectorLine(std::string_view line) {
  Detector detector;
  const std::string_view freeway = Field(line, 1, 3);
  const Direction direction = line.size() >= 4 ? DirectionOf(line[3]) : Direction::Unknown;
  const bool freeway_digits = freeway.size() == 3 && std::all_of(freeway.begin(), freeway.end(), [](char c) {
                                return std::isdigit(static_cast<unsigned char>(c));
                              });
  // Freeway and direction are set together or not at all, so a half-read identifier cannot start a
  // group of its own.
  if (freeway_digits && direction != Direction::Unknown) {
    detector.freeway = std::atoi(std::string(freeway).c_str());
    detector.direction = direction;
    detector.station = StationNumber(Field(line, 5, 10));
  }
  // A line too short for these columns also gets past this test, but its coordinates are then
  // empty and Number refuses them, so it stays without a position.
  if (Field(line, 11, 12) != ",,") {
    const auto easting = Number(Field(line, 16, 21));
    const auto northing = Number(Field(line, 33, 39));
    if (easting && northing) {
      detector.has_position = true;
      detector.easting_m = *easting;
      detector.northing_m = *northing;
    }
  }
  return detector;
}

// Compares only along the axis of travel: a northbound detector south of the centre is heading
// towards it. One exactly level with the centre counts as outbound.
bool Inbound(Direction direction, double easting, double northing, double centre_e, double centre_n) {
  switch (direction) {
    case Direction::North: return northing < centre_n;
    case Direction::South: return northing > centre_n;
    case Direction::East: return easting < centre_e;
    case Direction::West: return easting > centre_e;
    case Direction::Unknown: return false;
  }
  return false;
}

}  // namespace

// The first character is a district from 1 to 15 written as one digit, with A for 10, so "A00123"
// gives 1000123. A valid code gives at least 100000, which leaves 0 free to mean unreadable.
long StationNumber(std::string_view code) {
  const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  const std::string_view districts = "123456789ABCDEF";
  if (code.size() != 6 || districts.find(code[0]) == std::string_view::npos ||
      !std::all_of(code.begin() + 1, code.end(), digit))
    return 0;
  const long district = static_cast<long>(districts.find(code[0])) + 1;
  return district * 100000 + std::atol(std::string(code.substr(1)).c_str());
}

// Returns a message on failure and nothing on success. The order of lines becomes the detector
// index used everywhere else, and an empty line before END takes an index too.
std::optional<std::string> ParseSensorFile(std::string_view text, std::vector<Detector>& detectors) {
  detectors.clear();
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      // CR LF, CR or LF end a line.
      const std::size_t skip = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
      text = text.substr(end + skip);
    }
    if (line.substr(0, 3) == "END") break;
    detectors.push_back(ParseDetectorLine(line));
  }
  if (detectors.empty()) return std::string("no detector lines before END");
  // The distance along each freeway and direction, from line to line; a
  // line without a position counts as the usual spacing.
  for (std::size_t i = 0; i < detectors.size(); ++i) {
    Detector& d = detectors[i];
    // Looks back for the nearest earlier detector on the same road, whose km is already final
    // because lines are handled in order. The distance therefore never falls along the file, and
    // ModelReadings takes smaller km as upstream. A step of 300 m east and 400 m north adds 0.5
    // km.
    for (std::size_t j = i; j-- > 0;) {
      const Detector& before = detectors[j];
      if (before.freeway != d.freeway || before.direction != d.direction) continue;
      const bool both = before.has_position && d.has_position;
      d.km = before.km + (both ? std::hypot(d.easting_m - before.easting_m, d.northing_m - before.northing_m) / 1000.0
                               : kFixtureSpacingKm);
      break;
    }
  }
  return std::nullopt;
}

std::vector<Detector> FixtureDetectors(int count) {
  struct Road { int freeway; Direction direction; };
  constexpr Road kRoads[] = {
      {5, Direction::North},   {5, Direction::South},   {10, Direction::East},  {10, Direction::West},
      {110, Direction::North}, {110, Direction::South}, {405, Direction::North}, {405, Direction::South},
  };
  constexpr int kRoadCount = static_cast<int>(std::size(kRoads));
  // Rounded up so that i / per_road stays below the number of roads. A count of 20 gives 3 per
  // road: six full roads, two detectors on the seventh and none on the eighth.
  const int per_road = (count + kRoadCount - 1) / kRoadCount;
  std::vector<Detector> detectors;
  for (int i = 0; i < count; ++i) {
    Detector detector;
    detector.freeway = kRoads[i / per_road].freeway;
    detector.direction = kRoads[i / per_road].direction;
    detector.km = (i % per_road) * kFixtureSpacingKm;
    detectors.push_back(detector);
  }
  return detectors;
}

// The order matters: missing data hides an incident, and an incident hides the speed.
char ClassifyReading(const DetectorReading& reading) {
  if (!reading.has_data) return '-';
  if (reading.incident) return '3';
  return pems::SpeedClass(reading.speed_mph);
}

std::string StatusText(const std::vector<DetectorReading>& readings) {
  std::string text;
  text.reserve(readings.size());
  for (const DetectorReading& reading : readings) text.push_back(ClassifyReading(reading));
  return text;
}

// Fills vectors that run parallel to the detectors, so index i means the same detector in all of
// them. Must run before ModelReadings, which reads them without checking sizes.
void BuildTrafficModel(TrafficModel& model, std::vector<Detector> detectors, std::uint64_t seed) {
  model = TrafficModel{};
  model.seed = seed;
  model.detectors = std::move(detectors);
  const std::size_t count = model.detectors.size();
  model.group_of.assign(count, 0);
  model.along_km.assign(count, 0.0);
  model.inbound.assign(count, false);
  model.centrality.assign(count, 0.0);

  // Group by freeway and direction; detectors without a readable identifier
  // form one group in file order.
  for (std::size_t i = 0; i < count; ++i) {
    const Detector& d = model.detectors[i];
    const bool known = d.freeway != 0;
    const double km = known ? d.km : static_cast<double>(i) * kFixtureSpacingKm;
    model.along_km[i] = km;
    // Groups are numbered by first appearance, and that number feeds the random draws, so
    // reordering the detectors moves bottlenecks and incidents even with the same seed.
    auto group = std::find_if(model.groups.begin(), model.groups.end(), [&](const TrafficGroup& g) {
      return g.freeway == d.freeway && g.direction == d.direction;
    });
    if (group == model.groups.end()) {
      model.groups.push_back({d.freeway, d.direction, km, km, {}});
      // push_back may move the storage, so the iterator is taken afresh.
      group = model.groups.end() - 1;
    }
    group->min_km = std::min(group->min_km, km);
    group->max_km = std::max(group->max_km, km);
    group->members.push_back(i);
    model.group_of[i] = static_cast<std::size_t>(group - model.groups.begin());
  }

  // The centre of the region is where the positioned detectors gather.
  double sum_e = 0.0, sum_n = 0.0;
  std::size_t positioned = 0;
  for (const Detector& d : model.detectors) {
    if (!d.has_position) continue;
    sum_e += d.easting_m;
    sum_n += d.northing_m;
    ++positioned;
  }
  // With no positions at all the centre is a placeholder that goes unused, since every detector
  // then takes the branch based on distance along the freeway.
  const double centre_e = positioned ? sum_e / static_cast<double>(positioned) : 0.0;
  const double centre_n = positioned ? sum_n / static_cast<double>(positioned) : 0.0;
  // Starts at 1 m so that the division below also works when all positioned detectors share one
  // spot.
  double farthest_m = 1.0;
  for (const Detector& d : model.detectors) {
    if (d.has_position) farthest_m = std::max(farthest_m, std::hypot(d.easting_m - centre_e, d.northing_m - centre_n));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Detector& d = model.detectors[i];
    const TrafficGroup& g = model.groups[model.group_of[i]];
    if (d.has_position && d.direction != Direction::Unknown) {
      model.inbound[i] = Inbound(d.direction, d.easting_m, d.northing_m, centre_e, centre_n);
      model.centrality[i] = 1.0 - std::hypot(d.easting_m - centre_e, d.northing_m - centre_n) / farthest_m;
    } else {
      // Without positions the middle of each freeway stands for the centre.
      const double middle = (g.min_km + g.max_km) / 2.0;
      // The lower bound avoids dividing by zero for a group with a single place. For a group from
      // 0 to 4 km, a detector at 1 km is inbound with centrality 0.5.
      const double half = std::max((g.max_km - g.min_km) / 2.0, kFixtureSpacingKm);
      model.inbound[i] = model.along_km[i] < middle;
      model.centrality[i] = std::clamp(1.0 - std::fabs(model.along_km[i] - middle) / half, 0.0, 1.0);
    }
  }
}

// The morning peak runs from 5:15 to 10:15 and the evening one from 15:00 to 20:00, so they never
// overlap. At weekends both carry the same midday load, which makes the inbound and outbound
// weights add up equally.
PeakLoad PeakAt(const ModelTime& time) {
  const double hour = time.second_of_day / 3600.0;
  const bool weekend = time.weekday == 0 || time.weekday == 6;
  if (weekend) {
    const double midday = 0.3 * Bump(hour, 13.0, 4.0);
    return {midday, midday};
  }
  return {Bump(hour, 7.75, 2.5), Bump(hour, 17.5, 2.5)};
}

// Works in stages: demand, then the slow-downs of each group, then faults and the final speed. The
// order of the slow-downs is free because they multiply, but faults must come last to wipe out
// what was set before.
std::vector<DetectorReading> ModelReadings(const TrafficModel& model, const ModelTime& raw_time) {
  ModelTime time = raw_time;
  // Adding the period and taking the remainder again rounds down for times before the epoch too:
  // -10 becomes -30, as 1000 becomes 990. All calls within one 30 s period thus give the same
  // readings.
  const std::int64_t into_period = ((time.epoch_s % kFeedPeriodS) + kFeedPeriodS) % kFeedPeriodS;
  time.epoch_s -= into_period;
  // Stops at 0 because the rounding could otherwise reach back past midnight.
  time.second_of_day = std::max<int>(0, time.second_of_day - static_cast<int>(into_period));
  const PeakLoad peak = PeakAt(time);
  const double peak_max = std::max(peak.morning, peak.evening);
  const std::uint64_t seed = model.seed;
  const auto now_s = static_cast<std::uint64_t>(time.epoch_s);
  const double hours = static_cast<double>(time.epoch_s) / 3600.0;

  const std::size_t count = model.detectors.size();
  std::vector<DetectorReading> readings(count);
  std::vector<double> keep(count, 1.0);  // product of (1 - slow-down)

  // Overlapping slow-downs compound rather than add, so the kept share stays between 0 and 1:
  // shares of 0.4 and 0.5 leave 0.3 of the free speed.
  auto slow = [&](std::size_t i, double share) { keep[i] *= 1.0 - std::clamp(share, 0.0, 1.0); };

  std::vector<double> demand(count, 0.0);
  for (std::size_t i = 0; i < count; ++i) {
    // Heaviest towards the centre in the morning and outwards in the evening.
    const double morning = peak.morning * (model.inbound[i] ? 1.0 : 0.45);
    const double evening = peak.evening * (model.inbound[i] ? 0.45 : 1.0);
    // An inbound detector at the centre reaches 1 at the height of the morning, an outbound one at
    // the edge about 0.25.
    demand[i] = std::clamp((morning + evening) * (0.55 + 0.45 * model.centrality[i]), 0.0, 1.0);
    slow(i, 0.4 * demand[i]);
  }

  for (std::size_t g = 0; g < model.groups.size(); ++g) {
    const TrafficGroup& group = model.groups[g];
    const double span = std::max(group.max_km - group.min_km, kFixtureSpacingKm);

    // Recurring bottlenecks: in a peak a queue grows upstream from each.
    for (int b = 0; b < kBottlenecksPerGroup; ++b) {
      // The draw leaves time out, so a bottleneck stays in the same place day after day.
      const double at_km = group.min_km + span * Unit(seed, Salt::BottleneckPlace, g, b);
      const double strength = 0.5 + 0.5 * Unit(seed, Salt::BottleneckStrength, g, b);
      for (const std::size_t i : group.members) {
        // Uses the demand at the detector itself, and there is no queue up to a demand of 0.2. A
        // demand of 0.6 at strength 1 gives 4.5 km.
        const double queue_km = kLongestQueueKm * strength * std::max(0.0, demand[i] - 0.2) / 0.8;
        const double behind_km = at_km - model.along_km[i];
        // Positive behind_km means upstream. Dropping empty queues here also keeps the next line
        // from dividing by zero.
        if (queue_km <= 0.0 || behind_km < 0.0 || behind_km > queue_km) continue;
        // Strongest at the head of the queue, 0.85, and easing to 0.5 at its tail, before scaling
        // by strength.
        slow(i, (0.85 - 0.35 * behind_km / queue_km) * (0.6 + 0.4 * strength));
      }
    }

    // Slow-downs that travel upstream along the freeway.
    const double cycle_km = span + 6.0;
    for (int w = 0; w < kWavesPerGroup; ++w) {
      const double speed_kmh = 15.0 + 10.0 * Unit(seed, Salt::WaveSpeed, g, w);
      const double travelled = std::fmod(Unit(seed, Salt::WavePhase, g, w) * cycle_km + speed_kmh * hours, cycle_km);
      // The wave enters 3 km beyond the far end and leaves 3 km before the near end. Its effect
      // there is below a thousandth, so the jump back to the start does not show.
      const double at_km = group.max_km + 3.0 - travelled;
      const double amplitude = (0.5 + 0.4 * peak_max) * (0.7 + 0.3 * Unit(seed, Salt::WaveStrength, g, w));
      for (const std::size_t i : group.members) {
        const double x = (model.along_km[i] - at_km) / kWaveWidthKm;
        if (std::fabs(x) < 4.0) slow(i, amplitude * std::exp(-0.5 * x * x));
      }
    }

    // Incidents: a sharp slow-down at one or two detectors, a queue spreading
    // upstream, free flow downstream.
    const std::int64_t slot = time.epoch_s / kIncidentSlotS;
    for (std::int64_t s = slot - kIncidentSlotsBack; s <= slot; ++s) {
      const auto su = static_cast<std::uint64_t>(s);
      // The chance for each group and slot is 3 percent off peak, rising to 11 percent at a full
      // peak.
      if (Unit(seed, Salt::Incident, g, su) >= 0.03 + 0.08 * peak_max) continue;
      const std::int64_t start_s = s * kIncidentSlotS + static_cast<std::int64_t>(kIncidentSlotS * Unit(seed, Salt::IncidentStart, g, su));
      const std::int64_t length_s = 900 + static_cast<std::int64_t>(1800 * Unit(seed, Salt::IncidentLength, g, su));
      if (time.epoch_s < start_s || time.epoch_s >= start_s + length_s) continue;
      // The product can round up to the size itself, so the index is capped on the next line. A
      // group is created together with its first member and is never empty.
      const std::size_t pick = static_cast<std::size_t>(Unit(seed, Salt::IncidentPlace, g, su) * group.members.size());
      const double at_km = model.along_km[group.members[std::min(pick, group.members.size() - 1)]];
      const double minutes = static_cast<double>(time.epoch_s - start_s) / 60.0;
      // Ten minutes in, the queue is 2.5 km long; it reaches its 5 km limit after 22.5 minutes.
      const double queue_km = std::min(kIncidentQueueMaxKm, kIncidentQueueStartKm + kIncidentQueueKmPerMin * minutes);
      for (const std::size_t i : group.members) {
        const double behind_km = at_km - model.along_km[i];
        if (std::fabs(behind_km) <= kIncidentReachKm) {
          readings[i].incident = true;
          slow(i, 0.85);
        } else if (behind_km > 0.0 && behind_km <= queue_km + kIncidentReachKm) {
          slow(i, 0.8 - 0.3 * behind_km / (queue_km + kIncidentReachKm));
        }
      }
    }
  }

  for (std::size_t i = 0; i < count; ++i) {
    DetectorReading& r = readings[i];
    const auto iu = static_cast<std::uint64_t>(i);
    // The keys set how long a fault lasts: a dead detector depends on its index alone and stays
    // dead, an outage takes a block of 24 for a two-hour slot, and a dropout lasts one feed
    // period.
    const bool dead = Unit(seed, Salt::Dead, iu) < kDeadShare;
    const bool line_down = Unit(seed, Salt::Outage, i / kLineGroupSize,
                                static_cast<std::uint64_t>(time.epoch_s / kOutageSlotS)) < kOutageShare;
    const bool dropped = Unit(seed, Salt::Dropout, iu, now_s) < kDropoutShare;
    if (dead || line_down || dropped) {
      // Also clears an incident flag set above.
      r = DetectorReading{};
      continue;
    }
    r.has_data = true;
    const double free_mph = kFreeSpeedMinMph + kFreeSpeedSpreadMph * Unit(seed, Salt::FreeSpeed, iu);
    const double noise_mph = (Unit(seed, Salt::Noise, iu, now_s) - 0.5) * kNoiseMph;
    // Noise is added after the slow-downs, so it is as large in a queue as in free flow. The lower
    // bound keeps the sum from going negative.
    r.speed_mph = std::max(kSlowestMph, free_mph * keep[i] + noise_mph);
  }
  return readings;
}

// Detectors that the text leaves out keep a default reading. On an error the message names the
// line, and readings may already be partly filled.
std::optional<std::string> ParseSpeeds(std::string_view text, std::size_t detector_count,
                                       std::vector<DetectorReading>& readings) {
  readings.assign(detector_count, DetectorReading{});
  std::vector<bool> seen(detector_count, false);
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string line(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
      while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
      const std::size_t start = pos;
      while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
      if (pos > start) fields.push_back(line.substr(start, pos - start));
    }
    // Skipped lines have been counted already, so messages match the file. Splitting at white
    // space also removes the CR of a CR LF ending.
    if (fields.empty() || fields.front().front() == '#') continue;
    if (fields.size() < 2 || fields.size() > 3) return where + "expected \"index speed_mph incident_flag\"";

    const auto index = Number(fields[0]);
    // Checked as a double before the cast, so fractions, zero and huge values are refused first;
    // "2.0" passes as 2.
    if (!index || *index != std::floor(*index) || *index < 1 || *index > static_cast<double>(detector_count)) {
      return where + "index \"" + fields[0] + "\" is not a detector (1 to " + std::to_string(detector_count) + ")";
    }
    const auto i = static_cast<std::size_t>(*index) - 1;
    if (seen[i]) return where + "detector " + fields[0] + " is listed twice";
    seen[i] = true;

    DetectorReading& r = readings[i];
    if (fields.size() == 3) {
      if (fields[2] != "0" && fields[2] != "1") return where + "the incident flag must be 0 or 1";
      r.incident = fields[2] == "1";
    }
    // Comes after the flag check, so a bad flag is reported even without data, while a valid 1 is
    // dropped.
    if (fields[1] == "-") {
      r.has_data = false;
      r.incident = false;
      continue;
    }
    const auto speed = Number(fields[1]);
    if (!speed || *speed < 0) return where + "the speed \"" + fields[1] + "\" is not a number of MPH (or \"-\" for no data)";
    r.has_data = true;
    r.speed_mph = *speed;
  }
  return std::nullopt;
}

}  // namespace modemsim
