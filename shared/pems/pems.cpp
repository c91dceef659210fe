/*
 * Turns station files into classed records in two separate halves. ReadLines unpacks a file in
 * blocks, joins the pieces of each line and hands it to the caller's handler. ParseLine checks one
 * line and fills a Record, which ObservedClass reduces to a status character through SpeedClass.
 * ReadLines does not parse, so a handler has to call ParseLine itself; lines already handed on are
 * not taken back when ReadLines later returns an error.
 */
#include "shared/pems/pems.h"

#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/host/files.h"

namespace pems {
namespace {

constexpr std::size_t kFixedFields = 12;
constexpr std::size_t kLaneFields = 5;
constexpr std::uint64_t kLargestUnpacked = std::uint64_t(4) << 30;
constexpr std::size_t kLongestLine = 1 << 16;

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
  // The number has to fill the field: "12.5x" stops at the x and fails. from_chars also accepts
  // "inf" and "nan", which isfinite turns away.
  if (problem != std::errc{} || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

bool WholeNumber(std::string_view text, long& value) {
  text = Trim(text);
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return problem == std::errc{} && end == text.data() + text.size() && !text.empty();
}

bool ReadStamp(std::string_view stamp, Record& record) {
  stamp = Trim(stamp);
  if (stamp.size() != 19 || stamp[2] != '/' || stamp[5] != '/' || stamp[10] != ' ' || stamp[13] != ':' ||
      stamp[16] != ':')
    return false;
  auto two = [&](std::size_t at, int low, int high) -> std::optional<int> {
    const bool digits = std::isdigit(static_cast<unsigned char>(stamp[at])) &&
                        std::isdigit(static_cast<unsigned char>(stamp[at + 1]));
    if (!digits) return std::nullopt;
    const int value = (stamp[at] - '0') * 10 + (stamp[at + 1] - '0');
    if (value < low || value > high) return std::nullopt;
    return value;
  };
  int year = 0;
  for (std::size_t at = 6; at < 10; ++at) {
    if (!std::isdigit(static_cast<unsigned char>(stamp[at]))) return false;
    year = year * 10 + (stamp[at] - '0');
  }
  const auto month = two(0, 1, 12), day = two(3, 1, 31);
  const auto hour = two(11, 0, 23), minute = two(14, 0, 59), second = two(17, 0, 59);
  if (!month || !day || !hour || !minute || !second) return false;
  // Written only once every part has passed, so a bad stamp leaves the record as it was.
  record.year = year;
  record.month = *month;
  record.day = *day;
  // 08:05:00 gives 8 * 3600 + 5 * 60 = 29100.
  record.second_of_day = *hour * 3600 + *minute * 60 + *second;
  return true;
}

}  // namespace

LineKind ParseLine(std::string_view line, Record& record) {
  // Cleared first so nothing of an earlier line remains. A malformed line may still leave some
  // fields filled, so the record counts only with kRecord.
  record = Record{};
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (Trim(line).empty()) return LineKind::kBlank;
  // A NUL byte is no text of the layout, wherever it stands.
  if (line.find('\0') != std::string_view::npos) return LineKind::kMalformed;
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Twelve fields, then whole groups of five: two lanes make 22 fields, while 20 leave a remainder
  // of 3 and are malformed.
  if (fields.size() < kFixedFields || (fields.size() - kFixedFields) % kLaneFields != 0) return LineKind::kMalformed;
  const std::string_view direction = Trim(fields[4]), lane_type = Trim(fields[5]);
  // The chain stops at the first failure, so station is compared with 0 only after it was read.
  // strchr would also find the NUL that ends "NSEW"; the NUL test above keeps that out.
  const bool named = ReadStamp(fields[0], record) && WholeNumber(fields[1], record.station) && record.station > 0 &&
                     WholeNumber(fields[2], record.district) && WholeNumber(fields[3], record.freeway) &&
                     direction.size() == 1 && std::strchr("NSEW", direction[0]) != nullptr && !lane_type.empty();
  if (!named) return LineKind::kMalformed;
  record.direction = direction[0];
  record.mainline = lane_type == "ML";
  std::optional<double> value;
  bool numbers = OptionalNumber(fields[8], record.observed_percent) && OptionalNumber(fields[11], record.speed_mph);
  // The other numeric fields are checked for form only and their values dropped; an empty one
  // passes.
  for (std::size_t i = 6; numbers && i < fields.size(); ++i) numbers = OptionalNumber(fields[i], value);
  const auto& observed = record.observed_percent;
  if (!numbers || (observed && (*observed < 0 || *observed > 100)) || (record.speed_mph && *record.speed_mph < 0))
    return LineKind::kMalformed;
  return LineKind::kRecord;
}

// Both bounds belong to the middle class: 35.0 and 20.0 give '1', 35.1 gives '0', 19.9 gives '2'.
char SpeedClass(double speed_mph) {
  if (speed_mph > kFreeAboveMph) return '0';
  if (speed_mph >= kSlowBelowMph) return '1';
  return '2';
}

char ObservedClass(const Record& record) {
  const bool observed = record.speed_mph && record.observed_percent && *record.observed_percent > 0;
  return observed ? SpeedClass(*record.speed_mph) : '-';
}

std::optional<std::string> ReadLines(const std::string& path, const LineHandler& each, std::size_t& lines) {
  lines = 0;
  const platform::PathKind kind = platform::KindOf(path, true);
  if (!kind.exists) return "cannot read " + path + ": " + std::strerror(kind.error);
  if (!kind.plain) return path + " is not a plain file";
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain text as it stands
  if (file == nullptr) return "cannot read " + path + ": " + std::strerror(errno);
  // Has to come before the first read, when zlib allocates its buffers.
  gzbuffer(file, 1 << 17);
  std::string line;
  bool too_long = false;
  std::uint64_t unpacked = 0;
  std::vector<char> buffer(1 << 16);
  bool bomb = false;
  auto hand_on = [&] {
    ++lines;
    each(too_long ? std::string_view() : std::string_view(line), too_long);
    line.clear();
    too_long = false;
  };
  for (;;) {
    const int got = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got <= 0) break;
    unpacked += static_cast<std::uint64_t>(got);
    if (unpacked > kLargestUnpacked) {
      bomb = true;
      break;
    }
    // Split at LF by hand: a NUL byte is a byte of its line like any other.
    std::string_view rest(buffer.data(), static_cast<std::size_t>(got));
    while (!rest.empty()) {
      const std::size_t newline = rest.find('\n');
      const std::string_view piece = rest.substr(0, newline);
      // The limit is on the joined line, so 65536 bytes still pass. Once over it, later pieces are
      // dropped up to the LF, which keeps memory bounded.
      if (line.size() + piece.size() > kLongestLine) {
        too_long = true;
      } else if (!too_long) {
        line.append(piece);
      }
      // Without an LF the piece waits in line for the next block.
      if (newline == std::string_view::npos) break;
      rest.remove_prefix(newline + 1);
      hand_on();
    }
  }
  if (bomb) {
    gzclose(file);
    return path + " unpacks to more than " + std::to_string(kLargestUnpacked >> 30) +
           " GB, far more than a day's station file: not read";
  }
  // gzread gives 0 or less both at the end and on an error; gzerror tells them apart, a gzip file
  // cut short included.
  int status = Z_OK;
  const char* message = gzerror(file, &status);
  std::string problem;
  if (status != Z_OK && status != Z_STREAM_END) {
    problem = path + ": " + (status == Z_ERRNO ? std::strerror(errno) : message) + " after line " +
              std::to_string(lines);
  } else if (too_long || !line.empty()) {
    // The last line may lack its LF. After an LF nothing is pending, so no extra empty line is
    // counted.
    hand_on();
  }
  gzclose(file);
  if (!problem.empty()) return problem;
  return std::nullopt;
}

}  // namespace pems
