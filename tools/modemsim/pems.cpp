/*
 * Turns a station 5-minute file into one string of status characters per interval. StartPemsFeed
 * has to run first, since it maps each station to the positions of its detectors; AddPemsLine then
 * checks and counts a line and writes the class of its speed at those positions. ReadPemsFile does
 * both for a whole file. Afterwards the feed is only read: PemsStatesAt picks the interval for a
 * time of day and DescribePemsFeed sums up the counters.
 */
#include "tools/modemsim/pems.h"

#include <sys/stat.h>
#include <zlib.h>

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

constexpr std::size_t kFixedFields = 12;
constexpr std::size_t kLaneFields = 5;
// A district's station 5-minute file for a day unpacks to a few hundred MB;
// a file that unpacks to far more is refused before it costs minutes.
constexpr std::uint64_t kLargestUnpacked = std::uint64_t(4) << 30;
// Bounds the memory for a file without line ends: a longer line is counted as malformed and not
// parsed.
constexpr std::size_t kLongestLine = 1 << 16;

// Strips blanks only; a tab stays part of the field.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Empty: none; a number: it; anything else: not a number.
bool OptionalNumber(std::string_view text, std::optional<double>& value) {
  text = Trim(text);
  value.reset();
  if (text.empty()) return true;
  double parsed = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // from_chars reads "inf" and "nan" as numbers, so they need the test for a finite value.
  if (problem != std::errc{} || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// Unlike in OptionalNumber, an empty field fails. "12x" fails too but leaves 12 in `value`, so the
// result must be tested before the number is used.
bool WholeNumber(std::string_view text, long& value) {
  text = Trim(text);
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return problem == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// "MM/DD/YYYY HH24:MI:SS" -> the second of the day.
std::optional<int> SecondOfDay(std::string_view stamp) {
  stamp = Trim(stamp);
  if (stamp.size() != 19 || stamp[2] != '/' || stamp[5] != '/' || stamp[10] != ' ' || stamp[13] != ':' ||
      stamp[16] != ':')
    return std::nullopt;
  // Reads two digits at a fixed position, which the length check above keeps inside the text.
  auto two = [&](std::size_t at, int low, int high) -> std::optional<int> {
    const bool digits = std::isdigit(static_cast<unsigned char>(stamp[at])) &&
                        std::isdigit(static_cast<unsigned char>(stamp[at + 1]));
    if (!digits) return std::nullopt;
    const int value = (stamp[at] - '0') * 10 + (stamp[at + 1] - '0');
    if (value < low || value > high) return std::nullopt;
    return value;
  };
  for (std::size_t at = 6; at < 10; ++at)
    if (!std::isdigit(static_cast<unsigned char>(stamp[at]))) return std::nullopt;
  const auto month = two(0, 1, 12), day = two(3, 1, 31);
  const auto hour = two(11, 0, 23), minute = two(14, 0, 59), second = two(17, 0, 59);
  if (!month || !day || !hour || !minute || !second) return std::nullopt;
  // The date is checked but not kept. 07:35:10 gives 25200 + 2100 + 10 = 27310.
  return *hour * 3600 + *minute * 60 + *second;
}

// The line must already be counted in feed.lines, which serves as its number, starting from 1.
void CountMalformed(PemsFeed& feed) {
  ++feed.malformed;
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
  // A detector with station 0 gets no entry, so no line can reach it and it stays without data.
  // Several detectors may share a station.
  for (std::size_t i = 0; i < detectors.size(); ++i)
    if (detectors[i].station != 0) feed.detectors_of[detectors[i].station].push_back(i);
}

void AddPemsLine(PemsFeed& feed, std::string_view line) {
  ++feed.lines;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (Trim(line).empty()) return;
  // A NUL byte is no text of the layout, wherever it stands.
  if (line.find('\0') != std::string_view::npos) return CountMalformed(feed);
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Accepts 12, 17, 22 and so on: the fixed columns and whole groups of five for the lanes.
  if (fields.size() < kFixedFields || (fields.size() - kFixedFields) % kLaneFields != 0) return CountMalformed(feed);
  const auto second_of_day = SecondOfDay(fields[0]);
  long station = 0, district = 0, freeway = 0;
  const std::string_view direction = Trim(fields[4]), lane_type = Trim(fields[5]);
  // District and freeway are parsed only to check them. strchr would also match a NUL, but a line
  // holding one has been refused above.
  const bool named = second_of_day && WholeNumber(fields[1], station) && station > 0 &&
                     WholeNumber(fields[2], district) && WholeNumber(fields[3], freeway) &&
                     direction.size() == 1 && std::strchr("NSEW", direction[0]) != nullptr && !lane_type.empty();
  if (!named) return CountMalformed(feed);
  std::optional<double> observed, speed, value;
  bool numbers = OptionalNumber(fields[8], observed) && OptionalNumber(fields[11], speed);
  // The remaining columns only have to be numbers or empty; their values are dropped.
  for (std::size_t i = 6; numbers && i < fields.size(); ++i) numbers = OptionalNumber(fields[i], value);
  if (!numbers || (observed && (*observed < 0 || *observed > 100)) || (speed && *speed < 0))
    return CountMalformed(feed);
  // Stands after the layout checks, so a broken line of another lane type counts as malformed, not
  // as passed over.
  if (lane_type != "ML") {
    ++feed.other_lanes;
    return;
  }
  const auto found = feed.detectors_of.find(station);
  if (found == feed.detectors_of.end()) return;
  ++feed.matched;
  DetectorReading reading;
  reading.has_data = speed && observed && *observed > 0;
  reading.speed_mph = speed.value_or(0);
  // The key is the time of day alone, so a later line for the same station and time replaces the
  // earlier one.
  std::string& states = feed.intervals[*second_of_day];
  // A new interval starts with no data for every detector, and those whose station has no line in
  // it stay that way.
  if (states.empty()) states.assign(feed.detector_count, ClassifyReading(DetectorReading{}));
  for (const std::size_t i : found->second) {
    states[i] = ClassifyReading(reading);
    feed.reported[i] = true;
  }
}

std::optional<std::string> ReadPemsFile(const std::string& path, const std::vector<Detector>& detectors,
                                        PemsFeed& feed) {
  StartPemsFeed(feed, detectors);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "cannot read " + path + ": " + std::strerror(errno);
  // Opening a named pipe, for one, could block until something writes to it.
  if (!S_ISREG(info.st_mode)) return path + " is not a plain file";
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain text as it stands
  if (file == nullptr) return "cannot read " + path + ": " + std::strerror(errno);
  gzbuffer(file, 1 << 17);
  std::string line;
  bool too_long = false;
  std::uint64_t unpacked = 0;
  char buffer[65536];
  bool bomb = false;
  for (;;) {
    const int got = gzread(file, buffer, sizeof buffer);
    // 0 is the end of the file and -1 an error; gzerror tells them apart after the loop.
    if (got <= 0) break;
    unpacked += static_cast<std::uint64_t>(got);
    if (unpacked > kLargestUnpacked) {
      bomb = true;
      break;
    }
    // Split at LF by hand: a NUL byte is a byte of its line like any other.
    std::string_view rest(buffer, static_cast<std::size_t>(got));
    // `line` carries the start of a line over to the next buffer when the buffer ends inside it.
    // `too_long` likewise stays set until the LF, so the rest of an overlong line is passed over.
    while (!rest.empty()) {
      const std::size_t newline = rest.find('\n');
      const std::string_view piece = rest.substr(0, newline);
      if (line.size() + piece.size() > kLongestLine) {
        too_long = true;
      } else if (!too_long) {
        line.append(piece);
      }
      if (newline == std::string_view::npos) break;
      rest.remove_prefix(newline + 1);
      if (too_long) {
        ++feed.lines;
        CountMalformed(feed);
      } else {
        AddPemsLine(feed, line);
      }
      line.clear();
      too_long = false;
    }
  }
  if (bomb) {
    gzclose(file);
    return path + " unpacks to more than " + std::to_string(kLargestUnpacked >> 30) +
           " GB, far more than a day's station file: not read";
  }
  int status = Z_OK;
  const char* message = gzerror(file, &status);
  // The message is copied because gzclose releases the text that gzerror returned.
  std::string problem;
  if (status != Z_OK && status != Z_STREAM_END) {
    problem = path + ": " + (status == Z_ERRNO ? std::strerror(errno) : message) + " after line " +
              std::to_string(feed.lines);
  } else if (too_long) {
    ++feed.lines;
    CountMalformed(feed);
  } else if (!line.empty()) {
    // The last line may lack its LF. After a read error this is not reached, so a line cut short
    // is not parsed.
    AddPemsLine(feed, line);
  }
  gzclose(file);
  if (!problem.empty()) return problem;
  return std::nullopt;
}

const std::string* PemsStatesAt(const PemsFeed& feed, int second_of_day) {
  if (feed.intervals.empty()) return nullptr;
  // upper_bound finds the first interval after the time, so the one before it is at or before the
  // time. With intervals at 0, 300 and 600, second 450 finds 600 and returns 300. The pointer
  // leads into the feed and is good only until the feed is rebuilt.
  auto after = feed.intervals.upper_bound(second_of_day);
  if (after == feed.intervals.begin()) return &feed.intervals.rbegin()->second;
  return &std::prev(after)->second;
}

std::string DescribePemsFeed(const PemsFeed& feed, const std::string& path) {
  // Counts detectors, not stations: two detectors of one station count twice.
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
